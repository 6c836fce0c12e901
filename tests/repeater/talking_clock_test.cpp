// The talking clock: settings and voice choice, the spoken time with fake players of scripted
// lengths, the release, the schedule and beacons, and the fan, on virtual time.
#include "support/fake_audio.h"
#include "support/fixture.h"

#include "engine/program_files.h"
#include "engine/transmit_engine.h"
#include "repeater/clock_voices.h"
#include "repeater/repeater_control.h"
#include "repeater/talking_clock.h"
#include "runtime/colors.h"
#include "runtime/vb.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const QString kVoice1 = QStringLiteral("C:\\Program Files\\Tarvelo\\");

QStringList voiceWords() {
    QStringList names = {"Blank",         "DingDong",    "DingDong2", "GoodMorning",
                         "GoodAfternoon", "GoodEvening", "TheTimeIs", "Hour",
                         "Minutes",       "AM",          "PM"};
    for (int n = 0; n < 60; ++n)
        names << QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
    return names;
}

class ClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        ProgramFiles::install(ts.suite->paths());
        fakeVoice(kVoice1, ".wav");
        ts.time.setNow(QDateTime(QDate(2026, 12, 14), QTime(19, 45, 30)));
        engine.ensureLoaded();
        engine.blockingPause = [](int) {};
        ts.suite->form22().ensureLoaded();
        c.ensureLoaded();
        ts.advance(1000); // the schedule fills the work boxes
    }
    // A voice folder of fake words about `seconds` long. Their lengths differ by a millisecond, as
    // real words' do: the sequencer's advance compares the ended file's length with the loaded
    // one's as texts, so two words of one length would run as one.
    void fakeVoice(const QString& folder, const QString& ext, double seconds = 1.0) {
        const QString dir = ts.suite->paths().local(folder);
        QDir().mkpath(dir);
        const QStringList words = voiceWords();
        for (int i = 0; i < words.size(); ++i)
            writeFakeAudio(QDir(dir).filePath(words[i] + ext), seconds + 0.001 * i);
    }
    FakeAudioSystem& audio() { return static_cast<FakeAudioSystem&>(*ts.audio); }
    // The words the clock's players ran since the last call, in the order they first ran (players
    // are made ahead of their words), a word restarted at once counted once.
    QStringList spokenWords() {
        std::vector<std::shared_ptr<FakePlayerState>> ran;
        for (const auto& p : audio().players())
            if (p->firstRun > seenRuns_ && p->rendered && !p->path.endsWith("Beacon.wav")) ran.push_back(p);
        for (const auto& p : audio().players())
            seenRuns_ = std::max(seenRuns_, p->firstRun);
        std::sort(ran.begin(), ran.end(),
                  [](const auto& a, const auto& b) { return a->firstRun < b->firstRun; });
        QStringList out;
        for (const auto& p : ran) {
            const QString word = QFileInfo(p->path).fileName();
            if (out.isEmpty() || out.last() != word) out << word;
        }
        return out;
    }
    QStringList keying() {
        QStringList out;
        for (const QString& op : ts.node.actions("Form20"))
            if (op.startsWith("SetPtt")) out << op;
        return out;
    }
    // Half a second before the given time, so the next schedule tick falls into that second.
    void at(int h, int m, int s, int day = 14) {
        ts.time.setNow(QDateTime(QDate(2026, 12, day), QTime(h, m, s)).addMSecs(-500));
    }
    // The node transmitting (the engine sending a long file) or not.
    void transmit(bool on) {
        if (on) {
            engine.txtFile->setText(writeFakeAudio(ts.dataDir.filePath("long.wav"), 3600));
            engine.TXFile();
        } else {
            engine.StopFile();
        }
    }

    TestSuite ts;
    Form1& engine = ts.suite->form1();
    Form20& c = ts.suite->form20();
    int seenRuns_ = 0;
};

} // namespace

// ---- settings and voices ---------------------------------------------------------------------

