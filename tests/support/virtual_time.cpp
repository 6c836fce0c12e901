#include "support/virtual_time.h"

#include <algorithm>

struct VirtualTime::Entry {
    qint64 due = 0;
    qint64 order = 0; // arming order
    int period = 0;   // 0 for a single shot
    bool armed = false;
    bool inTick = false;
    bool oneShot = false; // a single shot, owned by no timer
    std::function<void()> tick;
};

class VirtualTimerHandle : public TimerHandle {
public:
    VirtualTimerHandle(VirtualTime& time, std::function<void()> tick)
        : time_(time), entry_(std::make_shared<VirtualTime::Entry>()) {
        entry_->tick = std::move(tick);
        time_.entries_.push_back(entry_);
    }
    ~VirtualTimerHandle() override {
        // The entry itself stays with a pass that is running it.
        entry_->armed = false;
        std::erase(time_.entries_, entry_);
    }

protected:
    void restart() override {
        entry_->armed = true;
        entry_->period = effectiveInterval();
        entry_->due = time_.elapsed_ + entry_->period;
        entry_->order = time_.sequence_++;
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
    noteTimeSet();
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
    e->tick = std::move(fn);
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
        std::shared_ptr<Entry> e;
        for (auto& cand : entries_) {
            if (!cand->armed || cand->due > elapsed_) continue;
            if (std::find(ran.begin(), ran.end(), cand) != ran.end()) continue;
            if (!e || cand->due < e->due || (cand->due == e->due && cand->order < e->order)) e = cand;
        }
        if (!e) return;
        ran.push_back(e);
        if (e->period == 0) {
            e->armed = false;
            auto fn = std::move(e->tick);
            std::erase(entries_, e);
            if (fn) fn();
        } else {
            // The next tick counts from this one, so a pump inside the tick skips it; a timer
            // held up past its next turn skips that turn rather than running twice.
            e->due += e->period;
            if (e->due <= elapsed_) e->due = elapsed_ + e->period;
            fireOnce(*e);
        }
    }
}

void VirtualTime::advance(qint64 ms) {
    // A tick that advances the clock itself may have taken it past this call's end already.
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
    if (target > elapsed_) {
        now_ = now_.addMSecs(target - elapsed_);
        elapsed_ = target;
    }
}

void VirtualTime::stall(qint64 ms) {
    if (ms <= 0) return;
    now_ = now_.addMSecs(ms);
    elapsed_ += ms;
}
