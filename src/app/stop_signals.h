#pragma once
// SIGTERM, SIGINT and SIGHUP (a service stop, Ctrl+C, a closed terminal or a logout) must not end
// the suite where it stands: a transmitter or a serial line a window raised would stay raised,
// since the node keeps what it was last told. The handler only wakes the event loop through a
// pipe; the end runs there, as any other event's handler does. A second signal while that end
// runs ends the process at once.
#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;

class StopSignals : public QObject {
public:
    // From now on each of the three signals calls stop on the event loop. One object at a time.
    explicit StopSignals(std::function<void()> stop);
    ~StopSignals() override;
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    void woken();

    std::function<void()> stop_;
    std::unique_ptr<QSocketNotifier> notifier_;
};