TEST_F(ClockTest, FirstStartDefaults) {
    ts.advance(200);
    EXPECT_TRUE(c.Option3->value());
    EXPECT_EQ(c.Text4->text(), kVoice1);
    EXPECT_EQ(c.FileLocation->text(), kVoice1);
    EXPECT_TRUE(c.OptionWAV->value());
    for (auto* voice : {&c.Option4, &c.Option7, &c.Option8, &c.Option10})
        EXPECT_FALSE((*voice)->enabled());
    EXPECT_EQ(c.BeaconPeriod3->text(), "15");
    EXPECT_EQ(c.StopClock3->value(), 0);
    EXPECT_EQ(c.BeaconSeconds3->caption(), "900");
    EXPECT_EQ(c.OnHour->value() + c.QuarterHour->value() + c.HalfHour->value(), 3);
    EXPECT_EQ(c.OnHour2->value() + c.QuarterHour2->value() + c.HalfHour2->value(), 0);
    EXPECT_TRUE(c.Option2->value());
    EXPECT_EQ(c.DTMFTime->text(), "123");
    EXPECT_EQ(c.FanCTRL->value(), 1);
    EXPECT_TRUE(c.UseDTR->value());
    EXPECT_EQ(c.FanPeriod->text(), "1");
    EXPECT_EQ(c.DelayCTRL->value(), 0);
    EXPECT_EQ(c.DelayPeriod->text(), "10");
    EXPECT_EQ(c.left(), 300);
    EXPECT_EQ(c.PlayBox, Form20::kEmpty);
    EXPECT_EQ(c.SSTab1->tabCaption(2), "Timed Beacon / Fan CTRL");

    c.SaveData();
    QStringList keys;
    for (const QString& line : ts.settingsText("Tolvane.ini").split('\n', Qt::SkipEmptyParts))
        if (line.contains('=')) keys << line.section('=', 0, 0);
    EXPECT_EQ(keys.size(), 50);
    EXPECT_EQ(keys.first(), "STOPCLOCK3");
    EXPECT_EQ(keys[3], "VOLSET");
    EXPECT_EQ(keys.last(), "TOP");
}

TEST_F(ClockTest, StoredFilesAndTheVoiceChoice) {
    struct Case {
        const char* file;
        int voice;        // 0 = none chosen
        QString location; // FileLocation after a voice tick
        bool mp3;         // OptionMP3 after the tick
        QString volume;   // VolSet after the load
        QString period;   // BeaconPeriod3
    };
    const std::vector<Case> cases = {
        {"OPTION3=True\nOPTION4=True\nTEXT5=C:\\Tolvaine\\M\\\n", 2, "C:\\Tolvaine\\M\\", false, "0", "15"},
        {"OPTION11=True\nOPTION12=True\nVOLSET=-250\n", 1, kVoice1, true, "-250", "15"},
        {"OPTION3=0\nFILELOCATION=C:\\Mine\\\nOPTIONWAV=False\nOPTIONMP3=True\nVOLSET=loud\nBEACONPERIOD3="
         "x\n",
         0, "C:\\Mine\\", true, "0", "15"},
        {"OPTION4=1\nOPTION3=0\nOPTION13=True\nOPTION14=True\nVOLSET=-4000\n", 2, "", false, "-3000", "15"},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.file);
        ts.writeSettings("Tolvane.ini", QString("[SETTINGS]\n") + cs.file);
        c.unload();
        c.ensureLoaded();
        ts.advance(200);
        const Ctl<OptionButton>* voices[] = {&c.Option3, &c.Option4, &c.Option7, &c.Option8, &c.Option10};
        int chosen = 0;
        for (int i = 0; i < 5; ++i)
            if (const_cast<Ctl<OptionButton>*>(voices[i])->peek()->value()) chosen = i + 1;
        EXPECT_EQ(chosen, cs.voice);
        EXPECT_EQ(c.FileLocation->text(), cs.location);
        EXPECT_EQ(c.OptionMP3->value(), cs.mp3);
        EXPECT_EQ(c.VolSet->text(), cs.volume);
        EXPECT_EQ(c.BeaconPeriod3->text(), cs.period);
    }
}

