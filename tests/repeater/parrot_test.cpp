// The parrot: the recorder's commands and programmed recording, the settings window, and the
// parrot's control in the repeater window, on a scripted wave device and virtual time.
#include "fake_wave_device.h"
#include "support/fixture.h"

#include "engine/program_files.h"
#include "engine/transmit_engine.h"
#include "repeater/audio_recorder.h"
#include "repeater/parrot_settings.h"
#include "repeater/repeater_control.h"
#include "repeater/talking_clock.h"
#include "runtime/vb.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The format command the recorder sends for the registry's default format of 110025 Hz, mono, 16
// bits. The alignment is 1 channel × 16/8 = 2 bytes, and the bytes per second are 110025 × 2 =
// 220050.
const QString kFormat110025 = QStringLiteral(
    "set capture alignment 2 bitspersample 16 samplespersec 110025 channels 1 bytespersec 220050");

// Every test gets its own TestSuite and one ScriptedWave. The test edits that ScriptedWave's log,
// failing commands, mode and length, and the recorder's device reads the same object through the
// shared pointer.
class ParrotTest : public ::testing::Test {
protected:
    void SetUp() override {
        ProgramFiles::install(ts.suite->paths());
        // The scripted device has to be in place before any window loads, because loading the
        // recorder already sends "close all" and the open commands, and the tests read those from
        // the log.
        rec.modWave.setDevice(std::make_unique<ScriptedWaveDevice>(wave));
    }
    // The start-up's order: the repeater window, then the recorder and its settings window last.
    void start() {
        // The repeater window loads first, before the clock boxes are cleared and before the
        // recorder and its settings window load, matching the start-up order.
        ts.suite->form1().ensureLoaded();
        // Replacing the pause with a function that ignores its argument makes every blocking pause
        // in the repeater window return at once, so virtual time alone decides when things happen.
        ts.suite->form1().blockingPause = [](int) {};
        // The talking clock stays quiet through the long runs of virtual time here.
        Form20& clock = ts.suite->form20();
        // All three announcement boxes are cleared, so no hourly, quarter-hour or half-hour
        // announcement shows up among the actions and commands the tests compare.
        for (Ctl<CheckBox>* box : {&clock.OnHour, &clock.QuarterHour, &clock.HalfHour})
            (*box)->setValue(0);
        r.ensureLoaded();
        rec.ensureLoaded();
        settings.ensureLoaded();
        // Clearing the log after start-up means each test's expectations cover only the commands
        // its own steps cause.
        wave->log.clear();
    }
    // Returns only the repeater window's actions recorded since the previous call. seen_ keeps the
    // count already handed out, so the first call returns everything and a call right after
    // another returns an empty list.
    QStringList newOps() {
        const QStringList all = ts.node.actions("Form22");
        QStringList out = all.mid(seen_);
        seen_ = int(all.size());
        return out;
    }
    // Keeps the prompts, spoken text and PTT changes from the new actions. It goes through newOps,
    // so any actions it drops are also used up for a later newOps call.
    QStringList spoken() {
        QStringList out;
        for (const QString& op : newOps())
            if (op.startsWith("PlayPrompt") || op.startsWith("SpeakText") || op.startsWith("SetPtt"))
                out << op;
        return out;
    }
    QStringList commandsLike(const QString& prefix) const {
        // The prefix goes into the pattern unescaped and anchored with "^". That works because the
        // prefixes passed here are plain words and spaces.
        return wave->log.filter(QRegularExpression("^" + prefix));
    }
    // A string that does not match the format gives an invalid QDateTime, so callers pass exactly
    // "yyyy-MM-dd HH:mm:ss".
    void setNow(const QString& when) { ts.time.setNow(QDateTime::fromString(when, "yyyy-MM-dd HH:mm:ss")); }

    // ts must be declared before the references below. Members initialize in declaration order,
    // and r, rec and settings all reach into ts.suite.
    TestSuite ts;
    std::shared_ptr<ScriptedWave> wave = std::make_shared<ScriptedWave>();
    Form22& r = ts.suite->form22();
    AudioRecorder& rec = ts.suite->audioRecorder();
    frmSettings& settings = ts.suite->frmSettings_();
    // w is declared after rec, so rec is already bound when w takes rec.modWave.
    ModWave& w = rec.modWave;
    // The index into the repeater window's action list up to which newOps has already returned
    // entries.
    int seen_ = 0;
};

} // namespace

// ---- the recorder ----------------------------------------------------------------------------

