// The single-instance lock of the running program: another live copy, a stale lock, a lock in the
// way and an unusable settings folder, as the script console and standard error show them.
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

#include <functional>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Keeps only dialog lines ("msgbox ...") and node operations ("op ...") in the order printed, so
// an expectation compares those two kinds and ignores every other report the console makes.
QStringList boxesAndOperations(const ScriptRun& r) {
    QStringList out;
    for (const QString& l : r.lines)
        if (l.startsWith("msgbox ") || l.startsWith("op ")) out << l;
    return out;
}

// A start as a given user, its script "caption Form5" and "quit": what it printed, what it said
// on standard error, and how it ended.
struct Started {
    QStringList lines;
    QString standardError;
    // Stays -1 when the process never started, so a case that could not launch fails its exit-code
    // check rather than passing by accident.
    int exitCode = -1;
    // Joins the printed lines and standard error into one text, used only as the failure message
    // of the checks below.
    QString transcript() const { return lines.join('\n') + "\n-- standard error:\n" + standardError; }
};

// Runs the program binary as its own process with the given settings folder and a data folder
// under home, feeds it the two-line script, and reads everything it printed once it ends or after
// 60 seconds.
Started startAs(uid_t user, const QString& settings, const QString& home) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the child build its windows without any display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", home);
    // The XDG variables are removed so none of the runner's own folders reach the child; the only
    // base folder it inherits is the HOME set above.
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
        env.remove(name);
    p.setProcessEnvironment(env);
    // The modifier runs in the child between fork and exec. For user 0 it keeps root; otherwise it
    // drops the supplementary groups, then the group, then the user, in that order because a
    // process that is no longer root may not change its groups. Any failure ends the child with
    // 127 before the program runs.
    p.setChildProcessModifier([user] {
        if (user == 0) return;
        if (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0) ::_exit(127);
    });
    p.start(TARVELO_BINARY, {"--callsign", "W1AW-L", "--node", "script", "--audio-sink", "fakesink",
                             "--settings-dir", settings, "--data-dir", home + "/data"});
    Started run;
    // On a failed start the untouched Started goes back, with no lines and exit code -1.
    if (!p.waitForStarted(10000)) return run;
    p.write("caption Form5\nquit\n");
    // Closing standard input after "quit" means the program also meets end of input, so it cannot
    // wait for more script.
    p.closeWriteChannel();
    p.waitForFinished(60000);
    // Output is read only after the process has ended or timed out; empty lines are dropped.
    run.lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    run.standardError = QString::fromUtf8(p.readAllStandardError());
    run.exitCode = p.exitCode();
    return run;
}

} // namespace