TEST_F(ClockTest, AStoredVolumeIsBroughtIntoTheSlidersRange) {
    // VOLSET as stored, then what the box and the slider hold and the volume a beacon gives the
    // engine. Only a text that is no number takes the key's default, full volume.
    struct Case {
        const char* stored;
        QString box;
    };
    const std::vector<Case> cases = {
        {"VOLSET=-3500\n", "-3000"},
        {"VOLSET=-3000\n", "-3000"},
        {"VOLSET=-1540\n", "-1540"},
        {"VOLSET=250\n", "0"},
        {"VOLSET=-1500.5\n", "-1500"},
        {"VOLSET=-1e9\n", "-3000"},
        {"VOLSET=loud\n", "0"},
        {"VOLSET=\n", "0"},
        {"", "0"},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.stored);
        ts.writeSettings("Tolvane.ini", QString("[SETTINGS]\n") + cs.stored);
        c.unload();
        c.ensureLoaded();
        EXPECT_EQ(c.VolSet->text(), cs.box);
        EXPECT_EQ(c.V1->value(), cs.box.toInt());
        engine.V1->setValue(-1234);
        c.Command10->click(); // "Test Play File"
        EXPECT_EQ(engine.V1->value(), cs.box.toInt());
        engine.StopFile();
    }
}

TEST_F(ClockTest, ATimeRequestInTheFirstSecondSpeaksTheTime) {
    // Right after the load, before the schedule's first tick: the work boxes already hold the
    // time in the stored hour format.
    struct Case {
        const char* stored;
        QStringList words;
    };
    const std::vector<Case> cases = {
        {"", {"DingDong.wav", "TheTimeIs.wav", "19.wav", "45.wav", "PM.wav"}},
        {"OPTION1=True\nOPTION2=False\n", {"DingDong.wav", "TheTimeIs.wav", "07.wav", "45.wav", "PM.wav"}},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.stored);
        ts.writeSettings("Tolvane.ini", QString("[SETTINGS]\n") + cs.stored);
        ts.advance(15000); // the last announcement, if any, at rest
        ts.time.setNow(QDateTime(QDate(2026, 12, 14), QTime(19, 45, 30)));
        c.unload();
        c.PlayBox = c.SayFile2 = Form20::kEmpty;
        c.ensureLoaded();
        spokenWords();
        ts.node.dtmf("123");
        ts.advance(12000);
        EXPECT_EQ(spokenWords(), cs.words);
        EXPECT_EQ(ts.messages(), QStringList());
    }
}

TEST_F(ClockTest, VoiceButtonsAndDefaults) {
    c.Text5->setText("C:\\Tolvaine\\M\\");
    ts.advance(200);
    c.Option4->setValue(true);
    c.Option13->setValue(true); // mp3 for voice 2, the chosen one
    ts.advance(100);
    EXPECT_TRUE(c.OptionMP3->value());
    c.Option17->setValue(false);
    c.Option18->setValue(true); // another voice's mp3: nothing yet
    c.Text5->setText("");
    ts.advance(100);
    EXPECT_FALSE(c.Option4->enabled());
    EXPECT_TRUE(c.Option4->value());
    EXPECT_EQ(c.FileLocation->text(), "");

    c.Text4->setText("x");
    c.Command3->click();
    EXPECT_EQ(c.Text4->text(), Form20::kVoice1Default);
    c.Option12->setValue(true);
    c.Text4->setText("x");
    c.Command9->click();
    EXPECT_EQ(c.Text4->text(), Form20::kVoice1Default);
    EXPECT_TRUE(c.Option11->value());
    EXPECT_FALSE(c.Option3->value()); // neither chooses voice 1
    EXPECT_EQ(ts.settingsText("Tolvane.ini"), "");
}

// ---- the spoken time -------------------------------------------------------------------------

