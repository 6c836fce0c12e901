// A display that goes away under the running program (an X server or a Wayland compositor that
// ends, by its own stop or killed): a road to the end like a stop signal. Every line is
// released, the main window's settings are saved, the lock goes, one line says why, and the exit
// status is a failure.
#include "app/lost_display.h"
#include "support/desktop_run.h"
#include "support/hold_open.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

TEST(DisplayLost, TheWarningsOfQtsPlatformsBeforeTheyEndTheProcessAreKnown) {
    const std::pair<QString, QString> cases[] = {
        // The X platform's event loop, and Xlib's handler of a broken connection.
        {"The X11 connection broke (error 1). Did the X11 server die?", "the X11 connection broke"},
        {"The X11 connection broke: I/O error (code 1)", "the X11 connection broke"},
        {"The Wayland connection broke. Did the Wayland compositor die?", "the Wayland connection broke"},
        {"The Wayland connection experienced a fatal error: Protocol error", "the Wayland connection failed"},
        // Everything else goes on as it came, also a line that only quotes one of them.
        {"QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-root'", ""},
        {"tarvelo: Form99.Text5: The X11 connection broke (error 1). Did the X11 server die?", ""},
        {"", ""},
    };
    for (const auto& [message, what] : cases)
        EXPECT_EQ(LostDisplayWatch::displayLost(message), what) << message.toStdString();
}

namespace {

// Two ends of one connection, closed as the test goes.
struct Connection {
    int near = -1, far = -1;
    ~Connection() {
        for (const int fd : {near, far})
            if (fd >= 0) close(fd);
    }
    void closeFar() { close(std::exchange(far, -1)); }
};

// A local display's connection (a Unix socket), and one forwarded over the network (an X display
// over SSH: TCP).
void connectLocally(Connection& c) {
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    c.near = ends[0];
    c.far = ends[1];
}

void connectOverTcp(Connection& c) {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
    c.near = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(connect(c.near, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    c.far = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    close(listener);
    ASSERT_GE(c.far, 0);
}

} // namespace

TEST(DisplayConnection, AConnectionIsClosedOnlyOnceItsFarEndHasClosedIt) {
    const std::pair<const char*, void (*)(Connection&)> kinds[] = {{"Unix socket", connectLocally},
                                                                   {"TCP", connectOverTcp}};
    for (const auto& [kind, connectBoth] : kinds) {
        SCOPED_TRACE(kind);
        Connection c;
        connectBoth(c);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_FALSE(connectionClosed(c.near));
        // What the display sent and the platform has not read yet is no end.
        ASSERT_EQ(write(c.far, "event", 5), 5);
        EXPECT_FALSE(connectionClosed(c.near));
        c.closeFar();
        EXPECT_TRUE(connectionClosed(c.near));
        // Looked at, never read: it stays so.
        EXPECT_TRUE(connectionClosed(c.near));
        char read5[5];
        EXPECT_EQ(read(c.near, read5, sizeof read5), 5);
    }
    EXPECT_FALSE(connectionClosed(-1)) << "no connection is none closed";
}

TEST(DisplayConnection, TheSocketConnectedToADisplaysSocketIsFoundByItsPath) {
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath("wayland-7"));
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::copy(path.begin(), path.end(), address.sun_path);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    EXPECT_EQ(socketConnectedTo(path), -1) << "listening is not connected";
    Connection other;
    connectLocally(other);
    const int client = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(socketConnectedTo(path), client);
    EXPECT_EQ(socketConnectedTo(path + "-other"), -1);
    close(client);
    close(listener);
}

namespace {

// A display of the test's own: Xvfb, or weston without a screen; the environment that sends the
// program's windows to it.
class Display {
public:
    bool startX() {
        x_ = std::make_unique<VirtualScreen>("1366x768");
        if (x_->display().isEmpty()) return false;
        env_.insert("DISPLAY", x_->display());
        env_.insert("QT_QPA_PLATFORM", "xcb");
        sanitizersForXKeyboard(env_);
        return true;
    }

