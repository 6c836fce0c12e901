/*
 * Builds the soak's plan. The constructor fixes every period, file and schedule for a run of a
 * given length, and write then lays down the fake audio files and one settings text per tool
 * through the suite. Periods come from gatedPeriods, which picks seven primes above the square
 * root of the run. Schedules are DailyTime values with Sunday-first day masks. The local Ini
 * builder turns those values into key=value lines under a single [SETTINGS] header, in the order
 * the calls are chained.
 */
#include "soak/soak_plan.h"

#include "support/fake_audio.h"
#include "support/fixture.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <utility>

namespace soak {

namespace {

// Trial division up to the square root; anything below 2, including zero and negatives, is not
// prime.
bool isPrime(int n) {
    if (n < 2) return false;
    for (int d = 2; d * d <= n; ++d)
        if (n % d == 0) return false;
    return true;
}

// Seven primes whose pairwise products exceed the run: the countdowns they drive never fall
// due in the same second.
std::array<int, 7> gatedPeriods(qint64 minutes) {
    std::array<int, 7> out{};
    // Starting at ceil(sqrt(minutes + 1)) makes every chosen prime at least sqrt(minutes + 1), so
    // any two distinct ones multiply past the run. For 60 minutes: sqrt(61) is about 7.81, start
    // 8, giving 11, 13, 17, 19, 23, 29, 31. For a week, 10080 minutes: start 101, giving 101, 103,
    // 107, 109, 113, 127, 131. The floor of 5 only matters for runs under 16 minutes.
    int p = std::max(5, int(std::ceil(std::sqrt(double(minutes) + 1))));
    // p advances on every pass, prime or not, so each prime is taken once and the seven come out
    // in rising order.
    for (int i = 0; i < 7; ++p)
        if (isPrime(p)) out[std::size_t(i++)] = p;
    return out;
}

// Day masks are Sunday first, matching DailyTime::on and the order of dayKeys; kWeekdays is Monday
// to Friday.
constexpr std::array<bool, 7> kEveryDay{true, true, true, true, true, true, true};
constexpr std::array<bool, 7> kWeekdays{false, true, true, true, true, true, false};
constexpr std::array<bool, 7> kMonToSat{false, true, true, true, true, true, true};

QString flag(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// Zero-pads to two digits, so 7 gives "07" and 59 stays "59".
QString two(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// One settings file's text, keys in the order given.
class Ini {
public:
    // Appends one "key=value" line and returns the builder, so calls chain. Keys are never checked
    // for repeats.
    Ini& operator()(const QString& key, const QString& value) {
        text_ += key + "=" + value + "\n";
        return *this;
    }
    // Writes seven 1/0 flags, pairing keys[d] with on[d]; keys must hold at least seven entries in
    // Sunday-first order.
    Ini& days(const QStringList& keys, const std::array<bool, 7>& on) {
        for (int d = 0; d < 7; ++d)
            (*this)(keys[d], flag(on[std::size_t(d)]));
        return *this;
    }
    // Only the hour and minute of t.at are written, so the seconds of a DailyTime never reach the
    // settings. When off, the pair becomes 24 and 00, which the plan treats as a disabled time.
    Ini& time(const QString& hourKey, const QString& minsKey, const DailyTime& t, bool on = true) {
        (*this)(hourKey, on ? two(t.at.hour()) : "24");
        (*this)(minsKey, on ? two(t.at.minute()) : "00");
        return *this;
    }
    // The section header is added here rather than stored, so text() can be called at any point of
    // a chain.
    QString text() const { return "[SETTINGS]\n" + text_; }

private:
    QString text_;
};

// Produces SUN, MON, TUE, WED, THUR, FRI, SAT with the suffix appended. For example, suffix "3"
// gives SUN3 through SAT3.
QStringList dayKeys(const QString& suffix) {
    QStringList out;
    for (const char* d : {"SUN", "MON", "TUE", "WED", "THUR", "FRI", "SAT"})
        out << QString(d) + suffix;
    return out;
}

} // namespace

Plan::Plan(qint64 runMinutes) : minutes(runMinutes) {
    // The seven primes are handed out in rising order: the three news beacons get the smallest,
    // and the voice ident gets the largest.
    const auto p = gatedPeriods(runMinutes);
    newsBeacon = {p[0], p[1], p[2]};
    series1Beacon = p[3];
    series2Beacon = p[4];
    clockBeacon = p[5];
    voiceIdent = p[6];
    cwIdent = 10;
    // A short run gets a 10-minute reset so it falls due several times; runs over two hours use
    // 45.
    reset = runMinutes <= 120 ? 10 : 45;

    // Every length sits off a whole second and differs from the others, as the SoakFile rule
    // requires.
    news = {SoakFile{"C:\\Soak\\News1.wav", 12.3}, SoakFile{"C:\\Soak\\News2.wav", 8.7},
            SoakFile{"C:\\Soak\\News3.wav", 240.3}};
    warnNews = {"C:\\Program Files\\Tarvelo\\WarnNews.wav", 5.3};
    endNews = {"C:\\Program Files\\Tarvelo\\EndNews.wav", 4.3};
    clockBeaconFile = {"C:\\Soak\\ClockBeacon.wav", 2.9};
    dtmf1 = {"C:\\Soak\\Dtmf1.wav", 3.3};
    dtmf2 = {"C:\\Soak\\Dtmf2.wav", 5.7};
    dtmf7 = {"C:\\Soak\\Dtmf7.wav", 4.7};
    seriesDir1 = "C:\\Soak\\SeriesA\\";
    // Stored without a closing backslash, unlike seriesDir1; write adds the separator when naming
    // its files.
    seriesDir2 = "C:\\Soak\\SeriesB";
    series1Seconds = 2.3;
    series2Seconds = 2.7;
    series1Count = 5;
    series2Count = 3;
    voiceDir = "C:\\Soak\\Voice\\";
    wordSeconds = 0.3;
    urls = {"http://soak.example/news1.mp3", "http://soak.example/news2.mp3", "http://soak.example/news3.mp3",
            "ftp://soak.example/news4.mp3"};

    const std::array<bool, 7> monWedSatSun{true, true, false, true, false, false, true};
    newsTime1 = {DailyTime{QTime(9, 10, 15), kWeekdays}, DailyTime{QTime(9, 22, 15), kEveryDay},
                 DailyTime{QTime(9, 40, 15), monWedSatSun}};
    // The second bulletin's evening time of 00:00:15 is never written, because newsTime2On[1] is
    // false and time() emits 24:00 instead.
    newsTime2 = {DailyTime{QTime(19, 10, 15), kWeekdays}, DailyTime{QTime(0, 0, 15), kEveryDay},
                 DailyTime{QTime(21, 40, 15), monWedSatSun}};
    newsTime2On = {true, false, true};
    series1Time1 = {QTime(9, 7, 15), kMonToSat};
    series1Time2 = {QTime(13, 5, 15), kMonToSat};
    series2Time1 = {QTime(9, 33, 15), {true, true, true, false, true, false, false}};
    downloadsA = {QTime(9, 5, 0), kWeekdays};
    downloadsB = {QTime(9, 55, 0), {true, true, false, true, false, true, false}};
    dailyDisconnect = {QTime(9, 26, 15), kEveryDay};
    dailyConnect = {QTime(9, 27, 15), kEveryDay};
    sked1 = "SKED1-R";
    sked2 = "SKED2-R";
    sked1Connect = {QTime(9, 2, 0), kWeekdays};
    sked1Disconnect = {QTime(9, 48, 0), kWeekdays};
    const std::array<bool, 7> sunMonSat{true, true, false, false, false, false, true};
    sked2Connect = {QTime(9, 18, 0), sunMonSat};
    sked2Disconnect = {QTime(9, 53, 0), sunMonSat};
    banned1 = "BAN1-R";
    banned2 = "BAN2-L";
    ban1 = {QTime(9, 12, 30), kWeekdays};
    unban1 = {QTime(9, 57, 30), kWeekdays};
    ban2 = {QTime(9, 4, 30), {false, true, false, false, false, false, true}};
}

// Maps the stored Windows-style path through the suite's path table and makes it absolute, so
// write and later checks see one spelling.
QString Plan::local(TestSuite& ts, const QString& stored) const {
    return QFileInfo(ts.suite->paths().local(stored)).absoluteFilePath();
}

void Plan::write(TestSuite& ts) const {
    // Creates the file's directory first, since the fake audio writer is given only the path.
    auto file = [&](const SoakFile& f) {
        const QString path = local(ts, f.stored);
        QDir().mkpath(QFileInfo(path).absolutePath());
        writeFakeAudio(path, f.seconds);
    };
    for (const auto& f : news)
        file(f);
    for (const auto* f : {&warnNews, &endNews, &clockBeaconFile, &dtmf1, &dtmf2, &dtmf7})
        file(*f);
    // Series files are numbered from 1 to the count, matching STARTNO=1 and ENDNO=count in the
    // series settings. The first series uses .mp3 and the second .wav, agreeing with their MP3/WAV
    // flags.
    for (int i = 1; i <= series1Count; ++i)
        file({seriesDir1 + QString::number(i) + ".mp3", series1Seconds});
    for (int i = 1; i <= series2Count; ++i)
        file({seriesDir2 + "\\" + QString::number(i) + ".wav", series2Seconds});
    // The voice directory gets eleven named words plus 00 to 59, 71 files in all, each wordSeconds
    // long.
    QStringList words{"Blank",         "DingDong",    "DingDong2", "GoodMorning",
                      "GoodAfternoon", "GoodEvening", "TheTimeIs", "Hour",
                      "Minutes",       "AM",          "PM"};
    for (int n = 0; n < 60; ++n)
        words << two(n);
    for (const QString& w : words)
        file({voiceDir + w + ".wav", wordSeconds});

    // Each settings text goes to the suite under the given file name.
    const auto ini = [&](const QString& name, const Ini& i) { ts.writeSettings(name, i.text()); };

    // The transmit engine: breaks for a radio with a time-out of its own; no busy waits.
    ini("MP3_Player.ini",
        Ini()("ADDDELAY", "0")("VOLSET", "-1540")("SPEEDSET", "100")("TXTFILE", "")(
            "BEACONPERIOD8", QString::number(kBreakEvery))("TEXT6", "100")("STOPCLOCK8", "1"));

    // The news scheduler: three bulletins, their warnings, three file beacons and DTMF codes.
    {
        Ini i;
        for (int k = 0; k < 3; ++k)
            i("BEACONPERIOD" + QString::number(k + 1), QString::number(newsBeacon[std::size_t(k)]));
        i("STOPCLOCK1", "1")("STOPCLOCK2", "1")("STOPCLOCK3", "1");
        i("WARNCHECK", "1")("DISCONNECTALL", "1")("LISTASBUSYCHECK", "1");
        const char* fileKeys[] = {"TEXT4", "TEXT5", "TEXT7"};
        // Bulletin k's keys take suffix[k]. For k = 0 this gives TEXT4=News1.wav, days SUN3..SAT3,
        // HOUR3=09 MINS3=10, the second time HOUR33=19 MINS33=10, and DTMFInfo3=A1. Bulletin 3
        // uses the bare keys and HOUR00/MINS00.
        const char* suffix[] = {"3", "2", ""};
        const char* hour2[] = {"HOUR33", "HOUR22", "HOUR00"};
        const char* mins2[] = {"MINS33", "MINS22", "MINS00"};
        const char* code[] = {"DTMFInfo3", "DTMFInfo2", "DTMFInfo"};
        for (int k = 0; k < 3; ++k) {
            const auto K = std::size_t(k);
            i(fileKeys[k], news[K].stored);
            i.days(dayKeys(suffix[k]), newsTime1[K].days);
            i.time(QString("HOUR") + suffix[k], QString("MINS") + suffix[k], newsTime1[K]);
            // The second time is written only when newsTime2On allows. Otherwise it becomes 24:00,
            // as for k = 1, whose HOUR22/MINS22 are 24/00.
            i.time(hour2[k], mins2[k], newsTime2[K], newsTime2On[K]);
            i(code[k], "A" + QString::number(k + 1));
        }
        i("VOLSET", "-500");
        ini("brevisk.ini", i);
    }

    // The news downloads: files 1 and 2 on one schedule, 3 and 4 on the other.
    ini("breviskd.ini",
        Ini()
            .days(dayKeys("x"), downloadsB.days)
            .time("HOURx", "MINSx", downloadsB)
            .days(dayKeys(""), downloadsA.days)
            .time("HOUR", "MINS", downloadsA)("TXTURL11", urls[0])("TXTURL22", urls[1])("TXTURL33", urls[2])(
                "CHECK1", "1")("CHECK2", "1")("CHECK3", "1")("CHECK4", "1")("TEXT1", urls[3]));

    // The series players: a beacon, the fixed minutes and two weekday times each.
    auto series = [&](const QString& name, int beacon, bool hourly, bool quarter, bool half,
                      const DailyTime& t1, const DailyTime* t2, const QString& dir, int count, bool mp3,
                      bool busy) {
        // The beacon gates the series on its prime period, and ENDNO bounds the files played from
        // MYDIR.
        Ini i;
        i("TEXT4", "1")("BEACONPERIOD1", QString::number(beacon))("STOPCLOCK1", "1")("STARTNO", "1")(
            "ENDNO", QString::number(count))("TXTFILE", "")("INFOHOURLY", flag(hourly))(
            "INFOQUARTER", flag(quarter))("INFOHALF", flag(half));
        i.days(dayKeys(""), t1.days);
        i.time("HOUR", "MINS", t1);
        // Without a second time, TEXT11/TEXT12 get the same 24/00 pair that time() writes when
        // off.
        if (t2)
            i.time("TEXT11", "TEXT12", *t2);
        else
            i("TEXT11", "24")("TEXT12", "00");
        i("DISCONNECTALL", "0")("LISTASBUSYCHECK", flag(busy))("LOOPFILES", "1")("MYDIR", dir)(
            "TEXT6", "100")("BEACONPERIOD8", "2.5")("CWCALLSIGN", kCwShort)("BEACONPERIOD7", "15")(
            "MP3", mp3 ? "True" : "False")("WAV", mp3 ? "False" : "True");
        ini(name, i);
    };
    // The first series announces hourly, has two daily times, plays mp3, and checks for a busy
    // channel.
    series("seriesplayer.ini", series1Beacon, true, false, false, series1Time1, &series1Time2, seriesDir1,
           series1Count, true, true);
    // The second series announces on quarters and halves, has one time, plays wav, and ignores a
    // busy channel.
    series("seriesplayer2.ini", series2Beacon, false, true, true, series2Time1, nullptr, seriesDir2,
           series2Count, false, false);

    // The DTMF player: two codes, one of them on two slots.
    {
        Ini i;
        i("VOLSET", "-800");
        // Twenty code slots, in this key order; the file for slot s sits in TEXT(21 + s).
        const QStringList codeKeys{"TEXT43", "TEXT42", "TEXT41", "TEXT4",  "TEXT5",  "TEXT6",  "TEXT7",
                                   "TEXT8",  "TEXT9",  "TEXT10", "TEXT11", "TEXT12", "TEXT13", "TEXT14",
                                   "TEXT15", "TEXT16", "TEXT17", "TEXT18", "TEXT19", "TEXT20"};
        // Slot 0 holds code 11, and slots 1 and 6 both hold code 22; every other slot is empty.
        for (int s = 0; s < 20; ++s)
            i(codeKeys[s], s == 0 ? "11" : (s == 1 || s == 6) ? "22" : "");
        // The file keys run parallel to the codes. For s = 6 the code key is TEXT7=22 and the file
        // key is TEXT27=Dtmf7.wav, so code 22 names two different files.
        for (int s = 0; s < 20; ++s)
            i("TEXT" + QString::number(21 + s), s == 0   ? dtmf1.stored
                                                : s == 1 ? dtmf2.stored
                                                : s == 6 ? dtmf7.stored
                                                         : QString());
        ini("tonquilaidMP3.ini", i);
    }

    // The repeater: CW courtesies, both time-outs, both idents, the parrot; link mode.
    ini("kindral.ini",
        Ini()("COURTESYID", "K")("IPCOURTESY", "I")("HANGTIME", QString::number(kHangMs))(
            "KERCHUNKWAIT", QString::number(kKerchunkMs))("VOLSET", "-1540")("OPTION1", "True")(
            "OPTION2", "False")("Check1", "1")("Check3", "1")("Check4", "1")("Check5", "1")("Check6", "0")(
            "NOCON", "0")("OPTION3", "False")("OPTION4", "False")("OPTION5", "True")("OPTION6", "False")(
            "OPTION7", "True")("STOPCLOCK7", "1")("STOPCLOCK11", "1")("USELONGCHECK", "1")(
            "BEACONPERIOD", QString::number(kParrotIdle))("BEACONPERIOD2", QString::number(kRfTimeOut))(
            "BEACONPERIOD3", QString::number(kIpTimeOut))("BEACONPERIOD7", QString::number(cwIdent))(
            "BEACONPERIOD11", QString::number(voiceIdent))("CALLSIGN", kCwShort)("CWCALLSIGNLONG", kCwLong)(
            "LONGID", QString::number(kLongId))("CALLAUDIO", kVoiceText)("TEXT2", "#11")("TEXT3", "#00")(
            "USERTS", "True")("USEDTR", "False"));

    // The talking clock: every quarter spoken, the beacon on the hour and on its own period, the fan.
    ini("Tolvane.ini",
        Ini()("STOPCLOCK3", "1")("BEACONPERIOD3", QString::number(clockBeacon))("FILELOCATION", voiceDir)(
            "VOLSET", "-300")("OPTION1", "False")("OPTION2", "True")("OPTION3", "True")("OPTION4", "False")(
            "OPTION5", "True")("OPTION6", "False")("OPTION7", "False")("OPTION8", "False")(
            "OPTION9", "False")("OPTION10", "False")("ONHOUR", "1")("QUARTERHOUR", "1")("HALFHOUR", "1")(
            "ONHOUR2", "1")("QUARTERHOUR2", "0")("HALFHOUR2", "0")("TXAUDIOFILE", clockBeaconFile.stored)(
            "DTMFTIME", "123")("AMPM", "0")("OPTIONWAV", "True")("OPTIONMP3", "False")("CHECK1", "0")(
            "CHECK2", "1")("TEXT4", voiceDir)("TEXT5", "")("TEXT6", "")("TEXT7", "")("TEXT8", "")(
            "OPTION11", "True")("OPTION12", "False")("OPTION13", "False")("OPTION14", "True")(
            "OPTION15", "False")("OPTION16", "True")("OPTION17", "True")("OPTION18", "False")(
            "OPTION19", "False")("OPTION20", "True")("USEDTR", "True")("USERTS", "False")(
            "DELAYPERIOD", "10")("DELAYCTRL", "0")("FANPERIOD", "1")("FANCTRL", "1"));

    // The daily schedule: a disconnect, a connect and the periodic reset held while RF is busy.
    ini("utils.ini", Ini()("CHECK1", "1")("CHECK3", "1")("STOPCLOCK17", "1")(
                         "BEACONPERIOD17", QString::number(reset))("TEXT5", kHome)("TEXT1", kDaily)
                         .time("Hour", "Mins", dailyDisconnect)
                         .time("Hour00", "Mins00", dailyConnect)("CHECK2", "1")("CHECK5", "1"));

    // The friends tool: two stations kept connected, one not.
    ini("palvoro.ini", Ini()("TEXT1", kStayConnected[0])("TEXT2", kStayConnected[1])("TEXT3", "PAL3-R")(
                           "CHECK1", "1")("CHECK2", "1")("CHECK3", "0"));

    // The conference controller: stay connected with an automatic log-on, the key-down limit
    // and the station schedule.
    {
        Ini i;
        i("CONFERENCE", kConference)("PASSWORD", kPassword)("OPTION1", "True")("OPTION2", "False")(
            "OPTION3", "False")("OPTION9", "False")("STAYCON1", "1")("AUTOENTER", "1")("Check1", "1")(
            "Check3", "1")("OPTION7", "True")("OPTION8", "False")("BEACONPERIOD2", QString::number(kKeyDown))(
            "STATION3", sked1)("STATION4", sked2);
        // The second schedule uses the "2" day keys and HOUR2/HOUR22. The first uses the bare keys
        // with HOUR/HOUR00 for its connect and disconnect.
        i.days(dayKeys("2"), sked2Connect.days);
        i.time("HOUR2", "MINS2", sked2Connect).time("HOUR22", "MINS22", sked2Disconnect);
        i.days(dayKeys(""), sked1Connect.days);
        i.time("HOUR", "MINS", sked1Connect).time("HOUR00", "MINS00", sked1Disconnect);
        ini("wardulo.ini", i);
    }

    // The timed bans: two weekly entries.
    ini("ban.ini", Ini()("TEXT2", banned2)
                       .days(dayKeys("2"), ban2.days)
                       .time("HOUR2", "MINS2", ban2)("HOUR22", "24")("MINS22", "00")("TEXT1", banned1)
                       .days(dayKeys(""), ban1.days)
                       .time("HOUR", "MINS", ban1)
                       .time("HOUR00", "MINS00", unban1));
}

} // namespace soak