TEST_F(ClockTest, WordSequences) {
    struct Case {
        const char* name;
        bool words, bell, ampm, twelve, mp3;
        const char* preamble; // Option5, Option6 or Option9
        QTime time;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"no words, bell 1, AM/PM, 12 hours",
         false,
         true,
         true,
         true,
         false,
         "Option5",
         QTime(19, 45, 30),
         {"DingDong.wav", "TheTimeIs.wav", "07.wav", "45.wav", "PM.wav"}},
        {"words, greeting, 24 hours, mp3",
         true,
         true,
         false,
         false,
         true,
         "Option9",
         QTime(9, 5, 30),
         {"GoodMorning.mp3", "TheTimeIs.mp3", "09.mp3", "Hour.mp3", "05.mp3", "Minutes.mp3", "Blank.mp3"}},
        {"no bell",
         false,
         false,
         false,
         false,
         false,
         "Option5",
         QTime(13, 7, 30),
         {"TheTimeIs.wav", "13.wav", "07.wav", "Blank.wav"}},
        {"words, bell 2",
         true,
         true,
         true,
         true,
         false,
         "Option6",
         QTime(0, 10, 30),
         {"DingDong2.wav", "TheTimeIs.wav", "12.wav", "Hour.wav", "10.wav", "Minutes.wav", "AM.wav"}},
    };
    fakeVoice(kVoice1, ".mp3");
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        c.Check1->setValue(cs.words ? 1 : 0);
        c.Check2->setValue(cs.bell ? 1 : 0);
        c.AMPM->setValue(cs.ampm ? 1 : 0);
        (cs.twelve ? c.Option1 : c.Option2)->setValue(true);
        (cs.mp3 ? c.Option12 : c.Option11)->setValue(true);
        c.findControl(cs.preamble)->scriptClick();
        ts.time.setNow(QDateTime(QDate(2026, 12, 14), cs.time));
        ts.advance(1000);
        // Between announcements the first step is in place.
        c.PlayBox = c.SayFile2 = c.Check2->value() == 1 ? 11 : 1;
        spokenWords();
        c.Command29->click();
        ts.advance(200);
        EXPECT_EQ(c.PTT->caption(), "PTT ON");
        EXPECT_TRUE(ts.node.ptt);
        ts.advance(9000);
        EXPECT_EQ(spokenWords(), cs.expected);
        ts.advance(1500);
        EXPECT_EQ(c.PTT->caption(), "PTT OFF");
        EXPECT_FALSE(ts.node.ptt);
        EXPECT_EQ(c.StopTX, 0);
        EXPECT_FALSE(c.Timer2->enabled());
    }
}

TEST_F(ClockTest, FirstAnnouncementAfterTheLoad) {
    for (bool words : {false, true}) {
        SCOPED_TRACE(words ? "with words" : "without words");
        c.unload();
        c.ensureLoaded();
        ts.advance(1000);
        c.Check1->setValue(words ? 1 : 0);
        spokenWords();
        c.SayAudioTime();
        ts.advance(12000);
        const QStringList spoken = spokenWords();
        ASSERT_FALSE(spoken.isEmpty());
        EXPECT_EQ(spoken.first(), "DingDong.wav");
        EXPECT_TRUE(spoken.contains("TheTimeIs.wav"));
        EXPECT_EQ(spoken.last(), "PM.wav");
        EXPECT_FALSE(ts.node.ptt);
    }
}

TEST_F(ClockTest, GreetingByTheHour) {
    const std::vector<std::pair<QTime, QString>> cases = {
        {QTime(0, 30), "GoodMorning.wav"},      {QTime(11, 59), "GoodMorning.wav"},
        {QTime(12, 0, 5), "GoodAfternoon.wav"}, {QTime(17, 59), "GoodAfternoon.wav"},
        {QTime(18, 0, 5), "GoodEvening.wav"},   {QTime(23, 59), "GoodEvening.wav"},
    };
    c.Option9->setValue(true);
    for (const auto& [time, word] : cases) {
        SCOPED_TRACE(time.toString().toStdString());
        ts.time.setNow(QDateTime(QDate(2026, 12, 14), time));
        c.PlayBox = 11;
        spokenWords();
        c.SayAudioTime();
        EXPECT_EQ(spokenWords().value(0), word);
        ts.advance(10000);
    }
}

