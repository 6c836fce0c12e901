// An output that stops draining: a terminal stopped with Ctrl+S, a pipe whose reader reads no
// more. The suite's timers go on, its end comes whole, and what it writes waits, bounded, for the
// reader. The built program runs on the console with its standard output on a pseudo-terminal or
// a pipe that the test holds.
#include "app/logging.h"
#include "app/stop_signals.h"
#include "runtime/output_streams.h"
#include "support/exec_image.h"
#include "support/hold_open.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QTime>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <future>
#include <glib.h>
#include <initializer_list>
#include <mutex>

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Whatever is there to read within ms; "" when nothing came.
QByteArray readSome(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return {};
    char buffer[65536];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    return n > 0 ? QByteArray(buffer, n) : QByteArray();
}

// How the program's standard output is held up.
enum class Held { StoppedTerminal, FullPipe };

// The program on its console, its input and output held by the test.
class Program {
public:
    Program(const QString& settings, Held held, const QString& callsign = "W1AW-L") : held_(held) {
        const QStringList args{TARVELO_BINARY, "--node",       "script",    "--callsign",
                               callsign,       "--audio-sink", "fakesink",  "--settings-dir",
                               settings,       "--data-dir",   data_.path()};
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        holdOpens(env);
        const ExecImage image(args, env);
        const QByteArray errPath = QFile::encodeName(data_.filePath("stderr.txt"));

        int childInput = -1, childOutput = -1;
        if (held == Held::StoppedTerminal) {
            // Input and output on the terminal, as a sysop's shell starts it, with its usual modes
            // (flow control by Ctrl+S and Ctrl+Q among them) but no echo, so that only the
            // program's own lines come back.
            if (openpty(&input_, &childInput, nullptr, nullptr, nullptr) != 0) return;
            termios modes = {};
            tcgetattr(childInput, &modes);
            modes.c_lflag &= ~tcflag_t(ECHO);
            modes.c_iflag |= IXON;
            tcsetattr(childInput, TCSANOW, &modes);
            output_ = input_;
            childOutput = childInput;
            fcntl(input_, F_SETFD, FD_CLOEXEC);
            fcntl(childInput, F_SETFD, FD_CLOEXEC);
        } else {
            int in[2], out[2];
            if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
            input_ = in[1];
            childInput = in[0];
            output_ = out[0];
            childOutput = outputWrite_ = out[1];
        }
        const int err = ::open(errPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        pid_ = fork();
        if (pid_ == 0) image.execOn(childInput, childOutput, err);
        close(err);
        close(childInput);
    }

    ~Program() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (output_ != input_ && output_ >= 0) close(output_);
        for (const int fd : {input_, outputWrite_})
            if (fd >= 0) close(fd);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool started() const { return pid_ > 0; }
    void type(const QByteArray& text) {
        [[maybe_unused]] const ssize_t n = write(input_, text.data(), text.size());
    }
    void signal(int signal) { kill(pid_, signal); }

    // Holds the output: Ctrl+S typed on the terminal, or the pipe filled but for `room` bytes.
    void holdOutput(int room = 0) {
        reading_ = false;
        if (held_ == Held::StoppedTerminal) {
            type("\x13");
            return;
        }
        // Opened anew, so that only this end is non-blocking, not the program's own.
        const int fd = ::open(QByteArray("/proc/self/fd/" + QByteArray::number(outputWrite_)).constData(),
                              O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        const int size = fcntl(fd, F_GETPIPE_SZ);
        const QByteArray block = QByteArray(1023, '~') + '\n';
        int queued = 0;
        while (queued + block.size() <= size - room && write(fd, block.data(), block.size()) > 0)
            queued += int(block.size());
        while (queued < size - room && write(fd, "\n", 1) > 0)
            ++queued;
        close(fd);
    }
    // Ctrl+Q, or a reader that reads again.
    void releaseOutput() {
        if (held_ == Held::StoppedTerminal) type("\x11");
        reading_ = true;
    }

    // Reads (once the output is released) for ms, or until `times` lines that start with `start`.
    bool waitFor(const QString& start, int ms = 30000, int times = 1) {
        QElapsedTimer clock;
        clock.start();
        do {
            if (startingWith(start).size() >= times) return true;
            read(50);
        } while (clock.elapsed() < ms);
        return false;
    }
    QStringList startingWith(const QString& start) const {
        QStringList found;
        for (const QString& line : lines)
            if (line.startsWith(start)) found << line;
        return found;
    }

    bool alive() {
        if (ended_) return false;
        if (waitpid(pid_, &status, WNOHANG) == pid_) ended_ = true;
        return !ended_;
    }
    // Waits up to ms for the end without reading; true when it has come.
    bool endsWithin(int ms) {
        QElapsedTimer clock;
        clock.start();
        while (alive() && clock.elapsed() < ms)
            QThread::msleep(20);
        return ended_;
    }
    // Everything the program wrote and the output could hold.
    void readRest() {
        if (outputWrite_ >= 0) close(std::exchange(outputWrite_, -1));
        while (read(200)) {
        }
    }
    bool exitedWith(int code) const { return ended_ && WIFEXITED(status) && WEXITSTATUS(status) == code; }
    bool killedBy(int signal) const { return ended_ && WIFSIGNALED(status) && WTERMSIG(status) == signal; }

    QString transcript() const {
        QFile err(data_.filePath("stderr.txt"));
        return lines.join('\n') + "\n-- standard error:\n" +
               (err.open(QIODevice::ReadOnly) ? QString::fromUtf8(err.readAll()) : QString()) +
               QString("-- status %1").arg(status);
    }

    QStringList lines; // the program's own output lines, the filler left out
    int status = -1;

private:
    bool read(int ms) {
        if (!reading_) {
            QThread::msleep(ms);
            return false;
        }
        const QByteArray bytes = readSome(output_, ms);
        pending_ += bytes;
        for (qsizetype nl; (nl = pending_.indexOf('\n')) >= 0; pending_.remove(0, nl + 1)) {
            const QString line = QString::fromUtf8(pending_.left(nl)).remove('\r');
            if (!line.isEmpty() && !line.startsWith('~')) lines << line;
        }
        return !bytes.isEmpty();
    }

    Held held_;
    QTemporaryDir data_;
    pid_t pid_ = -1;
    int input_ = -1, output_ = -1, outputWrite_ = -1;
    QByteArray pending_;
    bool reading_ = true;
    bool ended_ = false;
};

const char* heldName(Held held) {
    return held == Held::StoppedTerminal ? "a terminal stopped with Ctrl+S" : "a full pipe";
}

// The lines in this order, others between them allowed.
void expectInOrder(const QStringList& lines, const QStringList& wanted, const QString& transcript) {
    qsizetype at = -1;
    for (const QString& line : wanted) {
        const qsizetype next = lines.indexOf(line, at + 1);
        EXPECT_GT(next, at) << line.toStdString() << " in\n" << transcript.toStdString();
        if (next > at) at = next;
    }
}

} // namespace

TEST(StoppedOutput, TheTimersGoOnAndTheReaderGetsEveryLineInOrderOnceItReads) {
    for (const Held held : {Held::StoppedTerminal, Held::FullPipe}) {
        SCOPED_TRACE(heldName(held));
        QTemporaryDir dir;
        Program p(dir.filePath("settings"), held);
        ASSERT_TRUE(p.started());
        p.type("get Form5.Label2\n");
        ASSERT_TRUE(p.waitFor("value Form5.Label2 ")) << p.transcript().toStdString();
        p.holdOutput();
        // Keyed while nothing can be written: the talking clock speaks for a few seconds, and
        // unkeys once its speech has ended, the fan with it.
        p.type("set Form20.FanCTRL 1\ndtmf 123\n");
        // Asked while the output is held, and held for longer than the clock's answer may be
        // late; asked again, held again, until the answer is that it has unkeyed, however long
        // the speech takes on a busy machine.
        QElapsedTimer keyed;
        keyed.start();
        for (int round = 1;; ++round) {
            QThread::msleep(7000);
            p.type("get Form20.PTT\nget Form5.Label2\n");
            const QTime asked = QTime::currentTime();
            QThread::msleep(5000);
            p.releaseOutput();
            ASSERT_TRUE(p.waitFor("value Form20.PTT ", 30000, round)) << p.transcript().toStdString();
            ASSERT_TRUE(p.waitFor("value Form5.Label2 ", 30000, round + 1)) << p.transcript().toStdString();
            // The main window's clock was read when it was asked for, not once the output ran
            // again: the window thread never waited for the reader.
            const QTime shown =
                QTime::fromString(p.startingWith("value Form5.Label2 ").last().mid(19), "HH:mm:ss");
            ASSERT_TRUE(shown.isValid()) << p.transcript().toStdString();
            EXPECT_LE(std::abs(shown.secsTo(asked)), 2) << p.transcript().toStdString();
            if (p.startingWith("value Form20.PTT ").last() == "value Form20.PTT PTT OFF") break;
            ASSERT_LT(keyed.elapsed(), 120000) << "still keyed\n" << p.transcript().toStdString();
            p.holdOutput();
        }
        expectInOrder(p.lines,
                      {"op Form20 SetPtt true", "op Form20 SetDtr true", "op Form20 SetPtt false",
                       "value Form20.PTT PTT OFF"},
                      p.transcript());
        p.type("quit\n");
        ASSERT_TRUE(p.endsWithin(30000));
        p.readRest();
        EXPECT_TRUE(p.exitedWith(0)) << p.transcript().toStdString();
        EXPECT_EQ(p.lines.value(p.lines.size() - 1), "ended") << p.transcript().toStdString();
    }
}

TEST(StoppedOutput, AStopSignalEndsWholeWhetherOrNotItsReportsCanBeWritten) {
    struct Case {
        Held held;
        int room;          // bytes left free in a full pipe: some of the end's reports fit
        int readAfterMs;   // the reader reads again this long after the signal (-1: not before the end)
        bool secondSignal; // another SIGTERM once the grace is over, as a sysop who finds it hung
    };
    const Case cases[] = {
        {Held::StoppedTerminal, 0, -1, false},
        {Held::StoppedTerminal, 0, -1, true},
        {Held::FullPipe, 0, -1, false},
        {Held::FullPipe, 41, -1, true},
        // A reader that reads again while the end waits for it gets every line.
        {Held::StoppedTerminal, 0, 500, false},
        {Held::FullPipe, 0, 500, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(heldName(c.held)) + ", " + std::to_string(c.room) +
                     " bytes free, read after " + std::to_string(c.readAfterMs) + " ms" +
                     (c.secondSignal ? ", signalled again" : ""));
        QTemporaryDir dir;
        const QString settings = dir.filePath("settings");
        Program p(settings, c.held);
        ASSERT_TRUE(p.started());
        // The repeater's keying line raised (RTS), then the talking clock keyed with its fan.
        p.type("set Form20.FanCTRL 1\nclick Form22.Option6\ncarrier on\ndtmf 123\n");
        ASSERT_TRUE(p.waitFor("op Form20 SetDtr true")) << p.transcript().toStdString();
        p.holdOutput(c.room);
        p.signal(SIGTERM);
        if (c.readAfterMs >= 0) {
            QThread::msleep(c.readAfterMs);
            p.releaseOutput();
            ASSERT_TRUE(p.waitFor("ended", 10000)) << p.transcript().toStdString();
            ASSERT_TRUE(p.endsWithin(10000));
        } else {
            if (c.secondSignal && !p.endsWithin(5500)) p.signal(SIGTERM);
            // Ended while the output is still held.
            ASSERT_TRUE(p.endsWithin(10000)) << p.transcript().toStdString();
            p.releaseOutput();
        }
        p.readRest();
        EXPECT_TRUE(p.exitedWith(0)) << p.transcript().toStdString();
        // The main window saved its settings as the node quitting does, after the release.
        EXPECT_TRUE(QFile::exists(settings + "/quobrin.ini"));
        EXPECT_FALSE(QFile::exists(settings + "/tarvelo.lock"));
        if (c.readAfterMs >= 0) {
            for (const QString released :
                 {"op Form22 SetRts false", "op Form20 SetPtt false", "op Form20 SetDtr false"})
                expectInOrder(p.lines, {released, "ended"}, p.transcript());
            EXPECT_EQ(p.lines.value(p.lines.size() - 1), "ended");
        }
    }
}

TEST(StoppedOutput, ASignalAfterTheGraceLetsTheReleasesReportsOutWithinTheEndsBound) {
    struct Case {
        Held held;
        bool readsAgain; // the reader reads again a moment after the end goes on, or never
        // The late signal comes before the release: the window thread is held up before the end
        // can begin, in reading a settings file as a window loads. Otherwise after it, as the end
        // saves the main window's settings.
        bool beforeTheRelease;
    };
    const Case cases[] = {
        {Held::StoppedTerminal, true, false}, {Held::FullPipe, true, false}, {Held::FullPipe, false, false},
        {Held::StoppedTerminal, true, true},  {Held::FullPipe, true, true},  {Held::FullPipe, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(heldName(c.held)) + (c.readsAgain ? ", read again" : ", never read again") +
                     (c.beforeTheRelease ? ", the late signal before the release" : ""));
        QTemporaryDir dir;
        const QString settings = dir.filePath("settings");
        Program p(settings, c.held);
        ASSERT_TRUE(p.started());
        p.type("click Form22.Option6\ncarrier on\n");
        ASSERT_TRUE(p.waitFor("op Form22 SetRts true")) << p.transcript().toStdString();
        // The settings file's opening held (as on a disk that stops answering): whoever reads it
        // waits there. The timed bans' is read as that window first loads, the main window's as
        // the end saves it.
        const QString heldFile = c.beforeTheRelease ? "ban.ini" : "quobrin.ini";
        const QByteArray heldBy = QFile::encodeName(settings + "/" + heldFile + kHoldSuffix);
        QFile::remove(settings + "/" + heldFile);
        ASSERT_EQ(mkfifo(heldBy.constData(), 0600), 0);
        // Its reader is there once the program has come that far.
        int held = -1;
        const auto readerOpens = [&] {
            QElapsedTimer clock;
            clock.start();
            while ((held = ::open(heldBy.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 &&
                   clock.elapsed() < 30000)
                QThread::msleep(20);
            return held >= 0;
        };
        if (c.beforeTheRelease) {
            p.type("show Form321\n");
            ASSERT_TRUE(readerOpens()) << p.transcript().toStdString();
        }
        p.holdOutput();
        QElapsedTimer sinceStop;
        sinceStop.start();
        p.signal(SIGTERM);
        if (!c.beforeTheRelease) {
            ASSERT_TRUE(readerOpens()) << p.transcript().toStdString();
        }
        // A sysop who finds the end hung signals again once the grace is over.
        while (sinceStop.elapsed() < StopSignals::kGraceSeconds * 1000 + 1000)
            QThread::msleep(20);
        p.signal(SIGTERM);
        if (c.beforeTheRelease) {
            // A moment for the signal to be taken, then the file given, empty: the load goes on,
            // then the end, whose release reports while the output is still held.
            QThread::msleep(500);
            close(std::exchange(held, -1));
        }
        if (c.readsAgain) {
            QThread::msleep(500);
            p.releaseOutput();
            EXPECT_TRUE(p.waitFor("op Form22 SetRts false", 10000)) << p.transcript().toStdString();
        }
        EXPECT_TRUE(p.endsWithin(10000)) << p.transcript().toStdString();
        if (held >= 0) close(held);
        p.releaseOutput();
        p.readRest();
        EXPECT_TRUE(p.killedBy(SIGTERM)) << p.transcript().toStdString();
        EXPECT_FALSE(p.lines.contains("ended"));
    }
}

TEST(StoppedOutput, EveryOtherRoadToTheEndEndsWhetherOrNotItsReportsCanBeWritten) {
    struct Case {
        const char* road;
        Held held;
        QString callsign;
        QByteArray typed; // what ends it, typed while the output is held
        int exitCode;
        bool saves; // the main window's settings, as the node quitting saves them
    };
    const Case cases[] = {
        {"the node quits", Held::StoppedTerminal, "W1AW-L", "closing\n", 0, true},
        {"quit", Held::FullPipe, "W1AW-L", "quit\n", 0, false},
        {"the end of the input", Held::StoppedTerminal, "W1AW-L", "\x04", 0, false},
        // Held from the start: the box that refuses is itself a report.
        {"a refused start", Held::FullPipe, "W1AW", "", 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.road) + " on " + heldName(c.held));
        QTemporaryDir dir;
        const QString settings = dir.filePath("settings");
        Program p(settings, c.held, c.callsign);
        ASSERT_TRUE(p.started());
        if (c.exitCode == 0) {
            p.type("click Form22.Option6\ncarrier on\n");
            ASSERT_TRUE(p.waitFor("op Form22 SetRts true")) << p.transcript().toStdString();
        }
        p.holdOutput();
        p.type(c.typed);
        ASSERT_TRUE(p.endsWithin(10000)) << p.transcript().toStdString();
        p.releaseOutput();
        p.readRest();
        EXPECT_TRUE(p.exitedWith(c.exitCode)) << p.transcript().toStdString();
        EXPECT_EQ(QFile::exists(settings + "/quobrin.ini"), c.saves);
        EXPECT_FALSE(QFile::exists(settings + "/tarvelo.lock"));
    }
}

TEST(StoppedOutput, AnAnswerOfExactlyTheBoundAndTheLinesAfterItReachAReaderThatKeepsUp) {
    // `get` answers "value Form13.txtURL " and the text: with its newline, exactly the bound.
    const QByteArray prefix = "value Form13.txtURL ";
    const qsizetype text = qsizetype(LineWriter::kBoundBytes) - prefix.size() - 1;
    const QByteArray script =
        "set Form13.txtURL " + QByteArray(text, 'x') + "\nget Form13.txtURL\nget Form5.Command5\nquit\n";
    for (const bool toFile : {true, false}) {
        SCOPED_TRACE(toFile ? "a regular file" : "a pipe read at once");
        QTemporaryDir dir;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.setStandardErrorFile(QProcess::nullDevice());
        if (toFile) p.setStandardOutputFile(dir.filePath("out.txt"));
        p.start(TARVELO_BINARY,
                {"--node", "script", "--callsign", "W1AW-L", "--audio-sink", "fakesink", "--settings-dir",
                 dir.filePath("settings"), "--data-dir", dir.filePath("data")});
        ASSERT_TRUE(p.waitForStarted(10000));
        p.write(script);
        p.closeWriteChannel();
        QByteArray out;
        QElapsedTimer clock;
        clock.start();
        while (!toFile && p.state() != QProcess::NotRunning && clock.elapsed() < 60000) {
            p.waitForReadyRead(50);
            out += p.readAllStandardOutput();
        }
        if (p.state() != QProcess::NotRunning) p.waitForFinished(60000);
        ASSERT_EQ(p.state(), QProcess::NotRunning);
        if (!toFile) {
            out += p.readAllStandardOutput();
        } else {
            QFile written(dir.filePath("out.txt"));
            ASSERT_TRUE(written.open(QIODevice::ReadOnly));
            out = written.readAll();
        }
        const QByteArrayList lines = out.split('\n');
        // What came, the long answer shown by its size.
        QByteArrayList shown;
        qsizetype answered = -1, at = -1;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (!lines[i].startsWith(prefix)) {
                shown << lines[i];
                continue;
            }
            answered = lines[i].size() + 1;
            at = i;
            shown << "(the long answer, " + QByteArray::number(answered) + " bytes with its newline)";
        }
        const std::string came = shown.join('\n').toStdString();
        EXPECT_EQ(answered, qsizetype(LineWriter::kBoundBytes)) << came;
        EXPECT_GT(lines.indexOf("value Form5.Command5 Save / Exit"), at) << came;
        EXPECT_EQ(lines.value(lines.size() - 2), "ended") << came;
        EXPECT_FALSE(out.contains("left out")) << came;
        EXPECT_EQ(p.exitCode(), 0);
    }
}

// The writer on a pipe of one page, whose reader the test is.
class LineWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        int ends[2];
        ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
        reader = ends[0];
        writerEnd = ends[1];
        fcntl(writerEnd, F_SETPIPE_SZ, 4096);
    }
    void TearDown() override {
        if (reader >= 0) close(reader);
        close(writerEnd);
    }
    // Reads until the writer has drained (or gone) and the pipe is empty.
    QStringList readAll(LineWriter& w) {
        QByteArray bytes;
        for (;;) {
            const bool drained = w.drain(std::chrono::steady_clock::now() + std::chrono::milliseconds(20));
            const QByteArray more = readSome(reader, drained ? 50 : 0);
            bytes += more;
            if (drained && more.isEmpty()) break;
        }
        EXPECT_TRUE(bytes.isEmpty() || bytes.endsWith('\n'));
        return QString::fromUtf8(bytes).split('\n', Qt::SkipEmptyParts);
    }
    int reader = -1;
    int writerEnd = -1;
};

