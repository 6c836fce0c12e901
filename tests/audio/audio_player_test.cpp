// The GStreamer player through a fake sink that runs in real time.
#include "audio/audio_system.h"
#include "support/fake_audio.h"
#include "support/log_lines.h"
#include "support/qt_printers.h"
#include "support/wait_until.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <cmath>
#include <functional>
#include <gst/base/gstbasesink.h>
#include <gst/gst.h>
#include <gtest/gtest.h>

namespace {

// Encodes a tone of `seconds` with a GStreamer encoder; false when the encoder is missing.
bool encodeTone(const QString& path, double seconds, const char* encoder) {
    // The tone is cut into buffers of 1024 samples and the count is truncated, so 1.5 s gives
    // 66150 / 1024 = 64 buffers, 65536 samples, about 1.486 s.
    const int rate = 44100;
    const int buffers = int(seconds * rate / 1024);
    const QString description =
        QString(
            "audiotestsrc num-buffers=%1 samplesperbuffer=1024 volume=0.2 ! audio/x-raw,rate=%2,channels=1 ! "
            "audioconvert ! %3 ! filesink location=\"%4\"")
            .arg(buffers)
            .arg(rate)
            .arg(encoder, path);
    GError* err = nullptr;
    // A missing encoder element makes the parse fail or report an error, and that is how a missing
    // encoder becomes false here.
    GstElement* pipeline = gst_parse_launch(description.toUtf8().constData(), &err);
    // A pipeline can come back together with an error, so both are checked and both are released.
    if (!pipeline || err) {
        if (err) g_error_free(err);
        if (pipeline) gst_object_unref(pipeline);
        return false;
    }
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    // Waits at most 20 s for the end of stream or an error; a timeout gives no message and so
    // counts as a failure.
    GstMessage* msg =
        gst_bus_timed_pop_filtered(bus, 20 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool ok = msg && GST_MESSAGE_TYPE(msg) == GST_MESSAGE_EOS;
    if (msg) gst_message_unref(msg);
    gst_object_unref(bus);
    // The pipeline is brought to the NULL state before its last reference goes, as GStreamer needs
    // before an element is freed.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return ok;
}

// A one-track MIDI file: one note held for about `seconds` at 120 beats a minute.
QString writeMidi(const QString& path, double seconds) {
    // Two beats a second times 96 ticks each, so 1.0 s gives 192 ticks.
    const int ticks = int(seconds * 2 * 96);
    QByteArray track;
    // Writes a MIDI variable-length number: 7 bits a byte, most significant first, with the high
    // bit set on every byte but the last; 192 becomes 0x81 0x40.
    auto varLen = [&track](quint32 v) {
        QByteArray bytes;
        bytes.prepend(char(v & 0x7F));
        while (v >>= 7)
            bytes.prepend(char((v & 0x7F) | 0x80));
        track.append(bytes);
    };
    track.append("\x00\xC0\x00", 3); // piano
    track.append("\x00\x90\x45\x60", 4);
    varLen(quint32(ticks));
    track.append("\x80\x45\x40", 3);
    track.append("\x00\xFF\x2F\x00", 4);
    QByteArray out("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x00\x60", 14);
    out.append("MTrk");
    // The track's length goes in as four bytes, most significant first.
    const quint32 n = quint32(track.size());
    out.append(char(n >> 24)).append(char(n >> 16)).append(char(n >> 8)).append(char(n));
    out.append(track);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(out);
    return path;
}

// A sound card that goes away while a file plays: an audio sink that plays a few buffers in real
// time and then fails as a device that is gone does.
struct FailingSink {
    // The base sink must come first so that a pointer to the base can be cast to this struct.
    GstBaseSink parent;
    int rendered;
};
struct FailingSinkClass {
    GstBaseSinkClass parent;
};
// The render function passes the first three buffers and fails on the fourth and every one after
// it.
constexpr int kBuffersBeforeFailing = 3;
G_DEFINE_TYPE(FailingSink, failing_sink, GST_TYPE_BASE_SINK)

GstFlowReturn failing_sink_render(GstBaseSink* base, GstBuffer*) {
    auto* sink = reinterpret_cast<FailingSink*>(base);
    // The counter is raised before the check, so renders 1 to 3 succeed.
    if (++sink->rendered <= kBuffersBeforeFailing) return GST_FLOW_OK;
    // Posts an error on the bus with this text and debug detail; the last test expects both in the
    // logged line.
    GST_ELEMENT_ERROR(base, RESOURCE, WRITE, ("The sound device is gone."), ("No such device"));
    return GST_FLOW_ERROR;
}

void failing_sink_class_init(FailingSinkClass* klass) {
    static GstStaticPadTemplate pad =
        GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS("audio/x-raw"));
    GstElementClass* element = GST_ELEMENT_CLASS(klass);
    gst_element_class_add_static_pad_template(element, &pad);
    gst_element_class_set_static_metadata(element, "Failing sink", "Sink/Audio", "Fails after a few buffers",
                                          "Tarvelo");
    // Only render is overridden; the base sink does everything else.
    GST_BASE_SINK_CLASS(klass)->render = failing_sink_render;
}

// The count starts again for each new sink element.
void failing_sink_init(FailingSink* sink) {
    sink->rendered = 0;
}

double secondsSince(const QElapsedTimer& t) {
    return t.nsecsElapsed() / 1e9;
}

class GstPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        audio = createAudioSystem("fakesink");
        player = audio->createPlayer();
    }
    // Runs the player until it reports the end (or a generous time has passed).
    void playToEnd() {
        player->run();
        waitUntil([&] { return player->currentPosition() >= player->duration(); });
    }
    // Each test gets a fresh temporary directory for the files it writes.
    QTemporaryDir dir;
    std::unique_ptr<AudioSystem> audio;
    std::unique_ptr<AudioFilePlayer> player;
};

} // namespace