TEST_F(ClockTest, DtmfCodeIsExactAndIgnoresTheChannel) {
    const std::vector<std::pair<QString, bool>> cases = {
        {"1234", false}, {"12", false}, {"0123", false}, {"123", true}};
    ts.node.channelBusyA = true;
    for (const auto& [digits, starts] : cases) {
        SCOPED_TRACE(digits.toStdString());
        spokenWords();
        ts.node.dtmf(digits);
        ts.advance(100);
        EXPECT_EQ(!spokenWords().isEmpty(), starts);
    }
    // The code's announcement begins with "TheTimeIs", whatever the bell.
    ts.advance(10000);
    spokenWords();
    ts.node.dtmf("123");
    ts.advance(3000);
    EXPECT_EQ(spokenWords().mid(0, 2), QStringList({"DingDong.wav", "TheTimeIs.wav"}));
    // "Say The Time" on a busy channel does nothing.
    ts.advance(10000);
    spokenWords();
    c.Command29->click();
    EXPECT_TRUE(spokenWords().isEmpty());
}

TEST_F(ClockTest, AFailedLoadEndsTheAnnouncement) {
    c.Text4->setText("C:\\Nowhere\\");
    ts.advance(200);
    c.PlayBox = 11;
    c.SayAudioTime();
    EXPECT_EQ(ts.messages(), QStringList{"Error | Audio File not found Please Check and Try Again"});
    EXPECT_EQ(ts.dialogs.shown().back().icon, MsgIcon::Exclamation);
    EXPECT_FALSE(c.Timer2->enabled());
    EXPECT_EQ(c.FileLocation->text(), Form20::kFailedFolder);
    EXPECT_EQ(c.PTT->caption(), "PTT OFF");
    EXPECT_EQ(c.player(), nullptr);
    ts.advance(200); // the voice choice takes voice 1's folder back
    EXPECT_EQ(c.FileLocation->text(), "C:\\Nowhere\\");
    ts.advance(2000);
    EXPECT_FALSE(ts.node.ptt);
}

TEST_F(ClockTest, ReleaseWaitsForAllFourConditions) {
    struct Case {
        const char* name;
        std::function<void()> hold;
        bool releases;
    };
    const QString longFile = writeFakeAudio(ts.dataDir.filePath("long.wav"), 30);
    const std::vector<Case> cases = {
        {"at rest", [] {}, true},
        {"announcement running", [&] { c.StopTX = 1; }, false},
        {"file not at its end", [&] { c.Text2->setText("0.5"); }, false},
        {"engine busy",
         [&] {
             engine.txtFile->setText(longFile);
             engine.TXFile();
         },
         false},
        {"recorder not stopped", [&] { ts.suite->form22().Text1->setText("AudioRecorder: playing"); }, false},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        c.Timer1->setEnabled(false);
        c.PTT->setCaption("PTT ON");
        ts.node.ptt = true;
        cs.hold();
        ts.advance(1000);
        EXPECT_EQ(c.PTT->caption() == "PTT OFF", cs.releases);
        c.StopTX = 0;
        c.Text2->setText(c.Text3->text());
        engine.StopFile();
        ts.suite->form22().Text1->setText("AudioRecorder: stopped");
        c.Timer1->setEnabled(true);
    }
}

TEST_F(ClockTest, TheTransmitterIsReleasedAfterATestPlayAndAfterAChangedOrder) {
    // "Play" between announcements: the first step's file once, then the release.
    c.PlayBox = 11;
    c.Command1->click();
    ts.advance(200);
    EXPECT_TRUE(ts.node.ptt);
    EXPECT_FALSE(c.Timer2->enabled());
    ts.advance(2500);
    EXPECT_FALSE(ts.node.ptt);
    EXPECT_EQ(c.PTT->caption(), "PTT OFF");

    // "Hr / Min" ticked while the minutes' word is due: the announcement ends rather than hangs.
    c.Check1->setValue(1);
    c.PlayBox = 11;
    c.SayAudioTime();
    ts.advance(4500); // into the hour's word
    c.Check1->setValue(0);
    ts.advance(6000);
    EXPECT_FALSE(c.Timer2->enabled());
    EXPECT_EQ(c.StopTX, 0);
    EXPECT_FALSE(ts.node.ptt);
    EXPECT_EQ(c.PTT->caption(), "PTT OFF");
}

// ---- schedule and beacons --------------------------------------------------------------------

