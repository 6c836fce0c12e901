// The series players: the sequencer, its triggers, the busy mark, the CW ident, the breaks and
// the file tester, with the simulated node, the fake player and virtual time.
#include "support/fake_audio.h"
#include "support/fixture.h"

#include "engine/program_files.h"
#include "engine/transmit_engine.h"
#include "players/series_player.h"

#include <QThread>

#include <gtest/gtest.h>

namespace {

// A window's calls that act on the node (sends and settings, whether or not a line changed),
// in order; reads left out.
QStringList sentBy(const SimNode& node, const QString& window) {
    QStringList out;
    // The log holds every operation from every window; only this window's sends and Set calls are
    // kept, each written as the op followed by its arguments, such as "SetPtt false".
    for (const auto& op : node.log)
        if (op.window == window &&
            (op.op.startsWith("Set") || op.op == "SendMorse" || op.op == "DisconnectAllStations"))
            out << (QStringList{op.op} + op.args).join(' ');
    return out;
}

// The fixture loads the windows in start-up order, with the engine's extra delay at zero and
// blocking pauses that return at once, so sequencing runs on virtual time alone.
class SeriesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ProgramFiles::install(ts.suite->paths());
        // As at start-up: the windows the engine's timers read are loaded first.
        for (const char* w : {"Form11", "Form12", "Form20", "Form22", "Form23", "Form24"})
            ts.suite->windowByName(w)->ensureLoaded();
        engine.ensureLoaded();
        engine.AddDelay->setValue(0);
        // With the pause a no-op, a hand-over that would wait on the engine returns at once
        // instead of stalling the test.
        engine.blockingPause = [](int) {};
    }
    FakeAudioSystem& audio() { return static_cast<FakeAudioSystem&>(*ts.audio); }
    // Writes a fake audio file of the given length in seconds under the data folder and returns
    // its path, for use as a playable name.
    QString file(const QString& name, double seconds) {
        return writeFakeAudio(ts.dataDir.filePath(name), seconds);
    }
    // Host operations of the window since the log was last cleared.
    QStringList calls(const QString& window = "Form12") { return sentBy(ts.node, window); }
    // Sets the virtual clock; the default day is the Monday the weekday case below starts from.
    void at(int h, int m, int s, int ms = 0, const QDate& day = QDate(2026, 12, 14)) {
        ts.time.setNow(QDateTime(day, QTime(h, m, s, ms)));
    }

    TestSuite ts;
    Form1& engine = ts.suite->form1();
    Form12& s = ts.suite->form12();
};

} // namespace

