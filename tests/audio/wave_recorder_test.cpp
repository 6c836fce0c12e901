// The wave device on GStreamer: a live recording from a test source, played back through the
// fake sink and saved as a WAV file. Runs in real time.
#include "audio/audio_system.h"
#include "audio/wave_recorder.h"
#include "runtime/staged_file.h"
#include "support/failing_calls.h"
#include "support/qt_printers.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <sys/resource.h>

namespace {

QString ask(WaveDevice& d, const QString& command) {
    QString reply;
    EXPECT_EQ(d.send(command, reply), 0) << command.toStdString();
    return reply;
}

quint32 le32(const QByteArray& b, int at) {
    return quint8(b[at]) | quint8(b[at + 1]) << 8 | quint8(b[at + 2]) << 16 |
           quint32(quint8(b[at + 3])) << 24;
}

// Files this process writes can grow to `bytes` and no further while it lives: a write past that
// fails as on a full disk (EFBIG, its signal ignored, where a full disk gives ENOSPC).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &before_);
        rlimit limit = before_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
        signalBefore_ = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, signalBefore_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit before_{};
    void (*signalBefore_)(int) = SIG_DFL;
};

} // namespace

TEST(WaveRecorder, RecordsPlaysBackAndSaves) {
    QTemporaryDir buffers, out;
    auto audio = createAudioSystem("fakesink");
    auto device = createGstWaveDevice(*audio, "audiotestsrc", buffers.path());
    QString reply;
    EXPECT_NE(device->send("record capture", reply), 0); // nothing open yet
    ask(*device, "close all");
    ask(*device, "open new type waveaudio alias capture");
    ask(*device, "seek capture to start");
    EXPECT_NE(
        device->send("set capture alignment 4 bitspersample 16 samplespersec 22050 channels 1 bytespersec "
                     "88200",
                     reply),
        0);
    ask(*device, "set capture alignment 2 bitspersample 16 samplespersec 22050 channels 1 bytespersec 44100");
    EXPECT_EQ(ask(*device, "status capture mode"), "stopped");
    // The recording's length is checked against the wall time it certainly ran (from the record
    // command's return to the play command) and the most it can have run (around both).
    QElapsedTimer atMost;
    atMost.start();
    ask(*device, "record capture");
    QElapsedTimer atLeast;
    atLeast.start();
    EXPECT_EQ(ask(*device, "status capture mode"), "recording");
    QThread::msleep(1000); // a live source: about a second of sound takes about a second
    const qint64 ranAtLeast = atLeast.elapsed();

    // Playing ends the recording first, so the whole of it plays.
    QElapsedTimer played;
    played.start();
    ask(*device, "play capture from 0");
    const qint64 ranAtMost = atMost.elapsed();
    EXPECT_EQ(ask(*device, "status capture mode"), "playing");
    ask(*device, "set capture time format ms");
    const qint64 lengthMs = ask(*device, "status capture length").toLongLong();
    EXPECT_LE(lengthMs, ranAtMost + 50);
    EXPECT_GE(lengthMs, ranAtLeast / 2);
    while (ask(*device, "status capture mode") == "playing" && played.elapsed() < lengthMs + 20000)
        QThread::msleep(20);
    EXPECT_EQ(ask(*device, "status capture mode"), "stopped");
    EXPECT_GE(played.elapsed() + 50, lengthMs) << "played in real time";

    // Saved over an older file, whole. What a copy killed while it saved left beside it goes (in
    // this naming and the earlier one); the file another copy is saving under that name now stays.
    const QString target = out.filePath("Radio one.wav");
    const StagedFile::Naming naming{".tarvelo-record-", ".part"};
    for (const QString& path : {target, target + ".part", target + naming.infix + "Ab12Z9"}) {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    StagedFile otherCopys(target, naming);
    ASSERT_TRUE(otherCopys.create());
    ask(*device, "save capture \"" + target + "\"");
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files, QDir::Name),
              QStringList({"Radio one.wav", QFileInfo(otherCopys.temporaryPath()).fileName()}));
    otherCopys.discard();
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray wav = saved.readAll();
    ASSERT_GT(wav.size(), 44);
    EXPECT_EQ(wav.left(4), "RIFF");
    EXPECT_EQ(wav.mid(8, 4), "WAVE");
    EXPECT_EQ(le32(wav, 24), 22050u);                      // sample rate
    EXPECT_EQ(quint8(wav[22]), 1);                         // channels
    EXPECT_EQ(quint8(wav[34]), 16);                        // bits per sample
    EXPECT_EQ(le32(wav, 4), quint32(wav.size() - 8));      // the header was finished
    EXPECT_EQ((wav.size() - 44) * 1000 / 44100, lengthMs); // the whole recording
    // A disk that cannot keep a save: the command fails and the file saved before stays whole.
    {
        failing_calls::Arm arm({.fsyncError = EIO});
        QString reply;
        EXPECT_NE(device->send("save capture \"" + target + "\"", reply), 0);
    }
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), wav);
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList{"Radio one.wav"});

    // "close all" removes the buffer.
    ask(*device, "close all");
    EXPECT_TRUE(QDir(buffers.path()).entryList(QDir::Files).isEmpty());
    EXPECT_NE(device->send("status capture mode", reply), 0);
}

