// The repeating countdown: its tick, its minutes box's change handling, and each owner's variant.
#include "support/fixture.h"
#include "support/log_lines.h"

#include "host/countdown_beacon.h"
#include "host/host_window.h"

#include "repeater/repeater_control.h"
#include "runtime/vb.h"

#include <QFile>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// Periods a hand-edit can leave in a settings file that are no usable number: no number, one
// with a decimal comma, none a double holds, an infinity, below zero, past what the count holds.
const char* const kBadPeriods[] = {"abc", "2,5", "1e308", "INF", "-5", "1e400", "8888888888888888888888880",
                                   ""};

// A few of them for the windows' own tests, which cost more time each.
const char* const kWindowBadPeriods[] = {"abc", "1e308", "-5"};

// A window with one countdown, shaped like the beacons that use it. The load reads the minutes
// box from its settings file, where it finds `storedPeriod`; the label's design count ("10")
// differs from the box's design period ("15") as in the windows that use it, and the key's
// default ("2") from both.
class BeaconOwner : public HostWindow {
public:
    explicit BeaconOwner(Suite& s) : HostWindow(s, "BeaconOwner") {}

    Ctl<TextBox> BeaconPeriod1{this, "BeaconPeriod1"};
    Ctl<Label> BeaconSeconds1{this, "BeaconSeconds1"};
    Ctl<CheckBox> StopClock1{this, "StopClock1"};
    Ctl<Timer> Beacon1{this, "Beacon1"};

    std::unique_ptr<CountdownBeacon> beacon;
    QString storedPeriod = "15";
    // A text the load handler writes into the box itself after reading the file.
    std::optional<QString> loadWrites;
    int actions = 0;

    void configure(const CountdownOptions& options, bool withUse = true) {
        beacon = std::make_unique<CountdownBeacon>(options, BeaconPeriod1, BeaconSeconds1,
                                                   withUse ? &StopClock1 : nullptr, Beacon1);
    }

protected:
    void build() override {
        auto& box = BeaconPeriod1.make(120, 120, 600, 285);
        box.setText("15");
        box.onChange = [this] { beacon->periodChanged(); };
        BeaconSeconds1.make(840, 120, 600, 285).setCaption("10");
        StopClock1.make(1560, 120, 900, 285).setCaption("Use");
        auto& timer = Beacon1.make(0, 0, 0, 0);
        timer.setInterval(1000);
        timer.setEnabled(true);
        timer.onTimer = [this] { beacon->tick([this] { ++actions; }); };
    }
    void onLoad() override {
        createHostObject();
        QFile file(settingsPath("owner.ini"));
        if (file.open(QIODevice::WriteOnly))
            file.write("[SETTINGS]\nBEACONPERIOD1=" + storedPeriod.toUtf8() + "\n");
        file.close();
        readSettings("owner.ini", {textSetting("BEACONPERIOD1", "2", BeaconPeriod1)});
        if (loadWrites) BeaconPeriod1->setText(*loadWrites);
    }
};

struct CountdownFixture : ::testing::Test {
    TestSuite ts;
    BeaconOwner& w = ts.suite->window<BeaconOwner>();

    // Loads the window with the given stored period and "Use" value.
    void start(const CountdownOptions& options, const QString& period, int use = 1) {
        w.configure(options);
        w.storedPeriod = period;
        w.Hide();
        w.StopClock1->setValue(use);
    }
    QString box() { return w.BeaconPeriod1->text(); }
    QString label() { return w.BeaconSeconds1->caption(); }
    bool running() { return w.Beacon1->enabled(); }
    void seconds(int n) { ts.advance(qint64(n) * 1000); }
};

const CountdownOptions& kNewsBeacon = CountdownRows::FileBeacon;

