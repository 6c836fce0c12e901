// What the running program writes to standard error: its own messages and real errors only,
// unless everything is asked for.
#include "support/desktop_run.h"
#include "support/log_lines.h"
#include "support/qt_printers.h"

#include "app/logging.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

namespace {

// Shows the links window, kills its page process (a real error the sysop should hear of) and
// quits; the lines of standard error.
QStringList stderrOfASession(const QStringList& extraArgs, const QString& verboseVariable) {
    QTemporaryDir settings, data;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("QT_LOGGING_RULES");
    env.remove("QTWEBENGINE_DISABLE_SANDBOX");
    env.remove("TARVELO_VERBOSE");
    if (!verboseVariable.isEmpty()) env.insert("TARVELO_VERBOSE", verboseVariable);
    p.setProcessEnvironment(env);
    p.start(TARVELO_BINARY,
            extraArgs + QStringList{"--node", "script", "--callsign", "W1AW-L", "--audio-sink", "fakesink",
                                    "--settings-dir", settings.path(), "--data-dir", data.path()});
    if (!p.waitForStarted(10000)) return {"did not start"};
    p.write(
        "show Form99\nwait 1500\nset Form99.Text5 chrome://kill\nclick Form99.Command12\nwait 1000\nquit\n");
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
}

TEST(Terminal, TheLibrariesChatterOnlyWhenEverythingIsAskedFor) {
    struct Case {
        QStringList args;
        QString variable;
        bool everything;
    } cases[] = {
        {{}, "", false},
        {{}, "0", false},
        {{"--verbose"}, "", true},
        {{}, "1", true},
    };
    const QString ownLine =
        "tarvelo: Form99.WebBrowser1: The page stopped: the browser engine's page process was "
        "killed. Choose a page to load it again.";
    for (const Case& c : cases) {
        SCOPED_TRACE((c.args.join(' ') + " TARVELO_VERBOSE=" + c.variable).toStdString());
        const QStringList lines = stderrOfASession(c.args, c.variable);
        EXPECT_TRUE(lines.contains(ownLine)) << lines.join('\n').toStdString();
        if (c.everything)
            EXPECT_TRUE(lines.contains("qt.webenginecontext: ")) << lines.join('\n').toStdString();
        else
            EXPECT_EQ(lines, QStringList{ownLine});
    }
}

} // namespace

namespace {

// Runs the program as a sysop starting it from a terminal would, with the given arguments and
// without the variables named in `unset`; the lines of standard output and error, the exit code.
struct Started {
    QStringList out;
    QStringList err;
    int exitCode = -1;
    QString transcript() const { return (out + err).join('\n'); }
};

using Variables = QList<std::pair<QString, QString>>;

Started start(const QStringList& args, const QStringList& unset, const QByteArray& input = {},
              const Variables& set = {}) {
    QTemporaryDir settings, data;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& variable : unset)
        env.remove(variable);
    for (const auto& [variable, value] : set)
        env.insert(variable, value);
    p.setProcessEnvironment(env);
    p.start(TARVELO_BINARY, QStringList{"--callsign", "W1AW-L", "--audio-sink", "fakesink", "--settings-dir",
                                        settings.path(), "--data-dir", data.path()} +
                                args);
    Started s;
    if (!p.waitForStarted(10000)) return s;
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000)) p.kill();
    s.out = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    s.err = QString::fromUtf8(p.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
    s.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return s;
}

const QStringList kNoDisplay{"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};

} // namespace