TEST_F(LineWriterTest, AReaderThatReadsGetsEveryLineWholeAndInOrder) {
    LineWriter w(writerEnd, 1 << 20);
    QStringList sent;
    // Far more than the pipe holds, from two threads in turn, read slowly.
    std::thread other([&] {
        for (int i = 0; i < 2000; ++i)
            w.writeLine("other " + std::to_string(i));
    });
    for (int i = 0; i < 2000; ++i) {
        const std::string line = "line " + std::to_string(i) + " " + std::string(std::size_t(i % 97), 'x');
        w.writeLine(line);
        sent << QString::fromStdString(line);
    }
    other.join();
    const QStringList got = readAll(w);
    EXPECT_EQ(got.size(), 4000);
    EXPECT_EQ(got.filter(QRegularExpression("^line ")), sent);
    QStringList others = got.filter(QRegularExpression("^other "));
    for (int i = 0; i < others.size(); ++i)
        EXPECT_EQ(others[i], QString("other %1").arg(i));
}

TEST_F(LineWriterTest, PastItsBoundItDropsWholeLinesAndTellsHowManyOnceDrained) {
    constexpr std::size_t kBound = 64 * 1024;
    LineWriter w(writerEnd, kBound);
    const std::string line(99, 'a'); // 100 bytes with its newline
    // The reader reads nothing: every call returns at once, whatever the pipe holds.
    for (int i = 0; i < 5000; ++i)
        w.writeLine(line + std::to_string(i % 10));
    EXPECT_FALSE(w.drain(std::chrono::steady_clock::now() + std::chrono::milliseconds(100)));
    const QStringList got = readAll(w);
    ASSERT_FALSE(got.isEmpty());
    const QString note = got.last();
    const QStringList written = got.mid(0, got.size() - 1);
    // What was kept: the pipe's page, the batch being written (of short lines, no longer than
    // this bound) and the bound, and the lines in the order they came.
    EXPECT_GE(written.size(), int(kBound / 101));
    EXPECT_LE(written.size(), int((2 * kBound + 4096) / 100) + 1);
    for (int i = 0; i < written.size(); ++i)
        ASSERT_EQ(written[i], QString::fromStdString(line + std::to_string(i % 10)));
    EXPECT_EQ(
        note,
        QString("tarvelo: %1 lines left out: the output fell 64 KiB behind").arg(5000 - written.size()));
    // Once drained it takes lines again, after the note.
    w.writeLine("after");
    EXPECT_EQ(readAll(w), QStringList{"after"});
}

