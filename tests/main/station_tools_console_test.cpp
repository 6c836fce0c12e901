// The main window's time-out, the friends tool and the daily schedule in the running program.
#include "support/qt_printers.h"

#include "support/script_run.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// `count` polls of a control, `ms` apart.
QString polls(const QString& control, int count, int ms) {
    QString script;
    for (int i = 0; i < count; ++i)
        script += QString("wait %1\nget %2\n").arg(ms).arg(control);
    return script;
}

} // namespace

// Real timers in a real process: the test polls for the state over a generous time and bounds the
// count by the time it saw pass, never by what a second should hold on an idle machine.
TEST(StationToolsScript, TheTimeOutCountsWhileRfIsReceivedAndReloadsAfter) {
    const ScriptRun run =
        runScript("carrier on\n" + polls("Form5.BeaconSeconds2", 6, 500) + "get Form5.RFUser\ncarrier off\n" +
                  polls("Form5.BeaconSeconds2", 8, 250) + "quit\n");
    SCOPED_TRACE(run.transcript().toStdString());
    const QString prefix = "value Form5.BeaconSeconds2 ";
    std::vector<int> whileRf, after, lineOf;
    bool rfOff = false;
    for (int i = 0; i < run.lines.size(); ++i) {
        if (run.lines[i] == "value Form5.RFUser Receiving  RF") rfOff = true;
        if (!run.lines[i].startsWith(prefix)) continue;
        (rfOff ? after : whileRf).push_back(run.lines[i].mid(prefix.size()).toInt());
        if (!rfOff) lineOf.push_back(i);
    }
    ASSERT_TRUE(rfOff);
    ASSERT_EQ(whileRf.size(), 6u);
    ASSERT_EQ(after.size(), 8u);
    // While RF is received the count goes down, never faster than the seconds that passed.
    EXPECT_TRUE(std::is_sorted(whileRf.rbegin(), whileRf.rend()));
    EXPECT_LE(whileRf.front(), 240);
    const int counted = 240 - whileRf.back();
    EXPECT_GE(counted, 1);
    EXPECT_LE(counted, run.atMs[std::size_t(lineOf.back())] / 1000 + 1);
    // Once RF is gone it is reloaded and stays so.
    const auto reloaded = std::find(after.begin(), after.end(), 240);
    ASSERT_NE(reloaded, after.end());
    EXPECT_TRUE(std::all_of(reloaded, after.end(), [](int v) { return v == 240; }));
}

TEST(StationToolsScript, FriendsActOnlyOnceTheBusyBoxIsTicked) {
    const ScriptRun run = runScript("set Form25.Text1 K1ABC-R\nclick Form25.Command1\nwait 100\n"
                                    "set Form24.ListAsBusyCheck 1\nclick Form25.Command1\nwait 1000\n"
                                    "click Form25.Command1\nquit\n");
    EXPECT_EQ(run.lines.filter("op Form25"),
              (QStringList{"op Form25 ConnectStation K1ABC-R true", "op Form25 DisconnectStation K1ABC-R"}))
        << run.transcript().toStdString();
}

TEST(StationToolsScript, DailyActionsActOnceInTheirSecond) {
    const ScriptRun run = runScript("set Form30.Hour 09\nset Form30.Mins 05\nset Form30.Hour00 09\n"
                                    "set Form30.Mins00 05\nset Form30.Text1 K2XYZ-R\nset Form30.Check2 1\n"
                                    "set Form30.Check5 1\ntime 2026-12-14 09:05:13\nwait 6000\nquit\n");
    EXPECT_EQ(run.lines.filter("op Form30"),
              (QStringList{"op Form30 DisconnectAllStations", "op Form30 ConnectStation K2XYZ-R true"}))
        << run.transcript().toStdString();
}
