// Files written beside their final name: a writer's own temporary file is never taken for a
// leftover and an abandoned one is, and on a file system that keeps no locks none is; the final
// name is taken whole, over a file or never over one, also where the file system cannot rename
// without replacing; a link at the final name stays a link and is written through; every road
// closes the file.
#include "support/failing_calls.h"

#include "runtime/settings_file.h"
#include "runtime/staged_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <functional>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

const StagedFile::Naming kNaming{QStringLiteral(".tarvelo-test-"), QStringLiteral(".part")};

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

} // namespace

TEST(StagedFile, OnlyAbandonedCopiesOfTheFileAreLeftovers) {
    QTemporaryDir dir;
    const QString target = dir.filePath("News1.mp3");
    writeFile(target, "the sysop's");
    StagedFile held(target, kNaming); // another writer, still at work
    ASSERT_TRUE(held.create());
    StagedFile closed(target, kNaming); // its writer died: nothing holds it any more
    ASSERT_TRUE(closed.create());
    ASSERT_TRUE(closed.close());
    const QString abandoned = QFileInfo(closed.temporaryPath()).fileName();
    writeFile(target + ".part", "an earlier version's"); // also abandoned
    const QStringList notOurs = {"News1.mp3.tarvelo-test-Ab12Z",  "News1.mp3.tarvelo-test-Ab12Z9.bak",
                                 "News2.mp3.tarvelo-test-Ab12Z9", "News1.mp3.partial",
                                 "News1.mp3.tarvelo-save-Ab12Z9", "News1.mp3.tarvelo-test-Ab-2Z9"};
    for (const QString& name : notOurs)
        writeFile(dir.filePath(name), "the sysop's");
    // A link named as a copy would be: neither it nor the file it points at goes.
    writeFile(dir.filePath("kept.mp3"), "the sysop's");
    ASSERT_EQ(
        ::symlink("kept.mp3", QFile::encodeName(dir.filePath("News1.mp3.tarvelo-test-Link01")).constData()),
        0);

    const QStringList before = entries(dir.path());
    ASSERT_TRUE(before.contains(abandoned));
    const qsizetype open = failing_calls::openDescriptors();
    StagedFile::removeLeftovers(target, kNaming);
    EXPECT_EQ(failing_calls::openDescriptors(), open) << "a leftover looked at stays open";
    QStringList expected = before;
    expected.removeAll(abandoned);
    expected.removeAll("News1.mp3.part");
    EXPECT_EQ(entries(dir.path()), expected);
    EXPECT_TRUE(QFile::exists(held.temporaryPath()));

    // Once its writer lets it go, the held one is a leftover too.
    ASSERT_TRUE(held.close());
    StagedFile::removeLeftovers(target, kNaming);
    EXPECT_FALSE(QFile::exists(held.temporaryPath()));
    EXPECT_EQ(bytesOf(target), "the sysop's");
}