// A reader that reads on a thread of its own as lines come, and that the test may hold.
class ReadingReader {
public:
    explicit ReadingReader(int fd) : fd_(fd), thread_([this] { run(); }) {}
    ~ReadingReader() {
        stopping_ = true;
        if (thread_.joinable()) thread_.join();
    }
    ReadingReader(const ReadingReader&) = delete;
    ReadingReader& operator=(const ReadingReader&) = delete;

    // Returns once the thread reads no more: a read under way when it is called ends first.
    void hold() {
        reading_ = false;
        const std::lock_guard turn(turn_);
    }
    void readAgain() { reading_ = true; }
    // Held, until the pipe holds bytes: the writer has taken what it writes, and, what it took
    // being longer than the pipe, is stuck writing it until the reader reads again.
    bool heldUntilBytesCome() {
        hold();
        pollfd p{fd_, POLLIN, 0};
        return poll(&p, 1, 20000) == 1 && (p.revents & POLLIN);
    }
    // Held, the caller's thread takes exactly `count` bytes more, waiting for them as they come:
    // the writer's queue then stands where the test put it, however fast the threads run.
    bool takesExactly(qsizetype count) {
        hold();
        QElapsedTimer clock;
        clock.start();
        while (count > 0 && clock.elapsed() < 20000) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            QByteArray more(std::min<qsizetype>(count, 65536), Qt::Uninitialized);
            const ssize_t n = ::read(fd_, more.data(), std::size_t(more.size()));
            if (n <= 0) return false;
            const std::lock_guard lock(mutex_);
            bytes_ += more.left(n);
            count -= n;
        }
        return count == 0;
    }
    // Everything read: the thread's, then what the pipe still holds.
    QStringList stop() {
        stopping_ = true;
        if (thread_.joinable()) thread_.join();
        while (true) {
            const QByteArray more = readSome(fd_, 0);
            if (more.isEmpty()) break;
            bytes_ += more;
        }
        EXPECT_TRUE(bytes_.isEmpty() || bytes_.endsWith('\n'));
        return QString::fromUtf8(bytes_).split('\n', Qt::SkipEmptyParts);
    }

