// The news scheduler: weekly starts and warnings, NodeStatus, DTMF starts, the bulletin cycle with
// the engine, the file beacons and the window's settings, on the simulated node, the fake player
// and virtual time.
#include "support/fake_audio.h"
#include "support/fixture.h"

#include "engine/news_scheduler.h"
#include "engine/program_files.h"
#include "engine/transmit_engine.h"
#include "players/dtmf_player.h"
#include "players/series_player.h"
#include "repeater/repeater_control.h"
#include "repeater/talking_clock.h"

#include <QFileInfo>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

// A Monday, so the Monday boxes are the ones that match, and tests reach other weekdays by adding
// days; for example, addDays(6) is the Sunday after it.
const QDate kMonday(2026, 12, 14);
// Tail of the warning's chat line. The expected action is "SendChatText ", then the clock text of
// the warning second, then this text.
const QString kWarning = "  <1> Minute Warning Auto Disconnect for Local News.";

// As at start-up: the program's sound files in place, and every window the engine's timers touch
// loaded before they run.
void startUp(TestSuite& ts) {
    ProgramFiles::install(ts.suite->paths());
    ts.suite->form11().ensureLoaded();
    ts.suite->form12().ensureLoaded();
    ts.suite->form20().ensureLoaded();
    ts.suite->form22().ensureLoaded();
    ts.suite->form23().ensureLoaded();
    ts.suite->form24().ensureLoaded();
    Form1& engine = ts.suite->form1();
    engine.ensureLoaded();
    // The pause does nothing, so no engine step waits in real time and only the fake clock moves
    // time.
    engine.blockingPause = [](int) {};
    engine.AddDelay->setValue(0);
}

// How many times a file of that name was loaded by the engine.
int loads(TestSuite& ts, const QString& name) {
    // Only rendered players count, and they match on file name alone. Files of one name in
    // different folders count together, and a player made but never rendered adds nothing.
    int n = 0;
    for (const auto& p : static_cast<FakeAudioSystem&>(*ts.audio).players())
        n += p->rendered && QFileInfo(p->path).fileName() == name;
    return n;
}

// Fixture holding one suite started as at start-up, plus references to the engine window and the
// news window. Helpers set up the three news slots and read back what the fake audio system
// rendered.
class NewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        startUp(ts);
        // A whole second, so the schedule's ticks keep falling on whole seconds of the clock.
        ts.advance(1000);
        // Clearing the log after the first second means ops() sees only actions the test itself
        // caused.
        ts.node.log.clear();
    }

    // Writes a fake audio file of the given seconds into the data folder. Tests compare the
    // returned text with ts.dataDir.filePath of the same name, so it is the full path.
    QString audioFile(const QString& name, double seconds = 60) {
        return writeFakeAudio(ts.dataDir.filePath(name), seconds);
    }
    // Sets the fake clock's now directly, by default on the Monday. The next advance() ticks from
    // there.
    void at(const QTime& t, const QDate& d = kMonday) { ts.time.setNow(QDateTime(d, t)); }
    // The files the engine has loaded, by file name, oldest first.
    QStringList started() {
        QStringList out;
        // Unrendered players are skipped, so a file opened but not played never appears in the
        // list.
        for (const auto& p : static_cast<FakeAudioSystem&>(*ts.audio).players())
            if (p->rendered) out << QFileInfo(p->path).fileName();
        return out;
    }
    FakeAudioSystem& audio() { return static_cast<FakeAudioSystem&>(*ts.audio); }
    // The actions the node logged from one window, by default the news window.
    QStringList ops(const QString& window = "Form24") { return ts.node.actions(window); }

    // References to one news slot's controls, so schedule() and the defaults test can treat all
    // three slots alike. The days array runs Sunday first.
    struct FileControls {
        Ctl<TextBox>& file;
        std::array<Ctl<CheckBox>*, 7> days;
        Ctl<TextBox>&hour1, &mins1, &hour2, &mins2;
        Ctl<TextBox>& code;
    };
    FileControls news(int k) {
        // Slot 1 maps to the controls suffixed 3 with Text4, and slot 2 to those suffixed 2 with
        // Text5. Any other k maps to the unsuffixed ones with Text7, whose second time uses the 00
        // suffix.
        switch (k) {
        case 1:
            return {w.Text4,    {&w.Sun3, &w.Mon3, &w.Tue3, &w.Wed3, &w.Thur3, &w.Fri3, &w.Sat3},
                    w.Hour3,    w.Mins3,
                    w.Hour33,   w.Mins33,
                    w.DTMFInfo3};
        case 2:
            return {w.Text5,    {&w.Sun2, &w.Mon2, &w.Tue2, &w.Wed2, &w.Thur2, &w.Fri2, &w.Sat2},
                    w.Hour2,    w.Mins2,
                    w.Hour22,   w.Mins22,
                    w.DTMFInfo2};
        default:
            return {w.Text7,   {&w.Sun, &w.Mon, &w.Tue, &w.Wed, &w.Thur, &w.Fri, &w.Sat},
                    w.Hour,    w.Mins,
                    w.Hour00,  w.Mins00,
                    w.DTMFInfo};
        }
    }
    // News file k plays `path` on weekday `day` (1 Sunday .. 7 Saturday) at time 1 (and time 2).
    void schedule(int k, const QString& path, int day, const QString& h1, const QString& m1,
                  const QString& h2 = "24", const QString& m2 = "00") {
        // Ticks one day box and never clears the others, so two calls for one slot tick two days.
        // The default time 2 of 24:00 is what a fresh window holds.
        FileControls c = news(k);
        c.file->setText(path);
        (*c.days[std::size_t(day - 1)])->setValue(1);
        c.hour1->setText(h1);
        c.mins1->setText(m1);
        c.hour2->setText(h2);
        c.mins2->setText(m2);
    }

    // ts is declared before engine and w because members are built in declaration order, and both
    // references point into ts's suite. Declaring them first would bind them to an unbuilt object.
    TestSuite ts;
    Form1& engine = ts.suite->form1();
    Form24& w = ts.suite->form24();
};

} // namespace

