/*
 * Drives a wave device through text commands to record, save, replay and report on a capture, with
 * an optional midi file played alongside. Every command goes through send, which treats a result
 * of zero as success and shows a failure's message box only once until a command reporting that
 * same message succeeds again. The device is made on first use unless setDevice gave one. The
 * recorder sequence is WaveOpenCapture, WaveSetFormat, WaveStartRecording, WaveStopRecording, then
 * WaveSaveRecording, and each step sends its commands even when an earlier one failed.
 */
#include "repeater/wave_module.h"

#include "audio/audio_system.h"
#include "audio/wave_recorder.h"
#include "runtime/suite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cmath>

namespace {
// Lines of the statistics text end in CR LF.
const QString kCRLF = QStringLiteral("\r\n");
const QString kStatusPrefix = QStringLiteral("AudioRecorder: ");

// A number for the statistics: one blank before it when it is not negative.
QString spaced(double v) {
    // Fifteen significant digits, so 2.5 gives " 2.5" and -1 gives "-1".
    const QString text = QString::number(v, 'g', 15);
    return v >= 0 ? " " + text : text;
}
} // namespace

ModWave::ModWave(Suite& suite) : suite_(suite) {}

// Drops the milliseconds, so 12:00:00.750 reads 12:00:00.
QDateTime ModWave::now() const {
    const QDateTime t = suite_.clock().now();
    return t.addMSecs(-t.time().msec());
}

ModWave::~ModWave() = default;

void ModWave::setDevice(std::unique_ptr<WaveDevice> device) {
    device_ = std::move(device);
}

// The device made here keeps its buffer under "tarvelo" in the generic cache location.
WaveDevice& ModWave::device() {
    if (!device_) {
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        device_ = suite_.audio().createWaveDevice(QDir(cache).filePath("tarvelo"));
    }
    return *device_;
}

// Nothing to close when no device was made; the reply is dropped and no box is shown.
void ModWave::release() {
    if (!device_) return;
    QString reply;
    device_->send("close all", reply);
}

void ModWave::show(const QString& text) {
    suite_.dialogs().messageBox(text, Suite::kProductName, MsgButtons::Ok, MsgIcon::None, 1);
}

bool ModWave::send(const QString& command, QString& reply, const QString& message, const QString& second) {
    return told(device().send(command, reply) == 0, message, second);
}

// The shown set is keyed by message text, so commands sharing a message share one box. Success
// forgets the message, so its next failure is shown again; the second text is shown only together
// with the first.
bool ModWave::told(bool ok, const QString& message, const QString& second) {
    if (ok) {
        shown_.remove(message);
        return true;
    }
    // A device that stays unavailable would otherwise raise the same boxes on every tick.
    if (shown_.contains(message)) return false;
    shown_.insert(message);
    show(message);
    if (!second.isEmpty()) show(second);
    return false;
}

bool ModWave::send(const QString& command, const QString& message, const QString& second) {
    QString reply;
    return send(command, reply, message, second);
}

// Anything the device still holds open is closed before the capture alias is opened anew.
void ModWave::WaveOpenCapture() {
    send("close all", "Closing all MCI operations failed!");
    send("open new type waveaudio alias capture", "Opening new wave failed!");
}

// With 16 bits and 2 channels the product is 32, alignment 4, and at 44100 samples a second
// bytespersec is 176400.
QString ModWave::formatCommand() const {
    // The product is kept in 16 bits and the rate product in 32, as the device's fields are.
    const int product = int(int16_t(BitsPerSample * ChannelCount));
    // A product that is not a whole number of bytes is rounded to the nearest integer, ties going
    // to the even one under the default rounding mode, so 12 bits gives 2.
    const long long alignment = std::llrint(product / 8.0);
    const int bytesPerSec = int(int32_t(alignment * SampleRate));
    return QStringLiteral(
               "set capture alignment %1 bitspersample %2 samplespersec %3 channels %4 bytespersec %5")
        .arg(alignment)
        .arg(BitsPerSample)
        .arg(SampleRate)
        .arg(ChannelCount)
        .arg(bytesPerSec);
}

void ModWave::WaveSetFormat() {
    const QString command = formatCommand();
    // The capture is sought to its start before the format is set.
    send("seek capture to start", "Starting recording failed!");
    send(command, "Settings for recording not consistent");
}