TEST_F(ParrotTest, LoadOpensTheDeviceInTheRegistryFormat) {
    // Loading the recorder on its own applies the registry format.
    rec.ensureLoaded();
    EXPECT_EQ(wave->log, QStringList({"close all", "open new type waveaudio alias capture",
                                      "seek capture to start", kFormat110025}));
    EXPECT_EQ(w.SaveFileName, "C:\\Radio.wav");
    EXPECT_TRUE(w.AutoSave);
    EXPECT_TRUE(w.ManualRecording);
    // With no stored times, the programmed start lies 900 s (15 min) ahead and the stop 1800 s (30
    // min) ahead of the current virtual time.
    EXPECT_EQ(w.ProgStartTime, ts.time.now().addSecs(900));
    EXPECT_EQ(w.ProgStopTime, ts.time.now().addSecs(1800));
    EXPECT_TRUE(ts.messages().isEmpty());
}

TEST_F(ParrotTest, RegistryValuesThatDoNotConvertTakeTheirDefaults) {
    // A rate that is not a number and a channel count of 99999 both fall back to their defaults,
    // 110025 Hz and 1 channel. The save flag "0" and the file name are taken as written.
    ts.registry.values["AudioRecorder/StartUp/Rate"] = "fast";
    ts.registry.values["AudioRecorder/StartUp/Channels"] = "99999";
    ts.registry.values["AudioRecorder/StartUp/WaveAutomaticSave"] = "0";
    ts.registry.values["AudioRecorder/StartUp/WaveFileName"] = "C:\\Parrot.wav";
    rec.ensureLoaded();
    EXPECT_EQ(w.SampleRate, 110025);
    EXPECT_EQ(w.ChannelCount, 1);
    EXPECT_FALSE(w.AutoSave);
    EXPECT_EQ(w.SaveFileName, "C:\\Parrot.wav");
}

// Each row checks that alignment = channels × bits/8 and bytespersec = rate × alignment. For
// example, 16 bits and 2 channels give alignment 4, and 44100 × 4 = 176400. 8 bits mono gives
// alignment 1, and 8000 × 1 = 8000.
TEST(WaveFormat, CommandsAndLimits) {
    struct Case {
        int bits, channels, rate;
        QString command;
    };
    const std::vector<Case> cases = {
        {8, 2, 22050,
         "set capture alignment 2 bitspersample 8 samplespersec 22050 channels 2 bytespersec 44100"},
        {16, 2, 44100,
         "set capture alignment 4 bitspersample 16 samplespersec 44100 channels 2 bytespersec 176400"},
        {16, 1, 44100,
         "set capture alignment 2 bitspersample 16 samplespersec 44100 channels 1 bytespersec 88200"},
        {8, 1, 8000,
         "set capture alignment 1 bitspersample 8 samplespersec 8000 channels 1 bytespersec 8000"},
    };
    TestSuite ts;
    ModWave& w = ts.suite->audioRecorder().modWave;
    for (const Case& c : cases) {
        w.BitsPerSample = c.bits;
        w.ChannelCount = c.channels;
        w.SampleRate = c.rate;
        EXPECT_EQ(w.formatCommand(), c.command);
    }
    struct Limit {
        WaveFormat format;
        bool valid;
    };
    // The fields are alignment, bits, rate, channels and bytes per second. Rates of 1000 and
    // 200000 are accepted and 999 and 200001 rejected, so both bounds are inclusive. The other
    // rejected rows have 24 bits, 3 channels, an alignment that does not match the bits and
    // channels, or a byte rate other than rate × alignment.
    const std::vector<Limit> limits = {
        {{2, 16, 110025, 1, 220050}, true},  {{2, 16, 1000, 1, 2000}, true},
        {{2, 16, 200000, 1, 400000}, true},  {{2, 16, 999, 1, 1998}, false},
        {{2, 16, 200001, 1, 400002}, false}, {{3, 24, 8000, 1, 24000}, false},
        {{1, 16, 8000, 1, 8000}, false},     {{2, 16, 8000, 1, 8001}, false},
        {{4, 16, 8000, 3, 32000}, false},
    };
    for (const Limit& l : limits)
        EXPECT_EQ(l.format.valid(), l.valid) << l.format.samplesPerSec << " " << l.format.bitsPerSample;
}

TEST_F(ParrotTest, RecordOpensAFreshBufferEachTimeAndPlayStartsAtZero) {
    start();
    // Each Record call reissues the whole sequence from "close all" to "record capture", so a
    // second recording never continues the first buffer.
    rec.Record();
    rec.Record();
    // Play switches the time format to milliseconds and then plays from position 0.
    rec.Play();
    // The settings window's load has applied parrot.ini's format (none: 44100 Hz, mono, 16 bits).
    const QStringList one = {
        "close all", "open new type waveaudio alias capture", "seek capture to start",
        "set capture alignment 2 bitspersample 16 samplespersec 44100 channels 1 bytespersec 88200",
        "record capture"};
    EXPECT_EQ(wave->log, one + one + QStringList({"set capture time format ms", "play capture from 0"}));
    // Recording by hand sets the programmed start time to the moment of the recording.
    EXPECT_EQ(w.ProgStartTime, ts.time.now());
}

