// Placing the suite's own sound files: every folder filled once, the sysop's own files and the
// folders' letter case kept, no half file under a final name, a folder that cannot be filled
// told with why, another copy of the suite placing in the same folders no failure, what a start
// cut short left removed, and a stop that stops.
#include "support/failing_calls.h"
#include "support/fixture.h"
#include "support/script_run.h"

#include "engine/placed_files.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using namespace placed_files;

void writeBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(SoundFilePlacing, FillsEveryFolderOnceWithWholeCopies) {
    TestSuite ts;
    const Paths& paths = ts.suite->paths();
    const auto placed = ProgramFiles::place(paths, everything(), ProgramFiles::Sync::AtTheEnd);
    EXPECT_TRUE(placed.folders.isEmpty()) << placed.message().toStdString();
    const QStringList files = filesBelow(paths.driveRoot());
    ASSERT_EQ(placed.count, files.size());
    EXPECT_GT(placed.count, 400) << "the build's voices are missing";
    EXPECT_EQ(temporaryCopiesBelow(paths.driveRoot()), QStringList{});
    const QString voices = ProgramFiles::defaultSourceDir() + "/voices";
    EXPECT_EQ(bytesOf(paths.local("C:\\Tolvaine\\M_UK\\Hour.wav")), bytesOf(voices + "/M_UK/Hour.wav"));
    EXPECT_EQ(bytesOf(paths.local(ProgramFiles::kFolder + "RF.wav")),
              bytesOf(ProgramFiles::defaultSourceDir() + "/RF.wav"));
    // The program folder holds its own files and the first voice's words.
    EXPECT_TRUE(files.contains("Program Files/Tarvelo/EndNews.wav"));
    EXPECT_TRUE(files.contains("Program Files/Tarvelo/DingDong.wav"));

    const auto again = ProgramFiles::place(paths, everything(), ProgramFiles::Sync::AtTheEnd);
    EXPECT_EQ(again.count, 0);
    EXPECT_EQ(filesBelow(paths.driveRoot()), files);
}

TEST(SoundFilePlacing, KeepsTheSysopsFilesAndFoldersWhateverTheirLetterCase) {
    TestSuite ts;
    const Paths& paths = ts.suite->paths();
    const QString own = paths.driveRoot() + "/program files/TARVELO/endnews.WAV";
    writeBytes(own, "the sysop's own");
    // An interrupted earlier start left a temporary copy.
    writeBytes(paths.driveRoot() + "/program files/TARVELO/RF.wav.part", "half");

    const auto placed = ProgramFiles::place(paths, ProgramFiles::placements(), ProgramFiles::Sync::None);
    EXPECT_EQ(placed.count, ProgramFiles::names().size() - 1);
    EXPECT_EQ(bytesOf(own), "the sysop's own");
    const QStringList files = filesBelow(paths.driveRoot());
    EXPECT_EQ(files.size(), ProgramFiles::names().size()) << files.join(", ").toStdString();
    EXPECT_TRUE(files.contains("program files/TARVELO/RF.wav"));
    EXPECT_EQ(bytesOf(paths.local(ProgramFiles::kFolder + "RF.wav")),
              bytesOf(ProgramFiles::defaultSourceDir() + "/RF.wav"));
    EXPECT_TRUE(ProgramFiles::complete(paths));
}

