// The daily schedule: the daily actions, the periodic reset, the count and utils.ini.
#include "support/fixture.h"

#include "app/all_windows.h"

#include <ctime>
#include <gtest/gtest.h>

namespace {

QDateTime at(int h, int m, int s, int day = 14) {
    return QDateTime(QDate(2026, 12, day), QTime(h, m, s));
}

struct Daily : ::testing::Test {
    Daily() {
        daily.Hide();
        ts.node.log.clear();
    }
    // Runs the clock from 09:05:13 for 3.5 s, through the matching second 09:05:15.
    QStringList aroundNineOhFive(int day = 14) {
        ts.node.log.clear();
        ts.time.setNow(at(9, 5, 13, day));
        ts.advance(3500);
        return ts.node.actions("Form30");
    }
    void times(const QString& h, const QString& m, const QString& h2, const QString& m2) {
        daily.Hour->setText(h);
        daily.Mins->setText(m);
        daily.Hour00->setText(h2);
        daily.Mins00->setText(m2);
    }
    TestSuite ts;
    Form30& daily = ts.suite->form30();
};

TEST_F(Daily, TimesMatchOnlyAsTheSystemFormatWritesThem) {
    struct Case {
        const char* format;
        const char *hour, *mins;
        bool matches;
    } cases[] = {
        {"HH:mm:ss", "09", "05", true}, {"HH:mm:ss", "9", "5", false},  {"HH:mm:ss", "9", "05", false},
        {"H:mm:ss", "9", "05", true},   {"H:mm:ss", "09", "05", false}, {"h:mm:ss AP", "9", "05", false},
    };
    daily.Check2->setValue(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + c.hour + ":" + c.mins);
        ts.time.timeFormat = c.format;
        times(c.hour, c.mins, "99", "99");
        EXPECT_EQ(aroundNineOhFive(), c.matches ? QStringList{"DisconnectAllStations"} : QStringList{});
    }
}

TEST_F(Daily, EachActionNeedsItsBoxAndTheConnectAStation) {
    struct Case {
        int check2, check5;
        const char* station;
        QStringList actions;
    } cases[] = {
        {0, 0, "K2XYZ-R", {}},
        {1, 0, "K2XYZ-R", {"DisconnectAllStations"}},
        {0, 1, "K2XYZ-R", {"ConnectStation K2XYZ-R true"}},
        {0, 1, "", {}},
        {0, 1, " ", {"ConnectStation   true"}}, // blanks count as a station
    };
    times("09", "05", "09", "05");
    int day = 14; // each case on a day of its own: an action once taken is not taken again
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.check2 << c.check5 << "'" << c.station << "'");
        daily.Check2->setValue(c.check2);
        daily.Check5->setValue(c.check5);
        daily.Text1->setText(c.station);
        EXPECT_EQ(aroundNineOhFive(day++), c.actions);
    }
}

TEST_F(Daily, EqualTimesDisconnectThenConnectOnceADay) {
    times("09", "05", "09", "05");
    daily.Check2->setValue(1);
    daily.Check5->setValue(1);
    daily.Text1->setText("K2XYZ-R");
    const QStringList once{"DisconnectAllStations", "ConnectStation K2XYZ-R true"};
    EXPECT_EQ(aroundNineOhFive(), once) << "the second tick of the second does not drop the new link";
    EXPECT_EQ(aroundNineOhFive(15), once) << "and the next day again";

    ts.node.failing.insert("ConnectStation");
    EXPECT_EQ(aroundNineOhFive(16), QStringList{"DisconnectAllStations"});
    EXPECT_EQ(ts.suite->failureCount(), 0) << "a failed connect is ignored";
}

