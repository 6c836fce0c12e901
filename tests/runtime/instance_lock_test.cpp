// The single-instance lock: only a live copy is another instance; a stale lock is taken over and
// an unusable settings folder is told as what it is.
#include "support/fixture.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        FileInstanceLock lock(c.folder);
        EXPECT_EQ(lock.claim(), c.claim);
        EXPECT_EQ(lock.claim(), c.claim) << "the answer holds";
        EXPECT_EQ(lock.failure(), c.failure);
        if (c.claim == InstanceLock::Claim::Ours) {
            EXPECT_TRUE(QFile::exists(c.folder + "/" + FileInstanceLock::kFileName));
            EXPECT_EQ(FileInstanceLock(c.folder).claim(), InstanceLock::Claim::OtherInstance) << "now held";
        }
    }
}

TEST(InstanceLock, AnUnusableLockIsToldAndEndsTheProgramBeforeAnythingIsTouched) {
    TestSuite ts;
    ts.instance.why = "The settings folder /x cannot be used: why.";
    EXPECT_TRUE(ts.ends([&] { ts.suite->claimInstanceLock(); }));
    EXPECT_EQ(ts.messages(), QStringList{"Tarvelo | The settings folder /x cannot be used: why."});
    EXPECT_TRUE(ts.node.log.empty());
    EXPECT_TRUE(ts.suite->createdWindows().empty());

    // Another copy is not this test's to tell: the start-up window tells it.
    TestSuite other;
    other.instance.other = true;
    EXPECT_FALSE(other.ends([&] { other.suite->claimInstanceLock(); }));
    EXPECT_TRUE(other.messages().isEmpty());
}