TEST_F(ParrotTest, MidiFileIsAnnouncedAndStartedBeforeTheRecording) {
    start();
    w.MidiFileName = "/music/tune.mid";
    rec.Record();
    EXPECT_EQ(ts.messages(), QStringList{"Tarvelo | Midi file /music/tune.mid will be recorded"});
    // The first four commands are the close, open, seek and format sequence. After them the MIDI
    // file is opened and played before "record capture", so the tune is already sounding when the
    // capture starts.
    EXPECT_EQ(wave->log.mid(4),
              QStringList({"open /music/tune.mid type sequencer alias midi", "play midi", "record capture"}));
}

TEST(WaveDevice, AMidiFileThatCannotPlayGetsItsMessages) {
    // Without GStreamer's MIDI elements no MIDI file opens; with them, a missing one does not.
    TestSuite ts;
    QTemporaryDir dir;
    ModWave& w = ts.suite->audioRecorder().modWave;
    // A device built on GStreamer's test source writes into the temporary directory. tune.mid is
    // never created, so opening it and playing it both fail.
    w.setDevice(createGstWaveDevice(*ts.audio, "audiotestsrc", dir.path()));
    w.MidiFileName = dir.filePath("tune.mid");
    // Without manual recording, WaveStartRecording takes the programmed path that opens the MIDI
    // file.
    w.ManualRecording = false;
    w.WaveStartRecording();
    EXPECT_TRUE(ts.messages().contains("Tarvelo | Opening midi file failed!"));
    EXPECT_TRUE(ts.messages().contains("Tarvelo | Playing midi file failed!"));
}

TEST_F(ParrotTest, ProgrammedRecordingOnItsStrictBoundariesAndItsSavedName) {
    setNow("2026-12-08 19:59:00");
    start();
    w.ProgStartTime = QDateTime::fromString("2026-12-08 20:00:00", "yyyy-MM-dd HH:mm:ss");
    w.ProgStopTime = QDateTime::fromString("2026-12-08 20:01:00", "yyyy-MM-dd HH:mm:ss");
    settings.optRecordProgrammed->setValue(true);
    EXPECT_FALSE(w.ManualRecording);
    // At exactly 20:00:00 nothing is recorded. The start is passed only once the clock reads a
    // later second, 20:00:01.
    ts.advance(60000); // 20:00:00
    EXPECT_TRUE(commandsLike("record capture").isEmpty());
    ts.advance(1000); // 20:00:01
    EXPECT_EQ(commandsLike("record capture").size(), 1);
    EXPECT_TRUE(w.ProgRecording);
    EXPECT_TRUE(settings.lblTimes->caption().startsWith("Start time:  08/12/2026 20:00:00\r\nStop time:  "));
    // The stop works the same way: at exactly 20:01:00 nothing has stopped, and one second later
    // the capture is stopped and saved.
    ts.advance(59000); // 20:01:00
    EXPECT_TRUE(commandsLike("stop capture").isEmpty());
    ts.advance(1000);
    EXPECT_EQ(commandsLike("stop capture").size(), 1);
    // The saved name is built from the start and stop times as dd-MM-yyyy_HH.mm.ss, and the save
    // command writes it under the drive_c folder.
    const QString name = "Radio_from_08-12-2026_20.00.00_to_08-12-2026_20.01.00.wav";
    EXPECT_EQ(w.SaveFileName, name);
    EXPECT_EQ(commandsLike("save capture").size(), 1);
    EXPECT_TRUE(commandsLike("save capture").value(0).endsWith("/drive_c/" + name));
    EXPECT_EQ(ts.messages(), QStringList{"Tarvelo | Recording has been saved\r\nFilename: " + name});
    // After the automatic save, the settings go back to immediate recording and the times frame is
    // hidden.
    EXPECT_TRUE(w.ManualRecording);
    EXPECT_TRUE(settings.optRecordImmediate->value());
    EXPECT_FALSE(settings.frmTimes->visible());

    // One programmed recording per run.
    settings.optRecordProgrammed->setValue(true);
    // Choosing a programmed recording again after one has finished records nothing new, even after
    // a further minute.
    ts.advance(60000);
    EXPECT_EQ(commandsLike("record capture").size(), 1);
}

