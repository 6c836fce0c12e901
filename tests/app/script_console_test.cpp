// The whole program driven from outside through the script console.
#include "support/qt_printers.h"
#include "support/script_run.h"

#include "runtime/services.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(ScriptConsole, PrintsTheMainWindowCaptionAndEnds) {
    ScriptRun r = runScript("caption Form5\nquit\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.lines.contains("caption Form5 Tarvelo    W1AW-L   v1.3.0"))
        << r.lines.join('\n').toStdString();
    ASSERT_FALSE(r.lines.isEmpty());
    EXPECT_EQ(r.lines.last(), "ended");
}

TEST(ScriptConsole, RefusesANodeThatIsNotInSysopMode) {
    ScriptRun r = runScript("quit\n", {"--callsign", "N0CALL"});
    EXPECT_EQ(r.exitCode, int(ExitStatus::Refused));
    ASSERT_GE(r.lines.size(), 3) << r.lines.join('\n').toStdString();
    int box = -1;
    for (int i = 0; i < r.lines.size() && box < 0; ++i)
        if (r.lines[i].startsWith("msgbox Tarvelo | ")) box = i;
    ASSERT_GE(box, 0) << r.lines.join('\n').toStdString();
    EXPECT_TRUE(r.lines[box].contains("This Program ONLY Runs in Sysop Mode\\r\\n\\r\\n Visit the Website"));
    EXPECT_TRUE(r.lines[box + 1].startsWith("open "));
    EXPECT_EQ(r.lines.last(), "ended");
}

TEST(ScriptConsole, SaveExitUnkeysSetsTheExitFlagAndSaves) {
    QTemporaryDir settings;
    ScriptRun r = runScript("click Form5.Command5\n", {"--callsign", "W1AW-L"}, settings.path());
    EXPECT_EQ(r.exitCode, 0);
    int exitFlag = int(r.lines.indexOf("op Form5 ExitFlag true"));
    EXPECT_GE(exitFlag, 0) << r.lines.join('\n').toStdString();
    // The node's transmitter state is unknown until the suite first sets it, so that call shows.
    int firstUnkey = -1;
    for (int i = 0; i < r.lines.size() && firstUnkey < 0; ++i)
        if (r.lines[i].startsWith("op ") && r.lines[i].endsWith(" SetPtt false")) firstUnkey = i;
    EXPECT_GE(firstUnkey, 0);
    EXPECT_LT(firstUnkey, exitFlag);
    EXPECT_EQ(r.lines.last(), "ended");
    QFile f(settings.path() + "/quobrin.ini");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains("CHECK1=0"));
    EXPECT_TRUE(text.contains("BeaconPeriod2=4"));
}

TEST(ScriptConsole, DrivesControlsAndReportsBadCommands) {
    ScriptRun r =
        runScript("set Form22.Option6 True\nget Form22.Option6\nget Form22.Option7\nget Form6.Nothing\n"
                  "click Nowhere.Command1\nset Form6.Check3 9\nbogus\ncaption Form22\n");
    EXPECT_EQ(r.exitCode, 0);
    QStringList expected = {"value Form22.Option6 true", "value Form22.Option7 false"};
    for (const auto& e : expected)
        EXPECT_TRUE(r.lines.contains(e)) << e.toStdString();
    EXPECT_EQ(r.lines.filter(QRegularExpression("^error ")).size(), 4) << r.lines.join('\n').toStdString();
    EXPECT_TRUE(r.lines.contains("caption Form22 Tarvelo    W1AW-L   v1.3.0   Kindrel"));
    EXPECT_EQ(r.lines.last(), "ended");
}

TEST(ScriptConsole, HostEventsReachTheWindowsAndWaitLetsTimersRun) {
    ScriptRun r =
        runScript("carrier on\nwait 300\nget Form22.RFUser\ncarrier off\nwait 300\nget Form22.RFUser\n"
                  "stationtext a\\rb\nget Form6.Text35\n");
    EXPECT_TRUE(r.lines.contains("value Form22.RFUser Receiving  RF")) << r.lines.join('\n').toStdString();
    EXPECT_TRUE(r.lines.contains("value Form22.RFUser RX  Standby"));
    EXPECT_TRUE(r.lines.contains("value Form6.Text35 a\\r\\nb\\r\\n"));
}