TEST(Terminal, WithoutAUsableDisplayTheProgramRunsItsConsoleAfterOneLine) {
    // No compositor and no X server listen in an empty runtime folder or at display 77.
    QTemporaryDir runtime;
    const QString fallback =
        ": running the script console on this terminal; type help for its commands, quit to end.";
    const struct Case {
        const char* name;
        Variables set;
        QString line; // on standard error, before the console runs
    } displays[] = {
        {"none", {}, "tarvelo: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)" + fallback},
        {"X nowhere",
         {{"DISPLAY", ":77"}},
         "tarvelo: the X display :77 (DISPLAY) could not be opened" + fallback},
        {"Wayland nowhere",
         {{"WAYLAND_DISPLAY", "wayland-77"}, {"XDG_RUNTIME_DIR", runtime.path()}},
         "tarvelo: the Wayland display wayland-77 (WAYLAND_DISPLAY) could not be opened" + fallback},
        {"Wayland by a path to nothing",
         {{"WAYLAND_DISPLAY", runtime.path() + "/gone"}},
         "tarvelo: the Wayland display " + runtime.path() + "/gone (WAYLAND_DISPLAY) could not be opened" +
             fallback},
        {"Wayland without a runtime folder",
         {{"WAYLAND_DISPLAY", "wayland-0"}},
         "tarvelo: the Wayland display wayland-0 (WAYLAND_DISPLAY) could not be opened" + fallback},
        {"both nowhere",
         {{"DISPLAY", ":77"}, {"WAYLAND_DISPLAY", "wayland-77"}, {"XDG_RUNTIME_DIR", runtime.path()}},
         "tarvelo: the X display :77 (DISPLAY) and the Wayland display wayland-77 (WAYLAND_DISPLAY) could "
         "not "
         "be opened" +
             fallback},
    };
    const QStringList modes[] = {{}, {"--node", "sim"}, {"--node", "script"}};
    for (const Case& display : displays)
        for (const QStringList& mode : modes) {
            SCOPED_TRACE(display.name + (" " + mode.join(' ')).toStdString());
            // Piped at once: the first command already finds the clock shown.
            const Started s = start(mode, kNoDisplay + QStringList{"XDG_RUNTIME_DIR"},
                                    "get Form5.Label2\nquit\n", display.set);
            EXPECT_EQ(s.exitCode, 0) << s.transcript().toStdString();
            EXPECT_EQ(s.out.filter(QRegularExpression(R"(^value Form5\.Label2 \d\d:\d\d:\d\d$)")).size(), 1)
                << s.transcript().toStdString();
            EXPECT_EQ(s.out.value(s.out.size() - 1), "ended");
            // The console asked for needs no word; the fallback says what it does, in one line.
            if (mode.contains("script"))
                EXPECT_EQ(s.err, QStringList{});
            else
                EXPECT_EQ(s.err, QStringList{display.line});
        }
}

TEST(Terminal, OptionsAreReadBeforeAnythingNeedsADisplay) {
    struct Case {
        QStringList args;
        int exitCode;
        QString firstLine; // of standard error for a bad option, of standard output otherwise
    } cases[] = {
        // An unknown option is named as it was typed; a word after one dash is one option.
        {{"--bogus"}, 2, "tarvelo: Unknown option '--bogus'."},
        {{"--bogus=1"}, 2, "tarvelo: Unknown option '--bogus'."},
        {{"-platform", "xcb"}, 2, "tarvelo: Unknown option '-platform'."},
        // An empty path names nothing (the working folder, or a file that is "not a folder").
        {{"--settings-dir", ""}, 2, "tarvelo: --settings-dir names no folder: its value is empty."},
        {{"--data-dir="}, 2, "tarvelo: --data-dir names no folder: its value is empty."},
        {{"--callsign"}, 2, "tarvelo: Missing value after '--callsign'."},
        {{"--node", "desk"}, 2, "tarvelo: --node must be sim or script."},
        {{"--node", "script", "stray"}, 2, "tarvelo: Unexpected argument 'stray'."},
        {{"--version"}, 0, "tarvelo 1.3.0"},
        {{"--help"}, 0, QString("Usage: %1 [options]").arg(TARVELO_BINARY)},
    };
    const std::pair<const char*, QStringList> displays[] = {{"no display", kNoDisplay},
                                                            {"offscreen", {"DISPLAY", "WAYLAND_DISPLAY"}}};
    for (const auto& [display, unset] : displays)
        for (const Case& c : cases) {
            SCOPED_TRACE(display + (" " + c.args.join(' ')).toStdString());
            // Nothing starts: the suite's console would answer this.
            const Started s = start(c.args, unset, "caption Form5\nquit\n");
            EXPECT_EQ(s.exitCode, c.exitCode) << s.transcript().toStdString();
            EXPECT_FALSE(s.transcript().contains("caption Form5")) << s.transcript().toStdString();
            if (c.exitCode == 2) {
                EXPECT_EQ(s.err,
                          (QStringList{c.firstLine, "Usage: tarvelo [options] (tarvelo --help lists them)"}));
                EXPECT_TRUE(s.out.isEmpty());
            } else {
                EXPECT_EQ(s.out.value(0), c.firstLine);
                EXPECT_TRUE(s.err.isEmpty()) << s.transcript().toStdString();
            }
        }
}

