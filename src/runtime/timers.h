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

// Runs a timer's tick unless that timer is already inside one; every timer service runs its
// ticks through it. The flag lives with the service's record of the timer, not the handle, since
// the tick may destroy the handle.
template <class Record> void fireOnce(Record& r) {
    if (r.inTick) return;
    r.inTick = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{r.inTick};
    r.tick();
}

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
