// The sysop's files met by the whole program: a settings file or the lock file that is a FIFO
// nobody writes never holds the start up; a settings file not read whole is told and never written
// over; a root session leaves the sysop's settings files the sysop's.
#include "support/hold_open.h"
#include "support/other_user.h"
#include "support/qt_printers.h"
#include "support/script_run.h"

#include "runtime/services.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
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

namespace {

// The settings and data folders of a sysop, who is another user where the test runs as root (and
// the test's own user otherwise): a root session meets the sysop's files so.
struct SysopFolders {
    QTemporaryDir dir;
    QString settings = dir.filePath("settings"), data = dir.filePath("data");
    SysopFolders() {
        for (const QString& folder : {settings, data}) {
            QDir().mkpath(folder);
            if (AsOtherUser::possible()) {
                EXPECT_EQ(::chown(QFile::encodeName(folder).constData(), kOtherUser, kOtherGroup), 0);
            }
        }
        ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    }
    // The sysop runs the program.
    ScriptStart sysop() const {
        ScriptStart start{{"--callsign", "W1AW-L"}, settings, data, {}};
        if (AsOtherUser::possible()) {
            start.user = int(kOtherUser);
            start.group = int(kOtherGroup);
            start.environment.insert("HOME", dir.path());
        }
        start.umask = 077;
        return start;
    }
    QString file(const QString& bareName) const { return settings + "/" + bareName; }
};

struct FileState {
    ino_t inode = 0;
    off_t size = 0;
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    bool operator==(const FileState&) const = default;
};

FileState stateOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
    return {st.st_ino, st.st_size, mode_t(st.st_mode & 07777), st.st_uid, st.st_gid};
}

void PrintTo(const FileState& s, std::ostream* os) {
    *os << "inode " << s.inode << ", " << s.size << " bytes, mode " << std::oct << s.mode << std::dec << ", "
        << s.owner << ":" << s.group;
}

const QString kNewsAddress = QStringLiteral("http://sysop.example/news.mp3");
const QString kNewsDefault = QStringLiteral("ftp://ftp.example.com/pub/news/newscast.mp3");

} // namespace

// A settings file that is there but not read whole (no permission, a disk that fails at its first
// read or part of the way, far larger than a settings file) gives its window the defaults with one
// line on standard error, and "Save / Exit" leaves it as it is and tells so: in the box, on
// standard error, and by its exit code.
TEST(SysopFilesConsole, ASettingsFileNotReadWholeIsToldAndKeptThroughSaveExit) {
    const QString eio = QString::fromLocal8Bit(strerror(EIO));
    struct Case {
        const char* what;
        mode_t mode;
        qint64 sparseSize;     // the file is made this long, with a hole
        qint64 failReadsAfter; // -1: no read fails
        QString why;
    } const cases[] = {
        {"no permission", 0000, 0, -1, QString::fromLocal8Bit(strerror(EACCES))},
        {"an I/O error at the first read", 0600, 0, 0, eio},
        {"an I/O error part of the way", 0600, 0, 20, eio},
        {"a sparse file of 64 MiB", 0600, qint64(64) << 20, -1, "67108864 bytes, more than the 1 MiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SysopFolders sysop;
        const QString path = sysop.file("breviskd.ini");
        const QByteArray file = QFile::encodeName(path);
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(("[SETTINGS]\nTXTURL11=" + kNewsAddress + "\n").toUtf8());
        }
        if (c.sparseSize) {
            ASSERT_EQ(::truncate(file.constData(), c.sparseSize), 0);
        }
        if (AsOtherUser::possible()) {
            ASSERT_EQ(::chown(file.constData(), kOtherUser, kOtherGroup), 0);
        }
        ASSERT_EQ(::chmod(file.constData(), c.mode), 0);
        const FileState before = stateOf(path);

        ScriptStart start = sysop.sysop();
        if (c.failReadsAfter >= 0) failReads(start.environment, path, c.failReadsAfter);
        const ScriptRun r = runScript("get Form13.txtURL11\nclick Form5.Command5\n", start);
        const std::string transcript = (r.transcript() + "\n" + r.errorLines.join('\n')).toStdString();

        EXPECT_TRUE(r.lines.contains("value Form13.txtURL11 " + kNewsDefault)) << transcript;
        EXPECT_EQ(r.errorLines.filter(path + ": " + c.why).size(), 1) << transcript;
        EXPECT_TRUE(r.errorLines.filter(path + ": ").filter("the defaults are used").size() == 1)
            << transcript;
        // The save: its line on standard error, the box, the exit code.
        EXPECT_EQ(r.errorLines.filter("Form13 save failed: " + path + ": not read: " + c.why).size(), 1)
            << transcript;
        EXPECT_EQ(r.lines
                      .filter(QRegularExpression(
                          "^msgbox Tarvelo \\| These settings files could not be written; "
                          "their changes are lost:.*breviskd.ini \\(not read: " +
                          QRegularExpression::escape(c.why) + ".*the window's changes are not saved\\)$"))
                      .size(),
                  1)
            << transcript;
        EXPECT_EQ(r.exitCode, int(ExitStatus::Failed)) << transcript;
        EXPECT_EQ(stateOf(path), before) << "never written over";
    }
}

