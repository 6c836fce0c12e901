#pragma once
// Window timers and the nested event-loop pass. The rules every timer keeps, whatever runs it:
// intervals under the platform's tick (16 ms) run at 16 ms; interval 0 never ticks; enabling a
// running timer keeps its count; a tick is never re-entered by the same timer.
#include "runtime/clock.h"

#include <QDateTime>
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
    explicit TimerHandle(std::function<void()> tick) : tick_(std::move(tick)) {}
    // Runs the tick unless this timer is already inside one.
    void fire();
    int effectiveInterval() const { return interval_ < kTimerFloorMs ? kTimerFloorMs : interval_; }
    bool running() const { return enabled_ && interval_ > 0; }
    // Called when the timer must start counting afresh, or stop.
    virtual void restart() = 0;
    virtual void halt() = 0;

private:
    std::function<void()> tick_;
    int interval_ = 0;
    bool enabled_ = false;
    bool inTick_ = false;
};

class TimerService {
public:
    virtual ~TimerService() = default;
    virtual std::unique_ptr<TimerHandle> create(std::function<void()> tick) = 0;
    // Runs fn once, ms from now (also 0: after the current handler).
    virtual void singleShot(int ms, std::function<void()> fn) = 0;
    // One nested pass of the event loop: what is due runs before the caller goes on.
    virtual void pumpEvents() = 0;
};

// Timers on Qt's event loop.
class QtTimerService : public TimerService {
public:
    std::unique_ptr<TimerHandle> create(std::function<void()> tick) override;
    void singleShot(int ms, std::function<void()> fn) override;
    void pumpEvents() override;
};

// Virtual time for tests: a clock that stands still until advanced, and timers that fire, in
// order of due time (creation order on ties), as the clock passes them.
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
