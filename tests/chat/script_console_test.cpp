// The chat tool and the greeting tool in the running program, driven through the script console.
#include "support/qt_printers.h"

#include "support/script_run.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

QStringList runLines(const QString& script) {
    return runScript(script).lines;
}

} // namespace

TEST(ChatScript, VersionRequestIsAnsweredByTheChatTool) {
    const QStringList out = runLines("chat W1AW>/ver/\nchat W1AW>/chat/\nquit\n");
    const int ver = int(out.indexOf("op Messages SendChatText Tarvelo  v1.3.0"));
    const int chat = int(out.indexOf("op Messages SendChatText Chat-QB v1.3.0"));
    EXPECT_GE(ver, 0) << out.join('\n').toStdString();
    EXPECT_GT(chat, ver);
    EXPECT_EQ(out.value(out.size() - 1), "ended");
}

TEST(ChatScript, ConnectGetsTheGreetingAfterTheDelay) {
    // Polled for four seconds, well past the three-second delay, so a loaded machine's slow
    // timers cannot fail it.
    QString script = "time 2026-12-14 09:05:00\nconnect K1ABC-R Bob\n";
    for (int i = 0; i < 16; ++i)
        script += "wait 250\nget Form10.BeaconSecondsDelay\n";
    const QStringList out = runLines(script + "quit\n");
    const QStringList greetings = out.filter("op Form10 SendChatText");
    ASSERT_EQ(greetings.size(), 1) << out.join('\n').toStdString();
    EXPECT_EQ(greetings[0], "op Form10 SendChatText (09:05) K1ABC-R Bob Connected");
    // The delay counts down before the greeting goes out, and stands at its period after.
    const int counting = int(out.indexOf(QRegularExpression("^value Form10.BeaconSecondsDelay [12]$")));
    EXPECT_GE(counting, 0) << out.join('\n').toStdString();
    EXPECT_LT(counting, int(out.indexOf(greetings[0])));
    EXPECT_EQ(out.filter("value Form10.BeaconSecondsDelay").last(), "value Form10.BeaconSecondsDelay 3");
}
