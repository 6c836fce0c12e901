// Files written beside their final name: a writer's own temporary file is never taken for a
// leftover and an abandoned one is, and on a file system that keeps no locks none is; the final
// name is taken whole, over a file or never over one, also where the file system cannot rename
// without replacing; a link at the final name stays a link and is written through, by its bytes,
// and only where a shared folder allows it; nothing but a regular file is ever replaced; every
// road closes the file; a replaced file is the old one again for whoever may use it, and a file
// made new has what the umask gives.
#include "support/failing_calls.h"
#include "support/other_user.h"

#include "runtime/settings_file.h"
#include "runtime/staged_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/xattr.h>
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
    // A name that cannot be taken (a folder comes there while the file is written, or stands
    // there from the start), a copy given up, a copy never placed.
    {
        StagedFile blocked(dir.filePath("sub"), kNaming);
        ASSERT_TRUE(blocked.create());
        ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
        EXPECT_EQ(blocked.putInPlace(StagedFile::Put::Replace), StagedFile::Placed::Failed);
        StagedFile refused(dir.filePath("sub"), kNaming);
        EXPECT_FALSE(refused.create());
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

namespace {

// What is at a name, as the file system has it.
struct Node {
    dev_t dev = 0;
    ino_t ino = 0;
    mode_t type = 0;
    bool operator==(const Node&) const = default;
};

Node nodeAt(const QByteArray& path) {
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0) return {};
    return {st.st_dev, st.st_ino, mode_t(st.st_mode & S_IFMT)};
}

// The names of a folder as the file system holds them: bytes, not text.
QList<QByteArray> rawEntries(const QByteArray& folder) {
    QList<QByteArray> names;
    DIR* d = ::opendir(folder.constData());
    if (!d) return names;
    while (const dirent* e = ::readdir(d))
        if (qstrcmp(e->d_name, ".") != 0 && qstrcmp(e->d_name, "..") != 0) names << QByteArray(e->d_name);
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

void symlinkAt(const QByteArray& to, const QByteArray& at) {
    ASSERT_EQ(::symlink(to.constData(), at.constData()), 0) << at.constData();
}

} // namespace

// A FIFO, a device, a socket or a folder at the final name or behind a link there is never removed,
// replaced or opened, by any writer and however it is put; the write fails and says what it is.
// The file may also come there after the copy was made: the put looks again.
TEST(StagedFile, NothingButARegularFileIsEverReplacedOrRemoved) {
    using Put = StagedFile::Put;
    using Placed = StagedFile::Placed;
    struct Kind {
        const char* what;
        std::function<bool(const QByteArray&)> make;
    };
    const Kind kinds[] = {
        {"a FIFO", [](const QByteArray& p) { return ::mkfifo(p.constData(), 0666) == 0; }},
        // /dev/null's own numbers: what a sysop links a file to in order to switch it off.
        {"a character device",
         [](const QByteArray& p) { return ::mknod(p.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0; }},
        {"a socket",
         [](const QByteArray& p) {
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             if (size_t(p.size()) >= sizeof address.sun_path) return false;
             std::memcpy(address.sun_path, p.constData(), size_t(p.size()));
             const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
             const bool bound = ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
             ::close(s);
             return bound;
         }},
        {"a folder", [](const QByteArray& p) { return ::mkdir(p.constData(), 0777) == 0; }},
    };
    struct Where {
        const char* what;
        bool link;
    } const places[] = {{"at the name", false}, {"behind a link", true}};
    struct When {
        const char* what;
        bool afterCreate; // the node comes while the copy is written
        Put how;
    } const whens[] = {
        {"there from the start", false, Put::Replace},
        {"there from the start, never over a file", false, Put::KeepExisting},
        {"made while the copy is written", true, Put::Replace},
        {"made while the copy is written, never over a file", true, Put::KeepExisting},
    };
    for (const Kind& kind : kinds)
        for (const Where& where : places)
            for (const When& when : whens) {
                SCOPED_TRACE(std::string(kind.what) + " " + where.what + ", " + when.what);
                QTemporaryDir dir;
                const QString name = dir.filePath("N1.mp3");
                const QByteArray node = QFile::encodeName(where.link ? dir.filePath("node") : name);
                if (where.link) symlinkAt("node", QFile::encodeName(name));
                // A container without the right to make device nodes: that kind is left out.
                if (!when.afterCreate && !kind.make(node)) {
                    std::cerr << kind.what << " cannot be made here: " << strerror(errno) << "\n";
                    continue;
                }
                const QList<QByteArray> before = rawEntries(QFile::encodeName(dir.path()));

                StagedFile file(name, kNaming);
                QString why;
                const bool created = file.create(&why);
                EXPECT_EQ(created, when.afterCreate) << why.toStdString();
                if (created) {
                    ASSERT_TRUE(file.write("new", 3));
                    ASSERT_TRUE(file.sync());
                    if (!kind.make(node)) continue;
                    const Placed placed = file.putInPlace(when.how, &why);
                    // Never over a file, a node there only has the name.
                    EXPECT_EQ(placed, when.how == Put::Replace ? Placed::Failed : Placed::NameTaken);
                }
                const Node made = nodeAt(node);
                if (when.how == Put::Replace || !created) {
                    EXPECT_TRUE(why.contains(QString(kind.what) + ", not a regular file"))
                        << why.toStdString();
                }
                // The news fetch removes the old copy first: not this.
                QString removeWhy;
                EXPECT_FALSE(StagedFile::removeFinalFile(name, &removeWhy));
                EXPECT_TRUE(removeWhy.contains(kind.what)) << removeWhy.toStdString();
                EXPECT_EQ(nodeAt(node), made) << "the node is as it was";
                EXPECT_NE(made.type, mode_t(S_IFREG));
                if (where.link) {
                    EXPECT_EQ(nodeAt(QFile::encodeName(name)).type, mode_t(S_IFLNK));
                }
                QList<QByteArray> after = rawEntries(QFile::encodeName(dir.path()));
                if (when.afterCreate) {
                    QList<QByteArray> expected = before;
                    expected << (where.link ? "node" : "N1.mp3");
                    std::sort(expected.begin(), expected.end());
                    EXPECT_EQ(after, expected) << "no temporary copy stays";
                } else {
                    EXPECT_EQ(after, before) << "no temporary copy stays";
                }
            }
}

// A link's text is the bytes it holds: a target named on an older system (Latin-1, no UTF-8) is
// the file written and the file removed, and its leftovers are its own, not those of a name that
// reads the same once decoded.
TEST(StagedFile, ALinksTextIsKeptAsTheBytesItHolds) {
    QTemporaryDir dir;
    const QByteArray root = QFile::encodeName(dir.path());
    const QByteArray folder = root + "/caf\xe9";
    ASSERT_EQ(::mkdir(folder.constData(), 0777), 0);
    const QByteArray target = folder + "/bulletin\xe9.mp3";
    const QByteArray other = folder + "/bulletin\xe8.mp3"; // decodes to the same text as target
    const QString name = dir.filePath("News1.mp3");
    symlinkAt("caf\xe9/bulletin\xe9.mp3", QFile::encodeName(name));
    // What a killed writer left beside each of the two.
    for (const QByteArray& file : {target, other}) {
        const QByteArray left = file + ".tarvelo-test-Ab12Z9";
        const int fd = ::open(left.constData(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }

    StagedFile::removeLeftovers(name, kNaming);
    EXPECT_EQ(rawEntries(folder), QList<QByteArray>({"bulletin\xe8.mp3.tarvelo-test-Ab12Z9"}));

    const auto save = [&](const QByteArray& bytes) {
        StagedFile file(name, kNaming);
        QString why;
        ASSERT_TRUE(file.create(&why)) << why.toStdString();
        EXPECT_TRUE(file.temporaryFile().startsWith(target));
        ASSERT_TRUE(file.write(bytes.constData(), bytes.size()));
        ASSERT_TRUE(file.sync());
        EXPECT_EQ(file.putInPlace(StagedFile::Put::Replace, &why), StagedFile::Placed::Yes)
            << why.toStdString();
    };
    save("first");
    save("second");
    EXPECT_EQ(bytesOf(name), "second") << "read back through the link";
    EXPECT_EQ(rawEntries(folder),
              QList<QByteArray>({"bulletin\xe8.mp3.tarvelo-test-Ab12Z9", "bulletin\xe9.mp3"}));
    EXPECT_EQ(nodeAt(QFile::encodeName(name)).type, mode_t(S_IFLNK));

    // The settings save writes through such a link the same way.
    IniText ini = IniText::readFile(name);
    ini.setValue("SETTINGS", "A", "kept");
    QString why;
    ASSERT_TRUE(ini.writeFile(name, &why)) << why.toStdString();
    EXPECT_EQ(IniText::readFile(name).value("SETTINGS", "A"), "kept");
    EXPECT_EQ(rawEntries(folder),
              QList<QByteArray>({"bulletin\xe8.mp3.tarvelo-test-Ab12Z9", "bulletin\xe9.mp3"}));

    EXPECT_TRUE(StagedFile::removeFinalFile(name));
    EXPECT_EQ(rawEntries(folder), QList<QByteArray>({"bulletin\xe8.mp3.tarvelo-test-Ab12Z9"}));
    EXPECT_EQ(nodeAt(QFile::encodeName(name)).type, mode_t(S_IFLNK));
}

// In a folder that is sticky and world-writable (one under /tmp), anyone may make a link: one
// made by another user is followed only when that user owns the folder, as the kernel's rule for
// such folders has it, whatever the machine's setting. Otherwise the write fails and says why,
// and the file the link points at is left as it is.
TEST(StagedFile, ALinkPlantedInASharedFolderIsFollowedOnlyAsTheKernelWould) {
    if (::geteuid() != 0) GTEST_SKIP() << "links of another user are made as root";
    constexpr uid_t kOther = 4242;
    struct Case {
        const char* what;
        mode_t folderMode;
        uid_t folderOwner, linkOwner;
        bool followed;
    } const cases[] = {
        {"another user's link in a shared folder of root's", 01777, 0, kOther, false},
        {"root's own link in that folder", 01777, 0, 0, true},
        {"the folder owner's link in their shared folder", 01777, kOther, kOther, true},
        {"another user's link in a folder that is not sticky", 0777, 0, kOther, true},
        {"another user's link in a sticky folder only its owner writes", 01755, 0, kOther, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString shared = dir.filePath("shared");
        const QString roots = dir.filePath("roots.conf");
        writeFile(roots, "root's");
        const QByteArray folder = QFile::encodeName(shared);
        ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
        ASSERT_EQ(::chown(folder.constData(), c.folderOwner, 0), 0);
        ASSERT_EQ(::chmod(folder.constData(), c.folderMode), 0);
        const QString name = shared + "/News1.mp3";
        symlinkAt(QFile::encodeName(roots), QFile::encodeName(name));
        ASSERT_EQ(::lchown(QFile::encodeName(name).constData(), c.linkOwner, 0), 0);

        for (const bool remove : {false, true}) {
            QString why;
            bool done;
            if (remove) {
                done = StagedFile::removeFinalFile(name, &why);
            } else {
                StagedFile file(name, kNaming);
                done = file.create(&why) && file.write("new", 3) &&
                       file.putInPlace(StagedFile::Put::Replace, &why) == StagedFile::Placed::Yes;
            }
            EXPECT_EQ(done, c.followed) << why.toStdString();
            if (!c.followed) {
                EXPECT_TRUE(why.contains("another user")) << why.toStdString();
                EXPECT_EQ(bytesOf(roots), "root's");
            }
        }
        EXPECT_EQ(QFile::exists(roots), !c.followed);
        EXPECT_EQ(nodeAt(QFile::encodeName(name)).type, mode_t(S_IFLNK)) << "the link stays";
        EXPECT_EQ(entries(shared), QStringList{"News1.mp3"});
    }
}

namespace {

// What a file is for those who may use it, as the tests look at it.
struct Seen {
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    QByteArray acl, note, trusted, hash; // the ACL and three extended attributes ("" when none)
    bool operator==(const Seen&) const = default;
};

void PrintTo(const Seen& s, std::ostream* os) {
    *os << s.owner << ":" << s.group << " " << std::oct << s.mode << std::dec << " acl "
        << s.acl.toHex().constData() << " note '" << s.note.constData() << "' trusted '"
        << s.trusted.constData() << "' hash '" << s.hash.constData() << "'";
}

QByteArray attribute(const QByteArray& path, const char* name) {
    char value[256];
    const ssize_t n = ::lgetxattr(path.constData(), name, value, sizeof value);
    return n < 0 ? QByteArray() : QByteArray(value, n);
}

void setAttribute(const QByteArray& path, const char* name, const QByteArray& value) {
    ASSERT_EQ(::lsetxattr(path.constData(), name, value.constData(), size_t(value.size()), 0), 0)
        << name << ": " << strerror(errno);
}

Seen seen(const QByteArray& path) {
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0) return {};
    return {st.st_uid,
            st.st_gid,
            mode_t(st.st_mode & 07777),
            attribute(path, "system.posix_acl_access"),
            attribute(path, "user.note"),
            attribute(path, "trusted.note"),
            attribute(path, "security.ima")};
}

// An ACL as the kernel keeps it: a version, then its entries in the kernel's order.
struct AclEntry {
    quint16 tag, perm;
    quint32 id;
};
constexpr quint16 kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kMask = 0x10, kOther = 0x20;
constexpr quint32 kNoId = 0xFFFFFFFF;

QByteArray acl(std::initializer_list<AclEntry> entries) {
    QByteArray bytes(4, '\0');
    qToLittleEndian<quint32>(2, bytes.data());
    for (const AclEntry& e : entries) {
        char entry[8];
        qToLittleEndian<quint16>(e.tag, entry);
        qToLittleEndian<quint16>(e.perm, entry + 2);
        qToLittleEndian<quint32>(e.id, entry + 4);
        bytes.append(entry, 8);
    }
    return bytes;
}

// The writers that replace a file: one that writes over it, the settings save, and one that
// removes the old file before it begins (the news fetch).
enum class Writer { Replacing, SettingsSave, RemovingFirst };
const std::pair<Writer, const char*> kWriters[] = {
    {Writer::Replacing, "a replacing writer"},
    {Writer::SettingsSave, "the settings save"},
    {Writer::RemovingFirst, "a writer that removes the old file first"},
};

bool replace(Writer writer, const QString& name, QString* why) {
    const auto write = [&](StagedFile& file) {
        return file.create(why) && file.write("new\n", 4, why) && file.sync(why) &&
               file.putInPlace(StagedFile::Put::Replace, why) == StagedFile::Placed::Yes;
    };
    switch (writer) {
    case Writer::Replacing: {
        StagedFile file(name, kNaming);
        return write(file);
    }
    case Writer::SettingsSave:
        return IniText::parse("new\n").writeFile(name, why);
    case Writer::RemovingFirst: {
        StagedFile::Attributes removed;
        if (!StagedFile::removeFinalFile(name, why, &removed)) return false;
        StagedFile file(name, kNaming);
        file.inheritFrom(removed);
        return write(file);
    }
    }
    return false;
}

} // namespace

// A file a writer replaces is the old file again for everyone who may use it: its owner and group
// (root may give any), its permissions with their set-ID bits, its ACL and its other extended
// attributes; a root session's save of the sysop's file leaves it the sysop's. What belongs to the
// content (its hash) is not handed on. A second hard link keeps the old file, as it always did.
TEST(StagedFile, AReplacedFileIsTheOldFileAgainForEveryoneWhoMayUseIt) {
    const bool root = ::geteuid() == 0;
    // Root gives the old file to another user, as the sysop's own file meets a root session.
    const uid_t owner = root ? kOtherUser : ::geteuid();
    const gid_t group = root ? 4243 : ::getegid();
    struct Case {
        const char* what;
        bool rootOnly;
        std::function<void(const QByteArray& file, const QByteArray& folder)> lay;
        const char* notHandedOn; // an attribute the new file has not, or none
    };
    const Case cases[] = {
        {"the sysop's 0600 file", false,
         [&](const QByteArray& f, const QByteArray&) {
             ASSERT_EQ(::chown(f.constData(), owner, owner), 0);
             ASSERT_EQ(::chmod(f.constData(), 0600), 0);
         },
         nullptr},
        {"0640 with the sysop's group", false,
         [&](const QByteArray& f, const QByteArray&) {
             ASSERT_EQ(::chown(f.constData(), owner, group), 0);
             ASSERT_EQ(::chmod(f.constData(), 0640), 0);
         },
         nullptr},
        {"set-ID bits, which a change of owner takes off", false,
         [&](const QByteArray& f, const QByteArray&) {
             ASSERT_EQ(::chown(f.constData(), owner, group), 0);
             ASSERT_EQ(::chmod(f.constData(), 06750), 0);
         },
         nullptr},
        {"an ACL entry for another user", false,
         [&](const QByteArray& f, const QByteArray&) {
             ASSERT_EQ(::chown(f.constData(), owner, group), 0);
             setAttribute(f, "system.posix_acl_access",
                          acl({{kUserObj, 6, kNoId},
                               {kUser, 4, 4244},
                               {kGroupObj, 0, kNoId},
                               {kMask, 4, kNoId},
                               {kOther, 0, kNoId}}));
         },
         nullptr},
        {"an extended attribute", false,
         [&](const QByteArray& f, const QByteArray&) { setAttribute(f, "user.note", "kept"); }, nullptr},
        {"no ACL in a folder whose default ACL would give the new file one", false,
         [&](const QByteArray& f, const QByteArray& folder) {
             ASSERT_EQ(::chmod(f.constData(), 0600), 0);
             setAttribute(folder, "system.posix_acl_default",
                          acl({{kUserObj, 6, kNoId},
                               {kUser, 6, 4244},
                               {kGroupObj, 4, kNoId},
                               {kMask, 6, kNoId},
                               {kOther, 4, kNoId}}));
         },
         nullptr},
        {"an attribute only root may set", true,
         [&](const QByteArray& f, const QByteArray&) { setAttribute(f, "trusted.note", "root's"); }, nullptr},
        {"the content's hash", true,
         [&](const QByteArray& f, const QByteArray&) { setAttribute(f, "security.ima", "old content"); },
         "security.ima"},
    };
    for (const auto& [writer, writerName] : kWriters)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(writerName) + ": " + c.what);
            if (c.rootOnly && !root) continue;
            QTemporaryDir dir;
            const QString name = dir.filePath("breviskd.ini");
            const QByteArray file = QFile::encodeName(name);
            writeFile(name, "old\n");
            c.lay(file, QFile::encodeName(dir.path()));
            if (HasFatalFailure()) return;
            Seen expected = seen(file);
            if (c.notHandedOn) expected.hash.clear();
            // A second name for the old file, which a save leaves to the old file.
            const QString second = dir.filePath("second.ini");
            ASSERT_EQ(::link(file.constData(), QFile::encodeName(second).constData()), 0);
            const Seen old = seen(QFile::encodeName(second));

            QString why;
            ASSERT_TRUE(replace(writer, name, &why)) << why.toStdString();
            EXPECT_EQ(bytesOf(name), "new\n");
            EXPECT_EQ(seen(file), expected);
            EXPECT_EQ(bytesOf(second), "old\n");
            EXPECT_EQ(seen(QFile::encodeName(second)), old);
            EXPECT_EQ(entries(dir.path()), QStringList({"breviskd.ini", "second.ini"}));
        }
}

// A file no writer replaces, made new, has the permissions the umask gives, its ACL those of its
// folder's default, and its owner this process.
TEST(StagedFile, AFileMadeNewTakesTheUmask) {
    for (const auto& [writer, writerName] : kWriters)
        for (const mode_t mask : {mode_t(022), mode_t(077), mode_t(027)}) {
            SCOPED_TRACE(std::string(writerName) + ", umask " + std::to_string(mask));
            QTemporaryDir dir;
            const QString name = dir.filePath("News1.mp3");
            const mode_t before = ::umask(mask);
            QString why;
            const bool made = replace(writer, name, &why);
            ::umask(before);
            ASSERT_TRUE(made) << why.toStdString();
            const Seen made_ = seen(QFile::encodeName(name));
            EXPECT_EQ(made_.mode, 0666 & ~mask);
            EXPECT_EQ(made_.owner, ::geteuid());
            EXPECT_EQ(made_.acl, QByteArray());
        }
}

// Written by a user who may not give the file every owner and group it had: the owner is this
// user, the group is kept where this user belongs to it, and a group that cannot be kept is not
// given what the old group was let do; an attribute this user may not see is left out. The save
// goes on in each case.
TEST(StagedFile, WhatAUserMayNotGiveIsLeftOutAndTheGroupGivenInsteadGetsNoMore) {
    if (!AsOtherUser::possible()) GTEST_SKIP() << "another user's files are made as root";
    constexpr uid_t kSomeoneElse = 4250;
    constexpr gid_t kForeignGroup = 4251; // the writing user is not in it
    struct Case {
        const char* what;
        uid_t owner;
        gid_t group;
        mode_t mode;
        QByteArray acl;
        bool trusted;
        Seen expected;
    };
    const QByteArray foreignAcl = acl({{kUserObj, 6, kNoId},
                                       {kUser, 4, 4244},
                                       {kGroupObj, 4, kNoId},
                                       {kMask, 4, kNoId},
                                       {kOther, 0, kNoId}});
    const QByteArray narrowedAcl = acl({{kUserObj, 6, kNoId},
                                        {kUser, 4, 4244},
                                        {kGroupObj, 0, kNoId},
                                        {kMask, 4, kNoId},
                                        {kOther, 0, kNoId}});
    const Case cases[] = {
        {"another user's file everyone may read",
         kSomeoneElse,
         kSomeoneElse,
         0644,
         {},
         false,
         {kOtherUser, kOtherGroup, 0644, {}, {}, {}, {}}},
        {"the user's file in a group the user is not in",
         kOtherUser,
         kForeignGroup,
         0640,
         {},
         false,
         {kOtherUser, kOtherGroup, 0600, {}, {}, {}, {}}},
        {"and with an ACL: its own entry for the group, not the mask",
         kOtherUser,
         kForeignGroup,
         0640,
         foreignAcl,
         false,
         {kOtherUser, kOtherGroup, 0640, narrowedAcl, {}, {}, {}}},
        {"an attribute only root may see",
         kOtherUser,
         kOtherGroup,
         0600,
         {},
         true,
         {kOtherUser, kOtherGroup, 0600, {}, {}, {}, {}}},
    };
    for (const auto& [writer, writerName] : kWriters)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(writerName) + ": " + c.what);
            QTemporaryDir dir;
            ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
            const QString name = dir.filePath("breviskd.ini");
            const QByteArray file = QFile::encodeName(name);
            writeFile(name, "old\n");
            ASSERT_EQ(::chown(file.constData(), c.owner, c.group), 0);
            ASSERT_EQ(::chmod(file.constData(), c.mode), 0);
            if (!c.acl.isEmpty()) setAttribute(file, "system.posix_acl_access", c.acl);
            if (c.trusted) setAttribute(file, "trusted.note", "root's");
            QString why;
            bool replaced;
            {
                AsOtherUser user;
                replaced = replace(writer, name, &why);
            }
            ASSERT_TRUE(replaced) << why.toStdString();
            EXPECT_EQ(bytesOf(name), "new\n");
            EXPECT_EQ(seen(file), c.expected);
        }
}

