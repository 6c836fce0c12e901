#pragma once
// A weekly schedule of day boxes and hour/minutes boxes. A time is due in the second in which
// the clock's time text, in the system's time format, equals hour & ":" & minutes & ":" & the
// owner's fixed seconds, compared as text, on a day whose box is ticked. Because the comparison
// is textual, the boxes must be written the way the format writes the time: an hour "24" (the
// boxes' default) or a 12-hour format with an AM/PM marker never matches, so a schedule stays
// off until it is set in the right form. Every tick inside the matching second sees it (dueNow);
// dueOnce lets each time act once per matching second, however often the owner's timer ticks
// in it. A second that no tick falls in is not caught up.
#include "runtime/clock.h"
#include "runtime/tool_window.h"

#include <QDate>
#include <QString>
#include <array>
#include <functional>
#include <vector>

// Lets a scheduled time act once while it matches: fire() is true on the first call whose
// time matches, then false until a call whose time no longer matches clears it.
class SecondLatch {
public:
    bool fire(bool matchesNow) {
        if (!matchesNow) {
            set_ = false;
            return false;
        }
        if (set_) return false;
        set_ = true;
        return true;
    }
    void reset() { set_ = false; }
    bool isSet() const { return set_; }

private:
    bool set_ = false;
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
    // Like dueNow, but a time is returned only by the first call of its matching second; the
    // first call in which it no longer matches (another second, another day, its day box
    // cleared, its boxes edited) lets it act again.
    std::vector<int> dueOnce(const Clock& clock);

    int timeCount() const { return int(times_.size()); }
    const QString& seconds() const { return seconds_; }

private:
    DayBox day_;
    std::vector<Time> times_;
    QString seconds_;
    std::vector<SecondLatch> latches_;
};