TEST(Terminal, HelpWithoutALauncherLeavesTheTerminalQuiet) {
    // What reaches the terminal, in this process.
    LogLines shown;
    // Help pressed on an X11 or Wayland desktop with nothing to open the page: Qt's desktop
    // services write the first line (the suite's own box then says where the page is); the
    // second stands for a real error. (Tests run on the offscreen platform, whose services say
    // something else, so the line is written here as those services write it.)
    const auto pressHelp = [] {
        qWarning("Unable to detect a launcher for '%s'", "file:///usr/share/tarvelo/help.html");
        qWarning("tarvelo: Form5.Command12_Click failed: a real error");
    };
    pressHelp();
    EXPECT_EQ(shown.lines(),
              (QStringList{"Unable to detect a launcher for 'file:///usr/share/tarvelo/help.html'",
                           "tarvelo: Form5.Command12_Click failed: a real error"}));
    shown.clear();
    quietLibraryChatter();
    pressHelp();
    EXPECT_EQ(shown.lines(), QStringList{"tarvelo: Form5.Command12_Click failed: a real error"});
}

namespace {

// A folder's entries as the system names them: Qt's listing leaves out a name that is not UTF-8.
QList<QByteArray> entriesByBytes(const QString& folder) {
    QList<QByteArray> names;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names << QByteArray(entry->d_name);
    ::closedir(dir);
    return names;
}

} // namespace

