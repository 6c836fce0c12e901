#pragma once
// modWave: the parrot recorder's shared state (format, status, programmed recording, file names)
// and the procedures that drive the wave device with its command texts. One per suite, held by
// the recorder window and used by the settings window and the repeater window.
#include <QDateTime>
#include <QSet>
#include <QString>
#include <memory>

class Suite;
class WaveDevice;

class ModWave {
public:
    explicit ModWave(Suite& suite);
    ~ModWave();

    int SampleRate = 0;
    int ChannelCount = 0;
    int BitsPerSample = 0;
    QString RecorderStatus;
    QString RecordingStats;
    bool ManualRecording = true;
    // Whole seconds, as now() gives them: a programmed time is passed only once the clock reads
    // the next second.
    QDateTime ProgStartTime;
    QDateTime ProgStopTime;
    bool ProgRecording = false;
    bool ProgRecordingDone = false;
    bool AutoSave = false;
    QString SaveFileName;
    QString MidiFileName;

    void WaveOpenCapture();
    void WaveSetFormat();
    void WaveStartRecording();
    // How a stop found the recording it ended.
    enum class Stopped {
        Whole,
        CutShort, // an error had stopped it before (a full disk, a source or sink that failed):
                  // what was recorded up to the error is kept, and the caller tells it
        Failed    // the stop itself failed (told already): nothing vouches for the recording
    };
    Stopped WaveStopRecording();
    // True when the recording reached the file.
    bool WaveSaveRecording(const QString& path);
    void WaveReadStatus();
    void WaveReadStatistics();
    long WaveGetPosition();
    void WavePlayFrom(long positionMs);
    bool WaveFileExists(const QString& path);
    // Linux has no short names: the path itself, in double quotes when it holds a blank.
    QString WaveShortPath(const QString& path);
    static bool WaveHasBlank(const QString& text) { return text.contains(' '); }

    // The clock's date and time in whole seconds, the measure of the programmed times.
    QDateTime now() const;

    // The format command for the current variables.
    QString formatCommand() const;
    // A stored name as a local file: a bare name lies on the drive root "C:\".
    QString localPath(const QString& path) const;

    // Uses this device from now on (tests); otherwise the audio system's device is made on
    // first use.
    void setDevice(std::unique_ptr<WaveDevice> device);
    // Closes the device, so its buffer file goes; no message.
    void release();

private:
    // Sends one command; a failure shows its message once until that command succeeds again.
    bool send(const QString& command, QString& reply, const QString& message, const QString& second = {});
    bool send(const QString& command, const QString& message, const QString& second = {});
    // Takes a command's result as send does.
    bool told(bool ok, const QString& message, const QString& second);
    WaveDevice& device();
    void show(const QString& text);

    Suite& suite_;
    std::unique_ptr<WaveDevice> device_;
    QSet<QString> shown_; // messages shown whose command has not succeeded since
};