// The sysop's links among the sound files: one to their own file is left alone; one whose file is
// not there yet is filled where it points, and stays a link. A FIFO at a name, or behind a link
// there, is left alone too, and the rest of the folder is placed all the same.
TEST(SoundFilePlacing, TheSysopsLinksStayLinksAndAreFilledWhereTheyPoint) {
    TestSuite ts;
    const Paths& paths = ts.suite->paths();
    const QString program = paths.local(ProgramFiles::kFolder), mine = ts.dataDir.filePath("mine");
    ASSERT_TRUE(QDir().mkpath(program));
    ASSERT_TRUE(QDir().mkpath(mine));
    writeBytes(mine + "/beacon.wav", "the sysop's own");
    const auto link = [](const QString& to, const QString& at) {
        ASSERT_EQ(::symlink(QFile::encodeName(to).constData(), QFile::encodeName(at).constData()), 0);
    };
    link(mine + "/beacon.wav", program + "/Beacon.wav");
    link(mine + "/warn.wav", program + "/WarnNews.wav");
    ASSERT_EQ(::mkfifo(QFile::encodeName(program + "/IP.wav").constData(), 0666), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(mine + "/rf.fifo").constData(), 0666), 0);
    link(mine + "/rf.fifo", program + "/RF.wav");

    const auto placed = ProgramFiles::place(paths, ProgramFiles::placements(), ProgramFiles::Sync::AtTheEnd);
    EXPECT_TRUE(placed.folders.isEmpty()) << placed.message().toStdString();
    EXPECT_EQ(placed.count, ProgramFiles::names().size() - 3);
    struct stat st {};
    for (const QString& fifo : {program + "/IP.wav", mine + "/rf.fifo"}) {
        ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << fifo.toStdString();
    }
    EXPECT_TRUE(QFileInfo(program + "/RF.wav").isSymLink());
    EXPECT_EQ(bytesOf(mine + "/beacon.wav"), "the sysop's own");
    EXPECT_EQ(bytesOf(mine + "/warn.wav"), bytesOf(ProgramFiles::defaultSourceDir() + "/WarnNews.wav"));
    EXPECT_EQ(QFileInfo(program + "/Beacon.wav").symLinkTarget(), mine + "/beacon.wav");
    EXPECT_EQ(QFileInfo(program + "/WarnNews.wav").symLinkTarget(), mine + "/warn.wav");
    EXPECT_EQ(QDir(mine).entryList(QDir::Files, QDir::Name), QStringList({"beacon.wav", "warn.wav"}));
}

// A start that was cut short (a copy killed while it placed, a machine that went down) leaves
// its temporary copies, often beside the whole files that another copy or a later start placed.
// The next start removes them, in this version's naming and the earlier ones', but only copies
// of the suite's own files: the sysop's files that merely look alike stay.
TEST(SoundFilePlacing, AStartRemovesTheTemporaryCopiesACutShortStartLeft) {
    TestSuite ts;
    const Paths& paths = ts.suite->paths();
    ASSERT_TRUE(ProgramFiles::place(paths, everything(), ProgramFiles::Sync::None).folders.isEmpty());
    const QString program = paths.local(ProgramFiles::kFolder);
    const QString voice = paths.local("C:\\Tolvaine\\M\\");
    ASSERT_TRUE(QFile::remove(program + "/IP.wav"));
    const QStringList leftovers = {
        program + "/EndNews.wav.part",                  // beside its whole file, as named before
        program + "/WarnNews.wav.tarvelo-place-Xy12Z9", // beside its whole file
        program + "/IP.wav.tarvelo-place-abc123",       // its file not there
        voice + "/Hour.wav.part",                       // a voice's words
        voice + "/Hour.wav.tarvelo-place-000000",
    };
    const QStringList sysops = {
        program + "/Notes.part",
        program + "/Mine.wav.tarvelo-place-Xy12Z9",
        program + "/Beacon.wav.tarvelo-place-Xy12Z",
        program + "/Beacon.wav.part.txt",
        voice + "/Hour.wav.tarvelo-place-Xy12Z9.bak",
    };
    for (const QString& file : leftovers + sysops)
        writeBytes(file, "half");

    const auto placed = ProgramFiles::place(paths, everything(), ProgramFiles::Sync::None);
    EXPECT_TRUE(placed.folders.isEmpty()) << placed.message().toStdString();
    EXPECT_EQ(placed.count, 1);
    for (const QString& file : leftovers)
        EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
    for (const QString& file : sysops)
        EXPECT_EQ(bytesOf(file), "half") << file.toStdString();
    EXPECT_EQ(bytesOf(program + "/IP.wav"), bytesOf(ProgramFiles::defaultSourceDir() + "/IP.wav"));
}

