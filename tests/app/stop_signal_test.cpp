// The stop signals as the system really delivers them: twice or in a storm, from a terminal that
// closes, to a program started to ignore one, to an end that hangs, and to a start that is
// refused. The built program runs with the lines raised; the test holds its input (a pipe or a
// pseudo-terminal), its output pipe and its process.
#include "app/stop_signals.h"
#include "support/exec_image.h"
#include "support/hold_open.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <fcntl.h>

#include <gtest/gtest.h>
#include <memory>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// How the program is started.
struct Start {
    QString callsign = "W1AW-L";
    bool console = true;       // the script console, or the node panel on the offscreen platform
    bool terminal = false;     // standard input a pseudo-terminal instead of a pipe
    bool controlling = false;  // ... that is its controlling terminal, whose hangup signals it
    bool ignoreHangup = false; // SIGHUP ignored, as nohup starts it
};

class Program {
public:
    Program(const QString& settings, const Start& start) {
        QStringList args{TARVELO_BINARY,   "--callsign", start.callsign, "--audio-sink", "fakesink",
                         "--settings-dir", settings,     "--data-dir",   data_.path()};
        if (start.console)
            args << "--node"
                 << "script";
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        holdOpens(env);
        const ExecImage image(args, env);
        const QByteArray errPath = QFile::encodeName(data_.filePath("stderr.txt"));

        int in[2] = {-1, -1}, out[2] = {-1, -1};
        int childInput = -1;
        if (start.terminal) {
            if (openpty(&input_, &childInput, nullptr, nullptr, nullptr) != 0) return;
            fcntl(input_, F_SETFD, FD_CLOEXEC);
            fcntl(childInput, F_SETFD, FD_CLOEXEC);
        } else {
            if (pipe2(in, O_CLOEXEC) != 0) return;
            input_ = in[1];
            childInput = in[0];
        }
        if (pipe2(out, O_CLOEXEC) != 0) return;
        output_ = out[0];
        outputWrite_ = out[1];
        const int err = ::open(errPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        pid_ = fork();
        if (pid_ == 0) {
            if (start.controlling) {
                setsid();
                ioctl(childInput, TIOCSCTTY, 0);
            }
            image.execOn(childInput, outputWrite_, err, start.ignoreHangup);
        }
        close(childInput);
        close(err);
    }

    ~Program() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        for (const int fd : {input_, output_, outputWrite_})
            if (fd >= 0) close(fd);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool started() const { return pid_ > 0; }
    void type(const QByteArray& text) {
        [[maybe_unused]] const ssize_t n = write(input_, text.data(), text.size());
    }
    // The pipe's writing end, or the terminal's master side: the terminal goes away with it.
    void closeInput() { close(std::exchange(input_, -1)); }
    void signal(int signal) { kill(pid_, signal); }

    // Reads the output until a line starting with `start` has come.
    bool waitFor(const QString& start, int ms = 30000) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            for (const QString& line : lines)
                if (line.startsWith(start)) return true;
            if (!alive()) return false;
            read(50);
        }
        return false;
    }

    // The handlers are in place once the process catches SIGTERM.
    bool catchesStopSignals(int ms = 30000) {
        return statusWithin(ms, [](const QByteArray& line) {
            return line.startsWith("SigCgt:") && hasSignal(line, SIGTERM);
        });
    }
    // A signal sent is no longer pending: a thread of the process has taken it to its handler.
    bool tookSignal(int signal, int ms = 30000) {
        return statusWithin(ms, [signal](const QByteArray& line) {
            return line.startsWith("ShdPnd:") && !hasSignal(line, signal);
        });
    }

    bool alive() {
        if (ended_) return false;
        if (waitpid(pid_, &status, WNOHANG) == pid_) ended_ = true;
        return !ended_;
    }

    // Reads everything until the program has ended; false if it had not within ms.
    bool finish(int ms = 30000) {
        if (outputWrite_ >= 0) close(std::exchange(outputWrite_, -1));
        QElapsedTimer clock;
        clock.start();
        while (alive() && clock.elapsed() < ms)
            read(50);
        while (read(0)) {
        }
        return ended_;
    }
    bool exitedWith(int code) const { return ended_ && WIFEXITED(status) && WEXITSTATUS(status) == code; }
    bool killedBy(int signal) const { return ended_ && WIFSIGNALED(status) && WTERMSIG(status) == signal; }

    QString dataDir() const { return data_.path(); }
    QString standardError() const {
        QFile f(data_.filePath("stderr.txt"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QString transcript() const {
        return lines.join('\n') + "\n-- standard error:\n" + standardError() +
               QString("-- status %1").arg(status);
    }

    QStringList lines; // the program's own output lines, the filler left out
    int status = -1;   // as waitpid gives it

private:
    static bool hasSignal(const QByteArray& maskLine, int signal) {
        return maskLine.mid(7).trimmed().toULongLong(nullptr, 16) & (1ULL << (signal - 1));
    }
    // Whether a line of the process's status comes to read as wanted within ms.
    template <typename Wanted> bool statusWithin(int ms, Wanted wanted) const {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            QFile status(QString("/proc/%1/status").arg(pid_));
            if (status.open(QIODevice::ReadOnly))
                for (const QByteArray& line : status.readAll().split('\n'))
                    if (wanted(line)) return true;
            QThread::msleep(5);
        }
        return false;
    }

    // One read of what is there (waiting up to ms); false when there was nothing.
    bool read(int ms) {
        pollfd p{output_, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) return false;
        char buffer[65536];
        const ssize_t n = ::read(output_, buffer, sizeof buffer);
        if (n <= 0) return false;
        pending_.append(buffer, n);
        for (qsizetype nl; (nl = pending_.indexOf('\n')) >= 0; pending_.remove(0, nl + 1)) {
            const QString line = QString::fromUtf8(pending_.left(nl));
            if (!line.isEmpty() && !line.startsWith('~')) lines << line;
        }
        return true;
    }

    QTemporaryDir data_;
    pid_t pid_ = -1;
    int input_ = -1, output_ = -1, outputWrite_ = -1;
    QByteArray pending_;
    bool ended_ = false;
};

// The repeater's keying line raised (RTS), then the talking clock keyed with its fan (PTT, DTR).
const QByteArray kKeyEverything = "set Form20.FanCTRL 1\nclick Form22.Option6\ncarrier on\ndtmf 123\n";
const QString kEverythingKeyed = "op Form20 SetDtr true";
const QByteArray kRaiseRts = "click Form22.Option6\ncarrier on\n";

// Every line the suite drives ends low.
void expectReleased(const Program& p) {
    for (const QString op : {" SetPtt ", " SetRts ", " SetDtr "}) {
        const QStringList calls = p.lines.filter(op);
        if (!calls.isEmpty()) {
            EXPECT_TRUE(calls.last().endsWith(" false")) << p.transcript().toStdString();
        }
    }
}

// The end ran whole: lines released, the main window's settings saved, the lock gone, exit 0.
void expectWholeEnd(const Program& p, const QString& settings) {
    EXPECT_TRUE(p.exitedWith(0)) << p.transcript().toStdString();
    expectReleased(p);
    EXPECT_EQ(p.lines.value(p.lines.size() - 1), "ended") << p.transcript().toStdString();
    EXPECT_TRUE(QFile::exists(settings + "/quobrin.ini"));
    EXPECT_FALSE(QFile::exists(settings + "/tarvelo.lock"));
}

} // namespace

