#pragma once
// The soak's plan: the settings files that arm every timed action at once, the files they
// play and fetch, and the times at which the settings say something must happen. Everything
// here is written down from the settings themselves, never read back from the suite.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

class TestSuite;

namespace soak {

constexpr qint64 kSecond = 1000;
constexpr qint64 kMinute = 60 * kSecond;

// The run starts on a Monday, 23 seconds before nine, so that the countdowns (which fall due on
// whole minutes from the start) never meet the hour's schedules (seconds 00, 15, 20 and 30).
inline const QDateTime kStart(QDate(2026, 12, 14), QTime(8, 59, 37));

// Callsigns and texts of the scenario.
inline const QString kOwnCall = QStringLiteral("W1AW-L");
inline const QString kConference = QStringLiteral("*SOAKCONF*");
inline const QString kPassword = QStringLiteral("soakpass");
inline const QString kHome = QStringLiteral("HOME-R");
inline const QString kDaily = QStringLiteral("DAILY-R");
inline const QStringList kStayConnected{QStringLiteral("PAL1-R"), QStringLiteral("PAL2-L")};
inline const QString kCwShort = QStringLiteral("W1AW");
inline const QString kCwLong = QStringLiteral("W1AW FN42");
inline const QString kVoiceText = QStringLiteral("W1AW repeater");

// A file the scenario plays, as the settings name it, and its length in seconds. Lengths keep
// away from whole seconds, so no file ends on the tick on which a countdown decides, and no two
// files are of one length: the engine tells a new file from the last one by its length.
struct SoakFile {
    QString stored;
    double seconds;
};

// One action the settings put on the clock: a wall-clock second on given weekdays.
struct DailyTime {
    QTime at;
    std::array<bool, 7> days; // Sunday first
    bool on(const QDate& d) const { return days[std::size_t(d.dayOfWeek() % 7)]; }
};

struct Plan {
    explicit Plan(qint64 minutes);

    qint64 minutes;
    qint64 endMs() const { return minutes * kMinute; }
    qint64 msAt(const QDateTime& t) const { return kStart.msecsTo(t); }
    QDateTime wallAt(qint64 ms) const { return kStart.addMSecs(ms); }

    // Periods in minutes of the countdowns that a busy channel skips: pairwise products longer
    // than the run, so no two of them fall due together.
    std::array<int, 3> newsBeacon;
    int series1Beacon, series2Beacon, clockBeacon, voiceIdent;
    int cwIdent;                          // minutes; a carrier delays it, nothing skips it
    int reset;                            // the daily schedule's link reset, minutes
    static constexpr int kParrotIdle = 2; // minutes without RF before the parrot goes off
    static constexpr int kRfTimeOut = 3;  // minutes
    static constexpr int kIpTimeOut = 4;  // minutes
    static constexpr int kKeyDown = 3;    // minutes
    static constexpr int kBreakEvery = 2; // minutes of playing between two breaks
    static constexpr int kKerchunkMs = 3000;
    static constexpr int kHangMs = 500;
    static constexpr int kLongId = 3;        // every third CW ident is the long one
    static constexpr int kGreetingDelay = 3; // seconds

    // Files.
    std::array<SoakFile, 3> news;
    SoakFile warnNews, endNews, clockBeaconFile;
    SoakFile dtmf1, dtmf2, dtmf7;
    QString seriesDir1, seriesDir2; // as stored (the second without its closing backslash)
    double series1Seconds, series2Seconds;
    int series1Count, series2Count;
    QString voiceDir;
    double wordSeconds;
    std::array<QString, 4> urls;

    // Schedules.
    std::array<DailyTime, 3> newsTime1, newsTime2; // a time of 24:00 is off
    std::array<bool, 3> newsTime2On;
    DailyTime series1Time1, series1Time2, series2Time1;
    DailyTime downloadsA, downloadsB;
    DailyTime dailyDisconnect, dailyConnect;
    DailyTime sked1Connect, sked1Disconnect, sked2Connect, sked2Disconnect;
    DailyTime ban1, unban1, ban2;
    QString sked1, sked2, banned1, banned2;

    // Writes every settings file and every file they name.
    void write(TestSuite& ts) const;
    // The local path of a stored path.
    QString local(TestSuite& ts, const QString& stored) const;
};

} // namespace soak