// Two nodes' copies of the suite may share one data folder, and so place the same files at the
// same time. Here the other copy acts between this one's steps (in the question whether to stop,
// asked before each copy and once after the last): neither reports a failure, each file ends
// whole under its name with nothing temporary left, and a file the sysop put there meanwhile is
// kept as it is.
TEST(SoundFilePlacing, AnotherCopyAtWorkInTheSameFoldersCausesNoFailure) {
    enum class Puts { Nothing, ItsWholeCopy, TheSysopsOwn };
    struct Case {
        const char* what;
        bool removesOurs; // its start takes this copy's temporary files for leftovers
        Puts puts;        // what comes under the file's name meanwhile
    };
    const Case cases[] = {
        {"its start removes this copy's temporary files", true, Puts::Nothing},
        {"it names its copies first", false, Puts::ItsWholeCopy},
        {"it names its copies first, and its start removed this copy's", true, Puts::ItsWholeCopy},
        {"the sysop puts their own files there meanwhile", false, Puts::TheSysopsOwn},
    };
    const QString source = ProgramFiles::defaultSourceDir();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestSuite ts;
        const Paths& paths = ts.suite->paths();
        const QString folder = paths.local(ProgramFiles::kFolder);
        const auto otherCopy = [&] {
            for (const QString& file : QDir(folder).entryList(QDir::Files)) {
                if (!isTemporaryCopy(file)) continue;
                const QString name = file.left(file.lastIndexOf('.'));
                if (c.puts != Puts::Nothing && !QFileInfo::exists(folder + "/" + name))
                    writeBytes(folder + "/" + name, c.puts == Puts::ItsWholeCopy
                                                        ? bytesOf(source + "/" + name)
                                                        : QByteArray("the sysop's own"));
                if (c.removesOurs) QFile::remove(folder + "/" + file);
            }
            return false;
        };
        const auto placed =
            ProgramFiles::place(paths, ProgramFiles::placements(), ProgramFiles::Sync::AtTheEnd, otherCopy);
        EXPECT_TRUE(placed.folders.isEmpty()) << placed.message().toStdString();
        EXPECT_EQ(temporaryCopiesBelow(paths.driveRoot()), QStringList{});
        for (const QString& name : ProgramFiles::names())
            EXPECT_EQ(bytesOf(folder + "/" + name), c.puts == Puts::TheSysopsOwn
                                                        ? QByteArray("the sysop's own")
                                                        : bytesOf(source + "/" + name))
                << name.toStdString();
    }
}

// The copy written again because another copy's start took it for a leftover (here while the
// placing brings its files to the disk), on a disk that cannot keep it: the folder is told, and
// the copy is closed and gone.
TEST(SoundFilePlacing, ACopyWrittenAgainOnADiskThatFailsIsClosedAndGone) {
    TestSuite ts;
    const Paths& paths = ts.suite->paths();
    const QString folder = paths.local(ProgramFiles::kFolder);
    const qsizetype open = failing_calls::openDescriptors();
    failing_calls::Arm arm({.fsyncError = EIO, .beforeSyncfs = [&] {
                                for (const QString& file : temporaryCopiesBelow(folder))
                                    QFile::remove(folder + "/" + file);
                            }});
    const auto placed = ProgramFiles::place(paths, ProgramFiles::placements(), ProgramFiles::Sync::AtTheEnd);
    EXPECT_EQ(placed.folders, QStringList{folder + " (" + QString::fromLocal8Bit(strerror(EIO)) + ")"});
    EXPECT_EQ(failing_calls::openDescriptors(), open);
    EXPECT_EQ(filesBelow(paths.driveRoot()), QStringList{});
}

