#pragma once
// A weekly schedule of day boxes and hour/minutes boxes. A time is due in the second in which
// the clock's time text, in the system's time format, equals hour & ":" & minutes & ":" & the
// owner's fixed seconds, compared as text, on a day whose box is ticked. Because the comparison
// is textual, the boxes must be written the way the format writes the time: an hour "24" (the
// boxes' default) or a 12-hour format with an AM/PM marker never matches, so a schedule stays
// off until it is set in the right form. Every tick inside the matching second sees it (dueNow);
// dueOnce lets each time act once per matching second, however often the owner's timer ticks
// in it. A matching second that the ticks skipped (a tick held up on a loaded machine) is still
// acted on, once, by the first tick no more than five seconds after it; a clock set back over a
// second already acted on does not act on it again. The schedule belongs to the window of its
// time boxes and starts afresh at each of its loads, as SecondLatch says.
#include "runtime/clock.h"
#include "runtime/tool_window.h"

#include <QDate>
#include <QString>
#include <array>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

// Lets a scheduled time act once for its matching second. fire(clock, matches) asks
// matches(timeText, date) of the clock's second now, its time text in the clock's format, and
// is true for a matching second the latch has not acted for yet. Where the ticks skipped seconds
// since the previous call, the matching one among them still fires, late, if it lies no more
// than five seconds back; none older, and a clock set by hand skips nothing. The latch remembers
// the local date and time of the second it last acted for, with its text, and never acts for
// that second again: not on a later tick inside it, nor when the clock comes back to it (set
// back by hand or by a time step, or the hour repeated on the night summer time ends).
//
// A latch belongs to the window whose timer ticks it, and starts afresh at each of that window's
// loads: the seconds the window lay unloaded are no ticks held up, so the first call after a
// load catches up only the seconds after the one the load fell in. Every latch is made with its
// window, so no owner needs code of its own for this.
class SecondLatch {
public:
    static constexpr int kCatchUpSeconds = 5;
    // How far back a call after the owner's own work (see ownerBusy) still catches up: longer
    // than the news downloads' two runs of two transfers, each ended within 30 minutes.
    static constexpr int kBusyCatchUpSeconds = 3 * 3600;

    explicit SecondLatch(const ToolWindow& owner) : owner_(&owner), loads_(owner.loadCount()) {}

    // One latch each for N times of `owner`.
    template <std::size_t N> static std::array<SecondLatch, N> row(const ToolWindow& owner) {
        return makeRow(owner, std::make_index_sequence<N>{});
    }

    template <class Matches> bool fire(const Clock& clock, const Matches& matches) {
        const QDateTime now = clock.now();
        QDateTime previous = std::exchange(previous_, now);
        int catchUp = std::exchange(busy_, false) ? kBusyCatchUpSeconds : kCatchUpSeconds;
        if (std::exchange(loads_, owner_->loadCount()) != owner_->loadCount()) {
            // Loaded since the previous call: only the seconds after the load's count; the one
            // the load fell in began with the window closed.
            previous = owner_->loadedAt();
            catchUp = kCatchUpSeconds;
        }
        const bool sameClock = std::exchange(clockSets_, clock.timesSet()) == clock.timesSet();
        if (actsFor(clock, now, matches)) return true;
        if (!sameClock) return false;
        for (const QDateTime& second : skippedSeconds(previous, now, catchUp))
            if (actsFor(clock, second, matches)) return true;
        return false;
    }
    // The owner's tick is about to do work that holds its own ticks up (a transfer run inside
    // the tick): a time that comes due meanwhile acts once the work has ended, so the next call
    // catches up every second since this one, up to kBusyCatchUpSeconds, not only the last five.
    void ownerBusy() { busy_ = true; }

    // The whole seconds after the one `previous` fell in and before the one `now` falls in, that
    // lie no more than `catchUp` seconds before now, oldest first.
    static std::vector<QDateTime> skippedSeconds(const QDateTime& previous, const QDateTime& now,
                                                 int catchUp = kCatchUpSeconds);

private:
    template <std::size_t... I>
    static std::array<SecondLatch, sizeof...(I)> makeRow(const ToolWindow& owner, std::index_sequence<I...>) {
        return {((void)I, SecondLatch(owner))...};
    }

    // Whether the latch acts for `second`: it matches and is not the one last acted for.
    template <class Matches>
    bool actsFor(const Clock& clock, const QDateTime& second, const Matches& matches) {
        const QString text = clock.timeText(second.time());
        if (!matches(text, second.date())) return false;
        const QDate date = second.date();
        const int time = second.time().msecsSinceStartOfDay() / 1000;
        if (date == actedDate_ && time == actedTime_ && text == actedText_) return false;
        actedDate_ = date;
        actedTime_ = time;
        actedText_ = text;
        return true;
    }

    const ToolWindow* owner_;
    int loads_;
    QDateTime previous_;
    int clockSets_ = 0;
    bool busy_ = false;
    // The local date, second of the day and time text last acted for.
    QDate actedDate_;
    int actedTime_ = -1;
    QString actedText_;
};

class WeekdaySchedule {
public:
    // One scheduled time.
    struct Time {
        Ctl<TextBox>* hour;
        Ctl<TextBox>* minutes;
    };
    // The day box of day 1 (Sunday) to 7 (Saturday).
    using DayBox = std::function<CheckBox*(int day)>;

    // Seven day boxes, Sunday first.
    WeekdaySchedule(const std::array<Ctl<CheckBox>*, 7>& days, std::vector<Time> times, QString seconds);
    WeekdaySchedule(DayBox day, std::vector<Time> times, QString seconds);
    // Without day boxes: every day counts.
    WeekdaySchedule(std::vector<Time> times, QString seconds);

    // 1 for Sunday to 7 for Saturday.
    static int weekdayNumber(const QDate& date);
    // Whether the clock's time text equals hour:minutes:seconds. Reads the clock anew.
    static bool matches(const Clock& clock, const QString& hour, const QString& minutes,
                        const QString& seconds);

    // Today's box holds 1 (a greyed box does not count). Only today's box is read.
    bool todayTicked(const Clock& clock) const;
    // Time `index` matches the clock now, whatever the day boxes say.
    bool timeMatches(const Clock& clock, int index) const;
    // The indexes of the times due now, in order: none unless today's box is ticked. The clock is
    // read anew for each comparison.
    std::vector<int> dueNow(const Clock& clock) const;
    // Like dueNow, but a time is returned only by the first call of its matching second, and
    // never again for that local date and time, also when the clock comes back to it. A matching
    // second the calls skipped is returned late, as SecondLatch says, with the box of the day that
    // second fell on.
    std::vector<int> dueOnce(const Clock& clock);

    int timeCount() const { return int(times_.size()); }
    const QString& seconds() const { return seconds_; }

private:
    DayBox day_;
    std::vector<Time> times_;
    QString seconds_;
    std::vector<SecondLatch> latches_;
};