// ---- weekly starts ---------------------------------------------------------------------------

TEST_F(NewsTest, AFileStartsInItsSecondOnATickedDayWrittenAsTheClockWritesIt) {
    // Each case sets slot 1, then runs three one-second ticks from 09:05:13, which read :14, :15
    // and :16.
    struct Case {
        const char* name;
        const char* format;
        int day; // box ticked
        const char *h1, *m1, *h2, *m2;
        int starts; // of news.wav over 09:05:14, :15 and :16 on a Monday
    };
    const Case cases[] = {
        {"time 1", "HH:mm:ss", 2, "09", "05", "24", "00", 1},
        {"time 2", "HH:mm:ss", 2, "24", "00", "09", "05", 1},
        {"both times equal", "HH:mm:ss", 2, "09", "05", "09", "05", 1},
        {"another day", "HH:mm:ss", 3, "09", "05", "24", "00", 0},
        {"hour without its zero", "HH:mm:ss", 2, "9", "05", "24", "00", 0},
        {"single-digit hour format", "H:mm:ss", 2, "9", "05", "24", "00", 1},
        {"zero where the format has none", "H:mm:ss", 2, "09", "05", "24", "00", 0},
        {"minutes without their zero", "HH:mm:ss", 2, "09", "5", "24", "00", 0},
        {"twelve-hour format", "hh:mm:ss AP", 2, "09", "05", "24", "00", 0},
    };
    // Each case gets a fresh suite, because the clock's time format must be set before startUp and
    // loads must count from zero.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSuite fresh;
        // The cases show a box matches only when its text reads exactly as the clock writes the
        // hour and minute. For example, "9" matches under H:mm:ss, but "09" does not, and no
        // twelve-hour reading matches.
        fresh.time.timeFormat = c.format;
        startUp(fresh);
        Form24& win = fresh.suite->form24();
        win.Text4->setText(writeFakeAudio(fresh.dataDir.filePath("news.wav"), 60));
        Ctl<CheckBox>* days[] = {&win.Sun3,  &win.Mon3, &win.Tue3, &win.Wed3,
                                 &win.Thur3, &win.Fri3, &win.Sat3};
        (*days[c.day - 1])->setValue(1);
        win.Hour3->setText(c.h1);
        win.Mins3->setText(c.m1);
        win.Hour33->setText(c.h2);
        win.Mins33->setText(c.m2);
        fresh.time.setNow(QDateTime(kMonday, QTime(9, 5, 13)));
        fresh.advance(3000);
        EXPECT_EQ(loads(fresh, "news.wav"), c.starts);
        // qq0zz is expected at 1 exactly when the file started in the span, and at 0 otherwise.
        EXPECT_EQ(win.qq0zz, c.starts ? 1 : 0);
        // ShowTime shows the clock's own text in the case's format, whichever case runs.
        EXPECT_EQ(win.ShowTime->caption(), fresh.time.timeText());
    }
}

TEST_F(NewsTest, ASecondTickInTheSameSecondStartsNothingMore) {
    schedule(1, audioFile("news.wav"), 2, "09", "05");
    at(QTime(9, 5, 14));
    ts.advance(1000); // 09:05:15
    ASSERT_EQ(started(), QStringList({"news.wav"}));
    // The clock goes back 600 ms, so the next tick again reads 09:05:15. A second start within one
    // second would show here.
    at(QTime(9, 5, 14, 400)); // the next tick reads 09:05:15 again
    ts.advance(1000);
    EXPECT_EQ(started(), QStringList({"news.wav"}));
    // A tick in the next second lets the next week's start come.
    ts.advance(1000);
    // Seven days on at the same clock time, so only the date differs and a second start is
    // expected.
    at(QTime(9, 5, 14), kMonday.addDays(7));
    ts.advance(1000);
    EXPECT_EQ(started(), QStringList({"news.wav", "news.wav"}));
}