void ModWave::WaveStartRecording() {
    if (!MidiFileName.isEmpty()) {
        // The box appears only for a manual recording.
        if (ManualRecording) show("Midi file " + MidiFileName + " will be recorded");
        // The midi file is opened and played before capture recording starts.
        send("open " + MidiFileName + " type sequencer alias midi", "Opening midi file failed!");
        send("play midi", "Playing midi file failed!");
    }
    send("record capture", "Recording not possible, please restart your computer...");
}

// Any result other than zero or the cut-short code counts as a failed stop.
ModWave::Stopped ModWave::WaveStopRecording() {
    QString reply;
    const int result = device().send("stop capture", reply);
    // A recording an error cut short has stopped all the same: the stop itself worked.
    const Stopped stopped = result == 0                       ? Stopped::Whole
                            : result == WaveDevice::kCutShort ? Stopped::CutShort
                                                              : Stopped::Failed;
    told(stopped != Stopped::Failed, "Stopping recording failed!", {});
    // The midi stop is sent only when a midi file name is set.
    if (!MidiFileName.isEmpty()) send("stop midi", "Stopping playing midi file failed!");
    return stopped;
}

QString ModWave::localPath(const QString& path) const {
    QString stored = path;
    // A bare name such as "take.wav" becomes "C:\take.wav" before the suite maps it to a local
    // file.
    if (!stored.contains('\\') && !stored.contains('/') && !stored.contains(':')) stored = "C:\\" + stored;
    return suite_.paths().local(stored);
}

bool ModWave::WaveSaveRecording(const QString& path) {
    // The device puts the new file in place only once it is whole, so an old one is kept until
    // then.
    const QString local = localPath(path);
    QDir().mkpath(QFileInfo(local).absolutePath());
    // The failure message names the stored path, not the local one.
    return send("save capture " + WaveShortPath(local), "Saving file failed, file name was: " + path);
}

void ModWave::WaveReadStatus() {
    QString reply;
    if (send("status capture mode", reply, "Failure getting wave status...")) {
        RecorderStatus = kStatusPrefix + reply.trimmed();
    } else {
        // A failed query leaves the prefix followed by 255 blanks.
        RecorderStatus = kStatusPrefix + QString(255, ' ');
    }
}

void ModWave::WaveReadStatistics() {
    QString reply;
    // A failed query counts as zero, as does a reply that is not a number.
    auto number = [&](bool ok) { return ok ? reply.trimmed().toDouble() : 0.0; };
    QString text;
    send("set capture time format ms", "Setting time format in milliseconds failed!");
    // The length is asked for twice, once in milliseconds and once in bytes; for example 5250 ms
    // shows as " 5.25 s".
    bool ok = send("status capture length", reply, "Finding length recording in milliseconds failed!");
    text = "Length recording " + spaced(number(ok) / 1000) + " s";
    send("set capture time format bytes", "Setting time format in bytes failed!");
    ok = send("status capture length", reply, "Finding length recording in bytes failed!");
    text += " (" + spaced(number(ok)) + " bytes)" + kCRLF;
    ok = send("status capture channels", reply, "Finding number of channels failed!");
    const double channels = number(ok);
    // A channel count other than 1 or 2 adds no word.
    if (channels == 1) text += "Mono - ";
    if (channels == 2) text += "Stereo - ";
    ok = send("status capture bitspersample", reply, "Finding resolution failed!");
    text += spaced(number(ok)) + " bits - ";
    ok = send("status capture samplespersec", reply, "Finding sample rate failed!");
    text += spaced(number(ok)) + " samples per second " + kCRLF + kCRLF;
    RecordingStats = text;
}

long ModWave::WaveGetPosition() {
    QString reply;
    send("set capture time format ms", "Setting format in milliseconds failed!");
    // A failed position query gives 0, as does an unreadable reply.
    if (!send("status capture position", reply, "Finding position failed!", "Error in position")) return 0;
    return long(reply.trimmed().toLongLong());
}

void ModWave::WavePlayFrom(long positionMs) {
    send("set capture time format ms", "Setting format in milliseconds failed!");
    send("play capture from " + QString::number(positionMs), "Playing from indicated position failed!",
         "Play from position doesn't work....");
}

bool ModWave::WaveFileExists(const QString& path) {
    return QFileInfo::exists(localPath(path));
}

QString ModWave::WaveShortPath(const QString& path) {
    // For example "/home/a b.wav" is sent as "\"/home/a b.wav\"".
    return WaveHasBlank(path) ? "\"" + path + "\"" : path;
}
