#include "runtime/timers.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>

void TimerHandle::setInterval(int ms) {
    if (ms < 0) ms = 0;
    if (ms == interval_) return;
    interval_ = ms;
    if (running())
        restart();
    else
        halt();
}

void TimerHandle::setEnabled(bool on) {
    if (on == enabled_) return; // a running timer keeps its count
    enabled_ = on;
    if (running())
        restart();
    else
        halt();
}

// ---- Qt event loop -------------------------------------------------------------------------

namespace {
// A tick may come up to this early by the millisecond clock's rounding and still run what is due.
constexpr qint64 kToleranceMs = 2;
} // namespace

// Times on the service's clock, in ms. A tick's time is its place on the 16 ms grid, not the
// moment it happened to run: timers due on one tick keep doing so whatever the tick's jitter, so
// a 16 ms timer runs on every tick and one armed inside a tick counts from that tick.

struct QtTimerService::Slot {
    explicit Slot(std::function<void()> fn) : tick(std::move(fn)) {}
    std::function<void()> tick;
    bool running = false;
    bool listed = false; // in slots_
    bool inTick = false;
    int period = kTimerFloorMs;
    qint64 due = 0; // on the service's clock
    quint64 armed = 0;
};

class QtTimerHandle : public TimerHandle {
public:
    QtTimerHandle(QtTimerService& service, std::function<void()> tick)
        : service_(service), slot_(std::make_shared<QtTimerService::Slot>(std::move(tick))) {}
    ~QtTimerHandle() override { service_.disarm(*slot_); }

protected:
    void restart() override { service_.arm(slot_, effectiveInterval()); }
    void halt() override { service_.disarm(*slot_); }

private:
    QtTimerService& service_;
    std::shared_ptr<QtTimerService::Slot> slot_;
};

QtTimerService::QtTimerService() {
    clock_.start();
}

QtTimerService::~QtTimerService() = default;

std::unique_ptr<TimerHandle> QtTimerService::create(std::function<void()> tick) {
    return std::make_unique<QtTimerHandle>(*this, std::move(tick));
}

QTimer& QtTimerService::tickTimer(int depth) {
    while (int(timers_.size()) <= depth) {
        auto t = std::make_unique<QTimer>();
        t->setTimerType(Qt::PreciseTimer);
        const bool stepsTheGrid = timers_.empty();
        QObject::connect(t.get(), &QTimer::timeout, [this, stepsTheGrid] { tick(stepsTheGrid); });
        timers_.push_back(std::move(t));
    }
    return *timers_[std::size_t(depth)];
}

void QtTimerService::arm(const std::shared_ptr<Slot>& slot, int period) {
    slot->running = true;
    slot->period = period;
    slot->due = (depth_ > 0 ? tickAt_ : nowMs()) + period;
    slot->armed = ++sequence_;
    if (slot->listed) {
        dirty_ = true; // its place moves to the end at the next tick
    } else {
        slot->listed = true;
        slots_.push_back(slot);
    }
    schedule();
}

void QtTimerService::disarm(Slot& slot) {
    if (!slot.running) return;
    slot.running = false;
    dirty_ = true;
    schedule();
}

// Drops stopped timers and puts the rest in arming order. Only between ticks: a tick under way
// walks the list by index and holds its timers by address.
void QtTimerService::compact() {
    if (!dirty_ || depth_ > 0) return;
    dirty_ = false;
    std::erase_if(slots_, [](const std::shared_ptr<Slot>& s) {
        if (s->running) return false;
        s->listed = false;
        return true;
    });
    std::stable_sort(
        slots_.begin(), slots_.end(),
        [](const std::shared_ptr<Slot>& a, const std::shared_ptr<Slot>& b) { return a->armed < b->armed; });
}

void QtTimerService::tick(bool onTheGrid) {
    const qint64 measured = nowMs();
    qint64 now = measured;
    if (onTheGrid && timers_[0]->interval() == kTimerFloorMs) {
        // Qt keeps a repeating tick on its phase unless it comes a whole interval late.
        gridAt_ += kTimerFloorMs;
        if (measured - gridAt_ >= kTimerFloorMs) gridAt_ = measured;
        now = gridAt_;
    }
    const qint64 outerTick = std::exchange(tickAt_, now);
    compact();
    ++depth_;
    // A handler that holds the loop (a pump, a message box) keeps Qt from running this tick's
    // timer again until it returns: a stand-in ticks for the others meanwhile. Stopped at once
    // when the tick ends, it never wakes the suite on its own.
    QTimer& standIn = tickTimer(depth_);
    standIn.start(kTimerFloorMs);
    struct Leave {
        QtTimerService& s;
        QTimer& standIn;
        qint64 outerTick;
        ~Leave() {
            standIn.stop();
            s.tickAt_ = outerTick;
            if (--s.depth_ == 0) s.schedule();
        }
    } leave{*this, standIn, outerTick};

    // By index: handlers may arm timers (appended) or stop and destroy them (kept until compact,
    // so the address stays good).
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        Slot* s = slots_[i].get();
        if (!s->running || s->inTick || s->due > now + kToleranceMs) continue;
        // The next tick counts from this one's due time, so long intervals keep to the wall clock;
        // a timer held up past its next turn skips it rather than running twice.
        s->due += s->period;
        if (s->due <= now) s->due = now + s->period;
        fireOnce(*s);
    }
}

// Sets the tick to wake when the first timer is due: every 16 ms while a timer that short runs,
// else once for the next due timer; stopped when no timer runs.
void QtTimerService::schedule() {
    if (depth_ > 0) return; // the tick under way schedules as it ends
    compact();
    qint64 next = -1;
    for (const auto& s : slots_)
        if (s->running && (next < 0 || s->due < next)) next = s->due;
    if (next < 0) {
        if (!timers_.empty()) timers_[0]->stop();
        return;
    }
    QTimer& t = tickTimer(0);
    const qint64 wait = next - nowMs();
    const int interval = wait <= kTimerFloorMs ? kTimerFloorMs : int(std::min<qint64>(wait, 1 << 30));
    // A running 16 ms tick keeps its phase, so the timers on it stay evenly spaced.
    if (t.isActive() && t.interval() == interval) return;
    t.start(interval);
    gridAt_ = nowMs();
}

void QtTimerService::singleShot(int ms, std::function<void()> fn) {
    QTimer::singleShot(ms, QCoreApplication::instance(), std::move(fn));
}

void QtTimerService::pumpEvents() {
    QCoreApplication::processEvents();
}