TEST(ProgrammedRecording, StartsAndStopsOnTheFirstTickOfTheSecondAfterItsTimes) {
    // The recorder's 200 ms ticks fall at any fraction of a second; the programmed times are whole
    // seconds and are passed only once the clock reads the next second. From 20:00:01 to
    // 20:00:03: recording from the first tick at 20:00:02 or later, stopped from the first tick
    // at 20:00:04 or later.
    const QDateTime second2 = QDateTime::fromString("2026-12-08 20:00:02", "yyyy-MM-dd HH:mm:ss");
    // The programmed start is 20:00:01 and the stop 20:00:03, so recording may begin only at
    // 20:00:02 and stop only at 20:00:04.
    const QDateTime second4 = second2.addSecs(2);
    // Starting the clock 0, 130 or 990 ms past a whole second puts the recorder's ticks at
    // different fractions of each second.
    for (int phase : {0, 130, 990}) {
        SCOPED_TRACE(phase);
        TestSuite ts;
        AudioRecorder& rec = ts.suite->audioRecorder();
        frmSettings& settings = ts.suite->frmSettings_();
        ModWave& w = rec.modWave;
        rec.modWave.setDevice(std::make_unique<ScriptedWaveDevice>(std::make_shared<ScriptedWave>()));
        // A fresh suite for each phase, with its clock at 20:00:00 plus the phase.
        ts.time.setNow(second2.addSecs(-2).addMSecs(phase));
        rec.ensureLoaded();
        settings.ensureLoaded();
        w.ProgStartTime = second2.addSecs(-1);
        w.ProgStopTime = second2.addSecs(1);
        settings.optRecordProgrammed->setValue(true);
        // The clock's reading at the tick that made each change, to the millisecond.
        QDateTime started, stopped;
        // Advancing one millisecond at a time records the exact clock reading when each change is
        // first seen. The loop ends as soon as the stop is found, or after 5 s.
        for (int ms = 0; ms < 5000 && !stopped.isValid(); ++ms) {
            ts.advance(1);
            if (!started.isValid() && w.ProgRecording) started = ts.time.now();
            // The stop shows as immediate recording being selected again, which happens when the
            // programmed recording finishes.
            if (!stopped.isValid() && settings.optRecordImmediate->value()) stopped = ts.time.now();
        }
        // Within one tick of the second: the tick before it still read the second before.
        const int tick = rec.Timer2->interval() + kTimerFloorMs;
        auto text = [](const QDateTime& t) { return t.toString("HH:mm:ss.zzz").toStdString(); };
        ASSERT_TRUE(started.isValid());
        EXPECT_GE(started, second2) << text(started);
        EXPECT_LT(started, second2.addMSecs(tick)) << text(started);
        ASSERT_TRUE(stopped.isValid());
        EXPECT_GE(stopped, second4) << text(stopped);
        EXPECT_LT(stopped, second4.addMSecs(tick)) << text(stopped);
        EXPECT_TRUE(w.ProgRecordingDone);
    }
}

TEST_F(ParrotTest, ProgrammedRecordingWithoutAutomaticSaveIsOnlyAnnounced) {
    start();
    // Option10 is the manual-save choice (the table further down picks Option11 for automatic
    // save). With it, no save command is sent.
    settings.Option10->setValue(true);
    // A short programmed span keeps the run of virtual time short.
    w.ProgStartTime = ts.suite->clock().now().addSecs(1);
    w.ProgStopTime = ts.suite->clock().now().addSecs(61);
    settings.optRecordProgrammed->setValue(true);
    // The start lies 1 s ahead and the stop 61 s ahead. The stop is passed once the clock reads 62
    // s, and 200 ms more lets one tick see it.
    ts.advance(62000 + 200);
    EXPECT_TRUE(commandsLike("save capture").isEmpty());
    EXPECT_EQ(ts.messages(),
              QStringList{"Tarvelo | Recording is ready\r\nDon't forget to save recording..."});
}

TEST_F(ParrotTest, AFailedSaveSaysSoAndNothingElse) {
    start();
    wave->failing << "save capture";
    // A short programmed span keeps the run of virtual time short.
    w.ProgStartTime = ts.suite->clock().now().addSecs(1);
    w.ProgStopTime = ts.suite->clock().now().addSecs(61);
    settings.optRecordProgrammed->setValue(true);
    ts.advance(62000 + 200);
    // A failed save brings only the failure message; no "saved" message follows it.
    ASSERT_EQ(ts.messages().size(), 1);
    EXPECT_TRUE(ts.messages()[0].startsWith("Tarvelo | Saving file failed, file name was: Radio_from_"));
}