// A disk that cannot say it kept the copies (every sync fails): no copy is named as if it were
// whole on the disk, each folder is told with why, and nothing stays behind or open.
TEST(SoundFilePlacing, CopiesTheDiskMayNotHaveKeptAreNotNamed) {
    TestSuite ts;
    const Paths& paths = ts.suite->paths();
    const qsizetype open = failing_calls::openDescriptors();
    const auto all = everything();
    ProgramFiles::Placed placed;
    {
        failing_calls::Arm arm({.syncfsError = EIO});
        placed = ProgramFiles::place(paths, all, ProgramFiles::Sync::AtTheEnd);
    }
    EXPECT_EQ(placed.count, 0);
    const QString why = " (" + QString::fromLocal8Bit(strerror(EIO)) + ")";
    QStringList told;
    for (const auto& p : all)
        told << paths.local(p.folder) + why;
    told.removeDuplicates();
    told.sort();
    QStringList folders = placed.folders;
    folders.sort();
    EXPECT_EQ(folders, told);
    EXPECT_EQ(filesBelow(paths.driveRoot()), QStringList{});
    EXPECT_EQ(failing_calls::openDescriptors(), open);

    // The next start, on a disk that keeps them, places them all.
    const auto again = ProgramFiles::place(paths, all, ProgramFiles::Sync::AtTheEnd);
    EXPECT_TRUE(again.folders.isEmpty()) << again.message().toStdString();
    EXPECT_EQ(again.count, filesBelow(paths.driveRoot()).size());
    EXPECT_GT(again.count, 400);
}

// A sound file's name that is a link into another folder (maybe another disk) is written there,
// so that folder is the one to sync: with every sync failing, the copy there is not named either,
// and the folder of the name is told.
TEST(SoundFilePlacing, ACopyWrittenThroughALinkIsNamedOnlyOnceTheFolderItStandsInIsSynced) {
    TestSuite ts;
    const Paths& paths = ts.suite->paths();
    const QString program = paths.local(ProgramFiles::kFolder);
    const QString elsewhere = ts.dataDir.filePath("elsewhere");
    ASSERT_TRUE(QDir().mkpath(program));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere + "/EndNews.wav").constData(),
                        QFile::encodeName(program + "/EndNews.wav").constData()),
              0);
    const std::vector<ProgramFiles::Placement> one = {
        {ProgramFiles::kFolder, ProgramFiles::defaultSourceDir(), {"EndNews.wav"}}};
    ProgramFiles::Placed placed;
    {
        failing_calls::Arm arm({.syncfsError = EIO});
        placed = ProgramFiles::place(paths, one, ProgramFiles::Sync::AtTheEnd);
    }
    EXPECT_EQ(placed.count, 0);
    EXPECT_EQ(placed.folders, QStringList{program + " (" + QString::fromLocal8Bit(strerror(EIO)) + ")"});
    EXPECT_EQ(QDir(elsewhere).entryList(QDir::Files | QDir::Hidden), QStringList{});
    EXPECT_TRUE(QFileInfo(program + "/EndNews.wav").isSymLink());

    // Once that folder is synced, the copy takes its name there, and the link stays.
    placed = ProgramFiles::place(paths, one, ProgramFiles::Sync::AtTheEnd);
    EXPECT_EQ(placed.count, 1);
    EXPECT_EQ(QDir(elsewhere).entryList(QDir::Files | QDir::Hidden), QStringList{"EndNews.wav"});
    EXPECT_TRUE(QFileInfo(program + "/EndNews.wav").isSymLink());
}

