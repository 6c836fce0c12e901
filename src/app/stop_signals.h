#pragma once
// SIGTERM, SIGINT and SIGHUP (a service stop, Ctrl+C, a closed terminal or a logout) must not end
// the suite where it stands: a transmitter or a serial line a window raised would stay raised,
// since the node keeps what it was last told. The handler only wakes the event loop through a
// pipe; the end runs there, as any other event's handler does.
//
// The system often delivers one stop more than once within a moment (a closing terminal sends
// SIGHUP from its shell and from its own hangup; `timeout` signals the child, then its process
// group), so every signal within kGraceSeconds of the first is that same stop. A signal after the
// grace is a sysop who finds the end hung: it ends the process by that signal's default action,
// but only once every line is released; the end releases them before anything else, so that is
// only ever waited on when the event loop has been too busy to begin the end at all. Whichever
// came first, the signal or the release, the reports queued by then get the moment every end
// gives its last lines (OutputStreams::kEndWait at most) before the signal acts.
#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;

class StopSignals : public QObject {
public:
    static constexpr int kGraceSeconds = 5;

    // From now on each of the three signals calls stop on the event loop, once. A signal the
    // program was started to ignore (by nohup) stays ignored. One object at a time.
    explicit StopSignals(std::function<void()> stop);
    ~StopSignals() override;
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The terminal the program was started from went away: that is the hangup itself, whether
    // its SIGHUP comes before, after or never. False when SIGHUP is ignored (then nothing
    // happens). Safe from any thread.
    static bool hangUp();
    // Every release step has run (by whatever road): a signal after the grace may now end the
    // process at once, and one that came while the release ran ends it here.
    static void linesReleased();

private:
    void woken();

    std::function<void()> stop_;
    std::unique_ptr<QSocketNotifier> notifier_;
};