TEST(ProgrammedRecording, ARecordingCutShortByAnErrorIsNeverToldSavedWhole) {
    const QString name = "Radio_from_08-12-2026_20.00.01_to_08-12-2026_20.01.01";
    using Stopped = ModWave::Stopped;
    struct Case {
        const char* name;
        Stopped stop;
        // The value the scripted device returns for the capture's length and position at the stop,
        // in milliseconds.
        QString recordedMs; // what the device holds at the stop
        bool autoSave;
        bool saveFails;
        QString saved; // the file the save command names; "" = no save
        QStringList messages;
        // Failing "record capture" also makes the scripted device mark the recording as cut short,
        // so its later stop answers with kCutShort.
        bool inputFails = false; // the recording's input never starts
    };
    const QString cutShortSaved = "Recording was cut short by an error, the part before it has been saved\r\n"
                                  "Filename: " +
                                  name + "_cut_short.wav";
    const std::vector<Case> cases = {
        {"whole",
         Stopped::Whole,
         "60000",
         true,
         false,
         name + ".wav",
         {"Recording has been saved\r\nFilename: " + name + ".wav"}},
        {"cut short, saved",
         Stopped::CutShort,
         "20000",
         true,
         false,
         name + "_cut_short.wav",
         {cutShortSaved}},
        {"cut short, not saved",
         Stopped::CutShort,
         "20000",
         true,
         true,
         name + "_cut_short.wav",
         {"Saving file failed, file name was: " + name + "_cut_short.wav"}},
        {"cut short, manual save",
         Stopped::CutShort,
         "20000",
         false,
         false,
         "",
         {"Recording was cut short by an error\r\nDon't forget to save recording..."}},
        {"cut short before anything was recorded",
         Stopped::CutShort,
         "0",
         true,
         false,
         "",
         {"Recording failed, nothing was recorded!"}},
        // A stop that failed cannot say the recording is whole.
        {"the stop fails",
         Stopped::Failed,
         "60000",
         true,
         false,
         name + "_cut_short.wav",
         {"Stopping recording failed!", cutShortSaved}},
        {"the stop fails, nothing recorded",
         Stopped::Failed,
         "0",
         true,
         false,
         "",
         {"Stopping recording failed!", "Recording failed, nothing was recorded!"}},
        // The start tells it as it happens; the stop never speaks of a save.
        {"the input never started",
         Stopped::Whole,
         "0",
         true,
         false,
         "",
         {"Recording not possible, please restart your computer...",
          "Recording failed, nothing was recorded!"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSuite ts;
        auto wave = std::make_shared<ScriptedWave>();
        AudioRecorder& rec = ts.suite->audioRecorder();
        frmSettings& settings = ts.suite->frmSettings_();
        ModWave& w = rec.modWave;
        w.setDevice(std::make_unique<ScriptedWaveDevice>(wave));
        // Each case starts at 20:00:00, so the start of 20:00:01 and the stop of 20:01:01 produce
        // the names above.
        ts.time.setNow(QDateTime::fromString("2026-12-08 20:00:00", "yyyy-MM-dd HH:mm:ss"));
        rec.ensureLoaded();
        settings.ensureLoaded();
        (c.autoSave ? settings.Option11 : settings.Option10)->setValue(true);
        w.ProgStartTime = ts.time.now().addSecs(1);
        w.ProgStopTime = ts.time.now().addSecs(61);
        settings.optRecordProgrammed->setValue(true);
        if (c.inputFails) wave->failing << "record capture";
        // After 2 s the start second has been passed. ProgRecording must be set even when the
        // record command itself failed.
        ts.advance(2000);
        ASSERT_TRUE(w.ProgRecording);
        // Setting cutShort after the start makes the scripted device answer the coming "stop
        // capture" with kCutShort.
        if (c.stop == Stopped::CutShort) wave->cutShort = true;
        // A failing stop returns kFailed and leaves the scripted mode unchanged.
        if (c.stop == Stopped::Failed) wave->failing << "stop capture";
        wave->length = c.recordedMs;
        if (c.saveFails) wave->failing << "save capture";
        // 62 s in total passes the stop at 61 s, with ticks to spare.
        ts.advance(60000);
        EXPECT_TRUE(w.ProgRecordingDone);
        // The trailing space keeps the pattern to actual save commands.
        const QStringList saves = wave->log.filter(QRegularExpression("^save capture "));
        EXPECT_EQ(saves.size(), c.saved.isEmpty() ? 0 : 1);
        if (!c.saved.isEmpty() && !saves.isEmpty()) {
            EXPECT_TRUE(saves[0].endsWith("/drive_c/" + c.saved)) << saves[0].toStdString();
        }
        QStringList expected;
        for (const QString& m : c.messages)
            expected << "Tarvelo | " + m;
        EXPECT_EQ(ts.messages(), expected);
    }
}

TEST_F(ParrotTest, EachFailureMessageShowsOnceUntilItsCommandSucceeds) {
    start();
    struct Case {
        QString command;
        std::function<void()> procedure;
        QStringList messages;
    };
    // Each failing entry matches its command or the start of it. "set capture alignment" matches
    // the full format command, and "play capture from" matches "play capture from 0". Position and
    // play failures each bring two messages.
    const std::vector<Case> cases = {
        {"close all", [&] { w.WaveOpenCapture(); }, {"Closing all MCI operations failed!"}},
        {"open new type waveaudio alias capture", [&] { w.WaveOpenCapture(); }, {"Opening new wave failed!"}},
        {"seek capture to start", [&] { w.WaveSetFormat(); }, {"Starting recording failed!"}},
        {"set capture alignment", [&] { w.WaveSetFormat(); }, {"Settings for recording not consistent"}},
        {"record capture",
         [&] { w.WaveStartRecording(); },
         {"Recording not possible, please restart your computer..."}},
        {"stop capture", [&] { w.WaveStopRecording(); }, {"Stopping recording failed!"}},
        {"status capture mode", [&] { w.WaveReadStatus(); }, {"Failure getting wave status..."}},
        {"status capture channels", [&] { w.WaveReadStatistics(); }, {"Finding number of channels failed!"}},
        {"status capture bitspersample", [&] { w.WaveReadStatistics(); }, {"Finding resolution failed!"}},
        {"status capture samplespersec", [&] { w.WaveReadStatistics(); }, {"Finding sample rate failed!"}},
        {"set capture time format bytes",
         [&] { w.WaveReadStatistics(); },
         {"Setting time format in bytes failed!"}},
        {"status capture position",
         [&] { w.WaveGetPosition(); },
         {"Finding position failed!", "Error in position"}},
        {"play capture from",
         [&] { w.WavePlayFrom(0); },
         {"Playing from indicated position failed!", "Play from position doesn't work...."}},
        {"save capture", [&] { w.WaveSaveRecording("x.wav"); }, {"Saving file failed, file name was: x.wav"}},
    };
    // Stopping the recorder's timer keeps its periodic tick from sending commands between the
    // direct calls, which would otherwise shift the logged messages.
    rec.Timer2->setEnabled(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command.toStdString());
        // Each case counts only the messages shown since this point.
        ts.dialogs.clearShown();
        wave->failing = {c.command};
        c.procedure();
        // Calling twice with the same failure must still show the messages only once.
        c.procedure();
        QStringList expected;
        for (const QString& m : c.messages)
            expected << "Tarvelo | " + m;
        EXPECT_EQ(ts.messages(), expected);
        wave->failing.clear();
        // A success in between resets the suppression, so the repeated failure shows its messages
        // a second time.
        c.procedure(); // succeeds: the next failure is told again
        wave->failing = {c.command};
        c.procedure();
        EXPECT_EQ(ts.messages(), expected + expected);
        wave->failing.clear();
    }
    // A failed status reads as none of the texts the repeater window looks for.
    wave->failing = {"status capture mode"};
    // After a failed status read only the "AudioRecorder:" prefix is left, without a mode word
    // after it.
    w.WaveReadStatus();
    EXPECT_EQ(w.RecorderStatus.trimmed(), "AudioRecorder:");
    // A path containing a space is wrapped in double quotes. A path without one comes back
    // unchanged.
    EXPECT_EQ(w.WaveShortPath("/a b/c.wav"), "\"/a b/c.wav\"");
    EXPECT_EQ(w.WaveShortPath("/ab/c.wav"), "/ab/c.wav");
}

// ---- the settings window ---------------------------------------------------------------------

TEST_F(ParrotTest, SettingsLoadFromParrotIni) {
    // The last four fields are the rate button expected to be selected, by object name, and the
    // expected mono and stereo buttons.
    struct Case {
        const char* file; // "" = no file
        int rate, channels, bits;
        const char* rateSelected; // "" = none
        bool monoSelected, stereoSelected;
    };
    // Values are read as True/False or as 1/0. In the third file no channel button and no rate is
    // chosen, so the preset 110025 Hz stays and no rate button is selected. With no file at all
    // the defaults are 44100 Hz, mono, 16 bits.
    const std::vector<Case> cases = {
        {"", 44100, 1, 16, "optRate44100", true, false},
        {"optRate44100=False\noptRate8000=True\noptRate22050=0\n", 8000, 1, 16, "optRate8000", true, false},
        {"optStereo=False\noptMono=False\noptRate44100=False\n", 110025, 1, 16, "", false, false},
        {"optStereo=True\noptMono=0\nopt8bits=1\nopt16bits=0\n", 44100, 2, 8, "optRate44100", false, true},
    };
    rec.ensureLoaded();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Removing the file first stops one case's settings from carrying into the next case that
        // has no file.
        QFile::remove(ts.settingsPath("parrot.ini"));
        if (*c.file) ts.writeSettings("parrot.ini", QString("[SETTINGS]\n") + c.file);
        // Presetting 110025 Hz, mono, 16 bits shows which values the load actually changed.
        w.SampleRate = 110025;
        w.ChannelCount = 1;
        w.BitsPerSample = 16;
        // Unloading before loading makes the load read parrot.ini again.
        settings.unload();
        settings.ensureLoaded();
        EXPECT_EQ(w.SampleRate, c.rate);
        EXPECT_EQ(w.ChannelCount, c.channels);
        EXPECT_EQ(w.BitsPerSample, c.bits);
        QString selected;
        for (Ctl<OptionButton>* o : {&settings.optRate6000, &settings.optRate8000, &settings.optRate11025,
                                     &settings.optRate22050, &settings.optRate44100})
            if ((*o)->value()) selected = o->name();
        EXPECT_EQ(selected, c.rateSelected);
        EXPECT_EQ(settings.optMono->value(), c.monoSelected);
        EXPECT_EQ(settings.optStereo->value(), c.stereoSelected);
    }
    EXPECT_EQ(settings.caption(), "Parrot Audio Settings");
}

