// The running program places the suite's sound files at its first start: two copies that share
// one data folder (two nodes, each with its own settings folder) place them together without a
// word, and an end that comes while it places leaves each file whole under its name or not
// there, and nothing under a temporary name.
#include "engine/placed_files.h"
#include "engine/running_copy.h"
#include "support/loopback_server.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using namespace placed_files;
using namespace running_copy;

// The writing end of a named pipe that the program has opened to read (a copy of it has begun);
// -1 when it has not.
int openIfRead(const QString& pipe) {
    const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::fcntl(fd, F_SETFL, 0);
    return fd;
}

// The same, waiting for the program to open it; -1 when it has not by the bound, or has ended.
int openWhenRead(const QString& pipe, Program& program) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kBoundMs) {
        if (const int fd = openIfRead(pipe); fd >= 0) return fd;
        if (!program.runs(5)) return -1;
    }
    return -1;
}

void writeAll(int fd, QByteArrayView bytes) {
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n <= 0) return; // the program has gone
        done += n;
    }
}

} // namespace

TEST(SoundFilesInTheProgram, TwoCopiesThatShareADataFolderPlaceEveryFileWithoutAWord) {
    QTemporaryDir dir;
    const QString data = dir.filePath("data");
    std::unique_ptr<Program> copies[] = {
        std::make_unique<Program>(dir.filePath("node1"), data, QProcessEnvironment::systemEnvironment()),
        std::make_unique<Program>(dir.filePath("node2"), data, QProcessEnvironment::systemEnvironment())};
    for (auto& copy : copies) {
        ASSERT_TRUE(copy->started());
        copy->type("quit\n");
    }
    for (auto& copy : copies) {
        ASSERT_TRUE(copy->ends()) << copy->transcript().toStdString();
        EXPECT_TRUE(copy->endedCleanly()) << copy->transcript().toStdString();
        EXPECT_EQ(copy->lines.filter(QRegularExpression("^msgbox ")), QStringList{});
    }

    const Paths paths(dir.filePath("node1"), data);
    EXPECT_EQ(filesBelow(paths.driveRoot()).size(), sourcesOf(paths, everything()).size());
    expectEachFileWholeOrAbsent(paths);
}

// The end that comes while the files are placed: here a stop signal while the start-up's
// statistics post waits on a server that never answers (the start-up lets events run then).
// The files come through named pipes, so that the test says when each copy's reading ends: the
// stop comes with two files copied and the third half read; that one is let finish once the end
// has begun (the main window's settings saved), and any later one as soon as it is opened.
TEST(SoundFilesInTheProgram, AnEndWhileTheFilesArePlacedLeavesEachWholeOrAbsent) {
    QTemporaryDir dir;
    const QString source = dir.filePath("sounds"), settings = dir.filePath("settings");
    const Paths paths(settings, dir.filePath("data"));
    ASSERT_TRUE(QDir().mkpath(source));
    const QStringList names = ProgramFiles::names();
    QHash<QString, QByteArray> bytes;
    for (const QString& name : names) {
        ASSERT_EQ(::mkfifo(QFile::encodeName(source + "/" + name).constData(), 0600), 0);
        bytes.insert(name, QByteArray(3000, char('a' + bytes.size())));
    }
    SilentListener statistics;
    ASSERT_NE(statistics.port(), 0);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TARVELO_ASSET_DIR", source);
    env.insert("TARVELO_STATS_SERVER", QStringLiteral("127.0.0.1:%1").arg(statistics.port()));
    // A write to a pipe whose reader has gone fails rather than ending the test.
    const auto pipeAction = std::signal(SIGPIPE, SIG_IGN);

    Program program(settings, paths.dataDir(), env);
    ASSERT_TRUE(program.started());
    for (const QString& name : names.mid(0, 2)) {
        const int fd = openWhenRead(source + "/" + name, program);
        ASSERT_GE(fd, 0) << program.transcript().toStdString();
        writeAll(fd, bytes[name]);
        ::close(fd);
    }
    const QString& held = names[2];
    const int heldFd = openWhenRead(source + "/" + held, program);
    ASSERT_GE(heldFd, 0) << program.transcript().toStdString();
    writeAll(heldFd, QByteArrayView(bytes[held]).first(1000));
    ::kill(pid_t(program.pid()), SIGTERM);
    QElapsedTimer clock;
    clock.start();
    while (!QFileInfo::exists(settings + "/quobrin.ini") && program.runs(5) && clock.elapsed() < kBoundMs) {
    }
    writeAll(heldFd, QByteArrayView(bytes[held]).sliced(1000));
    ::close(heldFd);
    while (program.runs(5) && clock.elapsed() < kBoundMs)
        for (const QString& name : names.mid(3))
            if (const int fd = openIfRead(source + "/" + name); fd >= 0) {
                writeAll(fd, bytes[name]);
                ::close(fd);
            }
    ASSERT_TRUE(program.ends());
    std::signal(SIGPIPE, pipeAction);
    EXPECT_TRUE(program.endedCleanly()) << program.transcript().toStdString();
    EXPECT_EQ(program.lines.value(program.lines.size() - 1), "ended") << program.transcript().toStdString();

    EXPECT_EQ(temporaryCopiesBelow(paths.dataDir()), QStringList{});
    for (const QString& file : filesBelow(paths.driveRoot())) {
        const QString name = QFileInfo(file).fileName();
        ASSERT_TRUE(bytes.contains(name)) << "left behind: " << file.toStdString();
        EXPECT_EQ(bytesOf(paths.driveRoot() + "/" + file), bytes[name]) << file.toStdString();
    }
}
