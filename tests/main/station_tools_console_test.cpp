// The main window's time-out, the friends tool and the daily schedule in the running program.
#include "support/qt_printers.h"

#include "support/script_run.h"

#include <gtest/gtest.h>

TEST(StationToolsScript, TheTimeOutCountsWhileRfIsReceivedAndReloadsAfter) {
    const ScriptRun run = runScript("carrier on\nwait 2500\nget Form5.RFUser\nget Form5.BeaconSeconds2\n"
                                    "carrier off\nwait 700\nget Form5.BeaconSeconds2\nquit\n");
    const QStringList values = run.lines.filter("value Form5.");
    ASSERT_EQ(values.size(), 3) << run.transcript().toStdString();
    EXPECT_EQ(values[0], "value Form5.RFUser Receiving  RF");
    const int counting = values[1].section(' ', 2).toInt();
    EXPECT_GE(counting, 236);
    EXPECT_LE(counting, 239);
    EXPECT_EQ(values[2], "value Form5.BeaconSeconds2 240");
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
                                    "set Form30.Check5 1\ntime 2026-12-14 09:05:13\nwait 3500\nquit\n");
    EXPECT_EQ(run.lines.filter("op Form30"),
              (QStringList{"op Form30 DisconnectAllStations", "op Form30 ConnectStation K2XYZ-R true"}))
        << run.transcript().toStdString();
}
