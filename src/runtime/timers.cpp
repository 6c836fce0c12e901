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

void TimerHandle::fire() {
    if (inTick_ || !running()) return;
    inTick_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{inTick_};
    tick_();
}

// ---- Qt event loop -------------------------------------------------------------------------

namespace {

class QtTimerHandle : public TimerHandle {
public:
    explicit QtTimerHandle(std::function<void()> tick) : TimerHandle(std::move(tick)) {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] { fire(); });
    }

protected:
    void restart() override { timer_.start(effectiveInterval()); }
    void halt() override { timer_.stop(); }

private:
    QTimer timer_;
};

} // namespace

std::unique_ptr<TimerHandle> QtTimerService::create(std::function<void()> tick) {
    return std::make_unique<QtTimerHandle>(std::move(tick));
}

void QtTimerService::singleShot(int ms, std::function<void()> fn) {
    QTimer::singleShot(ms, QCoreApplication::instance(), std::move(fn));
}

void QtTimerService::pumpEvents() {
    QCoreApplication::processEvents();
}

// ---- virtual time --------------------------------------------------------------------------

struct VirtualTime::Entry {
    qint64 due = 0;
    qint64 order = 0;
    bool armed = false;
    bool oneShot = false;
    std::function<void()> run; // ticks a handle, or runs a single shot
};

class VirtualTimerHandle : public TimerHandle {
public:
    VirtualTimerHandle(VirtualTime& time, std::function<void()> tick)
        : TimerHandle(std::move(tick)), time_(time), entry_(std::make_shared<VirtualTime::Entry>()) {
        entry_->order = time_.sequence_++;
        entry_->run = [this] {
            rearm(); // the next tick counts from this one, so a pump inside the tick skips it
            fire();
        };
        time_.entries_.push_back(entry_);
    }
    ~VirtualTimerHandle() override {
        entry_->armed = false;
        entry_->run = nullptr;
        auto& v = time_.entries_;
        v.erase(std::remove(v.begin(), v.end(), entry_), v.end());
    }
    void rearm() { entry_->due += effectiveInterval(); }

protected:
    void restart() override {
        entry_->armed = true;
        entry_->due = time_.elapsed_ + effectiveInterval();
    }
    void halt() override { entry_->armed = false; }

private:
    VirtualTime& time_;
    std::shared_ptr<VirtualTime::Entry> entry_;
};

VirtualTime::VirtualTime(QDateTime start) : now_(std::move(start)) {}
VirtualTime::~VirtualTime() = default;

void VirtualTime::setNow(const QDateTime& when) {
    now_ = when;
}

std::size_t VirtualTime::timerCount() const {
    return std::size_t(
        std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return !e->oneShot; }));
}

std::unique_ptr<TimerHandle> VirtualTime::create(std::function<void()> tick) {
    return std::make_unique<VirtualTimerHandle>(*this, std::move(tick));
}

void VirtualTime::singleShot(int ms, std::function<void()> fn) {
    auto e = std::make_shared<Entry>();
    e->due = elapsed_ + std::max(ms, 0);
    e->order = sequence_++;
    e->armed = true;
    e->oneShot = true;
    e->run = std::move(fn);
    entries_.push_back(e);
}

VirtualTime::Entry* VirtualTime::nextDue(qint64 limit) {
    Entry* best = nullptr;
    for (auto& e : entries_) {
        if (!e->armed || e->due > limit) continue;
        if (!best || e->due < best->due || (e->due == best->due && e->order < best->order)) best = e.get();
    }
    return best;
}

void VirtualTime::runDue() {
    // Each entry runs at most once per pass, so a pump inside a tick cannot spin.
    std::vector<std::shared_ptr<Entry>> ran;
    for (;;) {
        Entry* e = nullptr;
        for (auto& cand : entries_) {
            if (!cand->armed || cand->due > elapsed_) continue;
            if (std::find(ran.begin(), ran.end(), cand) != ran.end()) continue;
            if (!e || cand->due < e->due || (cand->due == e->due && cand->order < e->order)) e = cand.get();
        }
        if (!e) return;
        std::shared_ptr<Entry> keep;
        for (auto& cand : entries_)
            if (cand.get() == e) keep = cand;
        ran.push_back(keep);
        if (keep->oneShot) {
            keep->armed = false;
            auto fn = std::move(keep->run);
            entries_.erase(std::remove(entries_.begin(), entries_.end(), keep), entries_.end());
            if (fn) fn();
        } else if (keep->run) {
            auto run = keep->run;
            run();
        }
    }
}

void VirtualTime::advance(qint64 ms) {
    const qint64 target = elapsed_ + std::max<qint64>(ms, 0);
    for (;;) {
        Entry* e = nextDue(target);
        if (!e) break;
        if (e->due > elapsed_) {
            now_ = now_.addMSecs(e->due - elapsed_);
            elapsed_ = e->due;
        }
        runDue();
    }
    now_ = now_.addMSecs(target - elapsed_);
    elapsed_ = target;
}
