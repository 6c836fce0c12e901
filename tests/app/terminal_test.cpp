// What the running program writes to standard error: its own messages and real errors only,
// unless everything is asked for.
#include "support/qt_printers.h"

#include <QProcess>
#include <QProcessEnvironment>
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
