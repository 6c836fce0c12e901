// The main window's tray icon: a double click or a right click brings the window back.
#include "support/fixture.h"

#include "app/all_windows.h"

#include <gtest/gtest.h>

TEST(Tray, ADoubleOrRightClickRestoresTheWindowOnceTheClickIsHandled) {
    for (auto reason : {QSystemTrayIcon::DoubleClick, QSystemTrayIcon::Context}) {
        SCOPED_TRACE(int(reason));
        TestSuite ts;
        Form5& main = ts.suite->form5();
        main.tray.available = [] { return true; };
        ASSERT_FALSE(ts.ends([&] { main.Command9->click(); }));
        ASSERT_TRUE(main.tray.iconShown());
        ASSERT_FALSE(main.isVisible());

        main.tray.activated(QSystemTrayIcon::Trigger); // a plain click leaves it in the tray
        main.tray.activated(reason);
        main.tray.activated(reason); // a second report of the same click restores once
        EXPECT_TRUE(main.tray.iconShown()) << "the icon stays while it handles its own click";
        EXPECT_FALSE(main.isVisible());

        ASSERT_FALSE(ts.advance(0));
        EXPECT_FALSE(main.tray.iconShown());
        EXPECT_TRUE(main.isVisible());
        EXPECT_EQ(ts.suite->failureCount(), 0);

        main.tray.activated(reason); // a late report after the icon went does nothing
        ASSERT_FALSE(ts.advance(0));
        EXPECT_TRUE(main.isVisible());
    }
}
