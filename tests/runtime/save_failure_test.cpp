// Settings files that cannot be written: the sysop is told in one message box, whichever way the
// save came, and the other windows' settings are saved all the same. A file a window's load could
// not read is never written over by its save, on any road.
#include "support/failing_calls.h"
#include "support/fixture.h"
#include "support/log_lines.h"

#include "app/all_windows.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// A folder at the name is no file a save may replace, nor one a load could read.
QString folderInPlace(const QString& path) {
    return " (not read: " + path +
           " is a folder, not a regular file; it is kept as it is, and the window's changes are not saved)";
}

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
    EXPECT_EQ(boxes,
              QStringList{"Tarvelo | These settings files could not be written; their changes are "
                          "lost:\r\n\r\n" +
                          repeater + folderInPlace(repeater) + "\r\n" + presets + folderInPlace(presets)});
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
                                 folderInPlace(path)});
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

// A settings file its window's load could not read (here a disk that failed as it loaded) leaves
// that window at its defaults: no road that saves it writes them over the file, even once the file
// reads again, and each tells why, in the box and the log, and ends as it would. A load that
// reads the file brings the sysop's values back, and its saves are saved.
TEST_F(SaveFailure, AFileTheLoadCouldNotReadIsNeverWrittenOverOnAnyRoad) {
    struct Road {
        const char* what;
        const char* file;
        std::function<void(TestSuite&)> take;
        bool ends;
    } const roads[] = {
        {"Save / Exit", "breviskd.ini", [](TestSuite& t) { t.suite->form5().Command5->click(); }, true},
        {"the window's own save button", "MP3_Player.ini",
         [](TestSuite& t) { t.suite->form1().Command11->click(); }, false},
        {"a close box that saves and ends", "MP3_Player.ini",
         [](TestSuite& t) { t.suite->form1().closeBox(); }, true},
        {"the main window's close box, Yes", "quobrin.ini",
         [](TestSuite& t) {
             t.dialogs.queue("yes");
             t.suite->form5().closeBox();
         },
         true},
        {"a close box that saves and closes", "orvalis2.ini",
         [](TestSuite& t) { t.suite->form99().closeBox(); }, false},
        {"the node quitting", "quobrin.ini", [](TestSuite& t) { t.node.closing(); }, true},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.what);
        TestSuite t;
        QStringList told;
        t.dialogs.onShown = [&](const ScriptedDialogs::Shown& s) {
            if (s.title == "Tarvelo") told << s.text;
        };
        const QString sysops = "[SETTINGS]\nTEXT6=the sysop's\n";
        t.writeSettings(road.file, sysops);
        const QString path = t.settingsPath(road.file);
        {
            failing_calls::Arm arm({.failReadsOf = QFile::encodeName(path), .readError = EIO});
            ASSERT_FALSE(
                t.ends([&] { t.suite->dispatch("startup", [&] { t.suite->form5().ensureLoaded(); }); }));
        }
        const QString why = path + " (not read: " + QString::fromLocal8Bit(strerror(EIO)) +
                            "; it is kept as it is, and the window's changes are not saved)";
        LogLines log;
        const bool ended = t.ends([&] { t.suite->dispatch("road", [&] { road.take(t); }); });
        EXPECT_EQ(ended, road.ends);
        EXPECT_EQ(t.settingsText(road.file), sysops);
        EXPECT_EQ(told, QStringList{
                            (road.ends ? "These settings files could not be written; their changes are lost:"
                                       : "These settings files could not be written:") +
                            QString("\r\n\r\n") + why});
        // One line in the log: the window, the file and why.
        EXPECT_EQ(log.lines().filter(path).size(), 1) << log.lines().join('\n').toStdString();
        EXPECT_EQ(log.lines().filter(why.sliced(path.size() + 2).chopped(1)).size(), 1)
            << log.lines().join('\n').toStdString();
        if (road.ends) {
            EXPECT_EQ(t.end.status, ExitStatus::Failed);
        }
    }

    // The file reads again: the window's next load has the sysop's values, and saves them.
    TestSuite t;
    t.writeSettings("MP3_Player.ini", "[SETTINGS]\nTEXT6=250\n");
    Form1& engine = t.suite->form1();
    {
        failing_calls::Arm arm({.failReadsOf = QFile::encodeName(t.settingsPath("MP3_Player.ini")),
                                .failReadsAfter = 12,
                                .readError = EIO});
        engine.ensureLoaded();
    }
    EXPECT_EQ(engine.Text6->text(), "100") << "the default";
    engine.Command11->click();
    EXPECT_EQ(t.settingsText("MP3_Player.ini"), "[SETTINGS]\nTEXT6=250\n");
    engine.unload();
    EXPECT_EQ(engine.Text6->text(), "250");
    engine.Text6->setText("300");
    t.dialogs.clearShown();
    engine.Command11->click();
    EXPECT_TRUE(t.settingsText("MP3_Player.ini").contains("TEXT6=300\n"));
    EXPECT_TRUE(t.messages().isEmpty());
}