TEST_F(ClockTest, ScheduleTable) {
    struct Case {
        QTime time;
        const char* blocker; // "", "busy", "carrier", "ptt6"
        bool speaks, beacon;
    };
    const std::vector<Case> cases = {
        {QTime(14, 0, 0), "", true, false},         {QTime(14, 15, 0), "", true, false},
        {QTime(14, 30, 0), "", true, false},        {QTime(14, 45, 0), "", true, false},
        {QTime(14, 0, 20), "", false, true},        {QTime(14, 15, 20), "", false, true},
        {QTime(14, 30, 20), "", false, true},       {QTime(14, 45, 20), "", false, true},
        {QTime(14, 10, 0), "", false, false},       {QTime(14, 0, 0), "busy", false, false},
        {QTime(14, 0, 0), "carrier", false, false}, {QTime(14, 0, 20), "ptt6", false, false},
    };
    c.OnHour2->setValue(1);
    c.QuarterHour2->setValue(1);
    c.HalfHour2->setValue(1);
    c.Timer10->setEnabled(false);
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.time.toString().toStdString() + " " + cs.blocker);
        ts.advance(15000); // everything at rest
        const QString blocker = cs.blocker;
        ts.node.channelBusyA = blocker == "busy";
        ts.node.carrier = blocker == "carrier";
        c.PTT6->setCaption(blocker == "ptt6" ? "PTT ON" : "PTT OFF");
        ts.time.setNow(QDateTime(QDate(2026, 12, 14), cs.time).addMSecs(-500));
        spokenWords();
        const size_t before = audio().players().size();
        ts.advance(1000);
        bool beacon = false;
        for (size_t i = before; i < audio().players().size(); ++i)
            beacon |= audio().players()[i]->path.endsWith("Beacon.wav");
        EXPECT_EQ(!spokenWords().isEmpty(), cs.speaks);
        EXPECT_EQ(beacon, cs.beacon);
        ts.node.channelBusyA = false;
        ts.node.carrier = false;
        c.PTT6->setCaption("PTT OFF");
    }
    // 14:00:00 on the 12-hour clock.
    c.Option1->setValue(true);
    ts.advance(15000);
    at(14, 0, 5);
    ts.advance(1000);
    EXPECT_EQ(c.HH->text(), "02");
    EXPECT_EQ(c.MM->text(), "00");
    EXPECT_EQ(c.AM_PM->text(), "PM");
}

TEST_F(ClockTest, ScheduleActsOncePerSecondAndNeverWithAnAmPmFormat) {
    ts.advance(15000);
    at(15, 0, 0);
    spokenWords();
    ts.advance(1000);
    // A second tick in the same second (the clock stepped back a little): nothing again.
    ts.time.setNow(ts.time.now().addMSecs(-900));
    ts.advance(1000);
    ts.advance(12000);
    const QStringList words = spokenWords();
    EXPECT_EQ(words.count("DingDong.wav"), 1);
    EXPECT_EQ(words.last(), "PM.wav");

    ts.time.timeFormat = "h:mm:ss AP";
    at(15, 30, 0);
    ts.advance(1000);
    EXPECT_EQ(spokenWords(), QStringList());
    EXPECT_EQ(c.ShowTheTime->caption(), ts.time.timeText());
}

TEST_F(ClockTest, AnAnnouncementSecondTheTicksSkippedIsSpokenOnceLateWithinFiveSeconds) {
    struct Case {
        int stallMs; // the loop held up from the tick at 14:59:59.5
        bool speaks;
    };
    // Each case on a day of its own: an announcement once made is never made again for its time.
    int day = 14;
    for (const Case cs : {Case{2000, true}, Case{5000, true}, Case{7000, false}}) {
        SCOPED_TRACE(cs.stallMs);
        ts.advance(15000);
        at(14, 59, 59, day++);
        ts.advance(1000);
        spokenWords();
        ts.time.stall(cs.stallMs);
        ts.advance(0); // the late tick
        ts.advance(15000);
        EXPECT_EQ(!spokenWords().isEmpty(), cs.speaks);
        ts.advance(60000);
        EXPECT_EQ(spokenWords(), QStringList()); // never a second time
    }
}