TEST_F(ParrotTest, StartAndStopPrompts) {
    setNow("2026-12-08 12:00:00");
    start();
    struct Case {
        const char* button;
        QString answer;
        QString message; // "" = none
        QString start;   // expected, "yyyy-MM-dd HH:mm:ss"
        QString stop;
    };
    // The clock reads 12:00. A valid start of 13:00 moves the stop to 13:15. Cancel and invalid
    // text leave both times alone. "14:00" is refused as past, and the start becomes 12:15, 15
    // minutes after now. A date alone means midnight. A stop before the start is refused, and the
    // stop becomes 00:05, 5 minutes after the start.
    const std::vector<Case> cases = {
        {"start", "08/12/2026 13:00:00", "", "2026-12-08 13:00:00", "2026-12-08 13:15:00"},
        {"start", "", "", "2026-12-08 13:00:00", "2026-12-08 13:15:00"}, // Cancel
        {"start", "soon", "The date/time you entered was not valid!", "2026-12-08 13:00:00",
         "2026-12-08 13:15:00"},
        {"start", "14:00", "Recording events in the past is not possible...", "2026-12-08 12:15:00",
         "2026-12-08 13:15:00"},
        {"start", "09/12/2026", "", "2026-12-09 00:00:00", "2026-12-09 00:15:00"},
        {"stop", "09/12/2026 01:00", "", "2026-12-09 00:00:00", "2026-12-09 01:00:00"},
        {"stop", "08/12/2026 23:00:00", "The stop time has to be later then the start time!",
         "2026-12-09 00:00:00", "2026-12-09 00:05:00"},
        {"stop", "later", "The time you entered was not valid!", "2026-12-09 00:00:00",
         "2026-12-09 00:05:00"},
        {"stop", "", "", "2026-12-09 00:00:00", "2026-12-09 00:05:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " " + c.answer.toStdString());
        ts.dialogs.clearShown();
        // The queued answer is what the prompt opened by the click returns. An empty answer acts
        // as Cancel.
        ts.dialogs.queue(c.answer);
        (QString(c.button) == "start" ? settings.cmdStartTime : settings.cmdStopTime)->click();
        QStringList expected;
        if (!c.message.isEmpty()) expected << "Tarvelo | " + c.message;
        EXPECT_EQ(ts.messages(), expected);
        EXPECT_EQ(w.ProgStartTime.toString("yyyy-MM-dd HH:mm:ss"), c.start);
        EXPECT_EQ(w.ProgStopTime.toString("yyyy-MM-dd HH:mm:ss"), c.stop);
    }
    // Cancel in the file name prompt empties the name.
    ts.dialogs.queue("");
    settings.cmdFileName->click();
    EXPECT_EQ(w.SaveFileName, "");
}

TEST_F(ParrotTest, OkUnloadsAndTheRecorderBringsTheSavedFormatBack) {
    start();
    settings.optRate8000->setValue(true);
    // Hiding the window keeps the chosen 8000 Hz, and the recorder applies it within 400 ms.
    settings.Command2->click(); // Hide keeps the choice
    ts.advance(400);
    EXPECT_EQ(w.SampleRate, 8000);
    // OK unloads the window. Within a tick the recorder loads it again, hidden, and that load
    // brings back the saved format (no parrot.ini, so 44100 Hz).
    settings.cmdOke->click();
    EXPECT_FALSE(settings.isLoaded());
    ts.advance(200);
    EXPECT_TRUE(settings.isLoaded());
    EXPECT_FALSE(settings.isVisible());
    EXPECT_EQ(w.SampleRate, 44100);
}

// ---- the parrot in the repeater window -------------------------------------------------------

TEST_F(ParrotTest, SwitchingOnAndOffByTheDtmfCodes) {
    start();
    newOps();
    // Switching on disconnects every station, keeps the node busy, announces the parrot and shows
    // a countdown of 60 s.
    ts.node.dtmf("#11");
    EXPECT_EQ(newOps(), QStringList({"DisconnectAllStations", "SetBusy true", "PlayPrompt 2", "PlayPrompt 11",
                                     "SpeakText PARROT", "PlayPrompt 3"}));
    EXPECT_EQ(r.BeaconSeconds->caption(), "60");
    // "#11" while the parrot is already on produces no actions.
    ts.node.dtmf("#11"); // already on: nothing
    EXPECT_TRUE(newOps().isEmpty());
    ts.node.dtmf("#00");
    EXPECT_EQ(newOps(), QStringList({"SetBusy false", "SpeakText PARROT", "PlayPrompt 8", "PlayPrompt 2",
                                     "PlayPrompt 10", "PlayPrompt 4"}));
}

TEST_F(ParrotTest, AnOverIsRecordedAndPlayedBackKeyed) {
    start();
    // The repeater window is set up directly, with its recorder's state reset between the
    // recording and playback phases.
    r.Stopclock->setValue(1);
    ts.advance(300);
    newOps();
    // While the carrier is present an over is recorded, and the status text follows the scripted
    // mode.
    ts.node.setCarrier(true);
    ts.advance(5000);
    EXPECT_EQ(r.qq0zz3, 1);
    EXPECT_EQ(commandsLike("record capture").size(), 1);
    EXPECT_EQ(r.Text1->text(), "AudioRecorder: recording");
    ts.node.setCarrier(false);
    // When the carrier drops, the recording is played back from 0 with PTT keyed.
    ts.advance(400);
    EXPECT_EQ(r.qq0zz3, 0);
    EXPECT_EQ(commandsLike("play capture from 0").size(), 1);
    EXPECT_EQ(r.Text1->text(), "AudioRecorder: playing");
    EXPECT_TRUE(ts.node.ptt);
    EXPECT_EQ(r.PTT->caption(), "PTT ON");
    // The scripted device changes its mode only on commands, so the test ends the playback by
    // setting the mode itself. The next status read then releases PTT.
    wave->mode = "stopped"; // the playback ends
    ts.advance(400);
    EXPECT_FALSE(ts.node.ptt);
    EXPECT_EQ(r.PTT->caption(), "PTT OFF");
    EXPECT_EQ(r.Text1->text(), "AudioRecorder: stopped");
}

TEST_F(ParrotTest, StationsAreDisconnectedWithinATickAndTheNodeKeptBusy) {
    start();
    r.Stopclock->setValue(1);
    ts.node.linkStation("K1ABC-R");
    ts.node.busy = false;
    // Within 20 ms the repeater window disconnects the linked station and sets the node busy
    // again.
    ts.advance(20);
    EXPECT_TRUE(ts.node.stations.empty());
    EXPECT_TRUE(ts.node.busy);
}

TEST_F(ParrotTest, InactivityCountdownSwitchesTheParrotOff) {
    start();
    // A period of 2 minutes gives a countdown of 120 s.
    r.BeaconPeriod->setText("2");
    r.Stopclock->setValue(1);
    EXPECT_EQ(r.BeaconSeconds->caption(), "120");
    ts.advance(60000);
    // The carrier at 60 s restarts the count. 100 s after the over the parrot is still on; 21 s
    // more passes the full 120 s and switches it off.
    ts.node.setCarrier(true); // RF restarts the count
    ts.advance(1000);
    ts.node.setCarrier(false);
    // Ends the playback that the dropped carrier started.
    wave->mode = "stopped";
    ts.advance(100000);
    EXPECT_EQ(r.Stopclock->value(), 1);
    ts.advance(21000);
    EXPECT_EQ(r.Stopclock->value(), 0);

    // "0" becomes "1" at the tick; an emptied box reads "1" and stops the countdown.
    r.Stopclock->setValue(1);
    // A period of "0" is raised to "1" at the next tick.
    r.BeaconPeriod->setText("0");
    ts.advance(1000);
    EXPECT_EQ(r.BeaconPeriod->text(), "1");
    // Emptying the box gives "1" and a countdown of 60 s, and the beacon control is disabled.
    r.BeaconPeriod->setText("");
    EXPECT_EQ(r.BeaconPeriod->text(), "1");
    EXPECT_EQ(r.BeaconSeconds->caption(), "60");
    EXPECT_FALSE(r.Beacon->enabled());
}

TEST_F(ParrotTest, SwitchingOffEndsTheParrotsOwnOver) {
    struct Case {
        const char* name;
        bool playing; // else recording
        bool programmed;
        bool stops;
    };
    // Switching off stops the capture for the parrot's own playback or recording, but not for a
    // programmed recording.
    const std::vector<Case> cases = {
        {"playback", true, false, true},
        {"parrot recording", false, false, true},
        {"programmed recording", false, true, false},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        r.Stopclock->setValue(1);
        ts.node.setCarrier(true);
        ts.advance(300);
        if (c.playing) {
            ts.node.setCarrier(false);
            ts.advance(300);
            ASSERT_EQ(r.Text1->text(), "AudioRecorder: playing");
        }
        // Marking the recording as programmed is the only difference between the second and third
        // cases.
        w.ProgRecording = c.programmed;
        wave->log.clear();
        ts.node.dtmf("#00");
        EXPECT_EQ(wave->log.contains("stop capture"), c.stops);
        EXPECT_EQ(r.qq0zz3, 0);
        EXPECT_EQ(r.Text1->text(), "AudioRecorder: stopped");
        // Drops the carrier, clears the programmed flag and ends the scripted playback, so the
        // next case starts from a stopped recorder.
        ts.node.setCarrier(false);
        w.ProgRecording = false;
        wave->mode = "stopped";
        ts.advance(300);
    }
}
