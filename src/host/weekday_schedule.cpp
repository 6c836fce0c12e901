/*
 * Decides which of a schedule's times are due by comparing the clock's text with each time's hour
 * and minute boxes plus a fixed seconds text, gated by today's day box when there are day boxes.
 * dueNow tests only the current instant, while dueOnce goes through one SecondLatch per time,
 * built in the constructor from the hour box's owner. skippedSeconds lists the whole seconds
 * passed over between two clock readings, limited to a catch-up span.
 */
#include "host/weekday_schedule.h"

#include <utility>

WeekdaySchedule::WeekdaySchedule(const std::array<Ctl<CheckBox>*, 7>& days, std::vector<Time> times,
                                 QString seconds)
    : WeekdaySchedule([days](int day) { return &**days[std::size_t(day - 1)]; }, std::move(times),
                      std::move(seconds)) {}

WeekdaySchedule::WeekdaySchedule(DayBox day, std::vector<Time> times, QString seconds)
    : day_(std::move(day)), times_(std::move(times)), seconds_(std::move(seconds)) {
    // One latch per time, at the same index that dueOnce uses.
    latches_.reserve(times_.size());
    for (const Time& t : times_)
        latches_.emplace_back(*t.hour->owner());
}

WeekdaySchedule::WeekdaySchedule(std::vector<Time> times, QString seconds)
    : WeekdaySchedule(DayBox{}, std::move(times), std::move(seconds)) {}

int WeekdaySchedule::weekdayNumber(const QDate& date) {
    // Qt counts Monday 1 to Sunday 7.
    return date.dayOfWeek() % 7 + 1;
}

bool WeekdaySchedule::matches(const Clock& clock, const QString& hour, const QString& minutes,
                              const QString& seconds) {
    return clock.timeText() == hour + ":" + minutes + ":" + seconds;
}

bool WeekdaySchedule::todayTicked(const Clock& clock) const {
    // With no day boxes, every day counts as ticked.
    if (!day_) return true;
    // A box counts as ticked only when its value is exactly 1.
    return day_(weekdayNumber(clock.now().date()))->value() == 1;
}

bool WeekdaySchedule::timeMatches(const Clock& clock, int index) const {
    const Time& t = times_.at(std::size_t(index));
    return matches(clock, (*t.hour)->text(), (*t.minutes)->text(), seconds_);
}

std::vector<int> WeekdaySchedule::dueNow(const Clock& clock) const {
    std::vector<int> due;
    if (!todayTicked(clock)) return due;
    for (int i = 0; i < timeCount(); ++i)
        if (timeMatches(clock, i)) due.push_back(i);
    return due;
}

std::vector<int> WeekdaySchedule::dueOnce(const Clock& clock) {
    std::vector<int> due;
    for (int i = 0; i < timeCount(); ++i) {
        const Time& t = times_[std::size_t(i)];
        const QString wanted = (*t.hour)->text() + ":" + (*t.minutes)->text() + ":" + seconds_;
        const auto matches = [&](const QString& timeText, const QDate& date) {
            // The weekday comes from the date the latch passes in, so each tested second is judged
            // against its own day's box.
            return timeText == wanted && (!day_ || day_(weekdayNumber(date))->value() == 1);
        };
        if (latches_[std::size_t(i)].fire(clock, matches)) due.push_back(i);
    }
    return due;
}

std::vector<QDateTime> SecondLatch::skippedSeconds(const QDateTime& previous, const QDateTime& now,
                                                   int catchUp) {
    std::vector<QDateTime> seconds;
    // Invalid readings, or a clock that did not move forward, yield no seconds.
    if (!previous.isValid() || !now.isValid() || previous >= now) return seconds;
    const auto wholeSecond = [](const QDateTime& t) { return t.addMSecs(-t.time().msec()); };
    const QDateTime last = wholeSecond(now);
    // For example, with previous 10:00:00.400, now 10:00:03.200 and catchUp 5, last is 10:00:03
    // and the start is max(10:00:01, 09:59:58) = 10:00:01, giving 10:00:01 and 10:00:02; the last
    // second itself is excluded.
    QDateTime second = std::max(wholeSecond(previous).addSecs(1), last.addSecs(-catchUp));
    for (; second < last; second = second.addSecs(1))
        if (second.msecsTo(now) <= qint64(catchUp) * 1000) seconds.push_back(second);
    return seconds;
}