// Each case sets the numbers, the loop box, the folder and the file kind, then clicks the
// sequencer button the given number of times and records what was handed to the engine.
TEST_F(SeriesTest, TheSequencerHandsOverOneFilePerCallAndEndsOrLoopsAtTheEnd) {
    struct Case {
        const char* what;
        const char* start;
        const char* end; // what Timer2 has copied into EndNox
        const char* next;
        bool loop;
        const char* dir;
        int kind; // 0 mp3, 1 wav, 2 neither
        int calls;
        QStringList handed; // the engine's txtFile after each call ("-": nothing handed)
        const char* fileNumber;
        const char* label2;
        const char* dirAfter;
    };
    const Case cases[] = {
        {"defaults", "1", "1", "1", false, "C:\\", 0, 2, {"C:\\1.mp3", "-"}, "End", "NO MORE FILES", "C:\\"},
        {"defaults looping",
         "1",
         "1",
         "1",
         true,
         "C:\\",
         0,
         2,
         {"C:\\1.mp3", "C:\\1.mp3"},
         "2",
         "Files Ready",
         "C:\\"},
        {"typed start",
         "007",
         "9",
         "007",
         false,
         "C:\\S\\",
         1,
         1,
         {"C:\\S\\007.wav"},
         "8",
         "Files Ready",
         "C:\\S\\"},
        {"loop to a start past the end",
         "3",
         "2",
         "3",
         true,
         "C:\\",
         0,
         1,
         {"-"},
         "End",
         "NO MORE FILES",
         "C:\\"},
        {"end below the next number",
         "1",
         "2",
         "5",
         false,
         "C:\\",
         0,
         2,
         {"C:\\5.mp3", "C:\\6.mp3"},
         "7",
         "Files Ready",
         "C:\\"},
        {"neither extension", "1", "3", "1", false, "C:\\", 2, 1, {"-"}, "2", "Files Ready", "C:\\"},
        {"folder fixed up",
         "1",
         "3",
         "2",
         false,
         "C:\\Series",
         0,
         1,
         {"C:\\Series\\2.mp3"},
         "3",
         "Files Ready",
         "C:\\Series\\"},
        {"empty folder", "1", "3", "2", false, "", 0, 1, {"\\2.mp3"}, "3", "Files Ready", "\\"},
        {"linux folder",
         "1",
         "3",
         "2",
         false,
         "/srv/series",
         1,
         1,
         {"/srv/series/2.wav"},
         "3",
         "Files Ready",
         "/srv/series/"},
        {"ended series", "1", "3", "End", true, "C:\\x", 0, 1, {"-"}, "End", "Files Ready", "C:\\x\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        s.StartNo->setText(c.start);
        s.EndNox->setCaption(c.end);
        s.FileNumber->setCaption(c.next);
        s.LoopFiles->setValue(c.loop ? 1 : 0);
        s.MyDir->setText(c.dir);
        // Kind 2 leaves both the mp3 and wav boxes unticked.
        s.mp3->setValue(c.kind == 0);
        s.wav->setValue(c.kind == 1);
        if (c.kind == 2) {
            s.mp3->setValue(false);
            s.wav->setValue(false);
        }
        // Reset before each case, so "NO MORE FILES" can only come from this case's own calls.
        s.Label2->setCaption("Files Ready");
        QStringList handed;
        // A hand-over is detected by Playing changing: it is set to "x" before the click, and if
        // it still reads "x" afterwards nothing was handed over, so "-" is recorded and the old
        // caption restored.
        for (int i = 0; i < c.calls; ++i) {
            engine.txtFile->setText("-");
            const QString playing = s.Playing->caption();
            s.Playing->setCaption("x");
            s.Command8->click();
            handed << (s.Playing->caption() == "x" ? "-" : engine.txtFile->text());
            if (s.Playing->caption() == "x") s.Playing->setCaption(playing);
        }
        // Traced cases: with start, end and next all 1 and no loop, the first call hands 1.mp3 and
        // the second gives "End"; with a next of 5 above an end of 2, 5.mp3 and 6.mp3 are still
        // handed, leaving 7; a typed "007" names 007.wav and is followed by 8.
        EXPECT_EQ(handed, c.handed);
        EXPECT_EQ(s.FileNumber->caption(), c.fileNumber);
        EXPECT_EQ(s.Label2->caption(), c.label2);
        // The folder gains a trailing separator that matches its style: "C:\\Series" gets a
        // backslash, "/srv/series" gets a slash, and an empty folder becomes "\\".
        EXPECT_EQ(s.MyDir->text(), c.dirAfter);
    }
}

// The last case needs the start number, since 4 is past the end of 3 and looping is on, and "one"
// is not a number.
TEST_F(SeriesTest, ANumberMissingWhereTheSequencerNeedsOneHandsNothingOverAndChangesNothing) {
    struct Case {
        const char* next;
        const char* end;
        const char* start;
        bool loop;
    };
    const Case cases[] = {
        {"abc", "3", "1", false}, {"", "3", "1", false}, {"2", "X", "1", false}, {"4", "3", "one", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.next) + "/" + c.end + "/" + c.start);
        s.FileNumber->setCaption(c.next);
        s.EndNox->setCaption(c.end);
        s.StartNo->setText(c.start);
        s.LoopFiles->setValue(c.loop);
        engine.txtFile->setText("before");
        const int failures = ts.suite->failureCount();
        s.Command8->click();
        // Each bad number counts as one failure of the suite, and neither the next number nor the
        // engine's file is touched.
        EXPECT_EQ(ts.suite->failureCount(), failures + 1) << "reported like any failing step";
        EXPECT_EQ(s.FileNumber->caption(), c.next);
        EXPECT_EQ(engine.txtFile->text(), "before");
    }
}