struct Row {
    const char* owner;
    CountdownOptions options;
    // After the box is emptied by the user:
    const char* emptiedBox;
    const char* emptiedLabel; // a row that does not reload keeps the design count
    bool emptiedRunning;
    // After one tick with "Use" ticked, the box having been set to "0" by code after a load of "2":
    const char* zeroTickBox;
    const char* zeroTickLabel;
    // Whether a letter typed after the first change gets into the box.
    bool lettersTyped;
};

const Row kRows[] = {
    {"FileBeacon", CountdownRows::FileBeacon, "0", "0", false, "0", "0", false},
    {"SeriesIdent", CountdownRows::SeriesIdent, "0", "0", false, "1", "59", false},
    {"TransmitBreak", CountdownRows::TransmitBreak, "0", "0", false, "1", "59", true},
    {"RepeaterBeacon", CountdownRows::RepeaterBeacon, "1", "60", false, "1", "59", false},
    {"RepeaterTimeOut", CountdownRows::RepeaterTimeOut, "1", "10", true, "1", "14", false},
    {"ClockBeacon", CountdownRows::ClockBeacon, "1", "60", true, "1", "59", false},
    {"PeriodicReset", CountdownRows::PeriodicReset, "1", "60", true, "0", "0", false},
    {"BanSlot", CountdownRows::BanSlot, "0", "0", true, "0", "0", false},
    {"KeyDownLimit", CountdownRows::KeyDownLimit, "1", "10", true, "1", "14", false},
};

} // namespace

TEST_F(CountdownFixture, EachOwnersRowEmptiesZeroesAndFiltersAsItsOptionsSay) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.owner);
        TestSuite fresh;
        auto& win = fresh.suite->window<BeaconOwner>();
        win.configure(row.options);
        win.storedPeriod = "2";
        win.Hide();
        win.StopClock1->setValue(1);
        const QString loadedLabel = row.options.reload ? "120" : "10";
        EXPECT_EQ(win.BeaconSeconds1->caption(), loadedLabel);

        // The user empties the box.
        win.BeaconPeriod1->userEdit("");
        EXPECT_EQ(win.BeaconPeriod1->text(), row.emptiedBox);
        EXPECT_EQ(win.BeaconSeconds1->caption(), row.emptiedLabel);
        EXPECT_EQ(win.Beacon1->enabled(), row.emptiedRunning);

        // Typing a digit: a switching owner starts its timer again; reloading owners reload.
        win.BeaconPeriod1->userEdit("5");
        EXPECT_EQ(win.BeaconPeriod1->text(), "5");
        EXPECT_TRUE(win.Beacon1->enabled());
        EXPECT_EQ(win.BeaconSeconds1->caption(), row.options.reload ? "300" : row.emptiedLabel);

        // A letter typed or pasted into the box.
        win.BeaconPeriod1->userEdit("5x");
        EXPECT_EQ(win.BeaconPeriod1->text(), row.lettersTyped ? "5x" : "5");

        // A period of "0" written by code, then one tick.
        win.BeaconPeriod1->setText("2");
        win.Beacon1->setEnabled(true);
        if (!row.options.reload) win.BeaconSeconds1->setCaption("15");
        win.BeaconPeriod1->setText("0");
        fresh.advance(1000);
        EXPECT_EQ(win.BeaconPeriod1->text(), row.zeroTickBox);
        EXPECT_EQ(win.BeaconSeconds1->caption(), row.zeroTickLabel);
        EXPECT_EQ(win.actions, 0);
    }
}

TEST_F(CountdownFixture, EachOwnersRowStartsFromTheStoredPeriodAtEveryLoadAndNeverActsUnticked) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.owner);
        TestSuite fresh;
        auto& win = fresh.suite->window<BeaconOwner>();
        win.configure(row.options);
        // The stored period equals the box's design text, so reading it changes nothing.
        win.storedPeriod = "15";
        win.Hide();
        EXPECT_EQ(win.BeaconSeconds1->caption(), row.options.reload ? "900" : "10");
        // The next load starts afresh from the stored period, not from where the count stood.
        win.BeaconSeconds1->setCaption("7");
        win.unload();
        win.storedPeriod = "2";
        win.Hide();
        EXPECT_EQ(win.BeaconSeconds1->caption(), row.options.reload ? "120" : "10");

        // "Use" unticked: a label standing at "0" is neither acted on nor reloaded.
        win.StopClock1->setValue(0);
        win.Beacon1->setEnabled(true);
        win.BeaconSeconds1->setCaption("0");
        fresh.advance(5000);
        EXPECT_EQ(win.actions, 0);
        EXPECT_EQ(win.BeaconSeconds1->caption(), "0");
    }
}

