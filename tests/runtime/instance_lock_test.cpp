// The single-instance lock: only a live copy is another instance; a stale lock is taken over, and
// a lock in the way and an unusable settings folder are told as what they are.
#include "support/fixture.h"
#include "support/log_lines.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The number of a process that has ended.
qint64 endedProcess() {
    QProcess p;
    p.start("true", QStringList());
    p.waitForStarted();
    const qint64 pid = p.processId();
    p.waitForFinished();
    return pid;
}

// A lock file as a copy of the program writes it: its process, its program, its computer.
void writeLock(const QString& path, qint64 pid, const QString& program = "tarvelo",
               const QString& host = QSysInfo::machineHostName(), const QByteArray& hostId = {}) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QString("%1\n%2\n%3\n").arg(pid).arg(program, host).toUtf8() + hostId + "\n");
}

// What stands at a path, links not followed: so a lock that was in the way is seen left as it was.
QString standing(const QString& path) {
    const QFileInfo info(path);
    if (info.isSymLink()) return "link to " + QFile::symLinkTarget(path);
    return info.exists() ? QString("file of %1 bytes").arg(info.size()) : QString("nothing");
}

QString told(const QString& folder, const QString& what) {
    return "The lock file " + folder + "/tarvelo.lock " + what +
           ". When no copy of Tarvelo runs with this settings folder, it may be removed.";
}

} // namespace

