// The transmit engine: loading, keying and release, the courtesy delays, the news hand-over and
// the transmission breaks, with the fake player on virtual time.
#include "support/fake_audio.h"
#include "support/fixture.h"

#include "engine/news_scheduler.h"
#include "engine/program_files.h"
#include "engine/transmit_engine.h"
#include "players/dtmf_player.h"
#include "players/series_player.h"
#include "repeater/repeater_control.h"
#include "repeater/talking_clock.h"
#include "runtime/colors.h"
#include "runtime/vb.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Each test gets its own TestSuite whose engine window is `f`. SetUp records every blocking pause
// in `pauses` instead of sleeping, so the key-up and courtesy pauses can be checked by their
// lengths without costing time.
class EngineTest : public ::testing::Test {
protected:
    // The steps follow the program's own start-up order. The sound files go in first, so that news
    // tests such as the one that asserts ProgramFiles::complete find the end-of-news announcement.
    // Every window is then loaded before any `ts.advance` lets the engine's timers read them.
    void SetUp() override {
        // As the program does before its start-up: the suite's own sound files in place.
        ProgramFiles::install(ts.suite->paths());
        // The start-up loads every window before the engine's timers first touch them.
        ts.suite->form11().ensureLoaded();
        ts.suite->form12().ensureLoaded();
        ts.suite->form20().ensureLoaded();
        ts.suite->form22().ensureLoaded();
        ts.suite->form23().ensureLoaded();
        ts.suite->form24().ensureLoaded();
        f.ensureLoaded();
        // Pauses are recorded, never slept. A test that needs to see the engine's state during a
        // pause replaces this hook with its own, as the key-up test does.
        f.blockingPause = [this](int ms) { pauses.push_back(ms); };
        // With AddDelay at 0 no key-up pause comes before a file. Tests that set it to 1 see
        // Form1::kKeyUpPauseMs as the first recorded pause.
        f.AddDelay->setValue(0);
    }

    QString file(const QString& name, double seconds) {
        return writeFakeAudio(ts.dataDir.filePath(name), seconds);
    }
    // This is the Play path: the name goes in the box and TXFile loads it and runs it at once. The
    // keying tests see the transmitter keyed straight after this call.
    void play(const QString& path) {
        f.txtFile->setText(path);
        f.TXFile();
    }
    // The engine reads as idle once the position caption equals the length caption. For a 10 s
    // file both read "10" at its end. After a failed load both agree as well, which the
    // render-error tests check.
    bool idle() { return f.Label2->caption() == f.Label3->caption(); }
    // The tests read Label1 as a number. It reads "1" just after a ten-second file starts, about 5
    // five seconds in, and "0" once the engine is idle.
    double left() { return vb::val(f.Label1->caption()); }
    // The audio system is cast down to the fake, whose players record their runs, volume, rate,
    // release and path for the checks.
    FakeAudioSystem& audio() { return static_cast<FakeAudioSystem&>(*ts.audio); }
    // Only Form1's "SetPtt" actions from the node log are kept. A file played through once gives
    // exactly {"SetPtt true", "SetPtt false"}, so an extra key or release shows up as an extra
    // entry.
    QStringList keying() {
        QStringList out;
        for (const QString& a : ts.node.actions("Form1"))
            if (a.startsWith("SetPtt")) out << a;
        return out;
    }

    TestSuite ts;
    // This is a reference into `ts`. It is declared after `ts` so that the suite already exists
    // when the reference is bound.
    Form1& f = ts.suite->form1();
    // These are the lengths in ms passed to blockingPause, in the order the engine asked for them.
    std::vector<int> pauses;
};

} // namespace

TEST(FormatPlayTime, SecondsAsHoursMinutesSeconds) {
    // Fractions are dropped (59.99 gives "00:00:59"). Negative times show zero. From 86400 s on,
    // the text stays at "24:59:59" rather than going into a 25th hour.
    const std::vector<std::pair<double, QString>> cases = {
        {0.9, "00:00:00"},   {1, "00:00:01"},     {9, "00:00:09"},     {59.99, "00:00:59"},
        {3600, "01:00:00"},  {3661, "01:01:01"},  {86399, "23:59:59"}, {86400, "24:59:59"},
        {89999, "24:59:59"}, {90000, "24:59:59"}, {-5, "00:00:00"},    {0, "00:00:00"},
    };
    // The seconds value is streamed with each failure so that the failing case can be named.
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(Form1::FormatPlayTime(seconds), text) << seconds;
}

// ---- loading ---------------------------------------------------------------------------------

TEST_F(EngineTest, FileButtonChoosesAndLoadsWithoutPlaying) {
    // The case traced: 125.5 s shows "125.5" as the length and "00:02:05" as the time (125 s = 2
    // min 5 s), and the progress bar's maximum is 126.
    const QString path = file("news.mp3", 125.5);
    // The queued path answers the next file dialog, so Command4 picks it without a person.
    ts.dialogs.queue(path);
    f.Command4->click();
    ASSERT_FALSE(ts.dialogs.shown().empty());
    const auto& dialog = ts.dialogs.shown().back();
    EXPECT_EQ(dialog.kind, ScriptedDialogs::Shown::File);
    EXPECT_EQ(dialog.filter, Form1::kLoadFilter);
    EXPECT_EQ(f.txtFile->text(), path);
    EXPECT_EQ(f.Label3->caption(), "125.5");
    EXPECT_EQ(f.Text3->text(), "00:02:05");
    EXPECT_EQ(f.H1->max(), 126);
    ASSERT_NE(audio().last(), nullptr);
    // A load through the File button makes a player but never runs it.
    EXPECT_EQ(audio().last()->runs, 0);
    // Loaded but never run: busy for the other windows, but nothing goes on the air.
    ts.advance(2000);
    EXPECT_FALSE(idle());
    EXPECT_FALSE(ts.node.ptt);
    EXPECT_TRUE(keying().isEmpty());
}

