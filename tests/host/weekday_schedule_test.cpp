// The weekly schedule: text comparison with the system's time format, today's box only.
#include "support/fixture.h"

#include "host/host_window.h"
#include "host/weekday_schedule.h"

#include <gtest/gtest.h>

namespace {

class ScheduleOwner : public HostWindow {
public:
    explicit ScheduleOwner(Suite& s) : HostWindow(s, "ScheduleOwner") {}

    Ctl<CheckBox> Sun{this, "Sun"}, Mon{this, "Mon"}, Tue{this, "Tue"}, Wed{this, "Wed"}, Thur{this, "Thur"},
        Fri{this, "Fri"}, Sat{this, "Sat"};
    Ctl<TextBox> Hour{this, "Hour"}, Mins{this, "Mins"}, Hour00{this, "Hour00"}, Mins00{this, "Mins00"};
    Ctl<Timer> Timer2{this, "Timer2"};
    Ctl<Timer> Timer3{this, "Timer3"};

    WeekdaySchedule schedule{
        {&Sun, &Mon, &Tue, &Wed, &Thur, &Fri, &Sat}, {{&Hour, &Mins}, {&Hour00, &Mins00}}, "15"};
    QStringList journal;     // "time index @ clock text" for each time found due by the timer
    QStringList onceJournal; // the same, for each time that Timer3 found due once

    void tickDay(int day, int value) {
        Ctl<CheckBox>* boxes[] = {&Sun, &Mon, &Tue, &Wed, &Thur, &Fri, &Sat};
        (*boxes[day - 1])->setValue(value);
    }

protected:
    void build() override {
        int left = 120;
        for (auto* day : {&Sun, &Mon, &Tue, &Wed, &Thur, &Fri, &Sat}) {
            day->make(left, 120, 600, 285);
            left += 660;
        }
        for (auto* box : {&Hour, &Mins, &Hour00, &Mins00})
            box->make(120, 600, 400, 285);
        Hour->setText("24");
        Hour00->setText("24");
        Mins->setText("00");
        Mins00->setText("00");
        auto& t = Timer2.make(0, 0, 0, 0);
        t.setInterval(1000);
        t.setEnabled(true);
        t.onTimer = [this] {
            for (int i : schedule.dueNow(suite().clock()))
                journal << QString("%1 @ %2").arg(i).arg(suite().clock().timeText());
        };
        auto& once = Timer3.make(0, 0, 0, 0);
        once.setInterval(1000);
        once.setEnabled(true);
        once.onTimer = [this] {
            for (int i : schedule.dueOnce(suite().clock()))
                onceJournal << QString("%1 @ %2").arg(i).arg(suite().clock().timeText());
        };
    }
    void onLoad() override { createHostObject(); }
};

struct ScheduleFixture : ::testing::Test {
    TestSuite ts;
    ScheduleOwner& w = ts.suite->window<ScheduleOwner>();
    const QDate monday{2026, 12, 14};

    void SetUp() override { w.Hide(); }
    void at(const QTime& t, const QDate& d = QDate(2026, 12, 14)) { ts.time.setNow(QDateTime(d, t)); }
};

} // namespace

TEST(WeekdayNumber, SundayIsOneAndSaturdaySeven) {
    QDate sunday(2026, 12, 13);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(WeekdaySchedule::weekdayNumber(sunday.addDays(i)), i + 1)
            << sunday.addDays(i).toString().toStdString();
}