// The local zone of the process for one scope: TZ set and read anew, the one before put back.
class LocalZone {
public:
    explicit LocalZone(const char* zone) : had_(qEnvironmentVariableIsSet("TZ")), before_(qgetenv("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    ~LocalZone() {
        if (had_)
            qputenv("TZ", before_);
        else
            qunsetenv("TZ");
        tzset();
    }
    LocalZone(const LocalZone&) = delete;
    LocalZone& operator=(const LocalZone&) = delete;

private:
    bool had_;
    QByteArray before_;
};

// Whatever the clock does around a daily action, it is taken at most once for its local date and
// time: a clock set back over it, or the hour repeated on the night summer time ends, does not
// take it again; a tick held up over it takes it once, late, up to five seconds after it.
TEST(DailyClock, AnActionIsTakenOnceForItsLocalDateAndTime) {
    enum Move { Run, Hold, SetBy }; // time passing; the loop held, then one late tick; set by hand
    struct Step {
        Move move;
        qint64 ms;
        int actions;       // disconnections so far
        const char* reads; // the clock's time text after the step
    };
    struct Case {
        const char* what;
        QDate day;
        QTime start;
        const char* hour;
        std::vector<Step> steps;
    };
    const QDate monday(2026, 12, 14), summerTimeEnds(2026, 10, 25);
    const Case cases[] = {
        {"set back 2 s after it",
         monday,
         {9, 0, 13},
         "09",
         {{Run, 3000, 1, "09:00:16"}, {SetBy, -2000, 1, "09:00:14"}, {Run, 5000, 1, "09:00:19"}}},
        {"summer time ends: taken in the first 01:00:15 only",
         summerTimeEnds,
         {0, 59, 50},
         "01",
         {{Run, 30'000, 1, "01:00:20"}, {Run, 3'600'000, 1, "01:00:20"}}},
        // A tick in the second before it (09:00:14.x), then the loop held past it.
        {"held 3 s over it: taken late",
         monday,
         {9, 0, 13, 900},
         "09",
         {{Run, 600, 0, "09:00:14"}, {Hold, 3000, 1, "09:00:17"}, {Run, 5000, 1, "09:00:22"}}},
        {"held 7 s over it: too late",
         monday,
         {9, 0, 13, 900},
         "09",
         {{Run, 600, 0, "09:00:14"}, {Hold, 7000, 0, "09:00:21"}, {Run, 5000, 0, "09:00:26"}}},
        {"set forward over it",
         monday,
         {9, 0, 13, 900},
         "09",
         {{Run, 600, 0, "09:00:14"}, {SetBy, 3000, 0, "09:00:17"}, {Run, 5000, 0, "09:00:22"}}},
    };
    const LocalZone london("Europe/London");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestSuite ts;
        Form30& daily = ts.suite->form30();
        daily.Hour->setText(c.hour);
        daily.Mins->setText("00");
        daily.Check2->setValue(1);
        ts.time.setNow(QDateTime(c.day, c.start));
        for (const Step& step : c.steps) {
            if (step.move == Run) {
                ts.advance(step.ms);
            } else if (step.move == Hold) {
                ts.time.stall(step.ms);
                ts.advance(0);
            } else {
                ts.time.setNow(ts.time.now().addMSecs(step.ms));
            }
            EXPECT_EQ(ts.node.actions("Form30").count("DisconnectAllStations"), step.actions) << step.reads;
            EXPECT_EQ(ts.suite->clock().timeText(), step.reads);
        }
    }
}

TEST_F(Daily, ThePeriodicResetSparesTheHomeStationAloneAndCanCallItBack) {
    struct Case {
        QStringList linked;
        int check3;
        QStringList actions;
    } cases[] = {
        {{"HOME-R"}, 1, {}},
        {{"HOME-R", "K1ABC-R"}, 0, {"DisconnectAllStations"}},
        // The host still reports the home station within the tick: it comes back next period.
        {{"HOME-R", "K1ABC-R"}, 1, {"DisconnectAllStations"}},
        {{}, 0, {"DisconnectAllStations"}},
        {{}, 1, {"DisconnectAllStations", "ConnectStation HOME-R true"}},
        {{"K1ABC-R"}, 1, {"DisconnectAllStations", "ConnectStation HOME-R true"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.linked.join(",").toStdString() + " " + std::to_string(c.check3));
        TestSuite t;
        Form30& f = t.suite->form30();
        f.Text5->setText("HOME-R");
        f.Check3->setValue(c.check3);
        f.StopClock17->setValue(1);
        f.BeaconPeriod17->setText("1");
        for (const QString& call : c.linked)
            t.node.stations.push_back({call, ""});
        t.advance(59000);
        t.node.log.clear();
        t.advance(1000);
        EXPECT_EQ(t.node.actions("Form30"), c.actions);
        EXPECT_EQ(f.BeaconSeconds17->caption(), "60");
    }
}

TEST_F(Daily, ACarrierHoldsTheResetAFullPeriodWhenSoSet) {
    daily.StopClock17->setValue(1);
    daily.BeaconPeriod17->setText("1");
    daily.Check1->setValue(1);
    ts.node.carrier = true;
    ts.advance(120000);
    EXPECT_TRUE(ts.node.actions("Form30").isEmpty());
    EXPECT_EQ(daily.BeaconSeconds17->caption(), "60");
    ts.node.carrier = false;
    ts.advance(59000);
    EXPECT_TRUE(ts.node.actions("Form30").isEmpty());
    ts.advance(1000);
    EXPECT_EQ(ts.node.actions("Form30"), QStringList{"DisconnectAllStations"});

    // Unticked, a carrier does not hold it.
    daily.Check1->setValue(0);
    ts.node.carrier = true;
    ts.node.log.clear();
    ts.advance(60000);
    EXPECT_EQ(ts.node.actions("Form30"), QStringList{"DisconnectAllStations"});
}

TEST_F(Daily, ThePeriodBoxAndTheUseBox) {
    EXPECT_EQ(daily.BeaconPeriod17->text(), "5");
    EXPECT_EQ(daily.BeaconSeconds17->caption(), "300");
    daily.BeaconPeriod17->setText("15");
    EXPECT_EQ(daily.BeaconSeconds17->caption(), "900");
    ts.advance(120000);
    EXPECT_EQ(daily.BeaconSeconds17->caption(), "900") << "\"Use\" unticked: the count stands";
    EXPECT_TRUE(ts.node.actions("Form30").isEmpty());

    daily.BeaconPeriod17->setText("");
    EXPECT_EQ(daily.BeaconPeriod17->text(), "1");
    EXPECT_EQ(daily.BeaconSeconds17->caption(), "60");
    EXPECT_TRUE(daily.BeaconPeriod17->digitsOnly());
}

TEST_F(Daily, CountsStationsAndTheResetButtonActsAtOnce) {
    ts.node.stations = {{"K1ABC-R", ""}, {"K2ABC-R", ""}};
    ts.advance(100);
    EXPECT_EQ(daily.HowManyConnected->caption(), "2");
    daily.Text5->setText("HOME-R");
    daily.Text11->setText("old listing");
    daily.Command3->click();
    EXPECT_EQ(daily.Text11->text(), "");
    EXPECT_EQ(ts.node.actions("Form30"),
              (QStringList{"DisconnectAllStations", "ConnectStation HOME-R true"}));
}

TEST_F(Daily, AClosedWindowActsNoMoreUntilAStationTextReloadsIt) {
    times("09", "05", "09", "05");
    daily.Check2->setValue(1);
    daily.SaveData();
    daily.closeBox();
    ASSERT_FALSE(daily.isLoaded());
    EXPECT_TRUE(aroundNineOhFive().isEmpty());

    ts.node.stationText("CONF-1\r->K1ABC Bob");
    ASSERT_TRUE(daily.isLoaded());
    EXPECT_EQ(daily.Text11->text(), "CONF-1\r\n->K1ABC Bob\r\n");
    EXPECT_EQ(aroundNineOhFive(15), QStringList{"DisconnectAllStations"}) << "its saved settings run again";
}

// The close box stops the daily actions until the next load, and that load starts them afresh:
// a matching second that passed while the window was closed is not acted on late.
TEST_F(Daily, ClosedOverItsSecondAndLoadedAgainWithinFiveSecondsActsNot) {
    struct Case {
        QTime closed, reloaded;
        QStringList actions;
    } cases[] = {
        {{9, 5, 14, 900}, {9, 5, 15, 600}, {}},
        {{9, 5, 14, 900}, {9, 5, 17}, {}},
        {{9, 5, 14, 900}, {9, 5, 19, 800}, {}},
        {{9, 5, 13}, {9, 5, 14, 500}, {"DisconnectAllStations", "ConnectStation K2XYZ-R true"}},
    };
    times("09", "05", "09", "05");
    daily.Check2->setValue(1);
    daily.Check5->setValue(1);
    daily.Text1->setText("K2XYZ-R");
    daily.SaveData();
    int day = 14; // each case on a day of its own
    for (const auto& c : cases) {
        SCOPED_TRACE(c.closed.toString("HH:mm:ss.zzz").toStdString() + " to " +
                     c.reloaded.toString("HH:mm:ss.zzz").toStdString());
        const QDateTime start = at(9, 5, 10, day);
        ts.time.setNow(start);
        ts.advance(1000);
        ts.node.log.clear();
        ts.advance(start.addMSecs(1000).msecsTo(QDateTime(start.date(), c.closed)));
        daily.closeBox();
        ASSERT_FALSE(daily.isLoaded());
        ts.advance(c.closed.msecsTo(c.reloaded));
        daily.Show();
        ts.advance(10000);
        EXPECT_EQ(ts.node.actions("Form30"), c.actions);
        ++day;
    }
}

TEST(DailySettings, DefaultsAndTheOrderOfTheTwelveKeys) {
    TestSuite ts;
    Form30& f = ts.suite->form30();
    EXPECT_EQ(f.Text5->text(), "*KELMORA*");
    EXPECT_EQ(f.Text1->text(), "*KELMORA*");
    for (auto* box : {&f.Hour, &f.Mins, &f.Hour00, &f.Mins00})
        EXPECT_EQ((*box)->text(), "99");
    f.Command2->click();
    QStringList keys;
    for (const QString& line : ts.settingsText("utils.ini").split('\n'))
        if (line.contains('=')) keys << line.section('=', 0, 0);
    EXPECT_EQ(keys, (QStringList{"CHECK1", "CHECK3", "STOPCLOCK17", "BEACONPERIOD17", "TEXT5", "TEXT1",
                                 "Hour", "Mins", "Hour00", "Mins00", "CHECK2", "CHECK5"}));
}

} // namespace