TEST_F(CountdownFixture, TwoMinutesActOnTheHundredAndTwentiethTickAndEvery120After) {
    start(kNewsBeacon, "2");
    EXPECT_EQ(label(), "120");
    seconds(119);
    EXPECT_EQ(label(), "1");
    EXPECT_EQ(w.actions, 0);
    seconds(1);
    EXPECT_EQ(w.actions, 1);
    EXPECT_EQ(label(), "120") << "the tick that reaches 0 reloads at once";
    seconds(120);
    EXPECT_EQ(w.actions, 2);
}

TEST_F(CountdownFixture, UnlessUseIsTickedTheCountStandsStill) {
    start(kNewsBeacon, "2", 0);
    seconds(300);
    EXPECT_EQ(label(), "120");
    EXPECT_EQ(w.actions, 0);
    // A greyed box is not 0, so it counts.
    w.StopClock1->setValue(2);
    seconds(120);
    EXPECT_EQ(w.actions, 1);
}

TEST_F(CountdownFixture, AnEmptiedBoxStopsTheBeaconUntilANumberIsTyped) {
    start(kNewsBeacon, "2");
    w.BeaconPeriod1->userEdit("");
    EXPECT_EQ(box(), "0");
    EXPECT_EQ(label(), "0");
    EXPECT_FALSE(running());
    seconds(10);
    EXPECT_EQ(w.actions, 0);
    EXPECT_EQ(label(), "0");

    w.BeaconPeriod1->userEdit("05");
    EXPECT_TRUE(running());
    EXPECT_EQ(label(), "300");
    seconds(300);
    EXPECT_EQ(w.actions, 1);
}

TEST_F(CountdownFixture, AZeroPeriodWithoutCorrectionNeverActsAndAFractionActsOnItsLastStep) {
    struct Case {
        const char* period;
        int use;
        int ticks;
        const char* label;
        int actions;
    };
    const Case cases[] = {
        {"0", 1, 5, "0", 0},      // the count stands at "0", never below, and nothing acts
        {"0", 0, 5, "0", 0},      // the label stays "0", and unticked it never acts
        {"0.01", 1, 3, "0.6", 3}, // 0.6 seconds: each tick takes the count to "0" and acts
        {"1.01", 1, 61, "60.6", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.period);
        TestSuite fresh;
        auto& win = fresh.suite->window<BeaconOwner>();
        win.configure(kNewsBeacon);
        win.storedPeriod = c.period;
        win.Hide();
        win.StopClock1->setValue(c.use);
        fresh.advance(qint64(c.ticks) * 1000);
        EXPECT_EQ(win.BeaconSeconds1->caption(), c.label);
        EXPECT_EQ(win.actions, c.actions);
        EXPECT_TRUE(win.Beacon1->enabled()) << "only an empty box counts as empty";
    }
}

TEST_F(CountdownFixture, ABoxWithoutANumberKeepsTheLastGoodPeriod) {
    start(kNewsBeacon, "2");
    seconds(30);
    // Such a text can only come from code or a settings file: the box filters typing.
    w.BeaconPeriod1->setText("abc");
    EXPECT_EQ(label(), "90") << "no new period: the count goes on";
    EXPECT_TRUE(running());
    seconds(90);
    EXPECT_EQ(w.actions, 1);
    EXPECT_EQ(label(), "120") << "reloaded with the last good period";
    EXPECT_EQ(ts.suite->failureCount(), 0);
}