TEST(StopSignals, SignalsThatArriveTogetherAreOneStopThatEndsWhole) {
    struct Case {
        const char* name;
        std::vector<int> sent;
        // Sent to the stopped process, then continued: every handler runs before the loop does.
        bool whileStopped;
    };
    const Case cases[] = {
        {"SIGTERM then SIGHUP", {SIGTERM, SIGHUP}, false},
        {"two SIGINTs", {SIGINT, SIGINT}, false},
        {"50 SIGTERMs", std::vector<int>(50, SIGTERM), false},
        {"SIGTERM and SIGHUP to a stopped process", {SIGTERM, SIGHUP}, true},
        {"all three to a stopped process", {SIGHUP, SIGINT, SIGTERM, SIGTERM, SIGINT}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString settings = dir.filePath("settings");
        Program p(settings, {});
        ASSERT_TRUE(p.started());
        p.type(kKeyEverything);
        ASSERT_TRUE(p.waitFor(kEverythingKeyed)) << p.transcript().toStdString();
        if (c.whileStopped) p.signal(SIGSTOP);
        for (const int s : c.sent)
            p.signal(s);
        if (c.whileStopped) p.signal(SIGCONT);
        ASSERT_TRUE(p.finish());
        expectWholeEnd(p, settings);
    }
}

TEST(StopSignals, AClosedTerminalEndsAsItsHangupDoes) {
    struct Case {
        const char* name;
        bool controlling;
    };
    // Without a controlling terminal no SIGHUP comes: the console's own reading tells the hangup.
    const Case cases[] = {{"the controlling terminal", true}, {"a terminal that sends no signal", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString settings = dir.filePath("settings");
        Start start;
        start.terminal = true;
        start.controlling = c.controlling;
        Program p(settings, start);
        ASSERT_TRUE(p.started());
        p.type(kKeyEverything);
        ASSERT_TRUE(p.waitFor(kEverythingKeyed)) << p.transcript().toStdString();
        p.closeInput();
        ASSERT_TRUE(p.finish());
        // The hangup's end saves the main window's settings, as the end of the input would not.
        expectWholeEnd(p, settings);
    }
}

TEST(StopSignals, ASignalAfterTheGraceEndsAtOnceButNeverBeforeTheRelease) {
    const qint64 graceMs = StopSignals::kGraceSeconds * 1000;
    struct Case {
        const char* name;
        // A settings file whose opening is held (as on a disk that stops answering): the window
        // thread waits there. The main window's is read as the end saves it, after the release;
        // the timed bans' as that window first loads, so that the end cannot even begin.
        const char* heldBy;
        QByteArray command; // what reads it, besides the end
        bool hungBeforeTheRelease;
    };
    const Case cases[] = {
        {"the end hung after the release", "quobrin.ini", "", false},
        {"the end hung before the release", "ban.ini", "show Form321\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString settings = dir.filePath("settings");
        Program p(settings, {});
        ASSERT_TRUE(p.started());
        p.type(kRaiseRts);
        ASSERT_TRUE(p.waitFor("op Form22 SetRts true")) << p.transcript().toStdString();
        const QByteArray heldBy = QFile::encodeName(settings + "/" + c.heldBy + kHoldSuffix);
        QFile::remove(settings + "/" + c.heldBy);
        ASSERT_EQ(mkfifo(heldBy.constData(), 0600), 0);
        p.type(c.command);
        // A reader that has opened the pipe waits in its reading while the test holds the
        // pipe's other end open and writes nothing.
        int held = -1;
        for (int i = 0; c.hungBeforeTheRelease && held < 0 && i < 600; ++i)
            if ((held = ::open(heldBy.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0)
                QThread::msleep(50);
        ASSERT_TRUE(held >= 0 || !c.hungBeforeTheRelease) << p.transcript().toStdString();
        QElapsedTimer sinceStop;
        sinceStop.start();
        p.signal(SIGTERM);
        // Within the grace a further signal is the same stop: it is taken, and nothing follows.
        ASSERT_TRUE(p.tookSignal(SIGTERM));
        p.signal(SIGTERM);
        ASSERT_TRUE(p.tookSignal(SIGTERM));
        if (!c.hungBeforeTheRelease) {
            ASSERT_TRUE(p.waitFor("op Form22 SetRts false")) << p.transcript().toStdString();
        }
        QThread::msleep(500);
        ASSERT_TRUE(p.alive()) << p.transcript().toStdString();
        // The grace is counted from the first signal's arrival, a moment after it was sent.
        while (sinceStop.elapsed() < graceMs + 1000)
            QThread::msleep(20);
        p.signal(SIGTERM);
        if (c.hungBeforeTheRelease) {
            ASSERT_TRUE(p.tookSignal(SIGTERM));
            QThread::msleep(500);
            EXPECT_TRUE(p.alive()) << "ended before the lines were released";
            // The file given, empty: the load goes on, then the end, which releases and ends by
            // the signal.
            close(held);
        }
        ASSERT_TRUE(p.finish(10000));
        EXPECT_TRUE(p.killedBy(SIGTERM)) << p.transcript().toStdString();
        expectReleased(p);
        EXPECT_TRUE(p.lines.contains("op Form22 SetRts false")) << p.transcript().toStdString();
        EXPECT_FALSE(p.lines.contains("ended"));
    }
}

TEST(StopSignals, AStopAsksNoQuestion) {
    // The main window's settings cannot be written: on every other road a box tells the sysop.
    QTemporaryDir dir;
    const QString settings = dir.filePath("settings");
    ASSERT_TRUE(QDir().mkpath(settings + "/quobrin.ini"));
    Program p(settings, {});
    ASSERT_TRUE(p.started());
    // An answer that a question would take, were one asked.
    p.type("answer no\n" + kRaiseRts);
    ASSERT_TRUE(p.waitFor("op Form22 SetRts true")) << p.transcript().toStdString();
    p.signal(SIGTERM);
    ASSERT_TRUE(p.finish());
    EXPECT_TRUE(p.exitedWith(1)) << p.transcript().toStdString();
    EXPECT_TRUE(p.lines.filter(QRegularExpression("^(msgbox|inputbox|filedialog) ")).isEmpty())
        << p.transcript().toStdString();
    expectReleased(p);
    EXPECT_EQ(p.lines.value(p.lines.size() - 1), "ended");
    EXPECT_FALSE(QFile::exists(settings + "/tarvelo.lock"));
    // The sysop still learns of it, from the log.
    EXPECT_TRUE(p.standardError().contains("tarvelo: not asked, as the program is stopping: Tarvelo: These "
                                           "settings files could not be written; their changes are lost:"))
        << p.transcript().toStdString();
}

TEST(StopSignals, ASignalIgnoredAtTheStartStaysIgnored) {
    QTemporaryDir dir;
    const QString settings = dir.filePath("settings");
    Start start;
    start.ignoreHangup = true;
    Program p(settings, start);
    ASSERT_TRUE(p.started());
    p.type(kRaiseRts);
    ASSERT_TRUE(p.waitFor("op Form22 SetRts true")) << p.transcript().toStdString();
    p.signal(SIGHUP);
    p.signal(SIGHUP);
    // Were they handled, a thread would have taken them to the handler by now, and the end would
    // begin on the event loop's next turn: the program lets its loop run a while before it
    // answers, so an answer can no longer come before that end. Still running, and still keyed.
    ASSERT_TRUE(p.tookSignal(SIGHUP));
    p.type("wait 250\nget Form22.Option6\n");
    ASSERT_TRUE(p.waitFor("value Form22.Option6 ")) << p.transcript().toStdString();
    EXPECT_FALSE(p.lines.contains("op Form22 SetRts false")) << p.transcript().toStdString();
    // The signals it was not told to ignore still stop it whole.
    p.signal(SIGTERM);
    ASSERT_TRUE(p.finish());
    expectWholeEnd(p, settings);
}

TEST(StopSignals, AStopWhileAnUnusableSettingsFolderIsToldEndsAsTheFailureItIs) {
    QTemporaryDir dir;
    QFile file(dir.filePath("file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    Start start;
    start.console = false; // the box waits for the sysop
    Program p(dir.filePath("file/settings"), start);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(p.catchesStopSignals());
    // The box comes up as the start-up reaches it; a signal before it waits for it.
    QThread::msleep(1500);
    p.signal(SIGTERM);
    ASSERT_TRUE(p.finish());
    EXPECT_TRUE(p.exitedWith(1)) << p.transcript().toStdString();
    EXPECT_TRUE(p.standardError().contains("tarvelo: The settings folder " + dir.filePath("file/settings") +
                                           " cannot be used: "))
        << p.transcript().toStdString();
    EXPECT_EQ(QDir(p.dataDir()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList{"stderr.txt"});
}

TEST(StopSignals, ARefusedStartWritesNothingOnEveryRoadOutAndExits3) {
    struct Case {
        const char* name;
        const char* callsign;
        bool console;         // the box answered on the console, or a signal while it is up
        bool anotherCopyRuns; // "Program is already running." in place of the sysop mode box
        int signal;
        bool lockInTheWay = false; // a lock file that leads nowhere: its own box, before any window
    };
    const Case cases[] = {
        {"not a sysop node, the box answered", "W1AW", true, false, 0},
        {"not a sysop node, SIGTERM while the box is up", "W1AW", false, false, SIGTERM},
        {"not a sysop node, SIGHUP while the box is up", "W1AW", false, false, SIGHUP},
        {"another copy runs, SIGTERM while the box is up", "W1AW-L", false, true, SIGTERM},
        {"a lock in the way, the box answered", "W1AW-L", true, false, 0, true},
        {"a lock in the way, SIGTERM while the box is up", "W1AW-L", false, false, SIGTERM, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString settings = dir.filePath("settings");
        ASSERT_TRUE(QDir().mkpath(settings));
        const QByteArray stored = "[Form5]\r\nBeaconPeriod2=7\r\nCHECK1=0\r\n";
        {
            QFile ini(settings + "/quobrin.ini");
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
            ini.write(stored);
        }
        if (c.lockInTheWay) {
            ASSERT_TRUE(QFile::link("gone.lock", settings + "/tarvelo.lock"));
        }
        std::unique_ptr<Program> first;
        if (c.anotherCopyRuns) {
            first = std::make_unique<Program>(settings, Start{});
            first->type("get Form5.Label2\n");
            ASSERT_TRUE(first->waitFor("value Form5.Label2 ")) << first->transcript().toStdString();
        }
        const auto entries = QDir::Files | QDir::Dirs | QDir::System | QDir::NoDotAndDotDot;
        const QStringList filesBefore = QDir(settings).entryList(entries);
        Start start;
        start.callsign = c.callsign;
        start.console = c.console;
        Program p(settings, start);
        ASSERT_TRUE(p.started());
        if (c.signal) {
            ASSERT_TRUE(p.catchesStopSignals());
            // The box comes up as the start-up reaches it; a signal before it waits for it.
            QThread::msleep(1500);
            p.signal(c.signal);
        } else {
            p.type("quit\n");
        }
        ASSERT_TRUE(p.finish());
        EXPECT_TRUE(p.exitedWith(3)) << p.transcript().toStdString();
        QFile ini(settings + "/quobrin.ini");
        ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
        EXPECT_EQ(ini.readAll(), stored);
        EXPECT_EQ(QDir(settings).entryList(entries), filesBefore);
        // Nothing in the data folder either (the test keeps the standard error there), and no
        // window ran while the box waited: no failure of one is reported.
        EXPECT_EQ(QDir(p.dataDir()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
                  QStringList{"stderr.txt"});
        EXPECT_FALSE(p.standardError().contains("failed")) << p.transcript().toStdString();
        if (first) {
            // The running copy's lock is its own, and it ends as it would have.
            first->type("quit\n");
            ASSERT_TRUE(first->finish());
            EXPECT_TRUE(first->exitedWith(0)) << first->transcript().toStdString();
        }
    }
}