TEST_F(ClockTest, PeriodicBeacon) {
    auto beacons = [&] {
        int n = 0;
        for (const auto& p : audio().players())
            n += p->path.endsWith("Beacon.wav") && p->runs > 0;
        return n;
    };
    c.StopClock3->setValue(1);
    c.BeaconPeriod3->setText("0");
    EXPECT_EQ(c.BeaconSeconds3->caption(), "0");
    ts.advance(1000);
    EXPECT_EQ(c.BeaconPeriod3->text(), "1");
    c.BeaconPeriod3->setText("");
    EXPECT_EQ(c.BeaconPeriod3->text(), "1");
    EXPECT_EQ(c.BeaconSeconds3->caption(), "60");
    ts.advance(60000);
    EXPECT_EQ(beacons(), 1);
    EXPECT_EQ(engine.V1->value(), 0); // the clock's volume

    // Freeze and resume.
    c.StopClock3->setValue(0);
    const QString frozen = c.BeaconSeconds3->caption();
    ts.advance(5000);
    EXPECT_EQ(c.BeaconSeconds3->caption(), frozen);
    c.StopClock3->setValue(1);
    ts.advance(1000);
    EXPECT_EQ(c.BeaconSeconds3->caption(), vb::str(vb::val(frozen) - 1));

    // "00" is not corrected: the count stands at zero, never below, and no beacon comes again.
    c.BeaconPeriod3->setText("00");
    ts.advance(3000);
    EXPECT_EQ(c.BeaconSeconds3->caption(), "0");

    // A busy channel skips the test play.
    ts.node.carrier = true;
    const int before = beacons();
    c.Command10->click();
    EXPECT_EQ(beacons(), before);
}

// ---- the fan ---------------------------------------------------------------------------------

TEST_F(ClockTest, FanTiming) {
    auto lines = [&] {
        QStringList out;
        for (const QString& op : ts.node.actions("Form20"))
            if (op.startsWith("SetDtr") || op.startsWith("SetRts")) out << op;
        return out;
    };
    // No delay: on at the first run-on tick, off a period after the transmitter dropped.
    transmit(true);
    ts.advance(1500);
    EXPECT_EQ(c.FanOnOff->caption(), "Fan ON");
    EXPECT_TRUE(ts.node.dtr);
    EXPECT_EQ(c.fanLine(), 'D');
    transmit(false);
    ts.advance(58000);
    EXPECT_TRUE(ts.node.dtr);
    ts.advance(3000);
    EXPECT_FALSE(ts.node.dtr);
    EXPECT_EQ(c.FanOnOff->caption(), "Fan OFF");
    EXPECT_EQ(c.fanLine(), 0);

    // The line lock, and a start delay: a short transmission does not start the fan, a long one does.
    EXPECT_FALSE(c.UseRTS->enabled());
    c.FanCTRL->setValue(0);
    ts.advance(20);
    EXPECT_TRUE(c.UseRTS->enabled());
    c.UseRTS->setValue(true);
    c.FanCTRL->setValue(1);
    c.DelayCTRL->setValue(1);
    c.DelayPeriod->setText("3");
    transmit(true);
    ts.advance(500);
    transmit(false);
    ts.advance(5000);
    EXPECT_FALSE(ts.node.rts);
    transmit(true);
    ts.advance(5000);
    EXPECT_TRUE(ts.node.rts);

    // Unticking freezes the count and drops the line every second; ticking again resumes.
    const QString left = c.FanSeconds->caption();
    c.FanCTRL->setValue(0);
    transmit(false);
    ts.advance(3000);
    EXPECT_EQ(c.FanSeconds->caption(), left);
    EXPECT_FALSE(ts.node.rts);
    EXPECT_EQ(c.FanOnOff->caption(), "Fan OFF");
    c.FanCTRL->setValue(1);
    ts.advance(1000);
    EXPECT_TRUE(ts.node.rts);

    // An emptied period stops the run-on without switching off.
    c.FanPeriod->setText("");
    EXPECT_EQ(c.FanPeriod->text(), "1");
    EXPECT_FALSE(c.Fan->enabled());
    EXPECT_TRUE(ts.node.rts);
    EXPECT_FALSE(lines().isEmpty());
}

