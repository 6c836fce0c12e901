/*
 * Loads the recorder's stored format and save choices into the shared wave module, serves the
 * parrot's record and play requests, and runs the programmed recording from a 200 ms timer. The
 * settings window writes the same module's fields. The timer reads ManualRecording, ProgRecording
 * and ProgRecordingDone so that the programmed recording starts once after ProgStartTime and stops
 * once after ProgStopTime. A release step added at load frees the recording buffer when the
 * program ends.
 */
#include "repeater/audio_recorder.h"

#include "repeater/parrot_settings.h"
#include "runtime/vb.h"

#include <limits>

namespace {
const QString kApp = QStringLiteral("AudioRecorder");
const QString kSection = QStringLiteral("StartUp");
const QString kCRLF = QStringLiteral("\r\n");
constexpr int kProgramMinutes = 15;

// A whole number from the registry within the field's range, else the default.
int wholeValue(const QString& text, int def, long long lo, long long hi) {
    // Text that is not numeric falls back to def, and so does a number outside lo..hi, so an
    // out-of-range registry value is never cut down into the int.
    if (!vb::isNumeric(text)) return def;
    const long long v = vb::toLong(text);
    return v < lo || v > hi ? def : int(v);
}
} // namespace

AudioRecorder::AudioRecorder(Suite& suite) : ToolWindow(suite, "AudioRecorder"), modWave(suite) {}

void AudioRecorder::build() {
    setClientSize(6000, 3000);
    lblStatistics.make(120, 120, 5700, 1800);
    makeTimers({{&Timer2, 200, [this] { Timer2_Timer(); }}});
}

void AudioRecorder::onLoad() {
    setCaption("AudioRecorder");
    ModWave& w = modWave;
    w.WaveOpenCapture();
    auto& reg = suite().registry();
    // The sample rate takes any 32-bit value, while channels and resolution are held to the 16-bit
    // range; a stored Channels of 70000, for example, gives 1.
    w.SampleRate = wholeValue(reg.value(kApp, kSection, "Rate", "110025"), 110025,
                              std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    w.ChannelCount = wholeValue(reg.value(kApp, kSection, "Channels", "1"), 1, -32768, 32767);
    w.BitsPerSample = wholeValue(reg.value(kApp, kSection, "Resolution", "16"), 16, -32768, 32767);
    w.SaveFileName = reg.value(kApp, kSection, "WaveFileName", "C:\\Radio.wav");
    // An unreadable boolean text keeps automatic saving on instead of failing the load.
    try {
        w.AutoSave = vb::toBool(reg.value(kApp, kSection, "WaveAutomaticSave", "True"));
    } catch (const vb::ConversionError&) {
        w.AutoSave = true;
    }
    // Starting in manual mode with both programmed flags clear means the timer starts nothing
    // until the settings window picks programmed recording.
    w.ManualRecording = true;
    w.ProgRecordingDone = false;
    w.ProgRecording = false;
    w.WaveSetFormat();
    // The default window starts 15 minutes after load and stops 15 minutes after that, so a load
    // at 10:00 gives 10:15 to 10:30.
    w.ProgStartTime = w.now().addSecs(kProgramMinutes * 60);
    w.ProgStopTime = w.ProgStartTime.addSecs(kProgramMinutes * 60);
    w.MidiFileName.clear();
    // The recording buffer is a file: it goes when the program ends, by whatever road.
    suite().addReleaseStep("AudioRecorder buffer", [this] { modWave.release(); });
}

QString AudioRecorder::generalDate(const QDateTime& when) const {
    const Clock& c = suite().clock();
    return when.toString(c.dateFormat + " " + c.timeFormat);
}

void AudioRecorder::Record() {
    modWave.WaveOpenCapture();
    modWave.WaveSetFormat();
    modWave.WaveStartRecording();
    // The start time is moved to the moment this recording began, so the start time that the timer
    // shows follows the latest recording.
    modWave.ProgStartTime = modWave.now();
}

void AudioRecorder::Play() {
    modWave.WavePlayFrom(0);
}

void AudioRecorder::Timer2_Timer() {
    ModWave& w = modWave;
    const QString times =
        "Start time:  " + generalDate(w.ProgStartTime) + kCRLF + "Stop time:  " + generalDate(w.ProgStopTime);
    w.WaveReadStatistics();
    // In programmed mode, the save mode and the time window are added to the statistics text that
    // the module has just read.
    if (!w.ManualRecording)
        w.RecordingStats += "Programmed recording" +
                            QString(w.AutoSave ? " (automatic save)" : " (manual save)") + kCRLF + kCRLF +
                            times;
    lblStatistics->setCaption(w.RecordingStats);
    w.WaveReadStatus();
    frmSettings& settings = suite().frmSettings_();
    // The text is written only when it has changed, so the settings label is not reset every 200
    // ms.
    if (settings.lblTimes->caption() != times) settings.lblTimes->setCaption(times);

    const QDateTime now = w.now();
    // The three flags make the start happen once: ProgRecording blocks a restart while it runs,
    // and ProgRecordingDone blocks one after the stop.
    if (now > w.ProgStartTime && !w.ProgRecordingDone && !w.ManualRecording && !w.ProgRecording) {
        w.WaveOpenCapture();
        w.WaveSetFormat();
        w.WaveStartRecording();
        w.ProgRecording = true;
    }
    // This runs once per load: ProgRecordingDone is set below, and in this file only onLoad clears
    // it.
    if (now > w.ProgStopTime && !w.ProgRecordingDone && !w.ManualRecording) {
        // An error (a full disk, a failed sound input) may have stopped the recording before
        // its time: what it holds is then only the part before the error, and is never passed
        // off as the whole recording. Nor is it when the stop failed and cannot say.
        const bool whole = w.WaveStopRecording() == ModWave::Stopped::Whole;
        const long recordedMs = w.WaveGetPosition();
        if (recordedMs > 0) w.WaveGetPosition();
        w.ProgRecording = false;
        w.ProgRecordingDone = true;
        auto tell = [this](const QString& text) {
            suite().dialogs().messageBox(text, Suite::kProductName, MsgButtons::Ok, MsgIcon::None, 1);
        };
        // The failure is reported only when the stop was not whole and no position was recorded; a
        // whole stop still goes on to the save or ready branch.
        if (!whole && recordedMs <= 0) {
            tell("Recording failed, nothing was recorded!");
        } else if (w.AutoSave) {
            QString name =
                "Radio_from_" + generalDate(w.ProgStartTime) + "_to_" + generalDate(w.ProgStopTime);
            // A date written with slashes must not make folders of the name.
            name.replace(':', '.').replace(' ', '_').replace('/', '-');
            w.SaveFileName = name + (whole ? ".wav" : "_cut_short.wav");
            // The saved message appears only when the save call reports success; a failed save
            // gives no message here.
            if (w.WaveSaveRecording(w.SaveFileName))
                tell((whole ? QStringLiteral("Recording has been saved")
                            : QStringLiteral(
                                  "Recording was cut short by an error, the part before it has been saved")) +
                     kCRLF + "Filename: " + w.SaveFileName);
        } else {
            tell((whole ? QStringLiteral("Recording is ready")
                        : QStringLiteral("Recording was cut short by an error")) +
                 kCRLF + "Don't forget to save recording...");
        }
        // Once the programmed recording has ended, the settings window goes back to manual
        // recording.
        settings.optRecordProgrammed->setValue(false);
        settings.optRecordImmediate->setValue(true);
    }
}
