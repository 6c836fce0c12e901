// The wave device on GStreamer: a live recording from a test source, played back through the
// fake sink and saved as a WAV file. Runs in real time.
#include "audio/audio_system.h"
#include "audio/wave_recorder.h"
#include "runtime/staged_file.h"
#include "support/failing_calls.h"
#include "support/log_lines.h"
#include "support/qt_printers.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gst/base/gstbasetransform.h>
#include <gst/gst.h>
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

// A disk that fails just as the recording ends: an element that lets the sound through and, when
// the end of stream reaches it, posts an error in its place. The error so comes while the stop
// waits for the end, however the threads run.
struct ErrorAtEnd {
    GstBaseTransform parent;
};
struct ErrorAtEndClass {
    GstBaseTransformClass parent;
};
G_DEFINE_TYPE(ErrorAtEnd, error_at_end, GST_TYPE_BASE_TRANSFORM)

gboolean error_at_end_sink_event(GstBaseTransform* base, GstEvent* event) {
    if (GST_EVENT_TYPE(event) != GST_EVENT_EOS)
        return GST_BASE_TRANSFORM_CLASS(error_at_end_parent_class)->sink_event(base, event);
    gst_event_unref(event);
    GST_ELEMENT_ERROR(base, RESOURCE, WRITE, ("The disk went away."), ("Input/output error"));
    return FALSE;
}

void error_at_end_class_init(ErrorAtEndClass* klass) {
    static GstStaticPadTemplate sink =
        GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS("audio/x-raw"));
    static GstStaticPadTemplate src =
        GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS("audio/x-raw"));
    GstElementClass* element = GST_ELEMENT_CLASS(klass);
    gst_element_class_add_static_pad_template(element, &sink);
    gst_element_class_add_static_pad_template(element, &src);
    gst_element_class_set_static_metadata(element, "Error at end", "Filter/Audio",
                                          "Posts an error where the end of stream came", "Tarvelo");
    GST_BASE_TRANSFORM_CLASS(klass)->sink_event = error_at_end_sink_event;
}

void error_at_end_init(ErrorAtEnd* self) {
    gst_base_transform_set_passthrough(GST_BASE_TRANSFORM(self), TRUE);
}

} // namespace

