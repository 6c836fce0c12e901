// The engine driven from outside: the built program through its script console, playing a real
// WAV file through GStreamer's fake sink.
#include "support/fake_audio.h"

#include "support/script_run.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(EngineConsole, PlaysAFileKeyedAndReleasesAtItsEnd) {
    QTemporaryDir data;
    const QString wav = writeWav(data.filePath("two.wav"), 2.0);
    const ScriptRun run =
        runScript("set Form1.AddDelay 0\nset Form1.txtFile " + wav +
                      "\nclick Form1.Command3\nwait 6000\nget Form1.Label2\nget Form1.Label3\nquit\n",
                  {"--callsign", "W1AW-L"}, QString(), data.path());
    SCOPED_TRACE(run.transcript().toStdString());
    const int keyed = run.indexOf("op Form1 SetPtt true");
    const int released = run.indexOf("op Form1 SetPtt false");
    ASSERT_GE(keyed, 0);
    ASSERT_GT(released, keyed);
    // Released at the file's end, during the wait, not by the program's end at `quit`: the
    // time the two seconds take is the machine's, so only their order is bounded.
    EXPECT_LT(released, run.lines.indexOf(QRegularExpression("value Form1\\.Label2 .*")));
    EXPECT_GT(run.atMs[released] - run.atMs[keyed], 1500);
    EXPECT_EQ(run.valueAfter("value Form1.Label3 "), "2");
    EXPECT_EQ(run.valueAfter("value Form1.Label2 "), run.valueAfter("value Form1.Label3 "));
    ASSERT_FALSE(run.lines.isEmpty());
    EXPECT_EQ(run.lines.last(), "ended");
}