private:
    void run() {
        while (!stopping_) {
            bool read = false;
            {
                // Held for each read, so that hold() returns only once a read under way is done.
                const std::lock_guard turn(turn_);
                if ((read = reading_)) {
                    const QByteArray more = readSome(fd_, 10);
                    const std::lock_guard lock(mutex_);
                    bytes_ += more;
                }
            }
            if (!read) QThread::msleep(1);
        }
    }

    int fd_;
    std::mutex mutex_;
    QByteArray bytes_;
    std::mutex turn_; // the thread's, while it reads
    std::atomic<bool> reading_{true};
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

TEST_F(LineWriterTest, AReaderThatReadsGetsEveryLineThatFitsAndANoteForEachGap) {
    constexpr std::size_t kBound = 256 * 1024;
    // Numbered lines, each `bytes` long with its newline; a line too long is numbered as well.
    struct Feed {
        LineWriter& writer;
        ReadingReader& reader;
        int next = 0;
        void lines(int count, std::size_t bytes = 100) {
            for (int i = 0; i < count; ++i) {
                std::string line = std::to_string(next++) + ' ';
                line.resize(std::max(line.size(), bytes - 1), 'x');
                writer.writeLine(line);
            }
        }
        void drained() {
            EXPECT_TRUE(writer.drain(std::chrono::steady_clock::now() + std::chrono::seconds(20)));
        }
        // Lines of these lengths while the reader is held a moment, so that the first is still
        // being written, or not yet taken, as the others come; then it reads again. With
        // `firstBeingWritten`, the others come only once the writer is surely writing the first
        // (longer than the pipe), whatever its thread's timing.
        void whileHeld(std::initializer_list<std::size_t> lengths, bool firstBeingWritten = false) {
            reader.hold();
            bool first = true;
            for (const std::size_t bytes : lengths) {
                lines(1, bytes);
                if (std::exchange(first, false) && firstBeingWritten) {
                    ASSERT_TRUE(reader.heldUntilBytesCome());
                }
            }
            reader.readAgain();
        }
    };
    const QString gap = "the output fell 256 KiB behind";
    struct Case {
        const char* name;
        std::function<void(Feed&)> write;
        int delivered;     // lines the reader gets (-1: as many as the bound lets through)
        QStringList notes; // the reason each note gives, in order
        std::size_t bound = kBound;
    };
    // The writer's thread asleep on an empty queue, as it is whenever the suite has been quiet.
    const auto quiet = [](Feed& f) {
        f.lines(1);
        f.drained();
    };
    const Case cases[] = {
        {"ten times the bound in all, each part read before the next",
         [](Feed& f) {
             for (int part = 0; part < 10; ++part) {
                 f.lines(2000);
                 f.drained();
             }
         },
         20000,
         {}},
        {"past the bound, no line slips through before the stream has drained",
         [](Feed& f) {
             f.reader.hold();
             f.lines(4000);
             f.lines(1, kBound + 1);
             f.lines(50);
             // Room has come in the queue, but the queue has not drained.
             ASSERT_TRUE(f.reader.takesExactly(100 * 1024));
             f.lines(100);
             f.reader.readAgain();
             f.drained();
             f.lines(10);
         },
         -1,
         // The line too long among them is told as such, beside the gap's own count.
         {gap, "256 KiB or longer"}},
        {"the longest line that fits",
         [&](Feed& f) {
             quiet(f);
             f.lines(1, kBound);
         },
         2,
         {}},
        // What is being written does not count against the bound.
        {"a line of exactly the bound, then short lines and the end",
         [](Feed& f) {
             f.whileHeld({kBound, 100, 100, 100});
         },
         4,
         {}},
        {"three long lines in a row, the two behind the first within the bound, then a short one",
         [](Feed& f) {
             f.whileHeld({kBound * 7 / 10, kBound * 4 / 10, kBound * 55 / 100, 100});
         },
         4,
         {}},
        {"three long lines in a row, the two behind the first past the bound, then short ones",
         [](Feed& f) {
             f.whileHeld({kBound * 4 / 10, kBound * 7 / 10, kBound * 7 / 10, 100});
             f.drained();
             f.lines(2);
         },
         4,
         {gap}},
        // The line being written is out of the queue, but the one behind it waits: it counts.
        {"the same while the first is surely being written",
         [](Feed& f) {
             f.whileHeld({kBound * 4 / 10, kBound * 7 / 10, kBound * 7 / 10, 100}, true);
             f.drained();
             f.lines(2);
         },
         4,
         {gap}},
        {"a line of exactly the bound behind one that waits falls behind, it is not too long",
         [](Feed& f) {
             f.whileHeld({kBound * 4 / 10, 100, kBound, 100, 100}, true);
             f.drained();
             f.lines(2);
         },
         4,
         {gap}},
        // Its note finds no room, so the gap opens with it; lines too long later in the gap are
        // counted with it, apart from those that fell behind.
        {"a line too long whose note would pass the bound opens a gap and is told first",
         [](Feed& f) {
             f.whileHeld({kBound * 4 / 10, kBound - 50, kBound + 1, 100, 100, kBound * 2, 100}, true);
             f.drained();
             f.lines(2);
         },
         4,
         {"each 256 KiB or longer", gap}},
        // The gap holds that line alone: no line fell behind, and its note is still written.
        {"a gap that holds only a line too long",
         [](Feed& f) {
             f.whileHeld({kBound * 4 / 10, kBound - 50, kBound + 1}, true);
             f.drained();
             f.lines(2);
         },
         4,
         {"256 KiB or longer"}},
        {"a line as long as the bound, then short lines",
         [&](Feed& f) {
             quiet(f);
             f.lines(1, kBound + 1);
             f.lines(100);
         },
         101,
         {"256 KiB or longer"}},
        {"lines too long in a row while the output is slow, told once",
         [](Feed& f) {
             f.reader.hold();
             // More than the held pipe and one batch of the writer's can take, so the writer is
             // stuck with lines still queued before the run comes, however late its thread wakes.
             f.lines(1000);
             f.lines(3, kBound + 5000);
             f.lines(100);
             f.reader.readAgain();
         },
         1100,
         {"each 256 KiB or longer"}},
        {"a line too long last: the end waits for its note",
         [&](Feed& f) {
             quiet(f);
             f.lines(1, 3 * kBound);
         },
         1,
         {"256 KiB or longer"}},
        // Each note takes room while it waits, and gives it back once written.
        {"many lines too long, one at a time with a short line after each, on a small bound",
         [](Feed& f) {
             for (int i = 0; i < 40; ++i) {
                 f.lines(1, 2048);
                 f.lines(1);
                 f.drained();
             }
         },
         40, QStringList(40, "1 KiB or longer"), 1024},
    };
    const QRegularExpression note("^tarvelo: (\\d+) lines? left out: (.*)$");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case on a pipe of its own.
        TearDown();
        SetUp();
        LineWriter w(writerEnd, c.bound);
        ReadingReader reading(reader);
        Feed feed{w, reading};
        c.write(feed);
        feed.drained();
        const QStringList got = reading.stop();
        // Every line in order, whole, and each gap told where it is, by how many it left out.
        int next = 0, delivered = 0;
        QStringList notes;
        for (const QString& line : got) {
            if (const QRegularExpressionMatch m = note.match(line); m.hasMatch()) {
                next += m.captured(1).toInt();
                notes << m.captured(2);
                continue;
            }
            ASSERT_EQ(line.section(' ', 0, 0), QString::number(next)) << line.left(80).toStdString();
            ASSERT_LT(line.size(), qsizetype(c.bound));
            ++next;
            ++delivered;
        }
        EXPECT_EQ(next, feed.next);
        if (c.delivered >= 0) {
            EXPECT_EQ(delivered, c.delivered);
        }
        EXPECT_EQ(notes, c.notes);
    }
}