    bool startWayland() {
        const QString weston = QStandardPaths::findExecutable("weston");
        if (weston.isEmpty() || !runtime_.isValid()) return false;
        QFile::setPermissions(runtime_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment serverEnv = QProcessEnvironment::systemEnvironment();
        serverEnv.insert("XDG_RUNTIME_DIR", runtime_.path());
        serverEnv.remove("WAYLAND_DISPLAY");
        serverEnv.remove("DISPLAY");
        server_.setProcessEnvironment(serverEnv);
        server_.start(weston, {"--backend=headless-backend.so", "--socket=wayland-lost", "--idle-time=0"});
        const QString socket = runtime_.filePath("wayland-lost");
        for (int i = 0; i < 200 && !QFile::exists(socket) && server_.state() != QProcess::NotRunning; ++i)
            QThread::msleep(50);
        if (!QFile::exists(socket)) return false;
        env_.insert("WAYLAND_DISPLAY", "wayland-lost");
        env_.insert("XDG_RUNTIME_DIR", runtime_.path());
        env_.insert("QT_QPA_PLATFORM", "wayland");
        return true;
    }

    const QProcessEnvironment& programEnvironment() const { return env_; }

    // Whether the X server holds a window of a client.
    bool holdsAWindow() const {
        if (!x_) return false;
        xcb_connection_t* x = xcb_connect(QFile::encodeName(x_->display()).constData(), nullptr);
        bool held = false;
        if (xcb_connection_has_error(x) == 0) {
            const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
            xcb_query_tree_reply_t* tree = xcb_query_tree_reply(x, xcb_query_tree(x, root), nullptr);
            held = tree && xcb_query_tree_children_length(tree) > 0;
            std::free(tree);
        }
        xcb_disconnect(x);
        return held;
    }

    void end(int signal) {
        if (x_) {
            x_->end(signal);
            return;
        }
        ::kill(static_cast<pid_t>(server_.processId()), signal);
        server_.waitForFinished(10000);
    }

    ~Display() {
        if (server_.state() != QProcess::NotRunning) end(SIGKILL);
    }

private:
    std::unique_ptr<VirtualScreen> x_;
    QProcess server_; // weston
    QTemporaryDir runtime_;
    QProcessEnvironment env_ = [] {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        return env;
    }();
};

struct Ended {
    QStringList out, err;
    bool ready = false;    // keyed, or (the node panel) shown
    bool finished = false; // within the bound, not hung
    QProcess::ExitStatus exit = QProcess::CrashExit;
    int exitCode = -1;
    bool settingsSaved = false;
    bool lockLeft = true;
    QString transcript() const { return (out + QStringList{"-- standard error:"} + err).join('\n'); }
};

// Runs the program on the display with standard input held open, as a service or a terminal keeps
// it; once it reports `ready` (or, with the node panel, once its windows are on the X server), the
// display ends by the signal.
// With errorHeld, its standard error is a pipe that is full and never read (a pager left open):
// what the end writes there cannot go out, and must not hold it.
Ended loseTheDisplay(Display& display, bool console, const QString& script, const QString& ready, int signal,
                     bool errorHeld = false) {
    QTemporaryDir settings, data;
    QProcess p;
    p.setProcessEnvironment(display.programEnvironment());
    const QString fifo = data.filePath("stderr");
    struct Reader {
        int fd = -1;
        ~Reader() {
            if (fd >= 0) close(fd);
        }
    } reader; // open for the whole run: a pipe with a reader that does not read
    if (errorHeld) {
        if (mkfifo(QFile::encodeName(fifo).constData(), 0600) != 0) return {};
        reader.fd = open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        const int filler = open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        const QByteArray block(1024, '~');
        while (write(filler, block.data(), block.size()) > 0) {
        }
        while (write(filler, "~", 1) > 0) {
        }
        close(filler);
        p.setStandardErrorFile(fifo);
    }
    p.start(TARVELO_BINARY,
            QStringList{"--node", console ? "script" : "sim", "--callsign", "W1AW-L", "--audio-sink",
                        "fakesink", "--settings-dir", settings.path(), "--data-dir", data.path()});
    Ended run;
    if (!p.waitForStarted(10000)) return run;
    p.write(script.toUtf8());
    QElapsedTimer clock;
    clock.start();
    QByteArray pending;
    while (!run.ready && p.state() != QProcess::NotRunning && clock.elapsed() < 60000) {
        p.waitForReadyRead(50);
        pending += p.readAllStandardOutput();
        for (qsizetype nl; (nl = pending.indexOf('\n')) >= 0; pending.remove(0, nl + 1))
            run.out << QString::fromUtf8(pending.left(nl));
        run.ready = console ? run.out.contains(ready)
                            : QFile::exists(settings.filePath("tarvelo.lock")) && display.holdsAWindow();
    }
    if (run.ready) display.end(signal);
    run.finished = p.waitForFinished(20000);
    if (!run.finished) p.kill();
    p.waitForFinished(5000);
    pending += p.readAllStandardOutput();
    run.out += QString::fromUtf8(pending).split('\n', Qt::SkipEmptyParts);
    run.err = QString::fromUtf8(p.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
    run.exit = p.exitStatus();
    run.exitCode = p.exitCode();
    run.settingsSaved = QFile::exists(settings.filePath("quobrin.ini"));
    run.lockLeft = QFile::exists(settings.filePath("tarvelo.lock"));
    return run;
}

struct Keying {
    const char* name;
    const char* script;
    const char* keyed;    // the report after which the display ends
    const char* released; // the report of its release
};

const Keying kKeyings[] = {
    {"the talking clock keyed", "dtmf 123\n", "op Form20 SetPtt true", "op Form20 SetPtt false"},
    {"the repeater raised RTS", "show Form22\nclick Form22.Option6\ncarrier on\n", "op Form22 SetRts true",
     "op Form22 SetRts false"},
};

const std::pair<const char*, int> kEnds[] = {{"SIGTERM", SIGTERM}, {"SIGKILL", SIGKILL}};

// The end as the node quitting makes it, told as a failure in one line.
void expectTheNodesEnd(const Ended& r, const Keying& k, const QString& what) {
    ASSERT_TRUE(r.ready) << r.transcript().toStdString();
    ASSERT_TRUE(r.finished) << r.transcript().toStdString();
    EXPECT_EQ(r.exit, QProcess::NormalExit);
    EXPECT_EQ(r.exitCode, 1) << r.transcript().toStdString();
    // The release comes after the keying, and each line the suite drives ends low.
    EXPECT_GT(r.out.lastIndexOf(k.released), r.out.indexOf(k.keyed)) << r.transcript().toStdString();
    for (const QString op : {" SetPtt ", " SetRts ", " SetDtr "}) {
        const QStringList calls = r.out.filter(op);
        if (!calls.isEmpty()) {
            EXPECT_TRUE(calls.last().endsWith(" false")) << r.transcript().toStdString();
        }
    }
    EXPECT_EQ(r.out.value(r.out.size() - 1), "ended") << r.transcript().toStdString();
    EXPECT_TRUE(r.settingsSaved);
    EXPECT_FALSE(r.lockLeft);
    EXPECT_EQ(r.err.filter("the display went away").size(), 1) << r.transcript().toStdString();
    EXPECT_TRUE(r.err.contains("tarvelo: the display went away (" + what +
                               "): the lines are released and the main window's settings saved."))
        << r.transcript().toStdString();
}

} // namespace

TEST(DisplayLost, AnXServerThatEndsUnderAKeyedNodeEndsTheSuiteAsTheNodeQuitting) {
    for (const Keying& k : kKeyings)
        for (const auto& [endName, signal] : kEnds) {
            SCOPED_TRACE(std::string(k.name) + ", Xvfb ended by " + endName);
            Display display;
            if (!display.startX()) GTEST_SKIP() << "Xvfb could not be started (scripts/setup installs it)";
            const Ended r = loseTheDisplay(display, true, k.script, k.keyed, signal);
            expectTheNodesEnd(r, k, "the X11 connection broke");
        }
}

TEST(DisplayLost, AStandardErrorThatIsNotReadHoldsNoPartOfTheEnd) {
    // The end runs inside Qt's message handler, where Qt writes what the end logs itself to the C
    // library's stderr: that too must go out without waiting for a reader.
    const Keying& k = kKeyings[1];
    Display display;
    if (!display.startX()) GTEST_SKIP() << "Xvfb could not be started (scripts/setup installs it)";
    const Ended r = loseTheDisplay(display, true, k.script, k.keyed, SIGKILL, true);
    ASSERT_TRUE(r.ready) << r.transcript().toStdString();
    ASSERT_TRUE(r.finished) << r.transcript().toStdString();
    EXPECT_EQ(r.exitCode, 1) << r.transcript().toStdString();
    EXPECT_GT(r.out.lastIndexOf(k.released), r.out.indexOf(k.keyed)) << r.transcript().toStdString();
    EXPECT_EQ(r.out.value(r.out.size() - 1), "ended") << r.transcript().toStdString();
    EXPECT_TRUE(r.settingsSaved);
    EXPECT_FALSE(r.lockLeft);
}

TEST(DisplayLost, AnXServerThatEndsUnderTheIdleNodePanelEndsItAsAFailure) {
    for (const auto& [endName, signal] : kEnds) {
        SCOPED_TRACE(std::string("Xvfb ended by ") + endName);
        Display display;
        if (!display.startX()) GTEST_SKIP() << "Xvfb could not be started (scripts/setup installs it)";
        const Ended r = loseTheDisplay(display, false, "", "", signal);
        ASSERT_TRUE(r.ready) << r.transcript().toStdString();
        ASSERT_TRUE(r.finished) << r.transcript().toStdString();
        EXPECT_EQ(r.exit, QProcess::NormalExit);
        EXPECT_EQ(r.exitCode, 1) << r.transcript().toStdString();
        EXPECT_TRUE(r.settingsSaved);
        EXPECT_FALSE(r.lockLeft);
        EXPECT_EQ(r.err.filter("the display went away").size(), 1) << r.transcript().toStdString();
    }
}

TEST(DisplayLost, AWaylandCompositorThatEndsUnderAKeyedNodeEndsTheSuiteAsTheNodeQuitting) {
    // Qt's Wayland platform finds the broken connection on its event-reading thread: the end is
    // the window thread's all the same.
    const Keying& k = kKeyings[1];
    for (const auto& [endName, signal] : kEnds) {
        SCOPED_TRACE(std::string(k.name) + ", weston ended by " + endName);
        Display display;
        if (!display.startWayland())
            GTEST_SKIP() << "weston could not be started (scripts/setup installs it)";
        const Ended r = loseTheDisplay(display, true, k.script, k.keyed, signal);
        expectTheNodesEnd(r, k, "the Wayland connection broke");
    }
}

TEST(DisplayLost, AnXServerOrAWaylandCompositorThatEndsWhileAStopEndsTheSuiteIsToldAllTheSame) {
    // Qt tells of a display's end from threads of its own, or once the window thread is back in
    // its event loop: a stop's end that holds the window thread (here in the main window's save,
    // as on a disk that stops answering, after the release) hears none of it, and a stop that
    // comes just after the display went away may begin before Qt has told it. Either way the
    // display is gone before the suite has ended, and that end tells it.
    struct Case {
        const char* name;
        bool wayland;
        const char* script;
        const char* what;
    } cases[] = {
        {"Xvfb", false, "", "the X11 connection broke"},
        {"weston, the links window shown", true, "show Form99\n", "the Wayland connection broke"},
    };
    const Keying& k = kKeyings[1];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Display display;
        if (c.wayland ? !display.startWayland() : !display.startX())
            GTEST_SKIP() << "the display server could not be started (scripts/setup installs it)";
        QTemporaryDir settings, data;
        QProcessEnvironment env = display.programEnvironment();
        holdOpens(env);
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(TARVELO_BINARY, {"--node", "script", "--callsign", "W1AW-L", "--audio-sink", "fakesink",
                                 "--settings-dir", settings.path(), "--data-dir", data.path()});
        ASSERT_TRUE(p.waitForStarted(10000));
        p.write(QByteArray(c.script) + k.script);
        Ended run;
        QByteArray pending;
        auto readLines = [&] {
            pending += p.readAllStandardOutput();
            for (qsizetype nl; (nl = pending.indexOf('\n')) >= 0; pending.remove(0, nl + 1))
                run.out << QString::fromUtf8(pending.left(nl));
        };
        QElapsedTimer bound;
        bound.start();
        while (!run.out.contains(k.keyed) && p.state() != QProcess::NotRunning && bound.elapsed() < 60000) {
            p.waitForReadyRead(50);
            readLines();
        }
        ASSERT_TRUE(run.out.contains(k.keyed)) << QString::fromUtf8(p.readAllStandardError()).toStdString();
        // The save of the main window's settings waits, once the stop's end comes to it, until the
        // test lets it go.
        const QString mainSettings = settings.filePath("quobrin.ini");
        QFile::remove(mainSettings);
        const QByteArray heldBy = QFile::encodeName(mainSettings + kHoldSuffix);
        ASSERT_EQ(mkfifo(heldBy.constData(), 0600), 0);
        ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
        int held = -1;
        while (held < 0 && bound.elapsed() < 60000)
            if ((held = ::open(heldBy.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0)
                QThread::msleep(20);
        ASSERT_GE(held, 0) << "the stop's end never came to the save";
        display.end(SIGKILL);
        QFile::remove(QFile::decodeName(heldBy));
        close(held);
        run.finished = p.waitForFinished(20000);
        if (!run.finished) p.kill();
        p.waitForFinished(5000);
        readLines();
        run.err = QString::fromUtf8(p.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
        run.exit = p.exitStatus();
        run.exitCode = p.exitCode();
        run.settingsSaved = QFile::exists(mainSettings);
        run.lockLeft = QFile::exists(settings.filePath("tarvelo.lock"));
        ASSERT_TRUE(run.finished) << run.transcript().toStdString();
        EXPECT_EQ(run.exitCode, 1) << run.transcript().toStdString();
        EXPECT_GT(run.out.lastIndexOf(k.released), run.out.indexOf(k.keyed))
            << run.transcript().toStdString();
        EXPECT_EQ(run.out.value(run.out.size() - 1), "ended") << run.transcript().toStdString();
        EXPECT_TRUE(run.settingsSaved);
        EXPECT_FALSE(run.lockLeft);
        // That end saved what its road saves; whichever end tells the display's, it tells the lines.
        EXPECT_EQ(
            run.err.filter("tarvelo: the display went away (" + QString(c.what) + "): the lines are released")
                .size(),
            1)
            << run.transcript().toStdString();
    }
}
