#pragma once
// The suite's clock: wall time and the system's date and time formats. Every window reads the
// time through it, so a test (or the script console's "time" command) can set the time.
#include <QDateTime>
#include <QString>

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    // From now on the clock reads `when` and runs on from it.
    virtual void setNow(const QDateTime& when) = 0;
    // How often the time has been set: a set time is a jump, not time that passed.
    int timesSet() const { return timesSet_; }

    // Formats as the system writes them (Qt format strings).
    QString timeFormat = QStringLiteral("HH:mm:ss");
    QString dateFormat = QStringLiteral("dd/MM/yyyy");

    QString timeText() const { return now().time().toString(timeFormat); }
    QString dateText() const { return now().date().toString(dateFormat); }
    QString timeText(const QTime& t) const { return t.toString(timeFormat); }

protected:
    void noteTimeSet() { ++timesSet_; }

private:
    int timesSet_ = 0;
};

// Wall time, shifted by whatever setNow asked for. The local time is the UTC time plus the zone's
// offset, which is asked of the system once a minute (zone rules move it only on whole minutes):
// every local conversion consults the system's zone file, and windows read the clock many times
// a second.
class SystemClock : public Clock {
public:
    QDateTime now() const override;
    void setNow(const QDateTime& when) override;

private:
    qint64 offsetMs_ = 0;
    mutable qint64 offsetMinute_ = -1; // the UTC minute (ms since the epoch) zoneOffset_ is for
    mutable int zoneOffset_ = 0;       // seconds ahead of UTC
};