TEST_F(LineWriterTest, AReaderThatHasGoneIsGivenUpQuietly) {
    LineWriter w(writerEnd, 1 << 20);
    close(std::exchange(reader, -1));
    // SIGPIPE would end the test's process; the writer's failed write does not.
    for (int i = 0; i < 10000; ++i)
        w.writeLine("to no one");
    EXPECT_TRUE(w.drain(std::chrono::steady_clock::now() + std::chrono::seconds(10)));
}

TEST_F(LineWriterTest, EveryLogLineReachesStandardErrorInOrderWithoutWaitingForItsReader) {
    // This process's standard error made the test's full pipe while the log writes to it.
    const int saved = dup(STDERR_FILENO);
    ASSERT_GE(saved, 0);
    ASSERT_EQ(dup2(writerEnd, STDERR_FILENO), STDERR_FILENO);
    const int stuffing = ::open(QByteArray("/proc/self/fd/" + QByteArray::number(writerEnd)).constData(),
                                O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(stuffing, 0);
    while (write(stuffing, "\n", 1) > 0) {
    }
    close(stuffing);
    logToStandardError();
    // Qt's messages and GLib's (GStreamer's warnings), from two threads.
    auto logging = std::async(std::launch::async, [] {
        std::thread other([] {
            for (int i = 0; i < 200; ++i)
                g_warning("glib %d", i);
        });
        for (int i = 0; i < 200; ++i)
            qWarning("qt %d", i);
        other.join();
    });
    // Logging that waits for the reader would wait here for ever: it is read after a while.
    EXPECT_EQ(logging.wait_for(std::chrono::seconds(20)), std::future_status::ready)
        << "a log line waited for its reader";
    const QStringList got = readAll(OutputStreams::standardError());
    logging.wait();
    dup2(saved, STDERR_FILENO);
    close(saved);
    qInstallMessageHandler(nullptr);
    QStringList qt = got.filter(QRegularExpression("^qt ")), glib = got.filter(QRegularExpression("glib "));
    ASSERT_EQ(qt.size(), 200) << got.join('\n').toStdString();
    ASSERT_EQ(glib.size(), 200) << got.join('\n').toStdString();
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(qt[i], QString("qt %1").arg(i));
        EXPECT_TRUE(glib[i].contains("WARNING") && glib[i].endsWith(QString(": glib %1").arg(i)))
            << glib[i].toStdString();
    }
}