TEST(InstanceLock, OnlyALiveHolderIsAnotherInstance) {
    QTemporaryDir dir;
    const QString lockPath = dir.filePath(FileInstanceLock::kFileName);
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    struct Case {
        const char* name;
        QString folder;
        std::function<void()> before;
        InstanceLock::Claim claim;
        QString failure;
    };
    QLockFile live(lockPath);
    const std::vector<Case> cases = {
        {"a live copy holds it", dir.path(), [&] { ASSERT_TRUE(live.tryLock(0)); },
         InstanceLock::Claim::OtherInstance, ""},
        {"a stale lock of an ended process", dir.path(),
         [&] {
             live.unlock();
             QFile f(lockPath);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(
                 QString("%1\ntarvelo\n%2\n").arg(endedProcess()).arg(QSysInfo::machineHostName()).toUtf8());
         },
         InstanceLock::Claim::Ours, ""},
        {"a folder still to be made", dir.filePath("new/settings"), [] {}, InstanceLock::Claim::Ours, ""},
        {"a folder below a regular file", dir.filePath("file/settings"), [] {}, InstanceLock::Claim::Failed,
         "The settings folder " + dir.filePath("file/settings") + " cannot be used: " + dir.filePath("file") +
             " is a file, not a folder."},
        {"a regular file in the folder's place", dir.filePath("file"), [] {}, InstanceLock::Claim::Failed,
         "The settings folder " + dir.filePath("file") + " cannot be used: " + dir.filePath("file") +
             " is a file, not a folder."},
        // A copy writes its process number as it takes the lock: a file without one is what a
        // crash left, or one a copy starting this very moment is making.
        {"an empty lock file a crash left", dir.filePath("crashed"),
         [&] {
             QDir().mkpath(dir.filePath("crashed"));
             QFile f(dir.filePath("crashed/tarvelo.lock"));
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             ASSERT_TRUE(
                 f.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
         },
         InstanceLock::Claim::Ours, ""},
        {"an empty lock file just made", dir.filePath("making"),
         [&] {
             QDir().mkpath(dir.filePath("making"));
             QFile(dir.filePath("making/tarvelo.lock")).open(QIODevice::WriteOnly);
         },
         InstanceLock::Claim::OtherInstance, ""},
        // Told for what they are, and left as they are.
        {"a lock made on another computer", dir.filePath("far"),
         [&] {
             QDir().mkpath(dir.filePath("far"));
             writeLock(dir.filePath("far/tarvelo.lock"), 4242, "tarvelo", "farhost",
                       "0123456789abcdef0123456789abcdef");
         },
         InstanceLock::Claim::InTheWay,
         told(dir.filePath("far"),
              "was made by a copy on the computer farhost, which this one cannot look into")},
        {"a link in a loop", dir.filePath("loop"),
         [&] {
             QDir().mkpath(dir.filePath("loop"));
             QFile::link("tarvelo.lock", dir.filePath("loop/tarvelo.lock"));
         },
         InstanceLock::Claim::InTheWay,
         told(dir.filePath("loop"), "is a link to tarvelo.lock, which leads round in a loop")},
        {"a link to nothing", dir.filePath("dangling"),
         [&] {
             QDir().mkpath(dir.filePath("dangling"));
             QFile::link("gone.lock", dir.filePath("dangling/tarvelo.lock"));
         },
         InstanceLock::Claim::InTheWay,
         told(dir.filePath("dangling"), "is a link to gone.lock, which does not exist")},
        {"a link into a folder that does not exist", dir.filePath("nofolder"),
         [&] {
             QDir().mkpath(dir.filePath("nofolder"));
             QFile::link(dir.filePath("run/user/lock"), dir.filePath("nofolder/tarvelo.lock"));
         },
         InstanceLock::Claim::InTheWay,
         told(dir.filePath("nofolder"),
              "is a link to " + dir.filePath("run/user/lock") + ", in a folder that does not exist")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        const QString path = c.folder + "/" + FileInstanceLock::kFileName;
        const QString before = standing(path);
        FileInstanceLock lock(c.folder);
        EXPECT_EQ(lock.claim(), c.claim);
        EXPECT_EQ(lock.claim(), c.claim) << "the answer holds";
        EXPECT_EQ(lock.failure(), c.failure);
        if (c.claim == InstanceLock::Claim::Ours) {
            EXPECT_TRUE(QFile::exists(path));
            EXPECT_EQ(FileInstanceLock(c.folder).claim(), InstanceLock::Claim::OtherInstance) << "now held";
        } else {
            EXPECT_EQ(standing(path), before);
        }
    }
}

// A copy of the program that runs elsewhere and holds its lock: another process, with the lock's
// flock, whose number the lock file names.
class HeldElsewhere {
public:
    explicit HeldElsewhere(const QString& path) {
        QFile(path).open(QIODevice::WriteOnly);
        const QByteArray name = QFile::encodeName(path);
        int ready[2];
        if (::pipe(ready) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            const int fd = ::open(name.constData(), O_RDONLY);
            const char held = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
            [[maybe_unused]] const ssize_t told = ::write(ready[1], &held, 1);
            for (;;)
                ::pause();
        }
        char held = 'n';
        if (pid_ > 0) [[maybe_unused]]
            const ssize_t got = ::read(ready[0], &held, 1);
        ::close(ready[0]);
        ::close(ready[1]);
        held_ = held == 'y';
        writeLock(path, pid_);
    }
    ~HeldElsewhere() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    HeldElsewhere(const HeldElsewhere&) = delete;
    HeldElsewhere& operator=(const HeldElsewhere&) = delete;
    bool held() const { return held_; }

private:
    pid_t pid_ = -1;
    bool held_ = false;
};

// Tests run as root stand in for two users: root, and the sysop (the user nobody) whose folder a
// root session used and left its lock in when it was killed.
class ActingAs {
public:
    explicit ActingAs(uid_t uid) { ok_ = ::seteuid(uid) == 0; }
    ~ActingAs() {
        if (ok_) [[maybe_unused]]
            const int back = ::seteuid(0);
    }
    ActingAs(const ActingAs&) = delete;
    ActingAs& operator=(const ActingAs&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
};

TEST(InstanceLock, AnotherUsersLockIsTakenOverOnlyWhereThisUserMayRemoveIt) {
    constexpr uid_t kSysop = 65534;
    if (::geteuid() != 0 || !ActingAs(kSysop).ok()) GTEST_SKIP() << "needs root to stand in for two users";
    const passwd* sysop = ::getpwuid(kSysop);
    const QString sysopName = sysop ? QString::fromLocal8Bit(sysop->pw_name) : QString("user %1").arg(kSysop);
    struct Case {
        const char* name;
        uid_t lockOwner, folderOwner, startedBy;
        mode_t lockMode, folderMode;
        bool live; // else left by a copy that was killed
        InstanceLock::Claim claim;
        QString why; // what the failure says after the lock file's name
    };
    const Case cases[] = {
        {"root's lock the sysop may not read", 0, kSysop, kSysop, 0600, 0755, false,
         InstanceLock::Claim::InTheWay,
         "belongs to root and cannot be read by the user " + sysopName +
             ", so it cannot be told whether a copy holds it"},
        // The sysop may remove any file from their own folder: a lock no one holds is taken over.
        {"root's lock the sysop may read", 0, kSysop, kSysop, 0644, 0755, false, InstanceLock::Claim::Ours,
         ""},
        {"root's live lock", 0, kSysop, kSysop, 0644, 0755, true, InstanceLock::Claim::OtherInstance, ""},
        {"root's lock in a sticky folder", 0, 0, kSysop, 0644, 01777, false, InstanceLock::Claim::InTheWay,
         "was left by a copy that has ended, but it belongs to root and cannot be removed by the user " +
             sysopName + " (Operation not permitted)"},
        // Root may remove the sysop's lock, and does so when no copy holds it.
        {"the sysop's lock, root starting", kSysop, kSysop, 0, 0600, 0755, false, InstanceLock::Claim::Ours,
         ""},
        {"the sysop's live lock, root starting", kSysop, kSysop, 0, 0600, 0755, true,
         InstanceLock::Claim::OtherInstance, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        const QString folder = dir.filePath("settings");
        const QByteArray folderName = QFile::encodeName(folder);
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chown(folderName.constData(), c.folderOwner, c.folderOwner), 0);
        ASSERT_EQ(::chmod(folderName.constData(), c.folderMode), 0);
        const QString path = folder + "/" + FileInstanceLock::kFileName;
        const QByteArray pathName = QFile::encodeName(path);
        std::optional<HeldElsewhere> live;
        if (c.live) {
            live.emplace(path);
            ASSERT_TRUE(live->held());
        } else {
            writeLock(path, endedProcess());
        }
        ASSERT_EQ(::chown(pathName.constData(), c.lockOwner, c.lockOwner), 0);
        ASSERT_EQ(::chmod(pathName.constData(), c.lockMode), 0);

        FileInstanceLock lock(folder);
        InstanceLock::Claim claim;
        {
            ActingAs as(c.startedBy);
            ASSERT_TRUE(as.ok());
            claim = lock.claim();
        }
        EXPECT_EQ(claim, c.claim);
        EXPECT_EQ(lock.failure(), c.why.isEmpty() ? QString() : told(folder, c.why));
        struct stat after {};
        ASSERT_EQ(::stat(pathName.constData(), &after), 0) << "a lock stands: the one found, or this one";
        EXPECT_EQ(after.st_uid, c.claim == InstanceLock::Claim::Ours ? c.startedBy : c.lockOwner);
        lock.release();
    }
}

TEST(InstanceLock, TwoCopiesStartingOnAStaleLockTakeItOnce) {
    // Each start takes over the lock a killed copy left; one of them ends up holding it.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        QTemporaryDir dir;
        writeLock(dir.filePath("tarvelo.lock"), endedProcess());
        FileInstanceLock first(dir.path()), second(dir.path());
        InstanceLock::Claim claims[2];
        std::thread other([&] { claims[1] = second.claim(); });
        claims[0] = first.claim();
        other.join();
        EXPECT_EQ(std::count(std::begin(claims), std::end(claims), InstanceLock::Claim::Ours), 1);
        EXPECT_EQ(std::count(std::begin(claims), std::end(claims), InstanceLock::Claim::OtherInstance), 1);
    }
}

TEST(InstanceLock, AnUnusableLockIsToldAndEndsTheProgramBeforeAnythingIsTouched) {
    struct Case {
        InstanceLock::Claim claim;
        ExitStatus status;
        bool refused; // every road out writes nothing
    };
    const Case cases[] = {
        {InstanceLock::Claim::Failed, ExitStatus::Failed, false},
        {InstanceLock::Claim::InTheWay, ExitStatus::Refused, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.claim));
        TestSuite ts;
        ts.instance.why = "The lock says why.";
        ts.instance.failsAs = c.claim;
        LogLines log("tarvelo:");
        EXPECT_TRUE(ts.ends([&] { ts.suite->claimInstanceLock(); }));
        EXPECT_EQ(ts.end.status, c.status);
        EXPECT_EQ(ts.suite->startRefused(), c.refused);
        EXPECT_EQ(ts.messages(), QStringList{"Tarvelo | The lock says why."});
        EXPECT_EQ(log.lines(), QStringList{"tarvelo: The lock says why."});
        EXPECT_TRUE(ts.node.log.empty());
        EXPECT_TRUE(ts.suite->createdWindows().empty());
    }

    // Another copy is not this test's to tell: the start-up window tells it.
    TestSuite other;
    other.instance.other = true;
    EXPECT_FALSE(other.ends([&] { other.suite->claimInstanceLock(); }));
    EXPECT_TRUE(other.messages().isEmpty());
}
