// The engine driven from outside: the built program through its script console, playing a real
// WAV file through GStreamer's fake sink.
#include "support/fake_audio.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct TimedLine {
    QString text;
    qint64 atMs;
};

} // namespace

TEST(EngineConsole, PlaysAFileKeyedAndReleasesAtItsEnd) {
    QTemporaryDir settings, data;
    const QString wav = writeWav(data.filePath("two.wav"), 2.0);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(TARVELO_BINARY, {"--node", "script", "--callsign", "W1AW-L", "--settings-dir", settings.path(),
                             "--data-dir", data.path(), "--audio-sink", "fakesink"});
    ASSERT_TRUE(p.waitForStarted(10000));
    QElapsedTimer clock;
    clock.start();
    p.write(("set Form1.AddDelay 0\nset Form1.txtFile " + wav +
             "\nclick Form1.Command3\nwait 3500\nget Form1.Label2\nget Form1.Label3\nquit\n")
                .toUtf8());
    p.closeWriteChannel();

    std::vector<TimedLine> lines;
    QByteArray pending;
    while (p.state() != QProcess::NotRunning && clock.elapsed() < 60000) {
        p.waitForReadyRead(50);
        pending += p.readAllStandardOutput();
        int nl;
        while ((nl = int(pending.indexOf('\n'))) >= 0) {
            lines.push_back({QString::fromUtf8(pending.left(nl)), clock.elapsed()});
            pending.remove(0, nl + 1);
        }
    }
    p.waitForFinished(5000);
    QStringList all;
    for (const auto& l : lines)
        all << l.text;
    SCOPED_TRACE(all.join('\n').toStdString());

    auto find = [&](const QString& text) -> const TimedLine* {
        for (const auto& l : lines)
            if (l.text == text) return &l;
        return nullptr;
    };
    const TimedLine* keyed = find("op Form1 SetPtt true");
    const TimedLine* released = find("op Form1 SetPtt false");
    ASSERT_NE(keyed, nullptr);
    ASSERT_NE(released, nullptr);
    const qint64 onAir = released->atMs - keyed->atMs;
    EXPECT_GT(onAir, 1500);
    EXPECT_LT(onAir, 3500);

    QString position, length;
    for (const auto& l : lines) {
        if (l.text.startsWith("value Form1.Label2 ")) position = l.text.mid(19);
        if (l.text.startsWith("value Form1.Label3 ")) length = l.text.mid(19);
    }
    EXPECT_EQ(length, "2");
    EXPECT_EQ(position, length);
    ASSERT_FALSE(all.isEmpty());
    EXPECT_EQ(all.last(), "ended");
}