TEST_F(ScheduleFixture, MatchesOnlyTheTimeTextTheSystemFormatWrites) {
    struct Case {
        const char* format;
        const char* hour;
        const char* mins;
        const char* seconds; // the owner's fixed seconds
        QTime now;
        int day; // Monday's box: 1 ticked, 0 unticked, 2 greyed
        bool due;
    };
    const Case cases[] = {
        {"HH:mm:ss", "09", "05", "15", {9, 5, 15}, 1, true},
        {"HH:mm:ss", "9", "05", "15", {9, 5, 15}, 1, false}, // two-digit hours need "09"
        {"H:mm:ss", "9", "05", "15", {9, 5, 15}, 1, true},
        {"H:mm:ss", "09", "05", "15", {9, 5, 15}, 1, false},
        {"HH:mm:ss", "09", "5", "15", {9, 5, 15}, 1, false}, // minutes always have two digits
        {"HH:mm:ss", "09", "05", "15", {9, 5, 16}, 1, false},
        {"HH:mm:ss", "09", "05", "00", {9, 5, 0}, 1, true},
        {"HH:mm:ss", "09", "05", "30", {9, 5, 30}, 1, true},
        {"HH:mm:ss", "09", "05", "30", {9, 5, 15}, 1, false},
        {"HH:mm:ss", "21", "05", "15", {21, 5, 15}, 1, true},
        {"h:mm:ss AP", "9", "05", "15", {9, 5, 15}, 1, false}, // "9:05:15 AM"
        {"h:mm:ss AP", "9", "05", "15", {21, 5, 15}, 1, false},
        {"HH:mm:ss", "24", "00", "15", {0, 0, 15}, 1, false}, // the default hour never matches
        {"HH:mm:ss", "09", "05", "15", {9, 5, 15}, 0, false},
        {"HH:mm:ss", "09", "05", "15", {9, 5, 15}, 2, false}, // a greyed day does not count
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(
            QString("%1 %2:%3:%4 day %5").arg(c.format, c.hour, c.mins, c.seconds).arg(c.day).toStdString());
        ts.time.timeFormat = c.format;
        at(c.now);
        w.tickDay(2, c.day);
        w.Hour->setText(c.hour);
        w.Mins->setText(c.mins);
        WeekdaySchedule s({&w.Sun, &w.Mon, &w.Tue, &w.Wed, &w.Thur, &w.Fri, &w.Sat}, {{&w.Hour, &w.Mins}},
                          c.seconds);
        EXPECT_EQ(s.dueNow(ts.suite->clock()), c.due ? std::vector<int>{0} : std::vector<int>{});
    }
}

TEST_F(ScheduleFixture, OnlyTodaysBoxCounts) {
    w.Hour->setText("09");
    w.Mins->setText("05");
    for (int day = 1; day <= 7; ++day)
        w.tickDay(day, day == 2 ? 0 : 1); // every day but Monday
    at({9, 5, 15}, monday);
    EXPECT_TRUE(w.schedule.dueNow(ts.suite->clock()).empty());
    at({9, 5, 15}, monday.addDays(1));
    EXPECT_EQ(w.schedule.dueNow(ts.suite->clock()), std::vector<int>{0});
}

TEST_F(ScheduleFixture, EachTimeIsComparedOnItsOwn) {
    w.tickDay(2, 1);
    w.Hour->setText("09");
    w.Mins->setText("05");
    w.Hour00->setText("09");
    w.Mins00->setText("05");
    at({9, 5, 15});
    EXPECT_EQ(w.schedule.dueNow(ts.suite->clock()), (std::vector<int>{0, 1}));
    w.Hour->setText("24");
    EXPECT_EQ(w.schedule.dueNow(ts.suite->clock()), std::vector<int>{1});
}

TEST_F(ScheduleFixture, EveryTickInTheMatchingSecondActsAndNoneOutsideIt) {
    w.tickDay(2, 1);
    w.Hour->setText("09");
    w.Mins->setText("01");
    ts.advance(3 * 60 * 1000);
    EXPECT_EQ(w.journal, QStringList{"0 @ 09:01:15"});

    // A timer that ticks twice a second sees the second twice.
    w.journal.clear();
    w.Mins->setText("04");
    w.Timer2->setInterval(500);
    ts.advance(2 * 60 * 1000);
    EXPECT_EQ(w.journal, (QStringList{"0 @ 09:04:15", "0 @ 09:04:15"}));
}

TEST_F(ScheduleFixture, WithoutDayBoxesEveryDayCounts) {
    w.Hour->setText("09");
    w.Mins->setText("05");
    WeekdaySchedule everyDay({{&w.Hour, &w.Mins}}, "15");
    for (int d = 0; d < 7; ++d) {
        at({9, 5, 15}, monday.addDays(d));
        EXPECT_EQ(everyDay.dueNow(ts.suite->clock()), std::vector<int>{0});
    }
}