TEST(SoundFilePlacing, AFolderThatCannotBeFilledIsToldWithWhy) {
    struct Case {
        const char* what;
        std::function<void(TestSuite&)> spoil;
        std::function<void()> undo;
        QString why; // for the program folder
    };
    rlimit normal{};
    getrlimit(RLIMIT_FSIZE, &normal);
    const Case cases[] = {
        {"the drive is a file",
         [](TestSuite& ts) { writeBytes(ts.suite->paths().driveRoot(), "not a folder"); }, [] {},
         "is a file, not a folder"},
        {"the disk takes no more (a file size limit)",
         [&normal](TestSuite&) {
             std::signal(SIGXFSZ, SIG_IGN);
             rlimit small{1024, normal.rlim_max}; // the soft limit only, so that it can be lifted again
             setrlimit(RLIMIT_FSIZE, &small);
         },
         [&normal] { setrlimit(RLIMIT_FSIZE, &normal); }, "File too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestSuite ts;
        const Paths& paths = ts.suite->paths();
        c.spoil(ts);
        const auto placed = ProgramFiles::place(paths, everything(), ProgramFiles::Sync::AtTheEnd);
        c.undo();
        // One line per folder, each naming it and why.
        EXPECT_EQ(placed.folders.size(), 7) << placed.message().toStdString();
        const QString program = paths.local(ProgramFiles::kFolder);
        const QStringList line = placed.folders.filter(program + " (");
        ASSERT_EQ(line.size(), 1) << placed.message().toStdString();
        EXPECT_TRUE(line[0].contains(c.why)) << line[0].toStdString();
        EXPECT_TRUE(placed.message().startsWith("The suite's own sound files could not be placed"));
        // Nothing half written stays behind, under its name or a temporary one.
        if (QFileInfo(paths.driveRoot()).isDir()) {
            EXPECT_EQ(filesBelow(paths.driveRoot()), QStringList{});
        }
    }
}

// A source the disk fails part of the way through (or at its first byte) is never placed cut
// short, since a placed file is never placed again: its folder is told with the source and why,
// the folder's other files are placed, and the next start places the file whole.
TEST(SoundFilePlacing, ASourceThatCannotBeReadWholeIsNotPlaced) {
    for (const qint64 after : {qint64(0), qint64(4096)}) {
        SCOPED_TRACE(after);
        TestSuite ts;
        const Paths& paths = ts.suite->paths();
        const QString source = ProgramFiles::defaultSourceDir() + "/RF.wav";
        const QString program = paths.local(ProgramFiles::kFolder);
        ASSERT_GT(QFileInfo(source).size(), after);
        ProgramFiles::Placed placed;
        {
            failing_calls::Arm arm(
                {.failReadsOf = QFile::encodeName(source), .failReadsAfter = after, .readError = EIO});
            placed = ProgramFiles::place(paths, ProgramFiles::placements(), ProgramFiles::Sync::AtTheEnd);
        }
        ASSERT_EQ(placed.folders.size(), 1) << placed.message().toStdString();
        EXPECT_TRUE(placed.folders[0].startsWith(program + " (" + source + ": "))
            << placed.folders[0].toStdString();
        EXPECT_FALSE(QFileInfo::exists(program + "/RF.wav"));
        EXPECT_TRUE(QFileInfo::exists(program + "/EndNews.wav"));
        EXPECT_EQ(temporaryCopiesBelow(paths.driveRoot()), QStringList{});

        const auto again =
            ProgramFiles::place(paths, ProgramFiles::placements(), ProgramFiles::Sync::AtTheEnd);
        EXPECT_TRUE(again.folders.isEmpty()) << again.message().toStdString();
        EXPECT_EQ(again.count, 1);
        EXPECT_EQ(bytesOf(program + "/RF.wav"), bytesOf(source));
    }
}

TEST(SoundFilePlacing, TheRunningProgramTellsOnceAndStartsAllTheSame) {
    QTemporaryDir data;
    writeBytes(data.filePath("drive_c"), "not a folder");
    const ScriptRun r = runScript("caption Form5\nquit\n", {"--callsign", "W1AW-L"}, QString(), data.path());
    const QStringList boxes = r.lines.filter(QRegularExpression("^msgbox "));
    ASSERT_EQ(boxes.size(), 1) << r.transcript().toStdString();
    EXPECT_TRUE(boxes[0].startsWith("msgbox Tarvelo | The suite's own sound files could not be placed"));
    EXPECT_TRUE(boxes[0].contains(data.filePath("drive_c/Tolvaine/F") + " (" + data.filePath("drive_c") +
                                  " is a file, not a folder)"))
        << boxes[0].toStdString();
    EXPECT_TRUE(r.lines.contains("caption Form5 Tarvelo    W1AW-L   v1.3.0")) << r.transcript().toStdString();
    EXPECT_EQ(r.exitCode, 0);
}

// The program may end while its files are placed: the placing stops, and each file is whole
// under its name or not there, with nothing left under a temporary name.
TEST(SoundFilePlacing, AStopPartWayLeavesEachFileWholeOrAbsent) {
    struct Case {
        const char* when;
        int copiesBeforeTheStop; // -1: no stop
    };
    const Case cases[] = {{"before the first copy", 0}, {"after some copies", 40}, {"no stop", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        TestSuite ts;
        const Paths& paths = ts.suite->paths();
        std::atomic<int> asked{0};
        const auto placed = ProgramFiles::place(paths, everything(), ProgramFiles::Sync::AtTheEnd, [&] {
            return c.copiesBeforeTheStop >= 0 && asked++ >= c.copiesBeforeTheStop;
        });
        expectEachFileWholeOrAbsent(paths);
        EXPECT_EQ(placed.count, filesBelow(paths.driveRoot()).size());
        if (c.copiesBeforeTheStop < 0) {
            EXPECT_GT(placed.count, 400);
        }
    }

    // On a thread of its own, as the program places them, stopped while it runs.
    TestSuite ts;
    const Paths& paths = ts.suite->paths();
    ProgramFiles::Placing placing(paths, everything(), ProgramFiles::Sync::AtTheEnd);
    EXPECT_TRUE(placing.stop(std::chrono::seconds(30)));
    expectEachFileWholeOrAbsent(paths);
    EXPECT_EQ(placing.result().count, filesBelow(paths.driveRoot()).size());
}

// A stop asked part-way lets the copies under way finish and no other begin: the end that asks
// it waits for the placing, and a first start has some 500 files to copy.
TEST(SoundFilePlacing, NoCopyBeginsOnceTheStopIsAsked) {
    QTemporaryDir source;
    for (int i = 0; i < 20; ++i)
        writeBytes(source.filePath(QString("%1.wav").arg(i, 2, 10, QChar('0'))), QByteArray(1000, 'x'));
    // The source folder tells which of its files are opened, and so how many copies began.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, QFile::encodeName(source.path()).constData(), IN_OPEN), 0);
    const auto filesOpened = [watch] {
        int count = 0;
        alignas(inotify_event) char events[16384];
        for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;)
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                if (event->len > 0 && !(event->mask & IN_ISDIR)) ++count;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        return count;
    };

    const int copiesBeforeTheStop = 5;
    int asked = 0, begunBeforeTheStop = -1;
    TestSuite ts;
    const auto placed = ProgramFiles::place(ts.suite->paths(), {{"C:\\Tolvaine\\M\\", source.path(), {}}},
                                            ProgramFiles::Sync::None, [&] {
                                                if (++asked <= copiesBeforeTheStop) return false;
                                                if (begunBeforeTheStop < 0)
                                                    begunBeforeTheStop = filesOpened();
                                                return true;
                                            });
    EXPECT_EQ(begunBeforeTheStop, copiesBeforeTheStop);
    EXPECT_EQ(filesOpened(), 0) << "copies began after the stop";
    EXPECT_EQ(placed.count, 0);
    EXPECT_EQ(filesBelow(ts.suite->paths().driveRoot()), QStringList{});
    ::close(watch);
}

// The process's end, whatever road calls it, stops a placing under way before its last words:
// the process ends without destructors, so nothing else would wait for the copying threads.
TEST(SoundFilePlacingDeathTest, TheProcessEndStopsThePlacingFirst) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto endWhilePlacing = [] {
        TestSuite ts;
        const Paths& paths = ts.suite->paths();
        ProgramFiles::Placing placing(paths, everything(), ProgramFiles::Sync::AtTheEnd);
        ProcessEnd end;
        end.stopWorkFirst.push_back([&] { placing.stop(std::chrono::seconds(30)); });
        end.beforeExit = [&] {
            std::fprintf(stderr, "temporary copies left: %d\n",
                         int(temporaryCopiesBelow(paths.driveRoot()).size()));
        };
        // The end comes once the copying is under way.
        while (filesBelow(paths.driveRoot()).isEmpty()) {
        }
        end.end(ExitStatus::Refused);
    };
    EXPECT_EXIT(endWhilePlacing(), testing::ExitedWithCode(int(ExitStatus::Refused)),
                "temporary copies left: 0\n");
}