TEST_F(EngineTest, FailedLoadsShowTheirMessageAndKeepOrDropTheGraph) {
    const QString first = file("first.wav", 30);
    play(first);
    auto playing = audio().last();
    ts.advance(1000);

    // An empty box whose dialog is cancelled, and a name that is no file: the first file plays on.
    f.txtFile->setText("");
    f.TXFile();
    f.txtFile->setText(ts.dataDir.filePath("missing.wav"));
    f.TXFile();
    EXPECT_EQ(ts.messages(), QStringList({"Error | Please select a file", "Error | Please select a file"}));
    // Entry 0 is the file dialog, so entry 1 is the first message, which carries the Information
    // icon.
    EXPECT_EQ(ts.dialogs.shown()[1].icon, MsgIcon::Information);
    int fileDialogs = 0;
    for (const auto& s : ts.dialogs.shown())
        fileDialogs += s.kind == ScriptedDialogs::Shown::File;
    EXPECT_EQ(fileDialogs, 1); // the missing name opened no dialog
    // Neither failed attempt touched the player already running.
    EXPECT_FALSE(playing->released);
    ts.advance(1000);
    EXPECT_TRUE(ts.node.ptt);
    EXPECT_GT(vb::val(f.Label2->caption()), 1.5);

    // A file that cannot be decoded: the render error, no graph left, the engine idle and unkeyed.
    QFile junk(ts.dataDir.filePath("junk.mp3"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not audio");
    junk.close();
    ts.dialogs.clearShown();
    play(junk.fileName());
    EXPECT_EQ(ts.messages(), QStringList({"Error | Render error no rendering device found"}));
    // The render error uses the Exclamation icon, unlike the Information icon of "Please select a
    // file".
    EXPECT_EQ(ts.dialogs.shown()[0].icon, MsgIcon::Exclamation);
    // The failing load has already released the old player before it finds that the new file will
    // not decode. No graph is left.
    EXPECT_TRUE(playing->released);
    EXPECT_EQ(f.player(), nullptr);
    ts.advance(100);
    EXPECT_TRUE(idle());
    EXPECT_EQ(f.Label1->caption(), "0");
    EXPECT_FALSE(ts.node.ptt);
}

TEST_F(EngineTest, ARenderErrorLeavesTheEngineIdleWhicheverWayTheFileWasLoaded) {
    QFile junk(ts.dataDir.filePath("junk.mp3"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not audio");
    junk.close();
    // The failure is tried through both ways of loading: Play, which also runs the file, and the
    // File button, which only loads it.
    const std::vector<std::pair<const char*, std::function<void()>>> loaders = {
        {"Play", [&] { play(junk.fileName()); }},
        {"File",
         [&] {
             ts.dialogs.queue(junk.fileName());
             f.Command4->click();
         }},
    };
    // With the parrot on the engine's own timer neither keys nor unkeys, so only the failed load
    // itself can drop the transmitter.
    for (const int parrot : {0, 1}) {
        ts.suite->form22().Stopclock->setValue(parrot);
        for (const auto& [name, load] : loaders) {
            SCOPED_TRACE(std::string(name) + (parrot ? ", parrot on" : ""));
            // Each round starts from a fresh keyed 30 s file, so the release seen after `load()`
            // comes from the failure alone.
            play(file("first.wav", 30));
            ts.advance(2000);
            ASSERT_TRUE(ts.node.ptt);
            ts.dialogs.clearShown();
            load();
            EXPECT_FALSE(ts.node.ptt) << "unkeyed by the failed load itself";
            EXPECT_EQ(ts.messages(), QStringList({"Error | Render error no rendering device found"}));
            EXPECT_EQ(f.player(), nullptr);
            ts.advance(100);
            EXPECT_TRUE(idle());
            EXPECT_EQ(f.Label1->caption(), "0");
            EXPECT_FALSE(ts.node.ptt);
        }
    }
}

TEST_F(EngineTest, TheLongestFileIsWhatTheProgressBarHolds) {
    // The limit lies between 32767.4 s, which loads, and 32767.5 s, which is refused with the
    // render error. 40000 s is refused too.
    const std::vector<std::pair<double, bool>> cases = {{32767.4, true}, {32767.5, false}, {40000, false}};
    for (const auto& [seconds, loads] : cases) {
        SCOPED_TRACE(seconds);
        ts.dialogs.clearShown();
        f.txtFile->setText(file("long.mp3", seconds));
        EXPECT_EQ(f.LoadFile(true), loads);
        EXPECT_EQ(f.player() != nullptr, loads);
        EXPECT_EQ(ts.messages(),
                  loads ? QStringList() : QStringList({"Error | Render error no rendering device found"}));
    }
    // A hidden file counts as missing.
    f.txtFile->setText(file(".hidden.wav", 3));
    ts.dialogs.clearShown();
    EXPECT_FALSE(f.LoadFile(true));
    EXPECT_EQ(ts.messages(), QStringList({"Error | Please select a file"}));
}

// Loading b.wav releases a.wav at once. The 7 s file then runs to its own end: still keyed at 4 s,
// idle at 7.1 s.
TEST_F(EngineTest, ASecondFileCutsTheFirstOffAtOnce) {
    play(file("a.wav", 20));
    auto first = audio().last();
    ts.advance(3000);
    play(file("b.wav", 7));
    EXPECT_TRUE(first->released);
    EXPECT_EQ(f.Label3->caption(), "7");
    ts.advance(4000);
    EXPECT_TRUE(ts.node.ptt);
    ts.advance(3100);
    EXPECT_TRUE(idle());
    EXPECT_FALSE(ts.node.ptt);
    // One key and one release in total: the switch from a.wav to b.wav never unkeys the
    // transmitter in between.
    EXPECT_EQ(keying(), QStringList({"SetPtt true", "SetPtt false"}));
}

TEST_F(EngineTest, AutomatedLoadsDoNotStackDialogsOrMessages) {
    // While the first prompt waits, the other windows' timers keep calling TXFile.
    int calls = 0;
    // This hook runs while a dialog is open and calls TXFile again, three times at most, in the
    // way other windows' timers would. The test expects these nested calls to open no further
    // dialog or message.
    ts.dialogs.whileOpen = [&] {
        if (++calls > 3) return;
        f.TXFile();
    };
    f.txtFile->setText("");
    f.TXFile();
    int shown = int(ts.dialogs.shown().size());
    // Only two entries are shown despite three nested calls during each one.
    EXPECT_EQ(shown, 2); // the file dialog, then its one "Please select a file"
    ts.dialogs.clearShown();
    // The counter is reset so that the nested calls happen again during the next prompt.
    calls = 0;
    f.txtFile->setText(ts.dataDir.filePath("nothing.wav"));
    f.TXFile();
    EXPECT_EQ(ts.messages(), QStringList({"Error | Please select a file"}));
    // Once the prompt is answered, loads work again.
    play(file("ok.wav", 3));
    EXPECT_NE(f.player(), nullptr);
}

// ---- keying and release ----------------------------------------------------------------------

TEST_F(EngineTest, KeysForTheFileAndReleasesAtItsEnd) {
    // The news window's qq0zz2 is set to 3, not the 1 that arms a bulletin in the news tests.
    ts.suite->form24().qq0zz2 = 3;
    play(file("ten.wav", 10));
    EXPECT_TRUE(ts.node.ptt);
    EXPECT_EQ(f.Label1->caption(), "1");
    // -1540 is the volume slider's default. The settings test shows that a VOLSET with no number
    // yields the same value.
    EXPECT_EQ(audio().last()->volume, -1540);
    ts.advance(5000);
    EXPECT_NEAR(left(), 5, 0.1);
    EXPECT_FALSE(idle());
    EXPECT_TRUE(ts.node.ptt);
    EXPECT_EQ(f.PTT->caption(), "PTT ON");
    EXPECT_EQ(f.PTT->backColor(), vbcolor::Red);
    EXPECT_EQ(f.PTT2->caption(), "PLAY");
    EXPECT_EQ(ts.suite->form23().PTT->caption(), "PTT ON");
    // The clock window shows the elapsed time of the file, not the time left.
    EXPECT_EQ(ts.suite->form11().Text1->text(), "00:00:05");
    ts.advance(5100);
    EXPECT_TRUE(idle());
    EXPECT_EQ(f.Label2->caption(), "10");
    EXPECT_EQ(f.Label1->caption(), "0");
    EXPECT_FALSE(ts.node.ptt);
    EXPECT_EQ(f.PTT->caption(), "PTT OFF");
    EXPECT_EQ(f.PTT->backColor(), vbcolor::ButtonFace);
    // PTT2 shows "PLAY" while a file runs and "STOP" once it has ended.
    EXPECT_EQ(f.PTT2->caption(), "STOP");
    EXPECT_EQ(ts.suite->form24().PTT->caption(), "PTT OFF");
    EXPECT_FALSE(f.Beacon8->enabled());
    EXPECT_EQ(keying(), QStringList({"SetPtt true", "SetPtt false"}));
    // No pause was recorded because AddDelay is 0 in this fixture.
    EXPECT_TRUE(pauses.empty());
}

TEST_F(EngineTest, StopHoldsTheTransmitterAndStopPlayerReleasesIt) {
    play(file("long.wav", 60));
    ts.advance(2000);
    // Command2 stops playback. The transmitter stays keyed while time is left in the file.
    f.Command2->click();
    ts.advance(3000);
    EXPECT_TRUE(ts.node.ptt); // time is left: the hold stays
    const QString at = f.Label2->caption();
    // The position holds at the 2 s it reached. The 3 s that passed while stopped added nothing.
    EXPECT_NEAR(vb::val(at), 2.0, 0.05);
    // Command5 runs the file again from where it stopped, so one more second gives 3.0.
    f.Command5->click();
    EXPECT_TRUE(audio().last()->running);
    ts.advance(1000);
    EXPECT_NEAR(vb::val(f.Label2->caption()), 3.0, 0.05);
    // Command9 (Stop Player) clears both ptt and the node's busy flag and drops the player.
    ts.node.busy = true;
    f.Command9->click();
    EXPECT_FALSE(ts.node.ptt);
    EXPECT_FALSE(ts.node.busy);
    EXPECT_EQ(f.player(), nullptr);
    EXPECT_TRUE(idle());
}

TEST_F(EngineTest, TheEngineLeavesTheTransmitterAloneForTheParrotAndTheTalkingClock) {
    // With Stopclock at 1, a transmitter keyed by someone else stays keyed through the engine's
    // timer ticks.
    ts.suite->form22().Stopclock->setValue(1);
    ts.node.ptt = true;
    ts.advance(500);
    EXPECT_TRUE(ts.node.ptt);
    ts.suite->form22().Stopclock->setValue(0);
    // The talking clock in the middle of an announcement (its own release waits for the end).
    ts.suite->form20().StopTX = 1;
    ts.suite->form20().PTT->setCaption("PTT ON");
    ts.advance(500);
    EXPECT_TRUE(ts.node.ptt);
    EXPECT_EQ(f.PTT->caption(), "PTT ON"); // painted all the same
    ts.suite->form20().PTT->setCaption("PTT OFF");
    ts.suite->form20().StopTX = 0;
    ts.advance(100);
    EXPECT_FALSE(ts.node.ptt);

    // Repeater mode with a local carrier: the repeater's indicator alone reads "PTT ON".
    ts.suite->form22().Option6->setValue(true);
    ts.node.setCarrier(true);
    ts.advance(100);
    EXPECT_EQ(ts.suite->form22().PTT->caption(), "PTT ON");
    EXPECT_EQ(ts.suite->form22().PTT->backColor(), vbcolor::ButtonFace);
    EXPECT_EQ(f.PTT->caption(), "PTT OFF");
}

TEST_F(EngineTest, CourtesyFilesReleaseAfterTheChosenDelay) {
    // Each case sets a delay choice in the repeater window, the AddDelay setting, the pauses
    // expected after the key-up pause, and the value qq0zz should hold after playing.
    struct Case {
        const char* option; // repeater window's delay choice
        bool addDelay;
        std::vector<int> expected; // pauses after the key-up pause
        int flagAfter;
    };
    const std::vector<Case> cases = {
        {"Option3", true, {Form1::kCourtesyPause1Ms}, 0},
        {"Option4", true, {Form1::kCourtesyPause2Ms}, 0},
        {"Option3", false, {}, 0},
        {"none", true, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.option) + (c.addDelay ? " with delay" : " without delay"));
        Form22& repeater = ts.suite->form22();
        repeater.Option3->setValue(false);
        repeater.Option4->setValue(false);
        // Both options are cleared first, so that "none" really leaves neither set.
        if (QString(c.option) == "Option3") repeater.Option3->setValue(true);
        if (QString(c.option) == "Option4") repeater.Option4->setValue(true);
        f.AddDelay->setValue(c.addDelay ? 1 : 0);
        pauses.clear();
        f.txtFile->setText(file("courtesy.wav", 0.5));
        // qq0zz is set to 1 before loading. The cases show it back at 0 after the courtesy pause,
        // but still 1 when neither option is chosen.
        f.qq0zz = 1;
        f.TXFile();
        // With AddDelay on, the key-up pause always comes first. It is removed so that only the
        // courtesy pauses are compared.
        if (c.addDelay) {
            ASSERT_FALSE(pauses.empty());
            EXPECT_EQ(pauses.front(), Form1::kKeyUpPauseMs);
            pauses.erase(pauses.begin());
        }
        ts.advance(1000);
        EXPECT_EQ(pauses, c.expected);
        EXPECT_EQ(f.qq0zz, c.flagAfter);
        EXPECT_FALSE(ts.node.ptt);
        // The flag is reset so that each case starts from the same state.
        f.qq0zz = 0;
    }
}

TEST_F(EngineTest, KeyUpPauseComesWithTheTransmitterKeyedAndNothingPlaying) {
    f.AddDelay->setValue(1);
    bool keyedDuringPause = false;
    int runsDuringPause = -1;
    // The hook records the state during the pause itself: the transmitter keyed and the new player
    // not yet running.
    f.blockingPause = [&](int ms) {
        pauses.push_back(ms);
        keyedDuringPause = ts.node.ptt;
        runsDuringPause = audio().last()->running;
    };
    play(file("speech.wav", 3));
    EXPECT_EQ(pauses, std::vector<int>({Form1::kKeyUpPauseMs}));
    EXPECT_TRUE(keyedDuringPause);
    EXPECT_EQ(runsDuringPause, 0);
    EXPECT_TRUE(audio().last()->running);
    // The three pauses keep their proportions.
    EXPECT_EQ(Form1::kKeyUpPauseMs * 10, Form1::kCourtesyPause1Ms * 20);
    EXPECT_EQ(Form1::kCourtesyPause2Ms * 10, Form1::kCourtesyPause1Ms * 15);
}

TEST_F(EngineTest, VolumeAppliesToThePlayingFileAndTheNextOnes) {
    play(file("a.wav", 10));
    // The slider reaches the running player at once, and both the setting box and the temporary
    // box.
    f.V1->setValue(-2500);
    EXPECT_EQ(audio().last()->volume, -2500);
    EXPECT_EQ(f.VolSet->text(), "-2500");
    EXPECT_EQ(f.TempVolSet->text(), "-2500");
    // The speed slider is a percentage of the player's rate: 150 gives 1.5.
    f.V2->setValue(150);
    EXPECT_DOUBLE_EQ(audio().last()->rate, 1.5);
    EXPECT_EQ(f.SpeedSet->text(), "150");
    // The next file keeps the volume, but its rate is back at 1.0.
    play(file("b.wav", 10));
    EXPECT_EQ(audio().last()->volume, -2500);
    EXPECT_DOUBLE_EQ(audio().last()->rate, 1.0); // every file starts at normal speed
}

// ---- news ------------------------------------------------------------------------------------

TEST_F(EngineTest, ANewsBulletinHandsOverAndEndsWithTheAnnouncement) {
    ASSERT_TRUE(ProgramFiles::complete(ts.suite->paths()));
    Form24& news = ts.suite->form24();
    // A value of 1 arms the bulletin. Playing claims it (0) and marks the node busy. The file's
    // end sets it to 2, clears busy and loads the end-of-news announcement keyed.
    news.qq0zz2 = 1;
    play(file("news.mp3", 5));
    EXPECT_EQ(news.qq0zz2, 0);
    EXPECT_TRUE(ts.node.busy);
    ts.advance(5100);
    EXPECT_EQ(news.qq0zz2, 2);
    EXPECT_FALSE(ts.node.busy);
    EXPECT_EQ(f.txtFile->text(), Form1::kEndNewsFile);
    ASSERT_NE(audio().last(), nullptr);
    EXPECT_TRUE(audio().last()->path.endsWith("Program Files/Tarvelo/EndNews.wav"));
    EXPECT_TRUE(ts.node.ptt);
    const int players = int(audio().players().size());
    // The test waits through the announcement's own length plus 200 ms. It then expects no further
    // player, so the announcement does not hand over again.
    ts.advance(int(audio().last()->length * 1000) + 200);
    EXPECT_TRUE(idle());
    EXPECT_FALSE(ts.node.ptt);
    ts.advance(1000);
    EXPECT_EQ(int(audio().players().size()), players); // nothing follows the announcement
    EXPECT_EQ(news.qq0zz2, 2);
}

TEST_F(EngineTest, StoppingTheNewsPlaysTheAnnouncementAndStoppingThatEndsAll) {
    Form24& news = ts.suite->form24();
    news.qq0zz2 = 1;
    play(file("news.mp3", 60));
    ts.advance(2000);
    // Stopping the bulletin early takes the same hand-over as its end: qq0zz2 goes to 2 and the
    // announcement loads.
    f.StopFile();
    ts.advance(100);
    EXPECT_EQ(news.qq0zz2, 2);
    EXPECT_FALSE(ts.node.busy);
    EXPECT_EQ(f.txtFile->text(), Form1::kEndNewsFile);
    EXPECT_NE(f.player(), nullptr);
    // A second stop ends the announcement too, and no further player follows.
    f.StopFile();
    const int players = int(audio().players().size());
    ts.advance(3000);
    EXPECT_EQ(int(audio().players().size()), players);
    EXPECT_FALSE(ts.node.ptt);
}

TEST_F(EngineTest, AMissingAnnouncementIsReportedAndTheBulletinStillEnds) {
    // The announcement's folder is removed. The hand-over then fails with "Please select a file",
    // but the bulletin is still marked ended and the transmitter unkeyed.
    QDir(ts.suite->paths().local("C:\\Program Files\\Tarvelo")).removeRecursively();
    Form24& news = ts.suite->form24();
    news.qq0zz2 = 1;
    play(file("news.mp3", 2));
    ts.advance(2200);
    EXPECT_EQ(news.qq0zz2, 2);
    EXPECT_FALSE(ts.node.busy);
    EXPECT_EQ(ts.messages(), QStringList({"Error | Please select a file"}));
    EXPECT_FALSE(ts.node.ptt);
}

TEST_F(EngineTest, AFailedLoadStillClaimsAnArmedBulletin) {
    Form24& news = ts.suite->form24();
    news.qq0zz2 = 1;
    // A load that fails still claims the armed bulletin, and the next tick ends it at once.
    play(ts.dataDir.filePath("absent.mp3"));
    EXPECT_EQ(news.qq0zz2, 0);
    ts.advance(100);
    EXPECT_EQ(news.qq0zz2, 2); // ended at once: the announcement is on its way
}

// ---- transmission breaks ---------------------------------------------------------------------

class BreakTest : public EngineTest {
protected:
    // These settings give a break after one minute of playing, lasting 100 ticks. Writing the
    // pause box starts the pause count, as the EngineBreaks test below shows, so Timer4 is stopped
    // again to leave the count to the breaks themselves.
    void SetUp() override {
        EngineTest::SetUp();
        f.StopClock8->setValue(1);
        f.BeaconPeriod8->setText("1");
        f.Text6->setText("100");
        f.Timer4->setEnabled(false);
    }
    double position() { return vb::val(f.Label2->caption()); }
};

TEST_F(BreakTest, ABreakPausesTheFileForItsTicksThenResumes) {
    play(file("long.wav", 300));
    // The break comes 60 s into the file. The player stops and the transmitter drops while the
    // file holds its position.
    ts.advance(60050);
    EXPECT_EQ(f.TempDelay, 1);
    EXPECT_FALSE(ts.node.ptt);
    EXPECT_FALSE(audio().last()->running);
    const double stoppedAt = position();
    EXPECT_NEAR(stoppedAt, 60, 0.1);
    EXPECT_EQ(f.PTT->caption(), "PTT OFF");
    // The pause is 100 ticks of a timer that ticks every 16 ms.
    ts.advance(100 * kTimerFloorMs - 100);
    EXPECT_EQ(f.TempDelay, 1);
    EXPECT_FALSE(ts.node.ptt);
    EXPECT_EQ(position(), stoppedAt);
    ts.advance(200);
    EXPECT_EQ(f.TempDelay, 0);
    EXPECT_TRUE(ts.node.ptt);
    EXPECT_TRUE(audio().last()->running);
    // The pause count is back at the box's 100, ready for the next break.
    EXPECT_EQ(f.Label19->caption(), "100");
    // The next break comes after a further 60 s of playing, counted from the resume, not from the
    // start of the file.
    ts.advance(59000);
    EXPECT_EQ(f.TempDelay, 0);
    ts.advance(1100);
    EXPECT_EQ(f.TempDelay, 1); // the next break, a full period of playing later
}

TEST_F(BreakTest, TheCountRunsOnAcrossFiles) {
    play(file("a.wav", 40));
    // 40 s of a.wav count toward the minute, so b.wav breaks about 20 s in.
    ts.advance(40200);
    EXPECT_TRUE(idle());
    play(file("b.wav", 40));
    ts.advance(19500);
    EXPECT_EQ(f.TempDelay, 0);
    // The first file's last second may or may not be counted, as the end and the tick meet.
    ts.advance(2000);
    EXPECT_EQ(f.TempDelay, 1);
    EXPECT_NEAR(position(), 20.5, 1.0);
}

// With Use off the 90 s file plays through. The seconds caption keeps its value, so the count does
// not move.
TEST_F(BreakTest, WithoutUseFilesPlayThroughAndTheCountStands) {
    f.StopClock8->setValue(0);
    const QString before = f.BeaconSeconds8->caption();
    play(file("long.wav", 90));
    ts.advance(91000);
    EXPECT_TRUE(idle());
    EXPECT_EQ(f.TempDelay, 0);
    EXPECT_EQ(f.BeaconSeconds8->caption(), before);
}

TEST_F(BreakTest, UntickingUseDuringAPauseEndsItAtOnce) {
    // A 100000-tick pause would outlast the test. Only unticking Use can end it, which it does at
    // once: keyed again, playing on, Timer4 stopped.
    f.Text6->setText("100000");
    f.Timer4->setEnabled(false);
    play(file("long.wav", 300));
    ts.advance(60050);
    ASSERT_EQ(f.TempDelay, 1);
    f.StopClock8->setValue(0);
    EXPECT_EQ(f.TempDelay, 0);
    EXPECT_TRUE(ts.node.ptt);
    EXPECT_TRUE(audio().last()->running);
    EXPECT_FALSE(f.Timer4->enabled());
    ts.advance(1000);
    EXPECT_TRUE(ts.node.ptt);
    EXPECT_NEAR(position(), 61, 0.1);
}

TEST_F(BreakTest, APauseOfZeroOrLessEndsOnItsFirstTick) {
    for (const QString& pause : {QString("0"), QString("-5")}) {
        SCOPED_TRACE(pause.toStdString());
        f.StopFile();
        // Setting the period to 2 and back to 1 changes the box twice. That gives each round a
        // fresh minute before its break, which comes at 60005 ms.
        f.BeaconPeriod8->setText("2");
        f.BeaconPeriod8->setText("1");
        f.Text6->setText(pause);
        f.Timer4->setEnabled(false);
        f.Label19->setCaption(pause);
        play(file("long.wav", 300));
        ts.advance(60000 + 5);
        ASSERT_EQ(f.TempDelay, 1);
        // One tick is enough: a pause of 0 or -5 ends on its first tick.
        ts.advance(kTimerFloorMs + 1);
        EXPECT_EQ(f.TempDelay, 0);
        EXPECT_TRUE(ts.node.ptt);
        EXPECT_TRUE(audio().last()->running);
    }
}

TEST_F(BreakTest, EmptyingThePauseBoxDuringAPauseEndsIt) {
    play(file("long.wav", 300));
    ts.advance(60050);
    ASSERT_EQ(f.TempDelay, 1);
    // The box reads "0" once emptied (see the next test), so the running pause ends on the next
    // tick.
    f.Text6->setText("");
    ts.advance(kTimerFloorMs + 1);
    EXPECT_EQ(f.TempDelay, 0);
    EXPECT_TRUE(ts.node.ptt);
    EXPECT_TRUE(audio().last()->running);
}

TEST_F(BreakTest, AnEmptiedPauseBoxReadsZeroAndStopsThePauseCount) {
    f.Text6->setText("");
    EXPECT_EQ(f.Text6->text(), "0");
    EXPECT_EQ(f.Label19->caption(), "0");
    EXPECT_FALSE(f.Timer4->enabled());
    // An empty period box also reads "0", and Beacon8 is switched off.
    f.BeaconPeriod8->setText("");
    EXPECT_EQ(f.BeaconPeriod8->text(), "0");
    EXPECT_FALSE(f.Beacon8->enabled());
}

TEST_F(BreakTest, AFileLoadedWithFileAndStartedByAPauseEndStaysOnTheAir) {
    // Shorter than the period, so no second break comes while it plays.
    ts.dialogs.queue(file("loaded.wav", 50));
    f.Command4->click();
    ts.advance(60050);
    ASSERT_EQ(f.TempDelay, 1);
    EXPECT_FALSE(ts.node.ptt);
    ts.advance(100 * kTimerFloorMs + 100);
    ASSERT_EQ(f.TempDelay, 0);
    EXPECT_TRUE(audio().last()->running);
    // Each second is checked separately, so a release partway through the file is reported with
    // its time.
    for (int second = 0; second < 49; ++second) {
        ts.advance(1000);
        ASSERT_TRUE(ts.node.ptt) << "released " << second << " s into the file";
    }
    ts.advance(1500);
    EXPECT_TRUE(idle());
    EXPECT_FALSE(ts.node.ptt);
    // The break's end keys once, and the file's end releases once.
    EXPECT_EQ(keying(), QStringList({"SetPtt true", "SetPtt false"}));
}

TEST_F(BreakTest, APauseWhoseFileIsGoneEndsWithoutKeying) {
    // In both cases the pause's file is gone by the time the pause ends: Stop Player drops it, and
    // a File load replaces it.
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"Stop Player", [&] { f.Command9->click(); }},
        {"another file loaded with File",
         [&] {
             ts.dialogs.queue(file("other.wav", 30));
             f.Command4->click();
         }},
    };
    for (const auto& [name, during] : cases) {
        SCOPED_TRACE(name);
        f.StopFile();
        f.BeaconPeriod8->setText("2");
        f.BeaconPeriod8->setText("1");
        play(file("long.wav", 300));
        ts.advance(60050);
        ASSERT_EQ(f.TempDelay, 1);
        during();
        // The log is cleared so that keying() sees only what the end of the pause does.
        ts.node.log.clear();
        ts.advance(100 * kTimerFloorMs + 500);
        EXPECT_EQ(f.TempDelay, 0);
        EXPECT_TRUE(keying().isEmpty());
        EXPECT_FALSE(ts.node.ptt);
        EXPECT_EQ(f.PTT->caption(), "PTT OFF");
        // If another file was loaded, it must still be unplayed.
        if (f.player()) {
            EXPECT_FALSE(audio().last()->running);
        }
    }
}

TEST_F(BreakTest, TheFirstBreakComesAPeriodOfPlayingAfterEachLoad) {
    // "5" is the period box's design text: reading it changes nothing in the box.
    for (const QString& period : {QString("5"), QString("2")}) {
        SCOPED_TRACE(period.toStdString());
        // The window is unloaded and loaded again so that it reads the settings written next.
        f.unload();
        ts.writeSettings("MP3_Player.ini",
                         "[SETTINGS]\nADDDELAY=0\nBEACONPERIOD8=" + period + "\nTEXT6=100\nSTOPCLOCK8=1\n");
        f.ensureLoaded();
        // The period is in minutes: "2" gives 120 s in BeaconSeconds8, which is where the first
        // break falls.
        const int seconds = period.toInt() * 60;
        EXPECT_EQ(f.BeaconSeconds8->caption(), QString::number(seconds));
        play(file("long.wav", 900));
        // One second before the period ends there is no break yet. 1.1 s later the break has come.
        ts.advance(qint64(seconds - 1) * 1000);
        EXPECT_EQ(f.TempDelay, 0);
        ts.advance(1100);
        EXPECT_EQ(f.TempDelay, 1);
        EXPECT_NEAR(position(), seconds, 1.1);
    }
}

TEST(EngineBreaks, AStoredPauseLengthKeysNothingAtLoad) {
    TestSuite ts;
    ts.writeSettings("MP3_Player.ini", "[SETTINGS]\nADDDELAY=0\nTEXT6=50\nSTOPCLOCK8=1\n");
    Form1& f = ts.suite->form1();
    f.ensureLoaded();
    // Loading the stored TEXT6 changes the box, which starts Timer4. After 5 s the count has run
    // out at 50 and stopped without keying the transmitter.
    EXPECT_TRUE(f.Timer4->enabled()) << "the pause count starts with the box's change";
    ts.advance(5000);
    EXPECT_EQ(f.Label19->caption(), "50");
    EXPECT_FALSE(f.Timer4->enabled());
    EXPECT_TRUE(ts.node.actions("Form1").filter("SetPtt true").isEmpty());
    EXPECT_FALSE(ts.node.ptt);
    EXPECT_EQ(f.PTT->caption(), "PTT OFF");
    EXPECT_EQ(f.TempDelay, 0);
}

// ---- settings --------------------------------------------------------------------------------

TEST(EngineSettings, LoadsSavesAndTheCloseBoxEndsTheProgram) {
    TestSuite ts;
    ts.writeSettings("MP3_Player.ini",
                     "[SETTINGS]\nADDDELAY=0\nVOLSET=-2000\nSPEEDSET=250\nTXTFILE=C:\\News1.mp3\n"
                     "BEACONPERIOD8=3\nTEXT6=50\nSTOPCLOCK8=1\n");
    Form1& f = ts.suite->form1();
    f.ensureLoaded();
    EXPECT_EQ(f.V1->value(), -2000);
    // SPEEDSET=250 is beyond the slider and is clamped to 200. BEACONPERIOD8=3 gives 180 s.
    EXPECT_EQ(f.V2->value(), 200); // beyond the slider: its nearest end
    EXPECT_EQ(f.BeaconSeconds8->caption(), "180");
    EXPECT_EQ(f.Label19->caption(), "50");
    EXPECT_EQ(f.caption(), "Tarvelo    W1AW-L   v1.3.0");
    f.V1->setValue(-100);
    // The close box ends the program and saves the settings. The clamped speed is saved as 200,
    // and the keys come out in the same order they were read.
    EXPECT_TRUE(ts.ends([&] { f.closeBox(); }));
    EXPECT_EQ(ts.settingsText("MP3_Player.ini"),
              "[SETTINGS]\nADDDELAY=0\nVOLSET=-100\nSPEEDSET=200\nTXTFILE=C:\\News1.mp3\nBEACONPERIOD8=3\n"
              "TEXT6=50\nSTOPCLOCK8=1\n");
}

TEST(EngineSettings, TheVolumeAndSpeedBoxesShowAndSaveWhatTheSlidersTook) {
    struct Case {
        const char* volSet;
        const char* speedSet;
        const char* volShown;
        const char* speedShown;
    };
    // In each case the box shows the slider's value, and SaveData writes back that value, not the
    // raw text read in.
    const Case cases[] = {
        {"abc", "abc", "-1540", "100"}, // no number: the sliders' defaults
        {"-0.4", "99.5", "0", "100"},   // rounded onto values the sliders already held
        {"-99999", "", "-3000", "100"}, // beyond the slider: its nearest end
        {"-2000", "150", "-2000", "150"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volSet);
        TestSuite ts;
        ts.writeSettings("MP3_Player.ini",
                         QString("[SETTINGS]\nVOLSET=%1\nSPEEDSET=%2\n").arg(c.volSet, c.speedSet));
        Form1& f = ts.suite->form1();
        f.ensureLoaded();
        EXPECT_EQ(f.VolSet->text(), c.volShown);
        EXPECT_EQ(f.SpeedSet->text(), c.speedShown);
        f.SaveData();
        const QString saved = ts.settingsText("MP3_Player.ini");
        EXPECT_TRUE(saved.contains(QString("\nVOLSET=%1\nSPEEDSET=%2\n").arg(c.volShown, c.speedShown)))
            << saved.toStdString();
    }
}

TEST(ProgramFolder, FirstRunPlacesTheSoundFilesAndKeepsReplacedOnes) {
    TestSuite ts;
    const Paths& paths = ts.suite->paths();
    EXPECT_FALSE(ProgramFiles::complete(paths));
    // install returns how many files it placed: every name on a first run.
    EXPECT_EQ(ProgramFiles::install(paths), ProgramFiles::names().size());
    EXPECT_TRUE(ProgramFiles::complete(paths));
    // Every placed file decodes as longer than 0.05 s.
    for (const QString& name : ProgramFiles::names())
        EXPECT_GT(FakeAudioSystem::lengthOf(paths.local(ProgramFiles::kFolder + name)), 0.05)
            << name.toStdString();
    const QString rf = paths.local(ProgramFiles::kFolder + "RF.wav");
    // A file replaced with a 1 s sound is kept as it is. Only the removed IP.wav is placed again,
    // so install returns 1.
    writeFakeAudio(rf, 1);
    QFile::remove(paths.local(ProgramFiles::kFolder + "IP.wav"));
    EXPECT_EQ(ProgramFiles::install(paths), 1);
    EXPECT_EQ(FakeAudioSystem::lengthOf(rf), 1.0);
}

TEST(EngineOnGStreamer, ARealFileEndsWithPositionEqualToLength) {
    // The real audio back end is used instead of the fake.
    RealAudioScope real;
    TestSuite ts;
    Form1& f = ts.suite->form1();
    f.ensureLoaded();
    f.AddDelay->setValue(0);
    f.txtFile->setText(writeWav(ts.dataDir.filePath("one.wav"), 1.0));
    f.TXFile();
    EXPECT_TRUE(ts.node.ptt);
    EXPECT_EQ(f.Label3->caption(), "1");
    // Virtual time drives the engine's timers; the audio runs in real time beside it.
    for (int i = 0; i < 500 && f.Label2->caption() != f.Label3->caption(); ++i) {
        QThread::msleep(kTimerFloorMs);
        ts.advance(kTimerFloorMs);
    }
    EXPECT_EQ(f.Label2->caption(), "1");
    // One more tick after the end unkeys the transmitter.
    ts.advance(kTimerFloorMs);
    EXPECT_FALSE(ts.node.ptt);
}