TEST_F(ScheduleFixture, DueOnceActsOncePerMatchingSecond) {
    w.Hour->setText("09");
    w.Mins->setText("05");
    w.Hour00->setText("09");
    w.Mins00->setText("05");
    w.tickDay(2, 1);
    const Clock& clock = ts.suite->clock();
    struct Step {
        QTime now;
        std::vector<int> due;
        int week = 0; // weeks after Monday the 14th
    };
    // Both times share a second; two calls inside it act once; the next second clears nothing, and
    // the next week's matching second acts anew.
    const Step steps[] = {
        {{9, 5, 14}, {}}, {{9, 5, 15}, {0, 1}}, {{9, 5, 15}, {}},
        {{9, 5, 15}, {}}, {{9, 5, 16}, {}},     {{9, 5, 15}, {0, 1}, 1},
    };
    for (const auto& s : steps) {
        at(s.now, monday.addDays(7 * s.week));
        EXPECT_EQ(w.schedule.dueOnce(clock), s.due) << s.now.toString().toStdString();
    }
    // Unticking today's box inside the second and ticking it again does not act again.
    w.tickDay(2, 0);
    EXPECT_TRUE(w.schedule.dueOnce(clock).empty());
    w.tickDay(2, 1);
    EXPECT_TRUE(w.schedule.dueOnce(clock).empty());
}

namespace {
// A clock as the system keeps it: reached times come as time passes or as the system's clock is
// stepped (neither is noted as a set time); set times as by hand.
struct SteppedClock : Clock {
    QDateTime at;
    QDateTime now() const override { return at; }
    void setNow(const QDateTime& when) override {
        at = when;
        noteTimeSet();
    }
};
} // namespace