TEST(Terminal, APathIsTheBytesTheSystemGave) {
    // A folder named in UTF-8 is used as named; one named in other bytes (Latin-1 "caf\xE9") has
    // no name Qt can open, whatever the locale: it is refused, and no look-alike is made.
    const struct Folder {
        const char* name;
        const char* format; // printf's, for the bytes a shell hands over
        bool used;
    } folders[] = {{"UTF-8", "%s/caf\\303\\251", true}, {"Latin-1", "%s/caf\\351", false}};
    const struct Locale {
        const char* name;
        Variables set;
    } locales[] = {{"C.UTF-8", {{"LANG", "C.UTF-8"}}}, {"no locale", {}}, {"POSIX", {{"LC_ALL", "POSIX"}}}};
    for (const Locale& locale : locales)
        for (const Folder& folder : folders) {
            SCOPED_TRACE(std::string(locale.name) + ", " + folder.name);
            QTemporaryDir parent, data;
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            for (const char* variable : {"LANG", "LC_ALL", "LC_CTYPE", "LANGUAGE"})
                env.remove(variable);
            for (const auto& [variable, value] : locale.set)
                env.insert(variable, value);
            env.insert("QT_QPA_PLATFORM", "offscreen");
            p.setProcessEnvironment(env);
            p.start("/bin/sh",
                    {"-c",
                     "dir=$(printf \"$2\" \"$3\") && mkdir \"$dir\" && exec \"$0\" --node script "
                     "--callsign W1AW-L --audio-sink fakesink --data-dir \"$1\" --settings-dir \"$dir\"",
                     TARVELO_BINARY, data.path(), folder.format, parent.path()});
            ASSERT_TRUE(p.waitForStarted(10000));
            p.write("closing\n");
            p.closeWriteChannel();
            ASSERT_TRUE(p.waitForFinished(60000));
            const QStringList err =
                QString::fromUtf8(p.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
            // The one folder made above, and nothing beside it.
            const QList<QByteArray> made = entriesByBytes(parent.path());
            ASSERT_EQ(made.size(), 1) << QByteArrayList(made).join(' ').toStdString();
            if (folder.used) {
                EXPECT_EQ(p.exitCode(), 0) << err.join('\n').toStdString();
                EXPECT_EQ(made.first(), "caf\xC3\xA9");
                EXPECT_TRUE(QFile::exists(parent.path() + "/caf\u00e9/quobrin.ini"));
            } else {
                EXPECT_EQ(made.first(), "caf\xE9");
                // Left empty; Qt cannot name it to remove it.
                EXPECT_EQ(::rmdir(QFile::encodeName(parent.path()) + "/caf\xE9"), 0);
                EXPECT_EQ(p.exitCode(), 2);
                EXPECT_EQ(err,
                          (QStringList{"tarvelo: --settings-dir names '" + parent.path() +
                                           "/caf\\xE9', whose bytes are not UTF-8: the suite opens files "
                                           "by their UTF-8 names only. Rename it, or name another.",
                                       "Usage: tarvelo [options] (tarvelo --help lists them)"}));
                EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
            }
        }
}

namespace {

// The program started as a daemon's start or a launcher may leave it: some of its standard
// descriptors closed (the others are QProcess's pipes).
void startWithClosed(QProcess& p, const std::vector<int>& closed, const QStringList& args) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.setChildProcessModifier([closed] {
        for (const int fd : closed)
            ::close(fd);
    });
    p.start(TARVELO_BINARY, QStringList{"--callsign", "W1AW-L", "--audio-sink", "fakesink"} + args);
}

} // namespace

TEST(Terminal, AClosedInputIsAnEmptyOne) {
    // The console reads nothing and ends as at the end of its input; it never reads a
    // descriptor of its own that took the closed one's number.
    const std::vector<int> closings[] = {{0}, {0, 2}};
    for (const std::vector<int>& closed : closings) {
        SCOPED_TRACE(closed.size());
        QTemporaryDir settings, data;
        QProcess p;
        startWithClosed(p, closed,
                        {"--node", "script", "--settings-dir", settings.path(), "--data-dir", data.path()});
        ASSERT_TRUE(p.waitForStarted(10000));
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
                  (QStringList{"op Form11 SetPtt false", "op Form11 SetBusy false", "ended"}));
    }
}

