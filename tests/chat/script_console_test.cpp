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
    const QStringList out =
        runLines("time 2026-12-14 09:05:00\nconnect K1ABC-R Bob\nwait 1500\nget Form10.BeaconSecondsDelay\n"
                 "wait 2500\nquit\n");
    const QStringList greetings = out.filter("op Form10 SendChatText");
    ASSERT_EQ(greetings.size(), 1) << out.join('\n').toStdString();
    EXPECT_EQ(greetings[0], "op Form10 SendChatText (09:05) K1ABC-R Bob Connected");
    // Half way through the delay the greeting has not gone out yet.
    const int halfway = int(out.indexOf(QRegularExpression("^value Form10.BeaconSecondsDelay [12]$")));
    EXPECT_GE(halfway, 0) << out.join('\n').toStdString();
    EXPECT_LT(halfway, int(out.indexOf(greetings[0])));
}