TEST_F(ClockTest, ProgramEndDropsOnlyTheFansLine) {
    transmit(true);
    ts.advance(1500);
    ASSERT_TRUE(ts.node.dtr);
    ts.node.rts = true; // raised by someone else
    ts.dialogs.queue("yes");
    EXPECT_TRUE(ts.ends([&] { c.closeBox(); }));
    EXPECT_FALSE(ts.node.dtr);
    EXPECT_TRUE(ts.node.rts);
}

TEST(ClockVoicesPlacement, EveryVoiceFolderGetsItsWords) {
    TestSuite ts;
    const int copied = ClockVoices::install(ts.suite->paths());
    ASSERT_GT(copied, 0) << "the build's voices are missing";
    for (const auto& [voice, folders] : ClockVoices::placements())
        for (const QString& folder : folders)
            for (const QString& word : voiceWords())
                EXPECT_TRUE(QFileInfo(ts.suite->paths().local(folder + word + ".wav")).isFile())
                    << (folder + word).toStdString();
    EXPECT_EQ(ClockVoices::install(ts.suite->paths()), 0); // nothing replaced
}

TEST(ClockOnGStreamer, AWholeAnnouncementOfVoiceOnePlaysThroughTheFakeSink) {
    RealAudioScope real;
    TestSuite ts;
    ProgramFiles::install(ts.suite->paths());
    ASSERT_GT(ClockVoices::install(ts.suite->paths()), 0);
    ts.time.setNow(QDateTime(QDate(2026, 12, 14), QTime(10, 20, 30)));
    ts.suite->form1().ensureLoaded();
    ts.suite->form22().ensureLoaded();
    Form20& c = ts.suite->form20();
    c.ensureLoaded();
    ts.advance(1000);
    c.PlayBox = c.SayFile2 = 11;
    c.SayAudioTime();
    EXPECT_TRUE(ts.node.ptt);
    QElapsedTimer clock;
    clock.start();
    // Virtual time follows real time while the real players run, however slowly the loop turns.
    qint64 followed = 0;
    while (clock.elapsed() < 20000 && (c.Timer2->enabled() || c.PTT->caption() == "PTT ON")) {
        QThread::msleep(10);
        const qint64 now = clock.elapsed();
        ts.advance(now - followed);
        followed = now;
    }
    EXPECT_GT(clock.elapsed(), 2000);
    EXPECT_FALSE(c.Timer2->enabled());
    EXPECT_EQ(c.PTT->caption(), "PTT OFF");
    EXPECT_FALSE(ts.node.ptt);
    EXPECT_TRUE(ts.messages().isEmpty()) << ts.messages().join('\n').toStdString();
    EXPECT_EQ(c.Text2->text(), c.Text3->text());
}

TEST_F(ClockTest, FanPeriodChangesAndTheLoadOrder) {
    // A new run-on time starts the run-on with fan control on, transmitting or not.
    c.FanPeriod->setText("2");
    EXPECT_TRUE(c.Fan->enabled());
    EXPECT_EQ(c.FanSeconds->caption(), "120");
    ts.advance(1100);
    EXPECT_EQ(c.FanOnOff->caption(), "Fan ON");
    EXPECT_TRUE(ts.node.dtr);

    // At load the stored run-on time is applied before fan control: with the start delay on it
    // starts the delay, never the run-on.
    ts.writeSettings("Tolvane.ini", "[SETTINGS]\nDELAYCTRL=1\nFANPERIOD=3\nFANCTRL=1\n");
    c.unload();
    c.ensureLoaded();
    EXPECT_TRUE(c.FanDelay->enabled());
    EXPECT_FALSE(c.Fan->enabled());
    EXPECT_EQ(c.FanSeconds->caption(), "180");
}

TEST_F(ClockTest, AStartDuringAnAnnouncementBeginsAgain) {
    c.PlayBox = c.SayFile2 = 11;
    c.SayAudioTime();
    ts.advance(2500); // into the hour
    spokenWords();
    c.SayAudioTime();
    ts.advance(12000);
    const QStringList spoken = spokenWords();
    ASSERT_FALSE(spoken.isEmpty());
    EXPECT_EQ(spoken.count("TheTimeIs.wav"), 1);
    EXPECT_EQ(spoken.last(), "PM.wav");
    EXPECT_FALSE(ts.node.ptt);
    EXPECT_EQ(c.PTT->caption(), "PTT OFF");
}
