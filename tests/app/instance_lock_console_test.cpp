// The single-instance lock of the running program: another live copy, a stale lock and an
// unusable settings folder, as the script console shows them.
#include "support/qt_printers.h"
#include "support/script_run.h"

#include "runtime/services.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QStringList boxesAndOperations(const ScriptRun& r) {
    QStringList out;
    for (const QString& l : r.lines)
        if (l.startsWith("msgbox ") || l.startsWith("op ")) out << l;
    return out;
}

} // namespace

TEST(InstanceLockConsole, OnlyALiveCopyIsAlreadyRunningAndAnUnusableFolderSaysWhy) {
    QTemporaryDir dir;
    QFile regular(dir.filePath("file"));
    ASSERT_TRUE(regular.open(QIODevice::WriteOnly));
    regular.close();

    // Another copy holds the folder's lock.
    QDir().mkpath(dir.filePath("held"));
    QLockFile live(dir.filePath("held/tarvelo.lock"));
    ASSERT_TRUE(live.tryLock(0));
    ScriptRun r = runScript("quit\n", {"--callsign", "W1AW-L"}, dir.filePath("held"), dir.filePath("data1"));
    EXPECT_EQ(boxesAndOperations(r), QStringList{"msgbox Tarvelo | Program is already running."})
        << r.transcript().toStdString();
    EXPECT_EQ(r.lines.value(r.lines.size() - 1), "ended");
    EXPECT_EQ(r.exitCode, int(ExitStatus::Refused));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("held/tarvelo.lock"))) << "the other copy's lock is not ours";

    // A lock left by a copy that has ended: the program starts as usual.
    QDir().mkpath(dir.filePath("stale"));
    QProcess ended;
    ended.start("true", QStringList());
    ended.waitForStarted();
    const qint64 pid = ended.processId();
    ended.waitForFinished();
    QFile stale(dir.filePath("stale/tarvelo.lock"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write(QString("%1\ntarvelo\n%2\n").arg(pid).arg(QSysInfo::machineHostName()).toUtf8());
    stale.close();
    r = runScript("caption Form5\nquit\n", {"--callsign", "W1AW-L"}, dir.filePath("stale"),
                  dir.filePath("data2"));
    EXPECT_TRUE(r.lines.contains("caption Form5 Tarvelo    W1AW-L   v1.3.0")) << r.transcript().toStdString();
    EXPECT_FALSE(r.transcript().contains("msgbox")) << r.transcript().toStdString();

    // A settings folder below a regular file: one box that says so, and nothing is touched.
    const QString below = dir.filePath("file/settings");
    r = runScript("quit\n", {"--callsign", "W1AW-L"}, below, dir.filePath("data3"));
    EXPECT_EQ(boxesAndOperations(r),
              QStringList{"msgbox Tarvelo | The settings folder " + below +
                          " cannot be used: " + dir.filePath("file") + " is a file, not a folder."})
        << r.transcript().toStdString();
    EXPECT_EQ(r.lines.value(r.lines.size() - 1), "ended");
    EXPECT_EQ(r.exitCode, int(ExitStatus::Failed));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("data3"))) << "not even the program folder is made";
}