// The file lasts two seconds, so busy still holds at 1000 ms, and by 2500 ms the engine is idle
// and the mark has cleared.
TEST_F(SeriesTest, HandingOverDisconnectsMarksBusyAndTheIdleEngineClearsTheMarkAgain) {
    s.MyDir->setText(ts.dataDir.path() + "/");
    file("1.mp3", 2);
    s.EndNox->setCaption("5");
    s.FileNumber->setCaption("1");
    s.DisconnectAll->setValue(1);
    s.ListAsBusyCheck->setValue(1);
    // A linked station gives the disconnect something to act on; the log is cleared after it so
    // only the click's calls are checked.
    ts.node.linkStation("K1ABC-R");
    ts.node.log.clear();
    s.Command8->click();
    // The disconnect comes before the busy mark.
    EXPECT_EQ(calls(), (QStringList{"DisconnectAllStations", "SetBusy true"}));
    EXPECT_TRUE(ts.node.busy);
    ts.advance(1000);
    EXPECT_TRUE(ts.node.busy) << "the mark lasts while the engine plays";
    ts.advance(1500);
    EXPECT_FALSE(ts.node.busy) << "cleared within 100 ms of the engine going idle";

    // "Stop Play" stops the engine and leaves the number where the hand-over put it.
    s.FileNumber->setCaption("1");
    s.Command8->click();
    s.Command9->click();
    EXPECT_EQ(engine.Label2->caption(), "0");
    // The number stays at 2, as the hand-over left it, and Stop Play clears busy along with the
    // engine.
    EXPECT_EQ(s.FileNumber->caption(), "2");
    EXPECT_FALSE(ts.node.busy);
}

// Each case starts at half a second into the second before the trigger and runs two seconds, so
// the trigger second is crossed exactly once; an hour of "24" never matches.
TEST_F(SeriesTest, FixedMinutesAndWeekdayTimesActOncePerMatchingSecond) {
    struct Case {
        const char* what;
        const char* format;
        QTime from; // a second before the trigger
        int hourly, quarter, half, monday;
        const char* hour1;
        const char* mins1;
        const char* hour2;
        const char* mins2;
        int files; // numbers consumed over the next two seconds
    };
    const Case cases[] = {
        {"on the hour", "HH:mm:ss", {10, 0, 14}, 1, 0, 0, 0, "24", "00", "24", "00", 1},
        {"hour unticked", "HH:mm:ss", {10, 0, 14}, 0, 1, 1, 0, "24", "00", "24", "00", 0},
        {"quarter past", "HH:mm:ss", {10, 15, 14}, 0, 1, 0, 0, "24", "00", "24", "00", 1},
        {"quarter to", "HH:mm:ss", {10, 45, 14}, 0, 1, 0, 0, "24", "00", "24", "00", 1},
        {"half", "HH:mm:ss", {10, 30, 14}, 0, 0, 1, 0, "24", "00", "24", "00", 1},
        {"AM/PM never", "h:mm:ss AP", {10, 0, 14}, 1, 1, 1, 0, "24", "00", "24", "00", 0},
        {"both times in one second", "HH:mm:ss", {9, 5, 14}, 0, 0, 0, 1, "09", "05", "09", "05", 2},
        {"9 against 09", "HH:mm:ss", {9, 5, 14}, 0, 0, 0, 1, "9", "05", "24", "00", 0},
        {"day unticked", "HH:mm:ss", {9, 5, 14}, 0, 0, 0, 0, "09", "05", "24", "00", 0},
        {"hour and time 1 together", "HH:mm:ss", {10, 0, 14}, 1, 0, 0, 1, "10", "00", "24", "00", 2},
    };
    // Each case a week after the one before, on a Monday: a time once acted on never acts again.
    QDate monday(2026, 12, 14);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ts.time.timeFormat = c.format;
        at(c.from.hour(), c.from.minute(), c.from.second(), 500, monday);
        // Moving on a week keeps the weekday a Monday while making each case a time that has not
        // yet been acted on.
        monday = monday.addDays(7);
        s.InfoHourly->setValue(c.hourly);
        s.InfoQuarter->setValue(c.quarter);
        s.InfoHalf->setValue(c.half);
        s.Mon->setValue(c.monday);
        s.Hour->setText(c.hour1);
        s.Mins->setText(c.mins1);
        s.Text11->setText(c.hour2);
        s.Text12->setText(c.mins2);
        // An end of 1000 keeps the series from running out while the test counts files.
        s.EndNo->setText("1000");
        s.FileNumber->setCaption("1");
        ts.advance(2000);
        EXPECT_EQ(s.FileNumber->caption(), QString::number(1 + c.files));
        // ShowTime shows the same text as the suite's clock.
        EXPECT_EQ(s.ShowTime->caption(), ts.suite->clock().timeText());
    }
}