// The whole road of a sysop whose settings a root session saved: the sysop (umask 077) keeps a news
// address and a conference password and ends with "Save / Exit"; root ends a session on that
// folder the same way; the sysop's next start has both, and its "Save / Exit" keeps them. Every
// settings file stays the sysop's, 0600.
TEST(SysopFilesConsole, ARootSessionLeavesTheSysopsSettingsTheSysops) {
    if (!AsOtherUser::possible()) GTEST_SKIP() << "a root session needs root";
    SysopFolders sysop;
    const QString keep = "set Form13.txtURL11 " + kNewsAddress + "\nset Form6.ProfilePasswordBox s3cret\n";
    const QString ask = "get Form13.txtURL11\nget Form6.ProfilePasswordBox\n";
    const QString saveExit = "click Form5.Command5\n";
    const ScriptRun first = runScript(keep + saveExit, sysop.sysop());
    ASSERT_EQ(first.exitCode, 0) << first.transcript().toStdString();

    ScriptStart root{{"--callsign", "W1AW-L"}, sysop.settings, sysop.data, {}};
    const ScriptRun session = runScript(ask + saveExit, root);
    EXPECT_TRUE(session.lines.contains("value Form13.txtURL11 " + kNewsAddress))
        << session.transcript().toStdString();
    EXPECT_EQ(session.exitCode, 0) << session.transcript().toStdString();

    const ScriptRun next = runScript(ask + saveExit, sysop.sysop());
    const std::string transcript = (next.transcript() + "\n" + next.errorLines.join('\n')).toStdString();
    EXPECT_TRUE(next.lines.contains("value Form13.txtURL11 " + kNewsAddress)) << transcript;
    EXPECT_TRUE(next.lines.contains("value Form6.ProfilePasswordBox s3cret")) << transcript;
    EXPECT_TRUE(next.errorLines.filter(".ini: ").isEmpty()) << transcript;
    EXPECT_EQ(next.exitCode, 0) << transcript;
    const QStringList files = QDir(sysop.settings).entryList({"*.ini"}, QDir::Files);
    EXPECT_GE(files.size(), 14);
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        const FileState state = stateOf(sysop.file(name));
        EXPECT_EQ(state.owner, kOtherUser);
        EXPECT_EQ(state.group, kOtherGroup);
        EXPECT_EQ(state.mode, mode_t(0600));
    }
    QFile wardulo(sysop.file("wardulo.ini"));
    ASSERT_TRUE(wardulo.open(QIODevice::ReadOnly));
    EXPECT_TRUE(wardulo.readAll().contains("\nPASSWORD=s3cret\n"));
}