// openRegularFile looks at the file it opened, not only at the name before: another process may
// give the name to a FIFO, a folder or a device in the moment between the look and the open. What
// was opened is never read as the file, and a settings file so is read as its defaults, told.
TEST(StagedFile, WhatWasOpenedIsLookedAtOnceOpen) {
    struct Kind {
        const char* what;
        std::function<bool(const QByteArray&)> make;
    } const kinds[] = {
        {"a FIFO", [](const QByteArray& p) { return ::mkfifo(p.constData(), 0666) == 0; }},
        {"a folder", [](const QByteArray& p) { return ::mkdir(p.constData(), 0777) == 0; }},
        {"a character device",
         [](const QByteArray& p) { return ::mknod(p.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0; }},
    };
    for (const Kind& kind : kinds)
        for (const bool settings : {false, true}) {
            SCOPED_TRACE(std::string(kind.what) + (settings ? ", a settings file" : ""));
            QTemporaryDir dir;
            const QString name = dir.filePath("breviskd.ini");
            const QByteArray path = QFile::encodeName(name);
            writeFile(name, "[SETTINGS]\nA=the file's\n");
            bool swapped = false, made = true;
            failing_calls::Arm arm({.beforeOpen = [&](const char* opened) {
                if (swapped || path != opened) return;
                swapped = true;
                ::unlink(path.constData());
                made = kind.make(path);
            }});
            QString why;
            if (settings) {
                SettingsFile file(name);
                EXPECT_EQ(file.read("A", "default"), "default");
                why = file.readFailure();
            } else {
                QFile file;
                EXPECT_FALSE(openRegularFile(file, name, &why));
                EXPECT_FALSE(file.isOpen());
            }
            ASSERT_TRUE(swapped);
            if (!made) {
                std::cerr << kind.what << " cannot be made here: " << strerror(errno) << "\n";
                continue;
            }
            EXPECT_TRUE(why.contains(QString(kind.what) + ", not a regular file")) << why.toStdString();
        }
}
