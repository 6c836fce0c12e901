/*
 * Reports wall time shifted by setNow's offset, in local time at an offset looked up once per UTC
 * minute.
 */
#include "runtime/clock.h"

QDateTime SystemClock::now() const {
    const qint64 utc = QDateTime::currentMSecsSinceEpoch() + offsetMs_;
    // A floor to the minute for negative times too: utc -1 gives minute -60000.
    const qint64 minute = utc - ((utc % 60000) + 60000) % 60000;
    if (minute != offsetMinute_) {
        zoneOffset_ = QDateTime::fromMSecsSinceEpoch(minute, Qt::LocalTime).offsetFromUtc();
        offsetMinute_ = minute;
    }
    return QDateTime::fromMSecsSinceEpoch(utc, Qt::OffsetFromUTC, zoneOffset_);
}

void SystemClock::setNow(const QDateTime& when) {
    offsetMs_ = when.toMSecsSinceEpoch() - QDateTime::currentMSecsSinceEpoch();
    noteTimeSet();
}
