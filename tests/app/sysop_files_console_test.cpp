// Files of the sysop's that are no regular file, met by the whole program at its start: a settings
// file or the lock file that is a FIFO nobody writes never holds the start up.
#include "support/qt_printers.h"
#include "support/script_run.h"

#include "runtime/services.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

TEST(SysopFilesConsole, AFifoAmongTheSettingsNeverHoldsTheStartUp) {
    struct Case {
        const char* what;
        const char* fifo; // made in the settings folder
        const char* link; // a link to it there, or none
        QString answer;   // the line the console gives for the caption asked
        QString box;      // part of the one box shown, or none
        int exitCode;
    } const cases[] = {
        {"the news window's settings file a FIFO", "breviskd.ini", nullptr, "caption Form13 ", "",
         int(ExitStatus::Clean)},
        {"a link to a FIFO", "elsewhere", "breviskd.ini", "caption Form13 ", "", int(ExitStatus::Clean)},
        {"the lock file a FIFO", "tarvelo.lock", nullptr, "", "tarvelo.lock is a FIFO, not a regular file",
         int(ExitStatus::Failed)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QDir settings(dir.filePath("settings"));
        ASSERT_TRUE(QDir().mkpath(settings.path()));
        ASSERT_EQ(::mkfifo(QFile::encodeName(settings.filePath(c.fifo)).constData(), 0666), 0);
        if (c.link) {
            ASSERT_EQ(::symlink(c.fifo, QFile::encodeName(settings.filePath(c.link)).constData()), 0);
        }
        const ScriptRun r = runScript("caption Form13\nquit\n", {"--callsign", "W1AW-L"}, settings.path(),
                                      dir.filePath("data"));
        EXPECT_EQ(r.lines.value(r.lines.size() - 1), "ended") << r.transcript().toStdString();
        EXPECT_EQ(r.exitCode, c.exitCode) << r.transcript().toStdString();
        if (!c.answer.isEmpty()) {
            EXPECT_TRUE(
                r.lines.filter(QRegularExpression("^" + QRegularExpression::escape(c.answer))).size() == 1)
                << r.transcript().toStdString();
        }
        EXPECT_EQ(r.transcript().count("msgbox "), c.box.isEmpty() ? 0 : 1) << r.transcript().toStdString();
        if (!c.box.isEmpty()) {
            EXPECT_TRUE(r.transcript().contains(c.box)) << r.transcript().toStdString();
        }
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(settings.filePath(c.fifo)).constData(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO stays";
    }
}
