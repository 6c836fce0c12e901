// The wave device on GStreamer: a live recording from a test source, played back through the
// fake sink and saved as a WAV file. Runs in real time.
#include "audio/audio_system.h"
#include "audio/wave_recorder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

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
    ask(*device, "record capture");
    EXPECT_EQ(ask(*device, "status capture mode"), "recording");
    QThread::msleep(2000);

    // Playing ends the recording first, so the whole of it plays.
    ask(*device, "play capture from 0");
    EXPECT_EQ(ask(*device, "status capture mode"), "playing");
    ask(*device, "set capture time format ms");
    const double lengthMs = ask(*device, "status capture length").toDouble();
    EXPECT_NEAR(lengthMs, 2000, 400);
    QElapsedTimer waited;
    waited.start();
    while (ask(*device, "status capture mode") == "playing" && waited.elapsed() < 6000)
        QThread::msleep(50);
    EXPECT_EQ(ask(*device, "status capture mode"), "stopped");
    EXPECT_GT(waited.elapsed(), 1000); // played in real time

    // Saved over an older file, whole.
    const QString target = out.filePath("Radio one.wav");
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    ask(*device, "save capture \"" + target + "\"");
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray wav = saved.readAll();
    ASSERT_GT(wav.size(), 44);
    EXPECT_EQ(wav.left(4), "RIFF");
    EXPECT_EQ(wav.mid(8, 4), "WAVE");
    EXPECT_EQ(le32(wav, 24), 22050u);                 // sample rate
    EXPECT_EQ(quint8(wav[22]), 1);                    // channels
    EXPECT_EQ(quint8(wav[34]), 16);                   // bits per sample
    EXPECT_EQ(le32(wav, 4), quint32(wav.size() - 8)); // the header was finished
    EXPECT_NEAR(double(wav.size() - 44) / 44100.0, 2.0, 0.4);
    EXPECT_FALSE(QFile::exists(target + ".part"));

    // "close all" removes the buffer.
    ask(*device, "close all");
    EXPECT_TRUE(QDir(buffers.path()).entryList(QDir::Files).isEmpty());
    EXPECT_NE(device->send("status capture mode", reply), 0);
}