// A tick held up past the matching second (a loaded machine) still acts, once, up to five
// seconds late; a clock set or stepped back over a second acted on never acts on it again. Each
// step moves the clock (time passing or a step of the system's clock, or set by hand) and asks.
TEST_F(ScheduleFixture, DueOnceCatchesUpASkippedSecondAndNeverRepeatsOne) {
    w.Timer3->setEnabled(false);
    w.Hour->setText("09");
    w.Mins->setText("05");
    w.tickDay(2, 1);
    struct Step {
        QTime when;
        bool due;
        bool setClock = false; // set by hand rather than reached
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"skipped, acted on late, then never again",
         {{{9, 5, 14, 500}, false}, {{9, 5, 17, 500}, true}, {{9, 5, 18, 500}, false}, {{9, 5, 20}, false}}},
        {"five seconds late is still in time", {{{9, 5, 14}, false}, {{9, 5, 20}, true}}},
        {"more than five seconds late is not",
         {{{9, 5, 14}, false}, {{9, 5, 20, 1}, false}, {{9, 5, 21}, false}}},
        {"seen in its second, not again after a skip", {{{9, 5, 15, 200}, true}, {{9, 5, 18}, false}}},
        {"a clock set past the second skips nothing",
         {{{9, 5, 14}, false}, {{9, 5, 17}, false, true}, {{9, 5, 18}, false}}},
        {"a clock set back to a second not acted on acts",
         {{{9, 5, 16}, false, true}, {{9, 5, 15}, true, true}}},
        {"set back 2 s over the second acted on",
         {{{9, 5, 15, 200}, true},
          {{9, 5, 16, 900}, false},
          {{9, 5, 14, 900}, false, true},
          {{9, 5, 15, 400}, false},
          {{9, 5, 16, 400}, false}}},
        {"stepped back 2 s over it",
         {{{9, 5, 15, 200}, true},
          {{9, 5, 16, 900}, false},
          {{9, 5, 14, 900}, false},
          {{9, 5, 15, 400}, false}}},
        {"stepped back, then the tick skips it",
         {{{9, 5, 17}, true}, {{9, 5, 13}, false}, {{9, 5, 18}, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WeekdaySchedule schedule({&w.Sun, &w.Mon, &w.Tue, &w.Wed, &w.Thur, &w.Fri, &w.Sat},
                                 {{&w.Hour, &w.Mins}}, "15");
        SteppedClock clock;
        clock.at = QDateTime(monday, {9, 4, 0});
        schedule.dueOnce(clock);
        for (const auto& step : c.steps) {
            const QDateTime when(monday, step.when);
            if (step.setClock)
                clock.setNow(when);
            else
                clock.at = when;
            EXPECT_EQ(schedule.dueOnce(clock), step.due ? std::vector<int>{0} : std::vector<int>{})
                << step.when.toString("HH:mm:ss.zzz").toStdString();
        }
    }
}

TEST_F(ScheduleFixture, ASecondSkippedAcrossMidnightCountsForItsOwnDay) {
    w.Hour->setText("23");
    w.Mins->setText("59");
    WeekdaySchedule lateEvening({&w.Sun, &w.Mon, &w.Tue, &w.Wed, &w.Thur, &w.Fri, &w.Sat},
                                {{&w.Hour, &w.Mins}}, "58");
    const Clock& clock = ts.suite->clock();
    struct Case {
        int mondayBox, tuesdayBox;
        bool due;
    };
    for (const Case c : {Case{1, 0, true}, Case{0, 1, false}}) {
        SCOPED_TRACE(QString("Monday %1 Tuesday %2").arg(c.mondayBox).arg(c.tuesdayBox).toStdString());
        w.tickDay(2, c.mondayBox);
        w.tickDay(3, c.tuesdayBox);
        at({23, 59, 57, 500}, monday);
        EXPECT_TRUE(lateEvening.dueOnce(clock).empty());
        ts.time.stall(3500); // Tuesday 00:00:01
        EXPECT_EQ(lateEvening.dueOnce(clock), c.due ? std::vector<int>{0} : std::vector<int>{});
    }
}

TEST_F(ScheduleFixture, AWindowTimerHeldUpOverTheSecondActsOnceLate) {
    w.Hour->setText("09");
    w.Mins->setText("05");
    w.tickDay(2, 1);
    at({9, 5, 13, 500});
    ts.advance(1000); // a tick at 09:05:14.5
    ts.time.stall(2500);
    ts.advance(0); // the held-up tick, at 09:05:17
    ts.advance(10000);
    EXPECT_EQ(w.onceJournal, QStringList{"0 @ 09:05:17"});
}

// A window's schedules start afresh at every load: the seconds its timer missed while the
// window was unloaded are no ticks held up, so none of them acts once it is loaded again; a
// first tick held up after the load still catches up the seconds since the load.
TEST_F(ScheduleFixture, AWindowsSchedulesStartAfreshAtItsLoad) {
    struct Case {
        const char* what;
        QTime closed;   // the close box pressed
        QTime reloaded; // loaded again
        qint64 heldUp;  // ms the first tick after the load is held up (0: on time)
        QStringList acted;
    };
    const Case cases[] = {
        {"closed a moment before its second, loaded 1 s after it", {9, 5, 14, 800}, {9, 5, 16}, 0, {}},
        {"closed a moment before its second, loaded 5 s after it", {9, 5, 14, 800}, {9, 5, 19, 900}, 0, {}},
        {"closed a moment before its second, loaded inside it", {9, 5, 14, 800}, {9, 5, 15, 300}, 0, {}},
        {"closed and loaded again before its second", {9, 5, 13}, {9, 5, 14, 200}, 0, {"0 @ 09:05:15"}},
        {"loaded before its second, the first tick held up over it",
         {9, 5, 12},
         {9, 5, 14, 200},
         2500,
         {"0 @ 09:05:16"}},
    };
    QDate day = monday; // each case a week after the one before: a second acted on never acts again
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QDateTime start(day, {9, 5, 10, 100});
        at(start.time(), day);
        const auto setUpTimes = [&] {
            w.tickDay(2, 1);
            w.Hour->setText("09");
            w.Mins->setText("05");
        };
        w.unload();
        w.ensureLoaded();
        setUpTimes();
        w.onceJournal.clear();
        ts.advance(start.time().msecsTo(c.closed));
        w.closeBox();
        ASSERT_FALSE(w.isLoaded());
        ts.advance(c.closed.msecsTo(c.reloaded));
        w.ensureLoaded();
        setUpTimes();
        if (c.heldUp > 0) ts.time.stall(c.heldUp);
        ts.advance(10000);
        EXPECT_EQ(w.onceJournal, c.acted);
        day = day.addDays(7);
    }
}