TEST_F(NewsTest, FilesDueInOneSecondStartInOrderAndTheLastIsHeard) {
    const QString one = audioFile("one.wav"), two = audioFile("two.wav"), three = audioFile("three.wav");
    // The slots are set out of order, with slot 1 due by its time 2. The expected order then
    // follows the slot number, not the order of setting or which time matched.
    schedule(3, three, 2, "09", "05");
    schedule(1, one, 2, "24", "00", "09", "05");
    schedule(2, two, 2, "09", "05");
    ts.node.linkStation("W1ABC-R");
    w.DisconnectAll->setValue(1);
    at(QTime(9, 5, 14));
    ts.advance(2000);
    EXPECT_EQ(started(), QStringList({"one.wav", "two.wav", "three.wav"}));
    // Only the last file started stays in the engine's file box, and the players of the first two
    // are released.
    EXPECT_EQ(engine.txtFile->text(), three);
    EXPECT_TRUE(audio().players()[0]->released);
    EXPECT_TRUE(audio().players()[1]->released);
    // With DisconnectAll ticked, each of the three starts disconnects, so the action appears three
    // times, not once.
    EXPECT_EQ(ops().count("DisconnectAllStations"), 3);
    EXPECT_EQ(w.qq0zz2, 0);
}

// ---- the one-minute warning ------------------------------------------------------------------

TEST_F(NewsTest, TheWarningNeedsBothOptionsAndTheDayBox) {
    // Bits 0, 1 and 2 of mask pick DisconnectAll, WarnCheck and the Monday box (otherwise
    // Tuesday). This covers all eight mixes, and only mask 7 warns.
    for (int mask = 0; mask < 8; ++mask) {
        const bool disconnect = mask & 1, warn = mask & 2, monday = mask & 4;
        SCOPED_TRACE(mask);
        TestSuite fresh;
        startUp(fresh);
        Form24& win = fresh.suite->form24();
        win.DisconnectAll->setValue(disconnect);
        win.WarnCheck->setValue(warn);
        (monday ? win.Mon3 : win.Tue3)->setValue(1);
        win.Hour3->setText("09");
        win.Mins3->setText("05");
        // Two ticks from 09:03:59 read 09:04:00 and 09:04:01. A 09:05 start warns at 09:04:00, one
        // minute before its start minute.
        fresh.time.setNow(QDateTime(kMonday, QTime(9, 3, 59)));
        fresh.advance(2000);
        const bool expected = disconnect && warn && monday;
        EXPECT_EQ(fresh.node.actions("Form24"),
                  expected ? QStringList({"SendChatText 09:04:00" + kWarning}) : QStringList());
        // The warning goes out only as the news window's chat line, and nothing is logged from the
        // Messages window.
        EXPECT_EQ(fresh.node.actions("Messages"), QStringList());
        // WarnNews.wav is loaded exactly when the chat warning is sent.
        EXPECT_EQ(loads(fresh, "WarnNews.wav"), expected ? 1 : 0);
    }
}

