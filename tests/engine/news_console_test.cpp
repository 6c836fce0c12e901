// The news scheduler driven from outside: the built program through its script console, with a
// real WAV file played through GStreamer's fake sink.
#include "support/fake_audio.h"

#include "support/script_run.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(NewsConsole, AScheduledBulletinMarksBusyDisconnectsAndEndsWithTheAnnouncement) {
    QTemporaryDir data;
    const QString wav = writeWav(data.filePath("news.wav"), 2.0);
    const QString script = "set Form24.Text4 " + wav +
                           "\nset Form24.Mon3 1\nset Form24.Hour3 09\nset Form24.Mins3 05\n"
                           "set Form24.ListAsBusyCheck 1\nset Form24.DisconnectAll 1\n"
                           "time 2026-12-14 09:05:13\nwait 12000\nget Form1.txtFile\nquit\n";
    const ScriptRun run = runScript(script, {"--callsign", "W1AW-L"}, QString(), data.path());
    SCOPED_TRACE(run.transcript().toStdString());
    // The busy mark goes when the news ends: the engine clears it, unless a series player's
    // 100 ms idle check, which clears it whenever the engine stands idle, comes first.
    const QRegularExpression busyCleared("^op Form(1|11|12) SetBusy false$");
    const std::vector<QRegularExpression> expected = {
        QRegularExpression("^op Form24 SetBusy true$"),
        QRegularExpression("^op Form24 DisconnectAllStations$"),
        QRegularExpression("^op Form1 SetPtt true$"),
        busyCleared,
        QRegularExpression("^op Form1 SetPtt false$"),
        QRegularExpression("^value Form1.txtFile C:\\\\Program Files\\\\Tarvelo\\\\EndNews.wav$")};
    // Each line comes after the one before it.
    qsizetype from = 0;
    for (const QRegularExpression& line : expected) {
        const qsizetype at = run.lines.indexOf(line, from);
        ASSERT_GE(at, 0) << line.pattern().toStdString();
        from = at + 1;
    }
    EXPECT_EQ(run.lines.count("op Form24 SetBusy true"), 1);
}