// The loop steps 50 ms at a time, up to 1.5 s in all, until the hourly trigger plays, so the check
// does not depend on where the clock's tick falls.
TEST_F(SeriesTest, AClockTickThatFallsTwiceIntoTheMatchingSecondPlaysOnce) {
    s.InfoHourly->setValue(1);
    s.EndNo->setText("1000");
    s.FileNumber->setCaption("1");
    at(10, 0, 14, 900);
    for (int i = 0; i < 30 && s.FileNumber->caption() == "1"; ++i)
        ts.advance(50);
    ASSERT_EQ(s.FileNumber->caption(), "2");
    // The clock is set back to just before the second just played: the next tick, 950 to 1000 ms
    // later, falls into the same second again.
    at(10, 0, 14, 995);
    ts.advance(1000);
    EXPECT_EQ(ts.suite->clock().timeText(), "10:00:15");
    EXPECT_EQ(s.FileNumber->caption(), "2");
}

// A period of 1 minute gives a count of 60 seconds; at 59 s nothing has played, and at the 60th
// the next number is used and the count goes back to 60.
TEST_F(SeriesTest, TheFileBeaconPlaysWhenItsCountRunsOutAndTheChannelIsIdle) {
    s.EndNo->setText("1000");
    s.FileNumber->setCaption("1");
    s.BeaconPeriod1->setText("1");
    EXPECT_EQ(s.BeaconSeconds1->caption(), "60");
    s.StopClock1->setValue(1);
    ts.advance(59'000);
    EXPECT_EQ(s.FileNumber->caption(), "1");
    ts.advance(1000);
    EXPECT_EQ(s.FileNumber->caption(), "2");
    EXPECT_EQ(s.BeaconSeconds1->caption(), "60");
    // The engine is stopped so the channel is idle for the next beacon.
    engine.StopFile();

    // A carrier when the count runs out skips that beacon; the next comes a full period later.
    ts.node.setCarrier(true);
    // With a carrier the beacon that falls due is skipped; one full minute later, on a clear
    // channel, it plays.
    ts.advance(60'000);
    EXPECT_EQ(s.FileNumber->caption(), "2");
    ts.node.setCarrier(false);
    ts.advance(60'000);
    EXPECT_EQ(s.FileNumber->caption(), "3");
    engine.StopFile();

    // An emptied box reads "0" and stops the beacon; "0" typed with "Use" ticked stands at zero.
    s.BeaconPeriod1->setText("");
    EXPECT_EQ(s.BeaconPeriod1->text(), "0");
    EXPECT_FALSE(s.Beacon1->enabled());
    s.BeaconPeriod1->setText("2");
    s.BeaconPeriod1->setText("0");
    EXPECT_TRUE(s.Beacon1->enabled());
    // With "Use" ticked and a period of 0, the count stands at 0; the final check shows that no
    // file played in this span or the next.
    ts.advance(5000);
    EXPECT_EQ(s.BeaconSeconds1->caption(), "0");
    // An unticked "Use" never plays, however long the label stands at "0".
    s.StopClock1->setValue(0);
    s.BeaconSeconds1->setCaption("0");
    ts.advance(5000);
    EXPECT_EQ(s.FileNumber->caption(), "3");
}

// Each case builds its own TestSuite and window, hiding the fixture's members, so no earlier
// case's timers run; a one-minute period over 130 seconds gives idents at 60 and 120.
TEST_F(SeriesTest, TheCwIdentCountsByItsBoxesAndADetectedCarrierDropsThatPeriod) {
    struct Case {
        const char* what;
        int use, onlyWhileTx;
        bool playing; // the engine plays a file on the air
        bool carrier;
        int sent; // idents over 130 seconds with a period of one minute
    };
    const Case cases[] = {
        {"use", 1, 0, false, false, 2},
        {"unticked", 0, 0, false, false, 0},
        {"carrier", 1, 0, false, true, 0},
        {"only while transmitting, idle", 1, 1, false, false, 0},
        {"only while transmitting, playing", 1, 1, true, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestSuite ts;
        ProgramFiles::install(ts.suite->paths());
        for (const char* w : {"Form11", "Form12", "Form20", "Form22", "Form23", "Form24"})
            ts.suite->windowByName(w)->ensureLoaded();
        Form12& s = ts.suite->form12();
        s.CWCallsign->setText("W1AW");
        s.BeaconPeriod7->setText("1");
        s.StopClock7->setValue(c.use);
        s.Check1->setValue(c.onlyWhileTx);
        ts.node.setCarrier(c.carrier);
        if (c.playing) {
            // A 600-second file keeps the engine playing for the whole 130 seconds.
            ts.suite->form1().txtFile->setText(writeFakeAudio(ts.dataDir.filePath("long.wav"), 600));
            ts.suite->form1().TXFile();
        }
        ts.node.log.clear();
        ts.advance(130'000);
        EXPECT_EQ(ts.node.actions("Form12").count("SendMorse 0 W1AW"), c.sent);
    }
}

// An empty callsign is turned into one space and sent as such, which is why the SendMorse line
// ends in two spaces.
TEST_F(SeriesTest, SendIdAndTheIdentPeriodBox) {
    s.CWCallsign->setText("");
    s.SendCW->click();
    EXPECT_EQ(s.CWCallsign->text(), " ");
    EXPECT_EQ(calls().last(), "SendMorse 0  ");
    s.BeaconPeriod7->setText("");
    EXPECT_EQ(s.BeaconPeriod7->text(), "0");
    EXPECT_EQ(s.BeaconSeconds7->caption(), "0");
    EXPECT_FALSE(s.Beacon7->enabled());
    // A period typed as 0 after a real one is raised to 1 on the next tick, with the count back at
    // 60 seconds.
    s.BeaconPeriod7->setText("3");
    s.BeaconPeriod7->setText("0");
    ts.advance(1000);
    EXPECT_EQ(s.BeaconPeriod7->text(), "1");
    EXPECT_EQ(s.BeaconSeconds7->caption(), "60");
}

// The break period is one minute and its length is the pause box's 100 ticks of Timer3, which the
// advances below show to be 16 ms each.
TEST_F(SeriesTest, ABreakStopsTheTesterUnkeysAndAfterItsTicksRunsItOnAndKeys) {
    // The engine plays a long file, so the one-second timer leaves the breaks armed.
    engine.txtFile->setText(file("news.mp3", 600));
    engine.TXFile();
    s.txtFile->setText(file("test.wav", 300));
    s.StopClock8->setValue(1);
    s.BeaconPeriod8->setText("1");
    s.Command3->click();
    auto tester = audio().last();
    EXPECT_TRUE(tester->running);
    EXPECT_TRUE(s.Beacon8->enabled());
    ts.advance(59'000);
    EXPECT_TRUE(tester->running);
    ts.node.log.clear();
    ts.advance(1000);
    EXPECT_FALSE(tester->running) << "the break stops the tester";
    EXPECT_TRUE(s.Timer3->enabled());
    EXPECT_FALSE(s.Beacon8->enabled());
    EXPECT_EQ(calls().value(0), "SetPtt false");
    // The break resets its own count to the full 60 seconds as it starts.
    EXPECT_EQ(s.BeaconSeconds8->caption(), "60");

    // 99 ticks are not enough; the 100th ends the break, and Label18 shows the count that was
    // reached.
    ts.advance(99 * 16);
    EXPECT_FALSE(tester->running);
    ts.advance(16);
    EXPECT_TRUE(tester->running) << "after Text6 ticks the tester runs on";
    EXPECT_FALSE(s.Timer3->enabled());
    EXPECT_TRUE(s.Beacon8->enabled());
    EXPECT_EQ(s.Label18->caption(), "100");
    EXPECT_TRUE(calls().contains("SetPtt true"));
}

// A length of 0 or text that is not a number still ends the break on the first 16 ms tick, instead
// of counting on without end.
TEST_F(SeriesTest, EveryBreakEndsEvenWhenItsCountStartsAtOrStepsPastZero) {
    for (const char* length : {"0", "abc"}) {
        SCOPED_TRACE(length);
        s.StopClock8->setValue(1);
        s.Text6->setText(length); // starts the end count at once
        EXPECT_TRUE(s.Timer3->enabled());
        ts.advance(16);
        EXPECT_FALSE(s.Timer3->enabled());
        EXPECT_TRUE(s.Beacon8->enabled());
        // Restores the length and stops Timer3 so the next length starts from the same state.
        s.Text6->setText("100");
        s.Timer3->setEnabled(false);
    }
    // An emptied box reads "0" and stops the count.
    s.Text6->setText("");
    EXPECT_EQ(s.Text6->text(), "0");
    EXPECT_FALSE(s.Timer3->enabled());
}

// In each case the pause count starts without any break having stopped the tester, so when it ends
// there is nothing to key the transmitter again for.
TEST_F(SeriesTest, APauseThatInterruptedNothingKeysNothingWhenItEnds) {
    // The engine plays a long file, so the one-second timer leaves the breaks armed.
    engine.txtFile->setText(file("news.mp3", 900));
    engine.TXFile();
    struct Case {
        const char* what;
        std::function<void()> start;
        bool testerLoaded;
    };
    const Case cases[] = {
        {"a stored pause length starts the count at load",
         [&] {
             s.unload();
             // The stored pause length starts the count as the window loads, with the break's box
             // unticked.
             ts.writeSettings("seriesplayer.ini", "[SETTINGS]\nTEXT6=50\nSTOPCLOCK8=0\n");
             s.ensureLoaded();
         },
         false},
        {"the pause length edited", [&] { s.Text6->setText("40"); }, false},
        {"the break's file replaced during its pause",
         [&] {
             s.txtFile->setText(file("test.wav", 300));
             s.StopClock8->setValue(1);
             s.BeaconPeriod8->setText("1");
             s.Command3->click();
             ts.advance(60'000);
             ASSERT_TRUE(s.Timer3->enabled()) << "a break";
             ts.dialogs.queue(file("other.wav", 30));
             // Choosing a new file during the break replaces the one the break stopped.
             s.Command4->click();
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with the break unticked, the default length and Timer3 stopped.
        s.StopClock8->setValue(0);
        s.Text6->setText("100");
        s.Timer3->setEnabled(false);
        c.start();
        EXPECT_TRUE(s.Timer3->enabled()) << "the pause count runs";
        ts.advance(2000);
        ts.node.log.clear();
        // "Use" is ticked only after the log is cleared, so a SetPtt true set off by ticking it
        // would be seen.
        s.StopClock8->setValue(1);
        ts.advance(5000);
        EXPECT_FALSE(s.Timer3->enabled()) << "the pause ended";
        EXPECT_FALSE(calls().contains("SetPtt true")) << calls().join(", ").toStdString();
        if (c.testerLoaded) {
            EXPECT_FALSE(audio().last()->running) << "the new file stays where it was loaded";
        }
    }
}

// A 100000-tick length would hold the break for minutes, so only the emptied box can end it within
// the 20 ms.
TEST_F(SeriesTest, EmptyingThePauseBoxDuringABreakEndsItAndTheTesterRunsOn) {
    engine.txtFile->setText(file("news.mp3", 900));
    engine.TXFile();
    s.txtFile->setText(file("test.wav", 300));
    s.StopClock8->setValue(1);
    s.BeaconPeriod8->setText("1");
    s.Text6->setText("100000");
    s.Command3->click();
    auto tester = audio().last();
    ts.advance(60'000);
    ASSERT_FALSE(tester->running);
    ts.node.log.clear();
    s.Text6->setText("");
    ts.advance(20);
    EXPECT_FALSE(s.Timer3->enabled());
    EXPECT_TRUE(tester->running);
    // The transmitter is keyed exactly once, with no unkey after the break.
    EXPECT_EQ(calls().filter("SetPtt"), QStringList({"SetPtt true"}));
}

TEST_F(SeriesTest, TheTestersButtonsProgressAndSeek) {
    const QString path = file("test.wav", 90.5);
    ts.dialogs.queue(path);
    s.Command4->click(); // "File" opens the dialog for an empty box
    EXPECT_EQ(s.txtFile->text(), path);
    // A 90.5-second file gives a bar of 90 whole seconds and a length text of 00:01:30.
    EXPECT_EQ(s.H1->max(), 90);
    EXPECT_EQ(s.Text3->text(), "00:01:30");
    EXPECT_TRUE(audio().last()->rendered);
    EXPECT_FALSE(audio().last()->running);

    ts.node.log.clear();
    s.Command3->click(); // "Play" loads afresh and runs from 0
    auto p = audio().last();
    // Play makes a second player rather than reusing the one the file dialog rendered.
    EXPECT_EQ(audio().players().size(), 2u);
    EXPECT_TRUE(p->running);
    EXPECT_EQ(calls().value(0), "SetPtt true");
    ts.advance(2008);
    // Just over two seconds of play puts the bar at 2.
    EXPECT_EQ(s.H1->value(), 2);

    // A drag seeks; a move of the bar by code does not, and the next progress tick puts it back.
    s.H1->setValue(60);
    s.H1->onScroll();
    ts.advance(16);
    EXPECT_EQ(s.H1->value(), 60);
    s.H1->setValue(10);
    ts.advance(16);
    EXPECT_EQ(s.H1->value(), 60);

    ts.node.log.clear();
    s.Command2->click();
    EXPECT_FALSE(p->running);
    // Pause unkeys and clears busy, and the resume button sets both back, in the same order.
    EXPECT_EQ(calls(), (QStringList{"SetPtt false", "SetBusy false"}));
    ts.node.log.clear();
    s.Command5->click();
    EXPECT_TRUE(p->running);
    EXPECT_EQ(calls(), (QStringList{"SetPtt true", "SetBusy true"}));
}

TEST_F(SeriesTest, ATestPlayGoesOnAfterAFailedLoadWithTheGraphItStillHolds) {
    s.txtFile->setText(file("a.wav", 30));
    s.Command3->click();
    auto first = audio().last();
    ts.advance(5000);
    s.Command2->click();

    // A missing file: the message, then the old file from its beginning.
    s.txtFile->setText("C:\\missing.wav");
    ts.dialogs.clearShown();
    s.Command3->click();
    // The missing file shows one message and leaves the earlier file running from its start, still
    // keyed.
    ASSERT_EQ(ts.dialogs.shown().size(), 1u);
    EXPECT_EQ(ts.dialogs.shown()[0].text, "Please select a file");
    EXPECT_TRUE(first->running);
    EXPECT_EQ(ts.node.ptt, true);

    // A file that cannot be played: the render error, and no graph is left.
    s.txtFile->setText(ts.dataDir.filePath("junk.wav"));
    QFile junk(s.txtFile->text());
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not audio");
    junk.close();
    ts.dialogs.clearShown();
    s.Command3->click();
    ASSERT_EQ(ts.dialogs.shown().size(), 1u);
    EXPECT_EQ(ts.dialogs.shown()[0].text, "Render error no rendering device found");
    // The junk file's render error also releases the earlier player, so no graph is left.
    EXPECT_TRUE(first->released);

    // Over the progress bar's 16-bit count of seconds: the same render error.
    s.txtFile->setText(file("long.wav", 40000));
    ts.dialogs.clearShown();
    s.Command3->click();
    ASSERT_EQ(ts.dialogs.shown().size(), 1u);
    EXPECT_EQ(ts.dialogs.shown()[0].text, "Render error no rendering device found");
}

// The two windows share one class; each stores its settings in its own file, shows its own caption
// and opens the other as its twin.
TEST(SeriesPlayers, EachInstanceKeepsItsOwnFileKeysCaptionAndTwin) {
    struct Case {
        const char* window;
        const char* file;
        const char* caption;
        const char* twin;
    };
    const Case cases[] = {
        {"Form12", "seriesplayer.ini", "Tarvelo    W1AW-L   v1.3.0    Series Audio File Player 1", "Form11"},
        {"Form11", "seriesplayer2.ini", "Tarvelo    W1AW-L   v1.3.0    Series Audio File Player 2", "Form12"},
    };
    const QStringList keys{"TEXT4",         "BEACONPERIOD1",
                           "STOPCLOCK1",    "STARTNO",
                           "ENDNO",         "TXTFILE",
                           "INFOHOURLY",    "INFOQUARTER",
                           "INFOHALF",      "SUN",
                           "MON",           "TUE",
                           "WED",           "THUR",
                           "FRI",           "SAT",
                           "HOUR",          "MINS",
                           "TEXT11",        "TEXT12",
                           "DISCONNECTALL", "LISTASBUSYCHECK",
                           "LOOPFILES",     "MYDIR",
                           "TEXT6",         "BEACONPERIOD8",
                           "CWCALLSIGN",    "BEACONPERIOD7",
                           "MP3",           "WAV"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        TestSuite ts;
        auto& w = static_cast<SeriesPlayer&>(*ts.suite->windowByName(c.window));
        w.ensureLoaded();
        EXPECT_EQ(w.caption(), c.caption);
        EXPECT_EQ(w.FileNumber->caption(), "1");
        // The break's count starts at 150 seconds, 2.5 minutes at 60 seconds a minute.
        EXPECT_EQ(w.BeaconSeconds8->caption(), "150") << "2.5 minutes";
        // The stored periods equal the boxes' design texts, yet the counts start at period × 60.
        EXPECT_EQ(w.BeaconSeconds1->caption(), "900");
        EXPECT_EQ(w.BeaconSeconds7->caption(), "900");
        EXPECT_FALSE(w.Beacon8->enabled());
        w.StopClock7->setValue(1);
        w.FileNumber->setCaption("End");
        // The advance lets Text4 take up the "End" just set, so it is saved as TEXT4=End.
        ts.advance(100); // Text4 follows the next number
        w.Command6->click();
        QStringList written;
        for (const QString& line : ts.settingsText(c.file).split('\n', Qt::SkipEmptyParts))
            if (line.contains('=')) written << line.section('=', 0, 0);
        // The save writes exactly these thirty keys in this order.
        EXPECT_EQ(written, keys);
        EXPECT_TRUE(ts.settingsText(c.file).contains("TEXT4=End"));
        EXPECT_TRUE(ts.settingsText(c.file).contains("MP3=True"));

        w.Command10->click();
        EXPECT_TRUE(ts.suite->windowByName(c.twin)->isVisible());
        w.Show();
        w.Command1->click();
        EXPECT_FALSE(w.isVisible());

        // A new start: the ended series stays ended; the ident's "Use" is not stored.
        TestSuite again;
        again.writeSettings(c.file, ts.settingsText(c.file));
        auto& w2 = static_cast<SeriesPlayer&>(*again.suite->windowByName(c.window));
        w2.ensureLoaded();
        EXPECT_EQ(w2.FileNumber->caption(), "End");
        EXPECT_EQ(w2.StopClock7->value(), 0);

        ts.node.log.clear();
        // Closing the window ends the program and sends only an unkey from this window.
        EXPECT_TRUE(ts.ends([&] { w.closeBox(); }));
        EXPECT_EQ(sentBy(ts.node, c.window), QStringList{"SetPtt false"});
    }
}

// The real audio scope plays a one-second WAV; the bar's maximum is 1.
TEST(SeriesPlayerGst, TheTesterPlaysAWavThroughTheRealPlayerUntilTheBarReachesItsLength) {
    RealAudioScope real;
    TestSuite ts;
    Form12& s = ts.suite->form12();
    s.ensureLoaded();
    s.txtFile->setText(writeWav(ts.dataDir.filePath("one.wav"), 1.0));
    s.Command3->click();
    EXPECT_EQ(s.H1->max(), 1);
    // Each step sleeps 16 ms of real time and moves the virtual clock by 16 ms, for up to 500
    // steps, until the real player's position brings the bar to 1.
    for (int i = 0; i < 500 && s.H1->value() != 1; ++i) {
        QThread::msleep(16);
        ts.advance(16);
    }
    EXPECT_EQ(s.H1->value(), 1);
}