TEST(WaveRecorder, AnErrorWhileRecordingCutsItShortAndKeepsOnlyWhatWasRecordedWhole) {
    // Stereo at 16 bits: a sample frame is 4 bytes, so a write stopped part-way leaves a part frame.
    const QString format =
        "set capture alignment 4 bitspersample 16 samplespersec 22050 channels 2 bytespersec 88200";
    constexpr qint64 kLimit = 100003; // about a second of sound, and a part frame at the end
    struct Case {
        const char* name;
        QString source;
        rlim_t fileSizeLimit; // 0: none
    };
    const std::vector<Case> cases = {
        {"the buffer's disk fills", "audiotestsrc", kLimit},
        {"the source fails", "audiotestsrc is-live=true wave=sine volume=0.2 ! identity error-after=20", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir buffers, out;
        auto audio = createAudioSystem("fakesink");
        auto device = createGstWaveDevice(*audio, c.source, buffers.path());
        ask(*device, "open new type waveaudio alias capture");
        ask(*device, format);
        ask(*device, "set capture time format bytes");
        {
            std::optional<FileSizeLimit> limit;
            if (c.fileSizeLimit) limit.emplace(c.fileSizeLimit);
            ask(*device, "record capture");
            // The device stops recording by itself once the error has come.
            QElapsedTimer waited;
            waited.start();
            while (ask(*device, "status capture mode") == "recording" && waited.elapsed() < 20000)
                QThread::msleep(20);
        }
        EXPECT_EQ(ask(*device, "status capture mode"), "stopped");
        const qint64 bytes = ask(*device, "status capture length").toLongLong();
        // Whole frames only, and every whole frame that reached the disk.
        if (c.fileSizeLimit)
            EXPECT_EQ(bytes, (kLimit - 44) / 4 * 4);
        else
            EXPECT_GT(bytes, 0);
        EXPECT_EQ(bytes % 4, 0);
        QString reply;
        EXPECT_EQ(device->send("stop capture", reply), WaveDevice::kCutShort);

        // What is saved is what was recorded, under a header that says so.
        const QString target = out.filePath("cut.wav");
        ask(*device, "save capture " + target);
        QFile saved(target);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        const QByteArray wav = saved.readAll();
        EXPECT_EQ(wav.size(), 44 + bytes);
        EXPECT_EQ(le32(wav, 4), quint32(wav.size() - 8));
        EXPECT_EQ(wav.mid(36, 4), "data");
        EXPECT_EQ(le32(wav, 40), quint32(bytes));
        EXPECT_FALSE(wav.endsWith("INFO")) << "a chunk after the samples was taken for samples";

        // The next recording, with room, is whole again.
        ask(*device, "record capture");
        QThread::msleep(200);
        EXPECT_EQ(device->send("stop capture", reply), 0);
        EXPECT_GT(ask(*device, "status capture length").toLongLong(), 0);
    }
}