TEST(Terminal, ClosedStandardStreamsLeaveTheSuiteRunningUntilItsStop) {
    // Whatever the program writes to a closed output (Qt's own lines on standard error come
    // first) must not reach the descriptor that wakes the stop: it runs until it is ended, and
    // then ends as the node program quitting does.
    const struct Case {
        const char* name;
        std::vector<int> closed;
        bool console; // ended by the console's "closing", or by SIGTERM
    } cases[] = {
        {"panel, all closed", {0, 1, 2}, false},
        {"panel, outputs closed", {1, 2}, false},
        {"console, outputs closed", {1, 2}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir settings, data;
        QProcess p;
        startWithClosed(p, c.closed,
                        {"--node", c.console ? "script" : "sim", "--settings-dir", settings.path(),
                         "--data-dir", data.path()});
        ASSERT_TRUE(p.waitForStarted(10000));
        // Started: the lock is taken. Ended by itself, it would be gone within a tenth of a second.
        waitForLockOrEnd(p, settings.path());
        EXPECT_FALSE(p.waitForFinished(1500)) << "ended by itself, exit code " << p.exitCode();
        ASSERT_EQ(p.state(), QProcess::Running);
        if (c.console) {
            p.write("closing\n");
            p.waitForBytesWritten(10000);
        } else {
            ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
        }
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
        EXPECT_TRUE(QFile::exists(settings.filePath("quobrin.ini")));
        EXPECT_FALSE(QFile::exists(settings.filePath("tarvelo.lock")));
    }
}

TEST(Terminal, InAWaylandSessionTheXDisplayIsUsedAndNothingSaid) {
    // A Wayland session's variables beside a working X server (XWayland's place, here Xvfb):
    // the windows go to X, where they keep their stored positions, and no line is written about
    // a platform. The Wayland socket takes connections, so that going to it would be seen.
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    if (xvfb.isEmpty()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
    QTemporaryDir runtime, settings, data;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const int compositor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(runtime.filePath("wayland-0"));
    ASSERT_LT(static_cast<std::size_t>(path.size()), sizeof address.sun_path);
    std::copy(path.begin(), path.end(), address.sun_path);
    ASSERT_EQ(::bind(compositor, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(compositor, 4), 0);

    VirtualScreen server("1366x768");
    ASSERT_FALSE(server.display().isEmpty()) << server.errors().toStdString();
    const QByteArray display = server.display().toLatin1();

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.insert("DISPLAY", display);
    env.insert("WAYLAND_DISPLAY", "wayland-0");
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    env.insert("XDG_SESSION_TYPE", "wayland");
    sanitizersForXKeyboard(env);
    p.setProcessEnvironment(env);
    p.start(TARVELO_BINARY, {"--callsign", "W1AW-L", "--audio-sink", "fakesink", "--settings-dir",
                             settings.path(), "--data-dir", data.path()});
    ASSERT_TRUE(p.waitForStarted(10000));
    // Started (the lock is taken once the stop signals are heard), and on X once the server
    // holds a window of it.
    waitForLockOrEnd(p, settings.path());
    xcb_connection_t* x = xcb_connect(display.constData(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(x), 0);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    int windows = 0;
    for (int i = 0; i < 300 && windows == 0 && p.state() == QProcess::Running; ++i) {
        QThread::msleep(50);
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(x, xcb_query_tree(x, root), nullptr);
        windows = tree ? xcb_query_tree_children_length(tree) : 0;
        std::free(tree);
    }
    xcb_disconnect(x);
    EXPECT_GT(windows, 0);
    EXPECT_LT(::accept(compositor, nullptr, nullptr), 0) << "the program connected to the Wayland socket";
    ::close(compositor);
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(p.readAllStandardError().toStdString(), "");
}

// The titles of the top-level windows of process `pid` that the compositor shows on its screen,
// as weston's own account of its scene has them (the debug stream "scene-graph", offered by a
// weston run with --debug). The shell places a top-level window only once a buffer the program
// drew has been committed to it, and the window's size is that buffer's: a window the program
// only made, or one never drawn, is not among them.
QStringList toplevelsOnScreen(const QProcessEnvironment& env, qint64 pid) {
    QProcess dump;
    dump.setProcessEnvironment(env);
    dump.start(QStandardPaths::findExecutable("weston-debug"), {"scene-graph"});
    if (!dump.waitForFinished(10000)) return {};
    // A view's heading, then its lines:
    //   View 1 (role xdg_toplevel, PID 4242, surface ID 13, top-level window 'Tarvelo' of tarvelo, 0x..):
    //       position: (103, 32) -> (972, 672)
    //       outputs: 0 (headless) (primary)
    const QRegularExpression heading(
        QString("^\\s*View \\d+ \\(role xdg_toplevel, PID %1, .*top-level window '(.*)' of ").arg(pid));
    const QRegularExpression position("position: \\((-?\\d+), (-?\\d+)\\) -> \\((-?\\d+), (-?\\d+)\\)");
    QStringList out;
    QString title;
    bool sized = false, onOutput = false;
    const auto viewEnds = [&] {
        if (!title.isEmpty() && sized && onOutput) out << title;
        title.clear();
        sized = onOutput = false;
    };
    for (const QString& line : QString::fromUtf8(dump.readAllStandardOutput()).split('\n')) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith("View ") || trimmed.startsWith("Layer ") || trimmed.startsWith("Output ")) {
            viewEnds();
            if (const auto m = heading.match(line); m.hasMatch()) title = m.captured(1);
        } else if (const auto m = position.match(trimmed); m.hasMatch()) {
            sized = m.captured(3).toInt() > m.captured(1).toInt() &&
                    m.captured(4).toInt() > m.captured(2).toInt();
        } else if (QRegularExpression("^outputs: \\d").match(trimmed).hasMatch()) {
            onOutput = true;
        }
    }
    viewEnds();
    return out;
}

TEST(Terminal, WithOnlyAWaylandDisplayTheWindowsGoToIt) {
    // A compositor of its own (weston without a screen) and no X display: the program shows its
    // windows there, as the compositor itself sees, and says nothing. Fallen back to the console,
    // it would have said so and ended at once at the end of its (empty) input.
    const QString weston = QStandardPaths::findExecutable("weston");
    if (weston.isEmpty() || QStandardPaths::findExecutable("weston-debug").isEmpty())
        GTEST_SKIP() << "weston is not installed (scripts/setup installs it)";
    QTemporaryDir runtime, settings, data;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess compositor;
    QProcessEnvironment compositorEnv = QProcessEnvironment::systemEnvironment();
    compositorEnv.insert("XDG_RUNTIME_DIR", runtime.path());
    compositorEnv.remove("WAYLAND_DISPLAY");
    compositorEnv.remove("DISPLAY");
    compositor.setProcessEnvironment(compositorEnv);
    compositor.start(
        weston, {"--backend=headless-backend.so", "--socket=wayland-tarvelo", "--idle-time=0", "--debug"});
    ASSERT_TRUE(compositor.waitForStarted(10000));
    const QString socket = runtime.filePath("wayland-tarvelo");
    for (int i = 0; i < 200 && !QFile::exists(socket) && compositor.state() == QProcess::Running; ++i)
        QThread::msleep(50);
    ASSERT_TRUE(QFile::exists(socket)) << compositor.readAllStandardError().toStdString();

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.remove("DISPLAY");
    env.insert("WAYLAND_DISPLAY", "wayland-tarvelo");
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    p.setProcessEnvironment(env);
    p.start(TARVELO_BINARY, {"--callsign", "W1AW-L", "--audio-sink", "fakesink", "--settings-dir",
                             settings.path(), "--data-dir", data.path()});
    ASSERT_TRUE(p.waitForStarted(10000));
    p.closeWriteChannel();
    waitForLockOrEnd(p, settings.path());
    EXPECT_FALSE(p.waitForFinished(1500)) << p.readAllStandardError().toStdString();
    ASSERT_EQ(p.state(), QProcess::Running);
    // The main window among them.
    QStringList shown;
    const auto mainWindowShown = [&] {
        shown = toplevelsOnScreen(env, p.processId());
        return std::any_of(shown.begin(), shown.end(),
                           [](const QString& t) { return t.startsWith("Tarvelo"); });
    };
    bool seen = false;
    for (int i = 0; i < 100 && !(seen = mainWindowShown()) && p.state() == QProcess::Running; ++i)
        QThread::msleep(150);
    EXPECT_TRUE(seen) << "windows on the compositor's screen: " << shown.join(" | ").toStdString();
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(p.readAllStandardError().toStdString(), "");
    EXPECT_TRUE(QFile::exists(settings.filePath("quobrin.ini")));
    compositor.terminate();
    compositor.waitForFinished(10000);
}
