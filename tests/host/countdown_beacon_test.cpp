// The repeating countdown: its tick, its minutes box's change handling, and each owner's variant.
#include "support/fixture.h"

#include "host/countdown_beacon.h"
#include "host/host_window.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A window with one countdown, shaped like the beacons that use it. The load sets the minutes
// box from `storedPeriod`, as reading a settings file would; the label's design count ("10")
// differs from the box's design period ("15") as in the windows that use it.
class BeaconOwner : public HostWindow {
public:
    explicit BeaconOwner(Suite& s) : HostWindow(s, "BeaconOwner") {}

    Ctl<TextBox> BeaconPeriod1{this, "BeaconPeriod1"};
    Ctl<Label> BeaconSeconds1{this, "BeaconSeconds1"};
    Ctl<CheckBox> StopClock1{this, "StopClock1"};
    Ctl<Timer> Beacon1{this, "Beacon1"};

    std::unique_ptr<CountdownBeacon> beacon;
    QString storedPeriod = "15";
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
        BeaconPeriod1->setText(storedPeriod);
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
    {"FileBeacon", CountdownRows::FileBeacon, "0", "0", false, "0", "-1", false},
    {"SeriesIdent", CountdownRows::SeriesIdent, "0", "0", false, "1", "59", false},
    {"TransmitBreak", CountdownRows::TransmitBreak, "0", "0", false, "1", "59", true},
    {"RepeaterBeacon", CountdownRows::RepeaterBeacon, "1", "60", false, "1", "59", false},
    {"RepeaterTimeOut", CountdownRows::RepeaterTimeOut, "1", "10", true, "1", "14", false},
    {"ClockBeacon", CountdownRows::ClockBeacon, "1", "60", true, "1", "59", false},
    {"PeriodicReset", CountdownRows::PeriodicReset, "1", "60", true, "0", "-1", false},
    {"BanSlot", CountdownRows::BanSlot, "0", "0", true, "0", "-1", false},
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

TEST_F(CountdownFixture, AZeroPeriodWithoutCorrectionNeverActs) {
    struct Case {
        const char* period;
        int use;
        int ticks;
        const char* label;
        int actions;
    };
    const Case cases[] = {
        {"0", 1, 5, "-5", 0},      // "0", "-1", ... the action never comes again
        {"0", 0, 5, "0", 0},       // the label stays "0", and unticked it never acts
        {"0.01", 1, 3, "-2.4", 0}, // 0.6 seconds step past "0" the same way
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

TEST_F(CountdownFixture, ABoxThatNeverHeldANumberLeavesTheLabelAndTheTickGivesNoAction) {
    start(kNewsBeacon, "abc");
    EXPECT_EQ(label(), "10");
    EXPECT_TRUE(running());
    seconds(10);
    EXPECT_EQ(label(), "0");
    EXPECT_EQ(w.actions, 0) << "with no period there is nothing to reload, and the tick is abandoned";
    EXPECT_GT(ts.suite->failureCount(), 0);
    w.BeaconPeriod1->setText("1");
    EXPECT_EQ(label(), "60");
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