TEST_F(GstPlayerTest, PlaysEachFormatToItsEndWherePositionReadsExactlyTheLength) {
    struct Case {
        const char* name;
        double seconds;
        std::function<bool(const QString&)> make;
    };
    const std::vector<Case> cases = {
        {"tone.wav", 1.5, [](const QString& p) { return !writeWav(p, 1.5).isEmpty(); }},
        {"tone.mp3", 1.5, [](const QString& p) { return encodeTone(p, 1.5, "lamemp3enc"); }},
        {"tone.mp2", 1.5, [](const QString& p) { return encodeTone(p, 1.5, "twolamemp2enc"); }},
        {"note.mid", 1.0, [](const QString& p) { return !writeMidi(p, 1.0).isEmpty(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(c.name);
        // An encoder that is not installed fails the test here rather than skipping the case, and
        // the ASSERT ends the whole test.
        ASSERT_TRUE(c.make(path));
        ASSERT_NO_THROW(player->renderFile(path));
        const double length = player->duration();
        // The loose tolerance lets each format report its own length, such as the 1.486 s tone
        // that is 1.5 s in name.
        EXPECT_NEAR(length, c.seconds, 0.6);
        EXPECT_EQ(player->currentPosition(), 0.0);
        playToEnd();
        // The end must read exactly the reported length, not just close to it.
        EXPECT_EQ(player->currentPosition(), length);
        EXPECT_EQ(player->duration(), length);
    }
}

TEST_F(GstPlayerTest, StopKeepsThePositionAndSeekingBackPlaysAgain) {
    player->renderFile(writeWav(dir.filePath("a.wav"), 2.0));
    QElapsedTimer running;
    running.start();
    player->run();
    ASSERT_TRUE(waitUntil([&] { return player->currentPosition() >= 0.2; }));
    player->stop();
    // The wall time is taken after the stop, so it bounds every sample played.
    const double ranFor = secondsSince(running);
    const double stoppedAt = player->currentPosition();
    EXPECT_GE(stoppedAt, 0.2);
    EXPECT_LE(stoppedAt, ranFor + 0.05) << "it plays in real time, never ahead of the clock";
    // Stopped, it stays where it stopped, however long it is left.
    QThread::msleep(200);
    EXPECT_NEAR(player->currentPosition(), stoppedAt, 0.05);

    // In a 2.0 s file this leaves about 0.3 s to play.
    player->setCurrentPosition(1.7);
    playToEnd();
    EXPECT_EQ(player->currentPosition(), player->duration());
    // Sought back from the end, the file plays again from its start.
    QElapsedTimer sought;
    sought.start();
    player->setCurrentPosition(0);
    // Seeking from the end must restart at the start, so the position can be no more than the time
    // since the seek.
    EXPECT_LE(player->currentPosition(), secondsSince(sought) + 0.05);
    // -1540 hundredths of a dB is a gain of 10^(-1540/2000), about 0.17; these changes while
    // stopped must not keep the file from reaching its exact end.
    player->setVolume(-1540);
    player->setRate(2.0);
    player->setBalance(-10000);
    playToEnd();
    EXPECT_EQ(player->currentPosition(), player->duration());
}

TEST_F(GstPlayerTest, AFileStoppedAtItsEndAndRunAgainPlaysFromWhereItIsSoughtTo) {
    player->renderFile(writeWav(dir.filePath("a.wav"), 1.0));
    playToEnd();
    player->stop();
    // A stopped file at its end does not move when it is run again.
    player->run();
    EXPECT_EQ(player->currentPosition(), player->duration());
    // Running at its end, it plays on from wherever it is sought to, as a running file does.
    QElapsedTimer sought;
    sought.start();
    player->setCurrentPosition(0.2);
    // Passing 0.35 s after a seek to 0.2 s shows that it plays on from the seek.
    ASSERT_TRUE(waitUntil([&] { return player->currentPosition() > 0.35; }));
    EXPECT_LE(player->currentPosition(), 0.2 + secondsSince(sought) + 0.05);
    EXPECT_TRUE(waitUntil([&] { return player->currentPosition() >= player->duration(); }));
    EXPECT_EQ(player->currentPosition(), player->duration());
}

TEST_F(GstPlayerTest, RefusesFilesItCannotPlayAndOperationsWithoutAFile) {
    QFile junk(dir.filePath("junk.mp3"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // 4096 bytes of one letter, which no decoder recognises as MP3.
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    EXPECT_THROW(player->renderFile(junk.fileName()), AudioError);
    EXPECT_THROW(player->renderFile(dir.filePath("missing.wav")), AudioError);
    // After the failed loads no file is open, so every operation throws.
    EXPECT_THROW(player->run(), AudioError);
    EXPECT_THROW(player->currentPosition(), AudioError);
    EXPECT_THROW(player->setVolume(0), AudioError);
}

TEST_F(GstPlayerTest, ALoadBegunInTheBackgroundEndsAtTheFirstUse) {
    // The load runs in the background; duration() is its first use, waits for it and gets the
    // WAV's exact length.
    player->beginRenderFile(writeWav(dir.filePath("a.wav"), 1.0));
    EXPECT_NEAR(player->duration(), 1.0, 0.01);
    EXPECT_EQ(player->currentPosition(), 0.0);
    playToEnd();
    EXPECT_EQ(player->currentPosition(), player->duration());

    // What cannot play fails at once, or at the first use.
    EXPECT_THROW(player->beginRenderFile(dir.filePath("missing.wav")), AudioError);
    QFile junk(dir.filePath("junk.wav"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    // Junk may be accepted when the load begins, so the throw is expected from the load or from
    // the first use; the braces make both one statement.
    EXPECT_THROW(
        {
            player->beginRenderFile(junk.fileName());
            player->duration();
        },
        AudioError);
    EXPECT_THROW(player->run(), AudioError);
}

TEST(AudioVolume, HundredthsOfADecibelToGain) {
    // The gain is 10^(volume / 2000): -2000 gives 0.1 and -3000 gives 10^-1.5, about 0.0316.
    EXPECT_DOUBLE_EQ(gainOfVolume(0), 1.0);
    EXPECT_NEAR(gainOfVolume(-2000), 0.1, 1e-12);
    EXPECT_NEAR(gainOfVolume(-3000), 0.0316227766, 1e-9);
    EXPECT_DOUBLE_EQ(gainOfVolume(500), 1.0); // never louder than full
}

TEST(AudioBalance, TheFarChannelIsTurnedDownInHundredthsOfADecibel) {
    // balance, the far channel's remaining gain, and which side is turned down
    const std::vector<std::pair<int, double>> cases = {
        {0, 1.0}, {2000, 0.1}, {-2000, 0.1}, {5000, 0.00316227766}, {-10000, 0.00001}, {20000, 0.00001},
    };
    for (const auto& [balance, farGain] : cases) {
        SCOPED_TRACE(balance);
        const double pan = panOfBalance(balance);
        EXPECT_NEAR(1.0 - std::abs(pan), farGain, 1e-9);
        // A centred balance has a pan of 0 and no side, so its sign is not checked.
        if (balance != 0) {
            EXPECT_EQ(pan < 0, balance < 0);
        }
    }
}

TEST_F(GstPlayerTest, AStreamThatFailsWhilePlayingEndsAndIsToldNotTakenForPlayedWhole) {
    auto failing = createAudioSystem("tarvelotestfailingsink"); // GStreamer is ready from here
    // The element is registered under the name given to createAudioSystem, before the player is
    // made from it.
    gst_element_register(nullptr, "tarvelotestfailingsink", GST_RANK_NONE, failing_sink_get_type());
    // This replaces the fixture's player; the fixture's own audio system stays alive.
    player = failing->createPlayer();
    const QString path = dir.filePath("bulletin.wav");
    // Two seconds is far more than the three buffers the sink plays before it fails.
    player->renderFile(writeWav(path, 2.0));
    LogLines log;
    player->run();
    // The owner waits for the end to release the transmitter: it comes, at the length.
    EXPECT_TRUE(waitUntil([&] { return player->currentPosition() >= player->duration(); }));
    // Even after the failure the position must read exactly the length, so a waiting owner sees
    // the end.
    EXPECT_EQ(player->currentPosition(), player->duration());
    // Exactly one line, naming the file by its absolute path and the sink's error text with its
    // debug detail in parentheses.
    EXPECT_EQ(log.lines(), QStringList{"Playing " + QFileInfo(path).absoluteFilePath() +
                                       " stopped on an error: The sound device is gone. (No such device)"});
}
