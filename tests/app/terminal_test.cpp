// What the running program writes to standard error: its own messages and real errors only,
// unless everything is asked for.
#include "support/qt_printers.h"

#include "app/logging.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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

Started start(const QStringList& args, const QStringList& unset, const QByteArray& input = {}) {
    QTemporaryDir settings, data;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& variable : unset)
        env.remove(variable);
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

TEST(Terminal, WithoutADisplayTheProgramRunsItsConsoleAfterOneLine) {
    const QStringList modes[] = {{}, {"--node", "sim"}, {"--node", "script"}};
    for (const QStringList& mode : modes) {
        SCOPED_TRACE(mode.join(' ').toStdString());
        // Piped at once: the first command already finds the clock shown.
        const Started s = start(mode, kNoDisplay, "get Form5.Label2\nquit\n");
        EXPECT_EQ(s.exitCode, 0) << s.transcript().toStdString();
        EXPECT_EQ(s.out.filter(QRegularExpression(R"(^value Form5\.Label2 \d\d:\d\d:\d\d$)")).size(), 1)
            << s.transcript().toStdString();
        EXPECT_EQ(s.out.value(s.out.size() - 1), "ended");
        // The console asked for needs no word; the fallback says what it does, in one line.
        if (mode.contains("script"))
            EXPECT_EQ(s.err, QStringList{});
        else
            EXPECT_EQ(s.err, QStringList{"tarvelo: no display (neither DISPLAY nor WAYLAND_DISPLAY is set): "
                                         "running the script console on this terminal; type help for its "
                                         "commands, quit to end."});
    }
}

TEST(Terminal, OptionsAreReadBeforeAnythingNeedsADisplay) {
    struct Case {
        QStringList args;
        int exitCode;
        QString firstLine; // of standard error for a bad option, of standard output otherwise
    } cases[] = {
        {{"--bogus"}, 2, "tarvelo: Unknown option 'bogus'."},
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
    static QStringList shown;
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) { shown << text; });
    // Help pressed on an X11 or Wayland desktop with nothing to open the page: Qt's desktop
    // services write the first line (the suite's own box then says where the page is); the
    // second stands for a real error. (Tests run on the offscreen platform, whose services say
    // something else, so the line is written here as those services write it.)
    const auto pressHelp = [] {
        qWarning("Unable to detect a launcher for '%s'", "file:///usr/share/tarvelo/help.html");
        qWarning("tarvelo: Form5.Command12_Click failed: a real error");
    };
    pressHelp();
    EXPECT_EQ(shown, (QStringList{"Unable to detect a launcher for 'file:///usr/share/tarvelo/help.html'",
                                  "tarvelo: Form5.Command12_Click failed: a real error"}));
    shown.clear();
    quietLibraryChatter();
    pressHelp();
    EXPECT_EQ(shown, QStringList{"tarvelo: Form5.Command12_Click failed: a real error"});
    qInstallMessageHandler(nullptr);
}