// What a recording cut short keeps of its buffer file, whatever its encoder had written when it
// stopped: the header at its start (finished, or with its placeholder size), the samples, and
// perhaps the chunks it writes after them at the end of the stream.
TEST(WavHeader, ARecordingCutShortKeepsItsWholeSamplesAndNothingElse) {
    constexpr quint32 kPlaceholder = 0x7FFF0000; // a data size for a header not yet finished
    constexpr qint64 kFrames = 1000, kFrame = 4;
    QByteArray samples;
    for (qint64 i = 0; i < kFrames * kFrame; ++i)
        samples += char(i * 7 % 251);
    const auto le = [](quint32 v) {
        const char bytes[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
        return QByteArray(bytes, 4);
    };
    const auto chunk = [&](const char* id, const QByteArray& body) { return id + le(body.size()) + body; };
    const QByteArray tags = chunk("LIST", "INFO"),
                     named = chunk("LIST", "INFO" + chunk("ISFT", QByteArray("Encoder", 8)));
    const QByteArray cues = chunk("cue ", le(0)) + chunk("LIST", "adtl");
    const QByteArray fmt = chunk("fmt ", le(0x00020001) + le(22050) + le(88200) + le(0x00100004));
    // Recorded sound may spell a chunk's id anywhere; what follows such bytes is still sound unless
    // a run of chunks from there ends the file.
    const QByteArray idInSound = "LIST" + le(4) + "INFO" + QByteArray("\x01\x02\x03\x04", 4),
                     sizePastTheEnd = "cue " + le(0xFFFFFFF0) + "LIST";
    struct Case {
        const char* name;
        quint32 statedData;
        QByteArray after;   // what follows the samples in the file
        qint64 kept;        // the sample bytes kept; -1: the file is no WAV file to mend
        QByteArray inSound; // bytes the samples hold from their middle on
    };
    const Case cases[] = {
        {"a finished header and its tags after the samples", quint32(samples.size()), tags, samples.size()},
        {"a header never finished", kPlaceholder, {}, samples.size()},
        {"a header never finished and a part frame", kPlaceholder, "ab", samples.size()},
        {"a header that claims what never reached the disk", quint32(samples.size()) * 2, "abc",
         samples.size()},
        {"a header never finished and the end's tags already written", kPlaceholder, tags, samples.size()},
        {"the same with a tag", kPlaceholder, named, samples.size()},
        {"the same with cue points", kPlaceholder, cues + tags, samples.size()},
        {"a stated size short of the file", quint32(samples.size() - 3 * kFrame - 1), tags,
         samples.size() - 4 * kFrame},
        {"a chunk's id in the sound, a finished header", quint32(samples.size()), tags, samples.size(),
         idInSound},
        {"a chunk's id in the sound, a header never finished", kPlaceholder, cues + tags, samples.size(),
         idInSound},
        {"a chunk's id whose size runs past the end", kPlaceholder, tags, samples.size(), sizePastTheEnd},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray sound = QByteArray(samples).replace(samples.size() / 2, c.inSound.size(), c.inSound);
        const QString path = dir.filePath("buffer.wav");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("RIFF" + le(kPlaceholder) + "WAVE" + fmt + "data" + le(c.statedData) + sound + c.after);
        file.close();
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        EXPECT_TRUE(matchWavHeader(file));
        file.close();
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray wav = file.readAll();
        EXPECT_EQ(wav.size(), 44 + c.kept);
        EXPECT_EQ(le32(wav, 4), quint32(wav.size() - 8));
        EXPECT_EQ(le32(wav, 40), quint32(c.kept));
        EXPECT_EQ(wav.mid(44), sound.left(c.kept));
        file.close();
    }
    // Nothing to mend: no header, or no format before the samples.
    for (const QByteArray& bytes :
         {QByteArray("not a wav file"), "RIFF" + le(4) + "WAVE" + chunk("data", samples)}) {
        QFile file(dir.filePath("other"));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite | QIODevice::Truncate));
        file.write(bytes);
        EXPECT_FALSE(matchWavHeader(file));
    }
}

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
    // A save that fails: the command fails, one line on standard error names the file and why,
    // and the file saved before stays whole.
    const QString loop = out.filePath("loop.wav");
    ASSERT_TRUE(QFile::link(loop, loop));
    struct Failure {
        const char* name;
        QString target;
        failing_calls::Armed faults;
        QString why;
    };
    const Failure failures[] = {
        {"a disk that cannot keep it", target, {.fsyncError = EIO}, "Input/output error"},
        {"a link that leads to itself", loop, {}, "Too many levels of symbolic links"},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.name);
        LogLines log;
        {
            failing_calls::Arm arm(f.faults);
            QString reply;
            EXPECT_EQ(device->send("save capture \"" + f.target + "\"", reply), WaveDevice::kFailed);
        }
        EXPECT_EQ(log.lines(), QStringList{"Saving the recording to " + f.target + " failed: " + f.why});
    }
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), wav);
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::System, QDir::Name | QDir::IgnoreCase),
              QStringList({"loop.wav", "Radio one.wav"}));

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
    gst_init(nullptr, nullptr);       // idempotent: the devices below call it too
    gst_element_register(nullptr, "tarvelotesterroratend", GST_RANK_NONE, error_at_end_get_type());
    struct Case {
        const char* name;
        QString source;
        rlim_t fileSizeLimit; // 0: none
        bool errorAtTheStop;  // else the error stops the recording by itself
        QString error;        // how the line on standard error that tells it ends
    };
    const std::vector<Case> cases = {
        {"the buffer's disk fills", "audiotestsrc", kLimit, false, ": File too large)"},
        {"the source fails", "audiotestsrc is-live=true wave=sine volume=0.2 ! identity error-after=20", 0,
         false, "Failed after iterations as requested."},
        {"an error comes while the stop waits for the end",
         "audiotestsrc is-live=true wave=sine volume=0.2 ! tarvelotesterroratend", 0, true,
         "The disk went away. (Input/output error)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir buffers, out;
        auto audio = createAudioSystem("fakesink");
        auto device = createGstWaveDevice(*audio, c.source, buffers.path());
        ask(*device, "open new type waveaudio alias capture");
        ask(*device, format);
        ask(*device, "set capture time format bytes");
        LogLines log;
        QString reply;
        {
            std::optional<FileSizeLimit> limit;
            if (c.fileSizeLimit) limit.emplace(c.fileSizeLimit);
            ask(*device, "record capture");
            if (c.errorAtTheStop) {
                EXPECT_TRUE(
                    waitUntil([&] { return ask(*device, "status capture length").toLongLong() > 0; }));
                EXPECT_EQ(ask(*device, "status capture mode"), "recording");
            } else {
                // The device stops recording by itself once the error has come.
                EXPECT_TRUE(waitUntil([&] { return ask(*device, "status capture mode") != "recording"; }));
            }
            EXPECT_EQ(device->send("stop capture", reply), WaveDevice::kCutShort);
        }
        // Told once, by the stop that ends the recording.
        EXPECT_EQ(device->send("stop capture", reply), 0);
        ASSERT_EQ(log.lines().size(), 1) << log.lines().join('\n').toStdString();
        EXPECT_TRUE(log.lines()[0].startsWith("The recording was cut short: "))
            << log.lines()[0].toStdString();
        EXPECT_TRUE(log.lines()[0].endsWith(c.error)) << log.lines()[0].toStdString();
        EXPECT_EQ(ask(*device, "status capture mode"), "stopped");
        const qint64 bytes = ask(*device, "status capture length").toLongLong();
        // Whole frames only, and every whole frame that reached the disk.
        if (c.fileSizeLimit)
            EXPECT_EQ(bytes, (kLimit - 44) / 4 * 4);
        else
            EXPECT_GT(bytes, 0);
        EXPECT_EQ(bytes % 4, 0);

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

        // The next recording, with room and no error at its end, is whole again.
        if (c.errorAtTheStop) continue;
        ask(*device, "record capture");
        QThread::msleep(200);
        EXPECT_EQ(device->send("stop capture", reply), 0);
        EXPECT_GT(ask(*device, "status capture length").toLongLong(), 0);
    }
}

