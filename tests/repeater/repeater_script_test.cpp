// The repeater window in the running program, driven through the script console.
#include "support/qt_printers.h"

#include "support/script_run.h"

#include <gtest/gtest.h>

// The carrier is keyed twice, first for one second and then for six; the window is read after each
// unkey; then Option6 is clicked and the carrier keyed once more.
TEST(RepeaterScript, KerchunkCourtesyAndRepeaterKeying) {
    const ScriptRun run =
        runScript("time 2026-12-14 10:05:00\ncarrier on\nwait 1000\ncarrier off\nwait 5000\n"
                  "get Form1.txtFile\ncarrier on\nwait 6000\ncarrier off\nwait 1500\n"
                  "get Form1.txtFile\nget Form22.Kerchunk\nclick Form22.Option6\ncarrier on\n"
                  "wait 500\nget Form22.PTT\ncarrier off\nwait 500\nquit\n");
    const QStringList& out = run.lines;
    int firstFile = -1;
    // Stops at the first engine read, so later reads of the same box are never taken as the
    // anchor.
    for (int i = 0; i < out.size() && firstFile < 0; ++i)
        if (out[i].startsWith("value Form1.txtFile ")) firstFile = i;
    ASSERT_GE(firstFile, 0) << run.transcript().toStdString();
    // A 1-second key-up is a kerchunk: nothing keyed before the first look at the engine.
    EXPECT_FALSE(out.mid(0, firstFile).contains("op Form1 SetPtt true"));
    // The search starts at the first engine read, so each expected line must appear after it, and
    // after the previous match.
    int at = firstFile;
    for (const char* line :
         {"op Form1 SetPtt true", "value Form1.txtFile C:\\Program Files\\Tarvelo\\RF.wav",
          "value Form22.Kerchunk Kerchunker Set", "op Form22 PlayPrompt 1", "op Form22 PlayPrompt 3",
          "op Form22 SetRts true", "value Form22.PTT PTT ON", "op Form22 SetRts false"}) {
        // A search from `at` can find the line at `at` itself, so the strict check below is what
        // requires each match to come after the last one.
        const int next = int(out.indexOf(line, at));
        EXPECT_GT(next, at) << line << "\n" << run.transcript().toStdString();
        // `at` advances only on a match, so after one missing line the rest are still searched
        // from the last real match.
        if (next > at) at = next;
    }
}

TEST(RepeaterScript, ParrotRecordsAnOverAndPlaysItBackKeyed) {
    // A two-second over; the window is read once the playback has keyed, and again once it has
    // unkeyed, however long a loaded machine takes to get there.
    const ScriptRun run =
        runScript("dtmf #11\nawait op Form22 SpeakText PARROT\ncarrier on\nwait 2000\n"
                  "carrier off\nawait op Form22 SetPtt true\nget Form22.Text1\nget Form22.PTT\n"
                  "await op Form22 SetPtt false\nget Form22.Text1\nget Form22.PTT\ndtmf #00\n"
                  "quit\n",
                  {"--callsign", "W1AW-L", "--audio-source", "audiotestsrc"});
    const QStringList& out = run.lines;
    int at = -1;
    for (const char* line :
         {"op Form22 SpeakText PARROT", "op Form22 SetPtt true", "value Form22.Text1 AudioRecorder: playing",
          "value Form22.PTT PTT ON", "op Form22 SetPtt false", "value Form22.Text1 AudioRecorder: stopped",
          "value Form22.PTT PTT OFF"}) {
        const int next = int(out.indexOf(line, at + 1));
        EXPECT_GT(next, at) << line << "\n" << run.transcript().toStdString();
        if (next > at) at = next;
    }
    // Any "msgbox" line in the output fails the run.
    EXPECT_TRUE(out.filter("msgbox").isEmpty()) << run.transcript().toStdString();
}

TEST(ClockScript, DtmfTimeRequestKeysAndReleases) {
    // DTMF "123" asks for the time at 19:41:10; PTT is read one second later and again eleven
    // seconds after that.
    const ScriptRun run =
        runScript("time 2026-12-14 19:41:10\nwait 1500\ndtmf 123\nwait 1000\nget Form20.PTT\n"
                  "wait 11000\nget Form20.PTT\nget Form20.HH\nget Form20.MM\nquit\n");
    const QStringList& out = run.lines;
    int at = -1;
    for (const char* line : {"op Form20 SetPtt true", "value Form20.PTT PTT ON", "op Form20 SetPtt false",
                             "value Form20.PTT PTT OFF", "value Form20.HH 19", "value Form20.MM 41"}) {
        const int next = int(out.indexOf(line, at + 1));
        EXPECT_GT(next, at) << line << "\n" << run.transcript().toStdString();
        if (next > at) at = next;
    }
    EXPECT_TRUE(out.filter("msgbox").isEmpty()) << run.transcript().toStdString();
}
