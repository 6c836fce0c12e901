#pragma once
// Window timers and the nested event-loop pass. The rules every timer keeps, whatever runs it:
// intervals under the platform's tick (16 ms) run at 16 ms; interval 0 never ticks; enabling a
// running timer keeps its count; a tick is never re-entered by the same timer; a timer may be
// destroyed inside any tick, its own included.
#include "runtime/clock.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <functional>
#include <memory>
#include <vector>

class QTimer;

constexpr int kTimerFloorMs = 16;

class TimerHandle {
public:
    virtual ~TimerHandle() = default;
    void setInterval(int ms);
    int interval() const { return interval_; }
    void setEnabled(bool on);
    bool enabled() const { return enabled_; }

protected:
    TimerHandle() = default;
    int effectiveInterval() const { return interval_ < kTimerFloorMs ? kTimerFloorMs : interval_; }
    bool running() const { return enabled_ && interval_ > 0; }
    // Called when the timer must start counting afresh, or stop.
    virtual void restart() = 0;
    virtual void halt() = 0;

private:
    int interval_ = 0;
    bool enabled_ = false;
};

class TimerService {
public:
    virtual ~TimerService() = default;
    // A new timer, stopped with interval 0. The service outlives the timers it makes.
    virtual std::unique_ptr<TimerHandle> create(std::function<void()> tick) = 0;
    // Runs fn once, ms from now (also 0: after the current handler).
    virtual void singleShot(int ms, std::function<void()> fn) = 0;
    // One nested pass of the event loop: what is due runs before the caller goes on.
    virtual void pumpEvents() = 0;
};

// Timers on Qt's event loop, all driven from one shared tick, so the suite wakes once per tick
// however many timers its windows run. Each timer counts its own interval in milliseconds and
// runs on the first tick at or after its due time (never early, at most a tick late, and without
// drift: a 1000 ms timer keeps to the wall clock's seconds). Timers due on one tick run in the
// order they were armed. The tick waits as long as nothing is due and stops when no timer runs.
// While a handler holds the loop (a pump, a message box), further ticks still run the other
// timers.
class QtTimerService : public TimerService {
public:
    QtTimerService();
    ~QtTimerService() override;
    QtTimerService(const QtTimerService&) = delete;
    QtTimerService& operator=(const QtTimerService&) = delete;

    std::unique_ptr<TimerHandle> create(std::function<void()> tick) override;
    void singleShot(int ms, std::function<void()> fn) override;
    void pumpEvents() override;

private:
    friend class QtTimerHandle;
    struct Slot;
    qint64 nowMs() const { return clock_.elapsed(); }
    void arm(const std::shared_ptr<Slot>& slot, int period);
    void disarm(Slot& slot);
    void tick(bool onTheGrid);
    void compact();
    void schedule();
    QTimer& tickTimer(int depth);

    QElapsedTimer clock_;
    std::vector<std::shared_ptr<Slot>> slots_;    // the running timers, in arming order
    std::vector<std::unique_ptr<QTimer>> timers_; // [0] the tick; [n] its stand-in at nesting depth n
    quint64 sequence_ = 0;
    qint64 gridAt_ = 0;  // the time of the repeating tick's last turn
    qint64 tickAt_ = 0;  // the time of the innermost tick under way
    int depth_ = 0;      // ticks under way
    bool dirty_ = false; // slots_ holds stopped timers, or some out of arming order
};

// Virtual time for tests: a clock that stands still until advanced, and timers that fire, in
// order of due time (arming order on ties), as the clock passes them. Each timer fires at its
// exact due time rather than on a 16 ms tick, so that advancing by an interval sees its tick;
// what falls due together runs in the same order as on the shared tick.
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
