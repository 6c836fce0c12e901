// Settings files that cannot be written: the sysop is told in one message box, whichever way the
// save came, and the other windows' settings are saved all the same.
#include "support/fixture.h"

#include "app/all_windows.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

const QString kFolderInPlace = QStringLiteral(" (a folder of that name stands in its place)");

struct SaveFailure : ::testing::Test {
    TestSuite ts;
    // Each message box shown, with whether the program had ended by then.
    QStringList boxes;

    SaveFailure() {
        ts.dialogs.onShown = [this](const ScriptedDialogs::Shown& s) {
            boxes << s.title + " | " + s.text + (ts.end.count ? " [after the end]" : "");
        };
    }
    // A folder stands where the settings file should go, so it cannot be written.
    QString block(const QString& bareName) {
        QDir(ts.settingsDir.path()).mkdir(bareName);
        return ts.settingsPath(bareName);
    }
};

} // namespace

TEST_F(SaveFailure, SaveExitEndsAfterOneBoxNamingEveryFileNotWritten) {
    ASSERT_FALSE(ts.ends([&] { ts.suite->dispatch("startup", [&] { ts.suite->form5().ensureLoaded(); }); }));
    const QString repeater = block("kindral.ini");
    const QString presets = block("textmessage.ini");
    boxes.clear();
    EXPECT_TRUE(ts.ends([&] { ts.suite->form5().Command5->click(); }));
    EXPECT_EQ(boxes, QStringList{"Tarvelo | These settings files could not be written; their changes are "
                                 "lost:\r\n\r\n" +
                                 repeater + kFolderInPlace + "\r\n" + presets + kFolderInPlace});
    EXPECT_EQ(ts.dialogs.shown().back().icon, MsgIcon::Exclamation);
    EXPECT_EQ(ts.end.count, 1);
    EXPECT_FALSE(ts.settingsText("quobrin.ini").isEmpty()) << "the windows after them were saved";
}

TEST_F(SaveFailure, AWindowsOwnSaveButtonTellsAtOnceAndAGoodSaveLaterTellsNothing) {
    Form1& engine = ts.suite->form1();
    engine.ensureLoaded();
    const QString path = block("MP3_Player.ini");
    engine.Command11->click();
    EXPECT_EQ(boxes, QStringList{"Tarvelo | These settings files could not be written:\r\n\r\n" + path +
                                 kFolderInPlace});
    EXPECT_EQ(ts.end.count, 0);
    EXPECT_TRUE(ts.suite->statusLine().contains(path)) << "and the log and status line as before";

    QDir(path).removeRecursively();
    boxes.clear();
    engine.Command11->click();
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_TRUE(ts.settingsText("MP3_Player.ini").startsWith("[SETTINGS]\nADDDELAY="));
    // Nothing is left over to be told at the end.
    EXPECT_TRUE(ts.ends([&] { ts.suite->endProgram(); }));
    EXPECT_TRUE(boxes.isEmpty());
}