TEST(WaveInput, AnInputThatCannotStartRecordsNothingAndSaysWhy) {
    struct Case {
        const char* name;
        QString source;
        QString why; // what the line on standard error names
    };
    const Case cases[] = {
        {"an input the system does not have", "nosuchaudiosrc", "nosuchaudiosrc"},
        {"an input that cannot be opened", "filesrc location=/no/such/input ! wavparse", "/no/such/input"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir buffers, out;
        auto audio = createAudioSystem("fakesink");
        auto device = createGstWaveDevice(*audio, c.source, buffers.path());
        ask(*device, "open new type waveaudio alias capture");
        LogLines log;
        QString reply;
        EXPECT_EQ(device->send("record capture", reply), WaveDevice::kFailed);
        ASSERT_EQ(log.lines().size(), 1) << log.lines().join('\n').toStdString();
        EXPECT_TRUE(log.lines()[0].startsWith("The recording could not be started: "))
            << log.lines()[0].toStdString();
        EXPECT_TRUE(log.lines()[0].contains(c.why)) << log.lines()[0].toStdString();
        // Each try of a dead input fails the same way; it is told once.
        EXPECT_EQ(device->send("record capture", reply), WaveDevice::kFailed);
        EXPECT_EQ(log.lines().size(), 1);
        EXPECT_EQ(ask(*device, "status capture mode"), "stopped");
        EXPECT_EQ(ask(*device, "status capture length"), "0");
        // The stop that ends it tells it as a recording that ended before anything was recorded.
        EXPECT_EQ(device->send("stop capture", reply), WaveDevice::kCutShort);
        EXPECT_EQ(device->send("stop capture", reply), 0);
        const QString target = out.filePath("nothing.wav");
        EXPECT_EQ(device->send("save capture " + target, reply), WaveDevice::kFailed);
        EXPECT_EQ(log.lines().value(1),
                  "Saving the recording to " + target + " failed: nothing was recorded");
        EXPECT_FALSE(QFileInfo::exists(target));
    }
}
