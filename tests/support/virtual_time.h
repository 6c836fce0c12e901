#pragma once
// The tests' clock and timers: time that moves only when a test moves it.
#include "runtime/clock.h"
#include "runtime/timers.h"

#include <QDateTime>
#include <functional>
#include <memory>
#include <vector>

// A clock that stands still until advanced, and timers that fire, in order of due time (arming
// order on ties), as the clock passes them. Each timer fires at its exact due time rather than on
// a 16 ms tick, so that advancing by an interval sees its tick; what falls due together runs in
// the same order as on the shared tick.
class VirtualTime : public Clock, public TimerService {
public:
    explicit VirtualTime(QDateTime start = QDateTime(QDate(2026, 12, 14), QTime(9, 0, 0)));
    ~VirtualTime() override;

    QDateTime now() const override { return now_; }
    void setNow(const QDateTime& when) override;

    std::unique_ptr<TimerHandle> create(std::function<void()> tick) override;
    void singleShot(int ms, std::function<void()> fn) override;
    void pumpEvents() override { runDue(); }

    // Moves the clock forward, firing every tick and single shot that falls due on the way.
    void advance(qint64 ms);
    // Moves the clock forward as a loop held up by a long handler would see it: nothing runs
    // meanwhile, and what fell due runs once, late, at the next advance or pump.
    void stall(qint64 ms);
    qint64 elapsedMs() const { return elapsed_; }
    // Timers alive, single shots aside (what a long run keeps).
    std::size_t timerCount() const;

    struct Entry;

private:
    friend class VirtualTimerHandle;
    void runDue();
    Entry* nextDue(qint64 limit);

    QDateTime now_;
    qint64 elapsed_ = 0; // virtual milliseconds since the start; due times count in these
    qint64 sequence_ = 0;
    std::vector<std::shared_ptr<Entry>> entries_;
};