TEST_F(CountdownFixture, ABoxThatNeverHeldANumberRunsDownToZeroAndNothingFails) {
    // The stored period equals the box's design text, so only the load's own text is seen.
    w.loadWrites = "abc";
    start(kNewsBeacon, "15");
    EXPECT_EQ(box(), "abc");
    EXPECT_EQ(label(), "10");
    EXPECT_TRUE(running());
    seconds(20);
    EXPECT_EQ(label(), "0") << "with no period there is nothing to reload, and the count stands";
    EXPECT_EQ(w.actions, 0);
    EXPECT_EQ(ts.suite->failureCount(), 0);
    w.BeaconPeriod1->setText("1");
    EXPECT_EQ(label(), "60");
    seconds(60);
    EXPECT_EQ(w.actions, 1);
}

// Every owner's row with a stored period that is no usable number: the key's default loads,
// one log line names the file and the key (once, however often the window loads), nothing
// fails and the count runs from the default, never below zero.
TEST_F(CountdownFixture, EachOwnersRowLoadsTheDefaultForAStoredPeriodThatIsNoUsableNumber) {
    for (const Row& row : kRows) {
        for (const char* bad : kBadPeriods) {
            SCOPED_TRACE(std::string(row.owner) + " " + bad);
            LogLines log("tarvelo:");
            TestSuite fresh;
            auto& win = fresh.suite->window<BeaconOwner>();
            win.configure(row.options);
            win.storedPeriod = bad;
            win.Hide();
            EXPECT_EQ(win.BeaconPeriod1->text(), "2");
            win.unload();
            win.Hide();
            win.StopClock1->setValue(1);
            EXPECT_EQ(win.BeaconPeriod1->text(), "2");
            EXPECT_EQ(win.BeaconSeconds1->caption(), row.options.reload ? "120" : "10");
            ASSERT_EQ(log.lines().size(), 1) << log.lines().join("\n").toStdString();
            EXPECT_TRUE(log.lines()[0].contains("owner.ini: BEACONPERIOD1=" + QString(bad) + " "));

            fresh.advance(125'000);
            EXPECT_EQ(win.actions, 1);
            const double left = vb::toDouble(win.BeaconSeconds1->caption());
            EXPECT_GE(left, 0);
            EXPECT_LE(left, 120);
            EXPECT_EQ(fresh.suite->failureCount(), 0);
        }
    }
}

TEST_F(CountdownFixture, APeriodTheCountHoldsIsUsable) {
    const std::pair<const char*, bool> cases[] = {
        {"0", true},
        {"15", true},
        {" 05 ", true},
        {"2.5", true},
        {"16666666666666", true},
        {"16666666666667", false},
        {"-0.5", false},
        {"1E+300", false},
        {"&H10", true},
        {"", false},
    };
    for (auto [text, usable] : cases)
        EXPECT_EQ(CountdownBeacon::usablePeriod(text), usable) << text;
}

TEST_F(CountdownFixture, AReloadedWindowStartsTheCountFromTheStoredPeriod) {
    start(kNewsBeacon, "2");
    seconds(30);
    EXPECT_EQ(label(), "90");
    w.unload();
    seconds(200);
    EXPECT_EQ(w.actions, 0) << "an unloaded window's timer is gone";
    w.StopClock1->setValue(1); // loads anew: the stored period reloads the label
    EXPECT_EQ(label(), "120");
}

TEST_F(CountdownFixture, WithoutAUseBoxTheCountAlwaysRuns) {
    w.configure(CountdownRows::RepeaterBeacon, false);
    w.storedPeriod = "1";
    w.Hide();
    seconds(60);
    EXPECT_EQ(w.actions, 1);
}

TEST_F(CountdownFixture, TheGreetingDelaysPeriodBoxOnlyTakesTheDigitsStyle) {
    start(CountdownRows::GreetingDelay, "3");
    w.Beacon1->setEnabled(false);
    w.BeaconSeconds1->setCaption("2");
    w.BeaconPeriod1->userEdit("");
    EXPECT_EQ(box(), "") << "no empty value: the box stays empty";
    w.BeaconPeriod1->userEdit("x4");
    EXPECT_EQ(box(), "4");
    EXPECT_EQ(label(), "2");
    EXPECT_FALSE(running());
}

// ---- the windows' countdowns -------------------------------------------------------------------

namespace {

struct StoredPeriod {
    const char* window;
    const char* file;
    const char* key;
    const char* box;
    const char* def;
};

// Every countdown period a window keeps in its settings file (and the counts of the main window's
// talk time-out and the talking clock's fan).
const StoredPeriod kStoredPeriods[] = {
    {"Form1", "MP3_Player.ini", "BEACONPERIOD8", "BeaconPeriod8", "5"},
    {"Form5", "quobrin.ini", "BeaconPeriod2", "BeaconPeriod2", "4"},
    {"Form6", "wardulo.ini", "BEACONPERIOD2", "BeaconPeriod2", "10"},
    {"Form10", "salvenor.ini", "BEACONPERIODDELAY", "BeaconPeriodDelay", "3"},
    {"Form11", "seriesplayer2.ini", "BEACONPERIOD1", "BeaconPeriod1", "15"},
    {"Form11", "seriesplayer2.ini", "BEACONPERIOD7", "BeaconPeriod7", "15"},
    {"Form11", "seriesplayer2.ini", "BEACONPERIOD8", "BeaconPeriod8", "2.5"},
    {"Form12", "seriesplayer.ini", "BEACONPERIOD1", "BeaconPeriod1", "15"},
    {"Form20", "Tolvane.ini", "BEACONPERIOD3", "BeaconPeriod3", "15"},
    {"Form20", "Tolvane.ini", "FANPERIOD", "FanPeriod", "1"},
    {"Form20", "Tolvane.ini", "DELAYPERIOD", "DelayPeriod", "10"},
    {"Form22", "kindral.ini", "BEACONPERIOD", "BeaconPeriod", "1"},
    {"Form22", "kindral.ini", "BEACONPERIOD2", "BeaconPeriod2", "15"},
    {"Form22", "kindral.ini", "BEACONPERIOD3", "BeaconPeriod3", "15"},
    {"Form22", "kindral.ini", "BEACONPERIOD7", "BeaconPeriod7", "15"},
    {"Form22", "kindral.ini", "BEACONPERIOD11", "BeaconPeriod11", "15"},
    {"Form24", "brevisk.ini", "BEACONPERIOD2", "BeaconPeriod2", "15"},
    {"Form30", "utils.ini", "BEACONPERIOD17", "BeaconPeriod17", "5"},
};

} // namespace

TEST(WindowCountdowns, EveryStoredPeriodThatIsNoUsableNumberLoadsItsKeysDefault) {
    // Each window's reading of each key, with the bad periods taken in turn.
    size_t turn = 0;
    for (const StoredPeriod& p : kStoredPeriods) {
        {
            const char* bad = kBadPeriods[turn++ % std::size(kBadPeriods)];
            SCOPED_TRACE(std::string(p.window) + " " + p.key + "=" + bad);
            LogLines log("tarvelo:");
            TestSuite ts;
            ts.writeSettings(p.file, QString("[SETTINGS]\r\n%1=%2\r\n").arg(p.key, bad));
            ToolWindow* w = ts.suite->windowByName(p.window);
            ASSERT_NE(w, nullptr);
            w->ensureLoaded();
            EXPECT_EQ(w->findControl(p.box)->scriptValue(), p.def);
            EXPECT_EQ(log.lines().filter(QString(p.key) + "=").size(), 1)
                << log.lines().join("\n").toStdString();
            EXPECT_EQ(log.lines().filter(p.file).size(), 1);
            ts.advance(1000);
            EXPECT_EQ(ts.suite->failureCount(), 0) << ts.suite->statusLine().toStdString();
        }
    }
}

// The two time-outs hand over to each other on every tick of the channel at rest: a period
// that is no usable number, stored or written into the box later, must not stop either.
TEST(RepeaterPeriods, TheTimeOutsHandOverAndTimeOutWhateverThePeriodBoxesHold) {
    for (const char* bad : kWindowBadPeriods) {
        SCOPED_TRACE(bad);
        TestSuite fresh;
        fresh.writeSettings(
            "kindral.ini",
            QString("[SETTINGS]\nBEACONPERIOD2=%1\nBEACONPERIOD3=%1\nCheck3=1\nCheck4=1\n").arg(bad));
        Form22& w = fresh.suite->form22();
        w.ensureLoaded();
        EXPECT_EQ(w.BeaconPeriod2->text(), "15");
        EXPECT_EQ(w.BeaconPeriod3->text(), "15");
        // A shorter period (three seconds), then a text that is none written over it: the
        // shorter one stands.
        w.BeaconPeriod2->setText("0.05");
        w.BeaconPeriod3->setText("0.05");
        w.BeaconPeriod2->setText(bad);
        w.BeaconPeriod3->setText(bad);
        fresh.advance(2000);
        EXPECT_TRUE(w.TimeOutTimer->enabled());
        EXPECT_TRUE(w.Timer8->enabled());

        const qsizetype before = fresh.node.actions("Form22").size();
        fresh.node.setCarrier(true);
        fresh.advance(5000);
        EXPECT_EQ(fresh.node.actions("Form22").mid(before).filter("PlayPrompt 7").size(), 1)
            << "the RF time-out";
        EXPECT_GE(vb::toDouble(w.BeaconSeconds2->caption()), 0);
        fresh.node.setCarrier(false);
        fresh.advance(2000);
        EXPECT_TRUE(w.Timer8->enabled()) << "handed over to the internet time-out";

        const qsizetype rf = fresh.node.actions("Form22").size();
        fresh.node.setRx(true);
        fresh.advance(5000);
        EXPECT_EQ(fresh.node.actions("Form22").mid(rf).filter("PlayPrompt 7").size(), 2)
            << "the internet time-out";
        fresh.node.setRx(false);
        fresh.advance(2000);
        EXPECT_TRUE(w.TimeOutTimer->enabled()) << "handed back to the RF time-out";
        EXPECT_GE(vb::toDouble(w.BeaconSeconds3->caption()), 0);
        EXPECT_EQ(fresh.suite->failureCount(), 0) << fresh.suite->statusLine().toStdString();
    }
}

TEST(RepeaterPeriods, TheParrotSwitchesItselfOffAndTheCwIdentCountsFromTheDefault) {
    for (const char* bad : kWindowBadPeriods) {
        SCOPED_TRACE(bad);
        TestSuite fresh;
        fresh.writeSettings(
            "kindral.ini", QString("[SETTINGS]\nBEACONPERIOD=%1\nBEACONPERIOD7=%1\nSTOPCLOCK7=1\n").arg(bad));
        Form22& w = fresh.suite->form22();
        w.ensureLoaded();
        EXPECT_EQ(w.BeaconPeriod->text(), "1");
        EXPECT_EQ(w.BeaconSeconds7->caption(), "900");
        w.Stopclock->setValue(1);
        fresh.advance(61'000);
        EXPECT_EQ(w.Stopclock->value(), 0) << "a minute unused switches the parrot off";
        EXPECT_EQ(fresh.node.actions("Form22").filter("SetBusy").last(), "SetBusy false");
        EXPECT_EQ(w.BeaconSeconds7->caption(), "839") << "counted from the default period";
        EXPECT_EQ(fresh.suite->failureCount(), 0) << fresh.suite->statusLine().toStdString();
    }
}