TEST(StagedFile, TheFinalNameIsTakenWholeAndNothingIsLeftBeside) {
    using Put = StagedFile::Put;
    using Placed = StagedFile::Placed;
    // A file system that cannot rename without replacing (some network and FUSE file systems)
    // refuses renameat2's flag; some of them refuse a second link as well.
    struct Case {
        const char* what;
        Put how;
        int renameError, linkError;
        bool taken; // a file has the name already
        Placed placed;
        QByteArray final;
    } cases[] = {
        {"replace, name free", Put::Replace, 0, 0, false, Placed::Yes, "new"},
        {"replace, name taken", Put::Replace, 0, 0, true, Placed::Yes, "new"},
        {"keep, name free", Put::KeepExisting, 0, 0, false, Placed::Yes, "new"},
        {"keep, name taken", Put::KeepExisting, 0, 0, true, Placed::NameTaken, "theirs"},
        {"keep by link, name free", Put::KeepExisting, EINVAL, 0, false, Placed::Yes, "new"},
        {"keep by link, name taken", Put::KeepExisting, EINVAL, 0, true, Placed::NameTaken, "theirs"},
        {"keep by a look, name free", Put::KeepExisting, EINVAL, EPERM, false, Placed::Yes, "new"},
        {"keep by a look, name taken", Put::KeepExisting, EINVAL, EPERM, true, Placed::NameTaken, "theirs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString target = dir.filePath("EndNews.wav");
        StagedFile file(target, kNaming);
        ASSERT_TRUE(file.create());
        ASSERT_TRUE(file.write("new", 3));
        ASSERT_TRUE(file.sync());
        // The name is taken while the copy is written, as another copy of the suite would.
        if (c.taken) writeFile(target, "theirs");
        failing_calls::Arm arm({.renameat2Error = c.renameError, .linkError = c.linkError});
        EXPECT_EQ(file.putInPlace(c.how), c.placed);
        EXPECT_EQ(bytesOf(target), c.final);
        EXPECT_EQ(entries(dir.path()), QStringList{"EndNews.wav"});
        EXPECT_EQ(file.handle(), -1);
    }
}

TEST(StagedFile, EveryRoadClosesTheFileAndLeavesNoTemporaryName) {
    QTemporaryDir dir;
    const QString target = dir.filePath("breviskd.ini");
    writeFile(target, "[SETTINGS]\nA=old\n");
    const qsizetype open = failing_calls::openDescriptors();

    // A disk that cannot keep what was written: the save fails, says why and keeps the old file.
    {
        failing_calls::Arm arm({.fsyncError = EIO});
        IniText ini = IniText::readFile(target);
        ini.setValue("SETTINGS", "A", "new");
        QString why;
        EXPECT_FALSE(ini.writeFile(target, &why));
        EXPECT_EQ(why, QString::fromLocal8Bit(strerror(EIO)));
    }
    // A name that cannot be taken (a folder stands there), a copy given up, a copy never placed.
    {
        StagedFile blocked(dir.filePath("sub"), kNaming);
        ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
        ASSERT_TRUE(blocked.create());
        EXPECT_EQ(blocked.putInPlace(StagedFile::Put::Replace), StagedFile::Placed::Failed);
        StagedFile givenUp(target, kNaming), dropped(target, kNaming);
        ASSERT_TRUE(givenUp.create());
        ASSERT_TRUE(dropped.create());
        givenUp.discard();
    }
    EXPECT_EQ(failing_calls::openDescriptors(), open);
    EXPECT_EQ(entries(dir.path()), QStringList{"breviskd.ini"});
    EXPECT_EQ(bytesOf(target), "[SETTINGS]\nA=old\n");
}

// Where flock answers that it keeps no locks (NFS without its lock service, some FUSE file
// systems), no file can be told abandoned: a writer still writes and names its file, and nothing
// is ever removed as a leftover, another writer's file at work least of all.
TEST(StagedFile, AFileSystemThatKeepsNoLocksHasNoLeftoversRemoved) {
    QTemporaryDir dir;
    const QString target = dir.filePath("News1.mp3");
    failing_calls::Arm arm({.flockError = ENOLCK});
    StagedFile atWork(target, kNaming), abandoned(target, kNaming);
    ASSERT_TRUE(atWork.create());
    ASSERT_TRUE(abandoned.create());
    ASSERT_TRUE(abandoned.close());
    writeFile(target + ".part", "an earlier version's");
    const QStringList before = entries(dir.path());
    ASSERT_EQ(before.size(), 3);

    StagedFile::removeLeftovers(target, kNaming);
    EXPECT_EQ(entries(dir.path()), before);

    ASSERT_TRUE(atWork.write("new", 3));
    ASSERT_TRUE(atWork.sync());
    EXPECT_EQ(atWork.putInPlace(StagedFile::Put::Replace), StagedFile::Placed::Yes);
    EXPECT_EQ(bytesOf(target), "new");
}

// A symbolic link at the final name (a bulletin linked into the node program's folder) is one
// rule for every writer: the file is written where the link points, through a chain of links, and
// the link stays as it was; the temporary copy and the leftovers are beside the file written. A
// link that leads nowhere a file can be written fails with why, and nothing is written anywhere.
TEST(StagedFile, ALinkAtTheFinalNameIsWrittenThroughAndStays) {
    using Put = StagedFile::Put;
    using Placed = StagedFile::Placed;
    struct Case {
        const char* what;
        // Lays out the node's folder and the links in the suite's folder; gives the final name.
        std::function<void(const QDir& suite, const QDir& node)> lay;
        Put how;
        bool created;       // create() succeeds
        Placed placed;      // when created
        QString written;    // the node's file that holds the result ("" when none should)
        QByteArray content; // what that file holds afterwards
        QString why;        // part of why, when create() fails
    };
    const auto link = [](const QString& to, const QString& at) {
        ASSERT_EQ(::symlink(QFile::encodeName(to).constData(), QFile::encodeName(at).constData()), 0);
    };
    const Case cases[] = {
        {"an absolute link",
         [&](const QDir& s, const QDir& n) {
             writeFile(n.filePath("bulletin.mp3"), "old");
             link(n.filePath("bulletin.mp3"), s.filePath("News1.mp3"));
         },
         Put::Replace, true, Placed::Yes, "bulletin.mp3", "new", ""},
        {"a relative link",
         [&](const QDir& s, const QDir& n) {
             writeFile(n.filePath("bulletin.mp3"), "old");
             link("../node/bulletin.mp3", s.filePath("News1.mp3"));
         },
         Put::Replace, true, Placed::Yes, "bulletin.mp3", "new", ""},
        {"a chain of links",
         [&](const QDir& s, const QDir& n) {
             writeFile(n.filePath("bulletin.mp3"), "old");
             link("bulletin.mp3", n.filePath("latest.mp3"));
             link(n.filePath("latest.mp3"), s.filePath("News1.mp3"));
         },
         Put::Replace, true, Placed::Yes, "bulletin.mp3", "new", ""},
        {"a link whose file is not there yet",
         [&](const QDir& s, const QDir& n) { link(n.filePath("bulletin.mp3"), s.filePath("News1.mp3")); },
         Put::Replace, true, Placed::Yes, "bulletin.mp3", "new", ""},
        {"never over a file: a link whose file is not there yet",
         [&](const QDir& s, const QDir& n) { link(n.filePath("bulletin.mp3"), s.filePath("News1.mp3")); },
         Put::KeepExisting, true, Placed::Yes, "bulletin.mp3", "new", ""},
        {"never over a file: a link to the sysop's file",
         [&](const QDir& s, const QDir& n) {
             writeFile(n.filePath("bulletin.mp3"), "the sysop's");
             link(n.filePath("bulletin.mp3"), s.filePath("News1.mp3"));
         },
         Put::KeepExisting, true, Placed::NameTaken, "bulletin.mp3", "the sysop's", ""},
        {"a link into a folder that does not exist",
         [&](const QDir& s, const QDir& n) {
             link(n.filePath("gone/bulletin.mp3"), s.filePath("News1.mp3"));
         },
         Put::Replace, false, Placed::Failed, "", "", "in a folder that does not exist"},
        {"a loop of links",
         [&](const QDir& s, const QDir& n) {
             link(s.filePath("News1.mp3"), n.filePath("bulletin.mp3"));
             link(n.filePath("bulletin.mp3"), s.filePath("News1.mp3"));
         },
         Put::Replace, false, Placed::Failed, "", "", QString::fromLocal8Bit(strerror(ELOOP))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        QDir(dir.path()).mkdir("suite");
        QDir(dir.path()).mkdir("node");
        const QDir suite(dir.filePath("suite")), node(dir.filePath("node"));
        const QString name = suite.filePath("News1.mp3");
        c.lay(suite, node);
        const QString linkText = QFileInfo(name).symLinkTarget();
        const QStringList suiteBefore = entries(suite.path()), nodeBefore = entries(node.path());
        // What a writer killed while it wrote through the link left, beside the file it wrote.
        StagedFile killed(name, kNaming);
        if (c.created) {
            ASSERT_TRUE(killed.create());
            ASSERT_EQ(QFileInfo(killed.temporaryPath()).dir(), node) << "beside the file written";
            ASSERT_TRUE(killed.close());
        }
        StagedFile::removeLeftovers(name, kNaming);
        EXPECT_EQ(entries(node.path()), nodeBefore);

        StagedFile file(name, kNaming);
        QString why;
        ASSERT_EQ(file.create(&why), c.created);
        if (c.created) {
            ASSERT_TRUE(file.write("new", 3));
            ASSERT_TRUE(file.sync());
            EXPECT_EQ(file.putInPlace(c.how), c.placed);
            EXPECT_EQ(bytesOf(node.filePath(c.written)), c.content);
        } else {
            EXPECT_TRUE(why.contains(c.why)) << why.toStdString();
            EXPECT_EQ(file.putInPlace(c.how), StagedFile::Placed::Failed);
        }
        // The link is as the sysop made it, and nothing else came beside it or the file.
        EXPECT_TRUE(QFileInfo(name).isSymLink());
        EXPECT_EQ(QFileInfo(name).symLinkTarget(), linkText);
        EXPECT_EQ(entries(suite.path()), suiteBefore);
        QStringList nodeAfter = nodeBefore;
        if (!c.written.isEmpty() && !nodeAfter.contains(c.written)) nodeAfter << c.written;
        nodeAfter.sort();
        EXPECT_EQ(entries(node.path()), nodeAfter);
    }
}