TEST(InstanceLockConsole, OnlyALiveCopyIsAlreadyRunningAndAnUnusableFolderSaysWhy) {
    QTemporaryDir dir;
    QFile regular(dir.filePath("file"));
    ASSERT_TRUE(regular.open(QIODevice::WriteOnly));
    regular.close();

    // Another copy holds the folder's lock.
    QDir().mkpath(dir.filePath("held"));
    // This test process holds the lock for the whole test, so the started program finds a lock
    // whose owner is alive.
    QLockFile live(dir.filePath("held/tarvelo.lock"));
    ASSERT_TRUE(live.tryLock(0));
    // Each run gets its own data folder (data1, data2, data3), so the last check on data3 sees
    // only the third run.
    ScriptRun r = runScript("quit\n", {"--callsign", "W1AW-L"}, dir.filePath("held"), dir.filePath("data1"));
    EXPECT_EQ(boxesAndOperations(r), QStringList{"msgbox Tarvelo | Program is already running."})
        << r.transcript().toStdString();
    EXPECT_EQ(r.lines.value(r.lines.size() - 1), "ended");
    EXPECT_EQ(r.exitCode, int(ExitStatus::Refused));
    // The refused program must leave the held lock where it is, since the live QLockFile above
    // still owns it.
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("held/tarvelo.lock"))) << "the other copy's lock is not ours";

    // A lock left by a copy that has ended: the program starts as usual.
    QDir().mkpath(dir.filePath("stale"));
    // Starting "true" and waiting for it to finish yields the pid of a process that has already
    // ended.
    QProcess ended;
    ended.start("true", QStringList());
    ended.waitForStarted();
    const qint64 pid = ended.processId();
    ended.waitForFinished();
    QFile stale(dir.filePath("stale/tarvelo.lock"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    // The lock is written by hand with that pid and this host's name, so it names a copy on this
    // host that no longer runs.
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

TEST(InstanceLockConsole, ALockInTheWayIsToldForWhatItIsAndTheStartRefused) {
    // The user id the program is started as in the sysop cases; the test never looks it up beyond
    // its account name.
    constexpr uid_t kSysop = 65534;
    // The checks short-circuit: seteuid is tried only when running as root, and switching to
    // kSysop and back proves the user can be taken on and dropped before any case relies on it.
    const bool twoUsers = ::geteuid() == 0 && ::seteuid(kSysop) == 0 && ::seteuid(0) == 0;
    if (!twoUsers) GTEST_SKIP() << "needs root to stand in for the sysop and a root session";
    const passwd* sysop = ::getpwuid(kSysop);
    // Falls back to "user <id>" when the id has no account entry, so the expected message is built
    // the same way either way.
    const QString sysopName = sysop ? QString::fromLocal8Bit(sysop->pw_name) : QString("user %1").arg(kSysop);
    struct Case {
        const char* name;
        uid_t startedBy;
        std::function<void(const QString& lock)> make;
        QString why; // what the box and standard error say after the lock file's name; "" = it starts
    };
    // What a killed root session leaves in the sysop's folder.
    const auto rootsLock = [](mode_t mode) {
        return [mode](const QString& lock) {
            QProcess ended;
            ended.start("true", QStringList());
            ended.waitForStarted();
            const qint64 pid = ended.processId();
            ended.waitForFinished();
            QFile f(lock);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QString("%1\ntarvelo\n%2\n").arg(pid).arg(QSysInfo::machineHostName()).toUtf8());
            f.close();
            ASSERT_EQ(::chmod(QFile::encodeName(lock).constData(), mode), 0);
        };
    };
    const Case cases[] = {
        {"root's lock the sysop may not read", kSysop, rootsLock(0600),
         "belongs to root and cannot be read by the user " + sysopName +
             ", so it cannot be told whether a copy holds it"},
        {"root's lock the sysop may read", kSysop, rootsLock(0644), ""},
        {"a link into a folder that does not exist", 0,
         [](const QString& lock) { QFile::link("/run/user/4242/tarvelo.lock", lock); },
         "is a link to /run/user/4242/tarvelo.lock, in a folder that does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        // The temporary folder is opened to others (0755) so that kSysop can reach the settings
        // and home folders inside it.
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        const QString settings = dir.filePath("settings"), home = dir.filePath("home");
        for (const QString& folder : {settings, home}) {
            ASSERT_TRUE(QDir().mkpath(folder));
            // Both folders belong to the user the case starts as; uid and gid get the same number
            // because startAs sets both from it.
            ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), c.startedBy, c.startedBy), 0);
        }
        const QString lock = settings + "/tarvelo.lock";
        c.make(lock);
        // Taken before the start so a refusal can be shown to have added, removed or renamed
        // nothing in the folder.
        const QStringList before =
            QDir(settings).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        const Started r = startAs(c.startedBy, settings, home);
        if (c.why.isEmpty()) {
            // Taken over: the program runs, and the lock goes at its end.
            EXPECT_TRUE(r.lines.contains("caption Form5 Tarvelo    W1AW-L   v1.3.0"))
                << r.transcript().toStdString();
            EXPECT_EQ(r.exitCode, 0);
            // The program removes root's lock at its end; it can, because the settings folder
            // itself belongs to kSysop.
            EXPECT_FALSE(QFileInfo::exists(lock));
            continue;
        }
        const QString told = "The lock file " + lock + " " + c.why +
                             ". When no copy of Tarvelo runs with this settings folder, it may be removed.";
        QStringList boxes;
        for (const QString& l : r.lines)
            if (l.startsWith("msgbox ") || l.startsWith("caption ")) boxes << l;
        EXPECT_EQ(boxes, QStringList{"msgbox Tarvelo | " + told}) << r.transcript().toStdString();
        // The same text must appear as a whole line of standard error, prefixed "tarvelo: ".
        EXPECT_TRUE(r.standardError.split('\n').contains("tarvelo: " + told)) << r.transcript().toStdString();
        EXPECT_EQ(r.exitCode, int(ExitStatus::Refused));
        // Nothing written: the lock as it was, and not even the data folder made.
        EXPECT_EQ(QDir(settings).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), before);
        // The lock is either still the link or still root's file, whichever the case made.
        EXPECT_TRUE(QFileInfo(lock).isSymLink() || QFileInfo(lock).ownerId() == 0);
        EXPECT_FALSE(QFileInfo::exists(home + "/data"));
    }
}
