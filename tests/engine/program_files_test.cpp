// Placing the suite's own sound files: every folder filled once, the sysop's own files and the
// folders' letter case kept, no half file under a final name, and a folder that cannot be
// filled told with why.
#include "support/fixture.h"
#include "support/script_run.h"

#include "engine/program_files.h"
#include "repeater/clock_voices.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>

#include <gtest/gtest.h>

namespace {

std::vector<ProgramFiles::Placement> everything() {
    auto all = ProgramFiles::placements();
    for (auto& p : ClockVoices::toPlace())
        all.push_back(p);
    return all;
}

// Every file below folder, relative to it.
QStringList filesBelow(const QString& folder) {
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Each file below the drive root is a whole copy of its source under its own name; a missing
// file is no fault here.
void expectEachFileWholeOrAbsent(const Paths& paths) {
    QHash<QString, QString> sourceOf; // by the local path of the target, in lower case
    for (const auto& p : everything()) {
        const QStringList names =
            p.names.isEmpty() ? QDir(p.sourceDir).entryList({"*.wav"}, QDir::Files) : p.names;
        for (const QString& name : names)
            sourceOf.insert((paths.local(p.folder) + "/" + name).toLower(), QDir(p.sourceDir).filePath(name));
    }
    for (const QString& file : filesBelow(paths.driveRoot())) {
        const QString path = paths.driveRoot() + "/" + file;
        ASSERT_TRUE(sourceOf.contains(path.toLower())) << "left behind: " << file.toStdString();
        EXPECT_EQ(bytesOf(path), bytesOf(sourceOf.value(path.toLower()))) << file.toStdString();
    }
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
    EXPECT_TRUE(files.filter(".part").isEmpty());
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
            const QStringList files = filesBelow(paths.driveRoot());
            std::fprintf(stderr, "temporary copies left: %d\n", int(files.filter(".part").size()));
        };
        // The end comes once the copying is under way.
        while (filesBelow(paths.driveRoot()).isEmpty()) {
        }
        end.end(ExitStatus::Refused);
    };
    EXPECT_EXIT(endWhilePlacing(), testing::ExitedWithCode(int(ExitStatus::Refused)),
                "temporary copies left: 0\n");
}