TEST_F(NewsTest, OnlyATime1ThatTheClockReachesIsWarnedOf) {
    struct Case {
        const char* name;
        const char *h1, *m1, *h2, *m2;
        QDate day; // day box ticked
        QDateTime from;
        QString line; // "" for no warning in the two seconds from `from`
    };
    // Minutes 00 warn at the hour before (08:00 warns at 07:59:00). A 00:00 start warns at
    // 23:59:00 the night before, but only when the ticked day is the start's day, so a Sunday box
    // warns on Saturday night. Hour 24 and minutes 60 never warn.
    const Case cases[] = {
        {"time 2 has none", "24", "00", "09", "05", kMonday, {kMonday, QTime(9, 3, 59)}, ""},
        {"hour 24", "24", "00", "24", "00", kMonday, {kMonday, QTime(23, 58, 59)}, ""},
        {"hour 9 warns under a two-digit format",
         "9",
         "05",
         "24",
         "00",
         kMonday,
         {kMonday, QTime(9, 3, 59)},
         "09:04:00"},
        {"minutes 00 borrow from the hour",
         "08",
         "00",
         "24",
         "00",
         kMonday,
         {kMonday, QTime(7, 58, 59)},
         "07:59:00"},
        {"midnight: the day of the start decides",
         "00",
         "00",
         "24",
         "00",
         kMonday.addDays(1),
         {kMonday, QTime(23, 58, 59)},
         "23:59:00"},
        {"midnight: the day before does not",
         "00",
         "00",
         "24",
         "00",
         kMonday,
         {kMonday, QTime(23, 58, 59)},
         ""},
        {"midnight on Saturday night warns for Sunday",
         "00",
         "00",
         "24",
         "00",
         kMonday.addDays(6),
         {kMonday.addDays(5), QTime(23, 58, 59)},
         "23:59:00"},
        {"minutes 60", "08", "60", "24", "00", kMonday, {kMonday, QTime(8, 58, 59)}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSuite fresh;
        // These cases skip startUp and check only the chat line, not any sound loads.
        Form24& win = fresh.suite->form24();
        win.DisconnectAll->setValue(1);
        Ctl<CheckBox>* days[] = {&win.Sun3,  &win.Mon3, &win.Tue3, &win.Wed3,
                                 &win.Thur3, &win.Fri3, &win.Sat3};
        (*days[c.day.dayOfWeek() % 7])->setValue(1);
        win.Hour3->setText(c.h1);
        win.Mins3->setText(c.m1);
        win.Hour33->setText(c.h2);
        win.Mins33->setText(c.m2);
        fresh.time.setNow(c.from);
        fresh.advance(2000);
        EXPECT_EQ(fresh.node.actions("Form24"),
                  c.line.isEmpty() ? QStringList() : QStringList({"SendChatText " + c.line + kWarning}));
    }
}

TEST(NewsSchedule, ABadTime1BoxCostsOnlyThatFilesWarning) {
    // Empty, non-numeric, partly numeric and far out-of-range texts for the hour or the minutes of
    // slot 1's time 1.
    const std::pair<const char*, const char*> cases[] = {{"", "05"},   {"09", ""},      {"x", "05"},
                                                         {"09", "5x"}, {"99999", "05"}, {"09", "99999"}};
    for (const auto& [hour, minutes] : cases) {
        SCOPED_TRACE(std::string(hour) + ":" + minutes);
        TestSuite ts;
        startUp(ts);
        Form24& w = ts.suite->form24();
        w.DisconnectAll->setValue(1);
        // File 1's time 1 makes no warning time; its time 2 starts it at 09:05:15.
        w.Text4->setText(writeFakeAudio(ts.dataDir.filePath("one.wav"), 60));
        w.Mon3->setValue(1);
        w.Hour3->setText(hour);
        w.Mins3->setText(minutes);
        w.Hour33->setText("09");
        w.Mins33->setText("05");
        // File 2 warns at 09:05:00 and starts at 09:06:15.
        w.Text5->setText(writeFakeAudio(ts.dataDir.filePath("two.wav"), 60));
        w.Mon2->setValue(1);
        w.Hour2->setText("09");
        w.Mins2->setText("06");
        ts.time.setNow(QDateTime(kMonday, QTime(9, 4, 58)));
        // The 78 seconds from 09:04:58 cover 09:05:00 (slot 2's warning), 09:05:15 (slot 1's start
        // by time 2) and 09:06:15 (slot 2's start).
        ts.advance(78000);
        // Exactly one warning, which comes from slot 2, and one disconnect per start. Slot 1's bad
        // time 1 costs neither its own start nor slot 2's warning.
        EXPECT_EQ(ts.node.actions("Form24"), QStringList({"SendChatText 09:05:00" + kWarning,
                                                          "DisconnectAllStations", "DisconnectAllStations"}));
        EXPECT_EQ(loads(ts, "WarnNews.wav"), 1);
        EXPECT_EQ(loads(ts, "one.wav"), 1);
        EXPECT_EQ(loads(ts, "two.wav"), 1);
    }
}

TEST_F(NewsTest, ASecondTickInTheWarningSecondWarnsOnce) {
    w.DisconnectAll->setValue(1);
    schedule(1, audioFile("news.wav"), 2, "09", "05");
    at(QTime(9, 3, 59));
    ts.advance(1000);
    // Half a second back into the warning second, so the second tick reads 09:04:00 again and must
    // not send the line twice.
    at(QTime(9, 3, 59, 500));
    ts.advance(1000);
    EXPECT_EQ(ops(), QStringList({"SendChatText 09:04:00" + kWarning}));
}

// ---- NodeStatus and DTMF starts --------------------------------------------------------------

TEST_F(NewsTest, NodeStatusArmsTheBulletinAndActsAsTheOptionsSay) {
    struct Case {
        int busy, disconnect;
        QStringList ops;
    };
    const Case cases[] = {
        {0, 0, {}},
        {1, 0, {"SetBusy true"}},
        {0, 1, {"DisconnectAllStations"}},
        {1, 1, {"SetBusy true", "DisconnectAllStations"}},
    };
    // One window serves every case, so the log, the busy flag and both counters are reset first.
    // qq0zz2 starts at 2, which shows that NodeStatus sets it to 1 whatever it held.
    for (const Case& c : cases) {
        // The trace value is busy*2+disconnect; for example, 3 means both options are on.
        SCOPED_TRACE(c.busy * 2 + c.disconnect);
        ts.node.log.clear();
        ts.node.busy = false;
        w.qq0zz = 0;
        w.qq0zz2 = 2;
        w.ListAsBusyCheck->setValue(c.busy);
        w.DisconnectAll->setValue(c.disconnect);
        w.NodeStatus();
        EXPECT_EQ(w.qq0zz, 1);
        EXPECT_EQ(w.qq0zz2, 1);
        // When both options are on, SetBusy comes before DisconnectAllStations.
        EXPECT_EQ(ops(), c.ops);
    }
}

TEST_F(NewsTest, DtmfCodesStartTheirFilesAsPlainStarts) {
    const QString one = audioFile("one.wav"), two = audioFile("two.wav"), three = audioFile("three.wav");
    w.Text4->setText(one);
    w.Text5->setText(two);
    w.Text7->setText(three);
    w.ListAsBusyCheck->setValue(1);
    w.DisconnectAll->setValue(1);
    struct Case {
        const char *code1, *code2, *code3, *digits;
        QStringList starts;
    };
    // Codes match the whole digit string case-sensitively, so "bb" and "B" start nothing for "BB".
    // Equal codes start every matching slot in slot order, and an empty code matches empty digits.
    const Case cases[] = {
        {"AA", "BB", "CC", "BB", {"two.wav"}},
        {"AA", "BB", "CC", "bb", {}},
        {"AA", "BB", "CC", "B", {}},
        {"123", "123", "9", "123", {"one.wav", "two.wav"}},
        {"1", "2", "", "", {"three.wav"}},
        {"1", "2", "", "3", {}},
        {"7", "7", "7", "7", {"one.wav", "two.wav", "three.wav"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.digits);
        w.DTMFInfo3->setText(c.code1);
        w.DTMFInfo2->setText(c.code2);
        w.DTMFInfo->setText(c.code3);
        // Only the files this case started are compared, counted from the list's size before it.
        const qsizetype before = started().size();
        ts.node.dtmf(c.digits);
        EXPECT_EQ(started().mid(before), c.starts);
        if (!c.starts.isEmpty()) {
            // The engine's file box holds the full path of the last file started.
            EXPECT_EQ(engine.txtFile->text(), ts.dataDir.filePath(c.starts.last()));
        }
    }
    // No bulletin: nothing armed, the node neither busy nor cleared of stations.
    EXPECT_EQ(w.qq0zz, 0);
    EXPECT_EQ(w.qq0zz2, 3);
    EXPECT_EQ(ops(), QStringList());
}

TEST_F(NewsTest, TheDefaultCodesWorkFromTheFirstStart) {
    ts.dialogs.queue(""); // the engine asks for the file the empty box does not name
    // AA is slot 1's code in a window with no saved settings, and slot 1's file box is still
    // empty.
    ts.node.dtmf("AA");
    ASSERT_FALSE(ts.dialogs.shown().empty());
    EXPECT_EQ(ts.dialogs.shown()[0].kind, ScriptedDialogs::Shown::File);
    EXPECT_EQ(ts.messages(), QStringList({"Error | Please select a file"}));
    // The failed start leaves qq0zz2 at 3.
    EXPECT_EQ(w.qq0zz2, 3);
}

// ---- the bulletin with the engine ------------------------------------------------------------

TEST_F(NewsTest, AScheduledBulletinRunsItsCycleToTheEndAnnouncement) {
    w.ListAsBusyCheck->setValue(1);
    schedule(1, audioFile("news.wav", 5), 2, "09", "05");
    // Before any start qq0zz2 reads 3, the value a fresh window has.
    EXPECT_EQ(w.qq0zz2, 3);
    at(QTime(9, 5, 14));
    // The tick at 09:05:15 starts the bulletin. qq0zz goes to 1 and qq0zz2 to 0, the node is busy
    // because ListAsBusyCheck is ticked, and PTT is keyed.
    ts.advance(1000);
    EXPECT_EQ(w.qq0zz, 1);
    EXPECT_EQ(w.qq0zz2, 0);
    EXPECT_TRUE(ts.node.busy);
    EXPECT_TRUE(ts.node.ptt);
    // 5.1 s lets the 5-second news file end. qq0zz2 then reads 2, busy is cleared and the engine's
    // file box holds the end announcement.
    ts.advance(5100);
    EXPECT_EQ(w.qq0zz2, 2);
    EXPECT_FALSE(ts.node.busy);
    EXPECT_EQ(engine.txtFile->text(), Form1::kEndNewsFile);
    EXPECT_EQ(started(), QStringList({"news.wav", "EndNews.wav"}));
    // Busy is cleared once, and it appears in the engine window's log.
    EXPECT_EQ(ops("Form1").filter("SetBusy"), QStringList({"SetBusy false"}));
    // Ten more seconds drop PTT with no further start and with qq0zz2 still at 2.
    ts.advance(10000);
    EXPECT_FALSE(ts.node.ptt);
    EXPECT_EQ(w.qq0zz2, 2);
    EXPECT_EQ(started().size(), 2);
}

TEST_F(NewsTest, WhateverEndsTheBulletinBringsTheAnnouncement) {
    const QString news = audioFile("news.wav", 60), tune = audioFile("tune.wav", 3);
    w.Text4->setText(news);
    w.Text5->setText(tune);
    w.DTMFInfo2->setText("55");
    const std::vector<std::pair<const char*, std::function<void()>>> enders = {
        {"a DTMF file played over it", [&] { ts.node.dtmf("55"); }},
        {"Stop", [&] { w.Command4->click(); }},
        {"the second Stop button", [&] { w.Command9->click(); }},
    };
    for (const auto& [name, end] : enders) {
        SCOPED_TRACE(name);
        // Command1 starts slot 1's 60-second file with qq0zz2 at 0, so within the next 4 s only
        // the ender can end it.
        w.Command1->click();
        ts.advance(2000);
        ASSERT_EQ(w.qq0zz2, 0);
        ASSERT_EQ(started().last(), "news.wav");
        end();
        ts.advance(4000);
        EXPECT_EQ(w.qq0zz2, 2);
        EXPECT_FALSE(ts.node.busy);
        EXPECT_EQ(started().last(), "EndNews.wav");
        // Ten seconds pass so the next case starts after this case's announcement.
        ts.advance(10000);
    }
}

// ---- buttons, slider and volume --------------------------------------------------------------

TEST_F(NewsTest, PlayIsABulletinWithoutWarningAndStopClearsBusyWhateverPlayed) {
    w.ListAsBusyCheck->setValue(1);
    w.DisconnectAll->setValue(1);
    w.Text7->setText(audioFile("three.wav"));
    // The volume text is handed to the engine's V1 when the file starts.
    w.VolSet->setText("-1200");
    w.Command13->click();
    // NodeStatus comes before the engine keys.
    EXPECT_EQ(ts.node.actions(), QStringList({"SetBusy true", "DisconnectAllStations", "SetPtt true"}));
    EXPECT_EQ(started(), QStringList({"three.wav"}));
    EXPECT_EQ(engine.V1->value(), -1200);
    EXPECT_EQ(w.qq0zz2, 0);
    // A second Play replaces the file at once.
    w.Text5->setText(audioFile("two.wav"));
    // Command7 plays slot 2 at once: the first player is released and two.wav is started without
    // waiting for three.wav.
    w.Command7->click();
    EXPECT_TRUE(audio().players()[0]->released);
    EXPECT_EQ(started(), QStringList({"three.wav", "two.wav"}));

    // Stop with nothing playing still clears the busy mark.
    w.Command8->click();
    ts.advance(30000);
    ASSERT_EQ(engine.Label2->caption(), engine.Label3->caption());
    ts.node.log.clear();
    // Busy is forced on by hand, so the Stop below shows it clears busy with no file playing.
    ts.node.busy = true;
    w.Command4->click();
    EXPECT_EQ(ops(), QStringList({"SetBusy false"}));
    EXPECT_FALSE(ts.node.busy);
}

TEST_F(NewsTest, EveryStartHandsTheEngineTheWindowsVolume) {
    const QString path = audioFile("news.wav");
    w.Text4->setText(path);
    w.DTMFInfo3->setText("1");
    // The text is read as a number, rounded half to even (-1540.5 to -1540, -1541.5 to -1542),
    // clamped to -3000..0 and trimmed of spaces. Text that is no number leaves the engine's volume
    // as it was.
    const std::vector<std::pair<QString, int>> cases = {
        {"-1540", -1540}, {"-1540.5", -1540}, {"-1541.5", -1542}, {"-5000", -3000},
        {"200", 0},       {"abc", -2222},     {"", -2222},        {" -10 ", -10},
    };
    for (const auto& [text, volume] : cases) {
        SCOPED_TRACE(text.toStdString());
        // V1 is reset to -2222 each case, so a box that is not read shows as no change.
        engine.V1->setValue(-2222);
        w.VolSet->setText(text);
        ts.node.dtmf("1");
        EXPECT_EQ(engine.V1->value(), volume);
    }
}

TEST_F(NewsTest, TheSliderSetsTheEngineAndTheVolumeBox) {
    // The slider's range is -3000 to 0, the same bounds the volume box is clamped to.
    EXPECT_EQ(w.V1->min(), -3000);
    EXPECT_EQ(w.V1->max(), 0);
    w.V1->setValue(-750);
    EXPECT_EQ(engine.V1->value(), -750);
    EXPECT_EQ(w.VolSet->text(), "-750");
}

TEST_F(NewsTest, TheCloseBoxAndTheHostsClosingEndTheProgram) {
    ts.node.ptt = true;
    ts.node.busy = true;
    // Closing the window drops PTT, then clears busy, and saves nothing, so the settings text
    // stays empty.
    EXPECT_TRUE(ts.ends([&] { w.closeBox(); }));
    EXPECT_EQ(ops(), QStringList({"SetPtt false", "SetBusy false"}));
    EXPECT_EQ(ts.settingsText("brevisk.ini"), "");

    TestSuite other;
    other.node.ptt = true;
    other.node.busy = true;
    other.suite->form24().ensureLoaded();
    // The host's closing drops PTT only, and busy stays set.
    EXPECT_TRUE(other.ends([&] { other.node.closing(); }));
    EXPECT_EQ(other.node.actions("Form24"), QStringList({"SetPtt false"}));
    EXPECT_TRUE(other.node.busy);
}

TEST_F(NewsTest, HourAndMinuteBoxesTakeTwoDigits) {
    for (Ctl<TextBox>* box : {&w.Hour3, &w.Mins3, &w.Hour33, &w.Mins33, &w.Hour2, &w.Mins2, &w.Hour22,
                              &w.Mins22, &w.Hour, &w.Mins, &w.Hour00, &w.Mins00}) {
        SCOPED_TRACE(box->name().toStdString());
        // Each box must be a QLineEdit capped at two characters. A typed non-digit is refused,
        // leaving "1".
        auto* edit = qobject_cast<QLineEdit*>((*box)->widget());
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->maxLength(), 2);
        (*box)->userEdit("1");
        (*box)->userEdit("1a");
        EXPECT_EQ((*box)->text(), "1");
    }
}

// ---- file beacons ----------------------------------------------------------------------------

TEST_F(NewsTest, ABeaconTakesATurnEvery900CountedTicksAndABusyChannelCostsIt) {
    w.Text5->setText(audioFile("beacon.wav", 2));
    // Ticking StopClock2 turns on slot 2's beacon. Its default 15-minute period is 900 one-second
    // ticks, so the 900th tick plays it and the 899th does not.
    w.StopClock2->setValue(1);
    auto beacons = [&] { return started().count("beacon.wav"); };
    ts.advance(899000);
    EXPECT_EQ(beacons(), 0);
    ts.advance(1000);
    EXPECT_EQ(beacons(), 1);
    EXPECT_EQ(w.qq0zz2, 3); // a plain start
    EXPECT_EQ(ops(), QStringList());

    // A turn a minute from here on, to keep the rest short.
    w.BeaconPeriod2->setText("1");
    const QString longFile = audioFile("long.wav", 3000);
    // PTT ON is made by the engine itself transmitting a 3000-second file, and releasing it stops
    // that file.
    const std::vector<std::pair<const char*, std::function<void(bool)>>> blockers = {
        {"carrier", [&](bool on) { ts.node.carrier = on; }},
        {"ChannelBusyA", [&](bool on) { ts.node.channelBusyA = on; }},
        {"ChannelBusyB", [&](bool on) { ts.node.channelBusyB = on; }},
        {"PTT ON",
         [&](bool on) {
             if (!on) return engine.StopFile();
             engine.txtFile->setText(longFile);
             engine.TXFile();
         }},
    };
    for (const auto& [name, block] : blockers) {
        SCOPED_TRACE(name);
        // Each round waits 58 s, then blocks the 2 s in which the turn falls, so that turn is
        // lost. The next turn comes a full 60 s after the block ends.
        ts.advance(58000);
        const int before = beacons();
        block(true);
        ts.advance(2000);
        EXPECT_EQ(beacons(), before);
        block(false);
        ts.advance(58000);
        EXPECT_EQ(beacons(), before);
        ts.advance(2000);
        EXPECT_EQ(beacons(), before + 1);
    }
}

TEST_F(NewsTest, AnEmptiedPeriodStopsTheBeaconUntilADigitIsTyped) {
    w.StopClock1->setValue(1);
    // Emptying the period box writes "0" into it, zeroes the count and disables the beacon.
    w.BeaconPeriod1->userEdit("");
    EXPECT_EQ(w.BeaconPeriod1->text(), "0");
    EXPECT_EQ(w.BeaconSeconds1->caption(), "0");
    EXPECT_FALSE(w.Beacon1->enabled());
    // Typing 5 gives 300 seconds and enables the beacon again, and two ticks later the count reads
    // 298.
    w.BeaconPeriod1->userEdit("5");
    EXPECT_EQ(w.BeaconSeconds1->caption(), "300");
    EXPECT_TRUE(w.Beacon1->enabled());
    ts.advance(2000);
    EXPECT_EQ(w.BeaconSeconds1->caption(), "298");
}

TEST_F(NewsTest, APeriodOfZeroNeverPlaysWhateverUseSays) {
    w.Text4->setText(audioFile("beacon.wav", 2));
    // Ticked or not, the count stands at "0", never below it, and the beacon stays silent.
    const std::pair<int, const char*> cases[] = {{1, "0"}, {0, "0"}};
    for (const auto& [use, label] : cases) {
        SCOPED_TRACE(use);
        w.StopClock1->setValue(use);
        // Passing through "1" first makes "0" a change from a nonzero period.
        w.BeaconPeriod1->setText("1");
        w.BeaconPeriod1->setText("0");
        EXPECT_EQ(w.BeaconSeconds1->caption(), "0");
        ts.advance(5000);
        EXPECT_EQ(w.BeaconSeconds1->caption(), label);
        EXPECT_EQ(started(), QStringList());
    }
}

// ---- the window and its settings -------------------------------------------------------------

TEST_F(NewsTest, AFirstStartHasTheDefaults) {
    // With no saved settings, the caption and every control below show their design values.
    EXPECT_EQ(w.caption(), Suite::kProductName + "    W1AW-L   v1.3.0   Brevisk");
    EXPECT_EQ(w.PTT->caption(), "PTT OFF");
    for (auto* b : {&w.BeaconPeriod1, &w.BeaconPeriod2, &w.BeaconPeriod3}) {
        EXPECT_EQ((*b)->text(), "15");
        EXPECT_TRUE((*b)->digitsOnly()); // though the stored period equalled the design text
    }
    for (auto* l : {&w.BeaconSeconds1, &w.BeaconSeconds2, &w.BeaconSeconds3})
        EXPECT_EQ((*l)->caption(), "900");
    for (auto* c : {&w.StopClock1, &w.StopClock2, &w.StopClock3, &w.DisconnectAll, &w.ListAsBusyCheck})
        EXPECT_EQ((*c)->value(), 0);
    EXPECT_EQ(w.WarnCheck->value(), 1);
    for (int k = 1; k <= 3; ++k) {
        FileControls c = news(k);
        EXPECT_EQ(c.file->text(), "");
        for (auto* d : c.days)
            EXPECT_EQ((*d)->value(), 0);
        EXPECT_EQ(c.hour1->text(), "24");
        EXPECT_EQ(c.mins1->text(), "00");
        EXPECT_EQ(c.hour2->text(), "24");
        EXPECT_EQ(c.mins2->text(), "00");
    }
    EXPECT_EQ(w.DTMFInfo3->text(), "AA");
    EXPECT_EQ(w.DTMFInfo2->text(), "BB");
    EXPECT_EQ(w.DTMFInfo->text(), "CC");
    EXPECT_EQ(w.VolSet->text(), "0");
    EXPECT_EQ(w.V1->value(), 0);
    EXPECT_EQ(w.left(), 300);
    EXPECT_EQ(w.top(), 300);
    EXPECT_EQ(w.qq0zz, 0);
    // qq0zz begins at 0 and qq0zz2 at 3, the values other tests start from.
    EXPECT_EQ(w.qq0zz2, 3);
}

TEST_F(NewsTest, SaveWritesTheKeysInOrderAndTheNextLoadReadsThemBack) {
    // These values show that codes keep non-digits, that a file name over 255 characters is cut
    // and that the volume is stored.
    w.DTMFInfo3->setText("12*");
    w.DTMFInfo->setText("a9");
    w.Text7->setText(QString(300, 'x'));
    w.VolSet->setText("-900");
    w.Sat2->setValue(1);
    w.Hour22->setText("07");
    w.Command5->click();

    QStringList keys;
    for (const QString& line : ts.settingsText("brevisk.ini").split('\n'))
        if (line.contains('=')) keys << line.section('=', 0, 0);
    // The expected order is nine option keys, then for each slot (3, 2, then unsuffixed) its file
    // box, seven day boxes, both times and its code, then VOLSET, LEFT and TOP. That gives 9 +
    // 3×13 + 3 = 51.
    QStringList expected = {"BEACONPERIOD1", "BEACONPERIOD2", "BEACONPERIOD3", "STOPCLOCK1",     "STOPCLOCK2",
                            "STOPCLOCK3",    "WARNCHECK",     "DISCONNECTALL", "LISTASBUSYCHECK"};
    for (const QString& n : {QString("3"), QString("2"), QString()}) {
        expected << (n == "3" ? "TEXT4" : n == "2" ? "TEXT5" : "TEXT7");
        for (const char* d : {"SUN", "MON", "TUE", "WED", "THUR", "FRI", "SAT"})
            expected << d + n;
        // The unsuffixed slot's second time uses the 00 suffix, and the others double theirs, as
        // in HOUR22.
        const QString second = n.isEmpty() ? "00" : n + n;
        expected << "HOUR" + n << "MINS" + n << "HOUR" + second << "MINS" + second << "DTMFINFO" + n;
    }
    expected << "VOLSET"
             << "LEFT"
             << "TOP";
    EXPECT_EQ(expected.size(), 51);
    EXPECT_EQ(keys, expected);

    TestSuite next;
    // A new suite given the saved text reads it back when its window is first used.
    next.writeSettings("brevisk.ini", ts.settingsText("brevisk.ini"));
    Form24& again = next.suite->form24();
    EXPECT_EQ(again.DTMFInfo3->text(), "12*");
    EXPECT_EQ(again.DTMFInfo->text(), "a9");
    // The 300-character name comes back cut to 255.
    EXPECT_EQ(again.Text7->text(), QString(255, 'x'));
    EXPECT_EQ(again.VolSet->text(), "-900");
    // VOLSET is read back into its box, but the window's slider V1 stays at 0.
    EXPECT_EQ(again.V1->value(), 0);
    EXPECT_EQ(again.Sat2->value(), 1);
    EXPECT_EQ(again.Hour22->text(), "07");
}

TEST(NewsSettings, MixedCaseCodeKeysAreFoundAndWrittenOverInCapitals) {
    TestSuite ts;
    // Keys in mixed or lower case are still found. STOPCLOCK1=7 is no value a check box takes.
    ts.writeSettings("brevisk.ini",
                     "[SETTINGS]\nDTMFInfo3=55\ndtmfinfo2=66\nBEACONPERIOD1=2\nSTOPCLOCK1=7\n");
    Form24& w = ts.suite->form24();
    EXPECT_EQ(w.DTMFInfo3->text(), "55");
    EXPECT_EQ(w.DTMFInfo2->text(), "66");
    // BEACONPERIOD1=2 gives a count of 2 × 60 = 120 seconds.
    EXPECT_EQ(w.BeaconSeconds1->caption(), "120");
    EXPECT_EQ(w.StopClock1->value(), 0); // no value a check box takes: the design value stays
    w.SaveData();
    const QString text = ts.settingsText("brevisk.ini");
    // Saving writes each code key once in capitals over its mixed-case form, so three DTMFInfo
    // keys remain in all, not five.
    EXPECT_EQ(text.count("DTMFINFO3=55"), 1);
    EXPECT_EQ(text.count("DTMFINFO2=66"), 1);
    EXPECT_EQ(text.count("DTMFInfo", Qt::CaseInsensitive), 3);
}

TEST_F(NewsTest, EachFileButtonFillsItsOwnFileBox) {
    const std::vector<std::pair<Ctl<CommandButton>*, Ctl<TextBox>*>> buttons = {
        {&w.Command3, &w.Text4}, {&w.Command6, &w.Text5}, {&w.Command12, &w.Text7}};
    for (const auto& [button, box] : buttons) {
        SCOPED_TRACE(button->name().toStdString());
        // Each box expects a file named after itself, so a button that fills the wrong box shows
        // up.
        const QString chosen = ts.dataDir.filePath(box->name() + ".mp3");
        ts.dialogs.queue(chosen);
        (*button)->click();
        EXPECT_EQ((*box)->text(), chosen);
        // A dialog left without a name: the message, and the box keeps its file.
        ts.dialogs.clearShown();
        ts.dialogs.queue("");
        (*button)->click();
        EXPECT_EQ((*box)->text(), chosen);
        EXPECT_EQ(ts.messages(), QStringList({"Error No File selected |  You must select an audio file"}));
    }
    // Choosing files, or failing to, starts nothing.
    EXPECT_EQ(started(), QStringList());
}
