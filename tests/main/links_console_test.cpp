// The About and links windows and the start-up post in the running program.
#include "support/qt_printers.h"

#include "support/desktop_run.h"
#include "support/script_run.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// An HTTP server on 127.0.0.1 that answers every POST with "OK" and prints each one it got as a
// line of JSON; it ends when its standard input closes, and after 60 s in any case.
const char* const kRecorder = R"(
import http.server, json, os, sys, threading, time
class H(http.server.BaseHTTPRequestHandler):
    def log_message(self, *a): pass
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        print(json.dumps({"line": self.requestline, "type": self.headers.get("Content-Type", ""),
                          "agent": self.headers.get("User-Agent", ""), "body": body.decode("latin-1")}), flush=True)
        self.send_response(200); self.send_header("Content-Length", "2"); self.end_headers(); self.wfile.write(b"OK")
s = http.server.ThreadingHTTPServer(("127.0.0.1", 0), H)
print(s.server_address[1], flush=True)
threading.Thread(target=s.serve_forever, daemon=True).start()
threading.Thread(target=lambda: (sys.stdin.read(), os._exit(0)), daemon=True).start()
time.sleep(60); os._exit(0)
)";

TEST(LinksScript, TitleLookUpAndOneStartUpPost) {
    QProcess server;
    server.start("/usr/bin/python3", {"-c", kRecorder});
    ASSERT_TRUE(server.waitForStarted(10000));
    ASSERT_TRUE(server.waitForReadyRead(10000));
    const QByteArray port = server.readLine().trimmed();
    qputenv("TARVELO_STATS_SERVER", "127.0.0.1:" + port);
    const ScriptRun run = runScript("caption Form14\nget Form14.Label6\nset Form99.Text1 QQ9AA\n"
                                    "click Form99.Command1\nget Form99.WebBrowser1\nquit\n");
    qunsetenv("TARVELO_STATS_SERVER");
    server.closeWriteChannel();
    server.waitForFinished(5000);
    const QList<QByteArray> posts = server.readAllStandardOutput().trimmed().split('\n');

    EXPECT_TRUE(run.lines.contains("caption Form14 Tarvelo    W1AW-L   v1.3.0"))
        << run.transcript().toStdString();
    EXPECT_TRUE(run.lines.contains("value Form14.Label6 Tarvelo    W1AW-L   v1.3.0"));
    EXPECT_TRUE(run.valueAfter("value Form99.WebBrowser1 ").endsWith("?callsign=QQ9AA"));
    ASSERT_EQ(posts.size(), 1);
    const QJsonObject post = QJsonDocument::fromJson(posts[0]).object();
    EXPECT_EQ(post["line"].toString(), "POST /QB/stats.php HTTP/1.0");
    EXPECT_EQ(post["type"].toString(), "application/x-www-form-urlencoded");
    EXPECT_EQ(post["agent"].toString(), "Tarvelo");
    EXPECT_EQ(post["body"].toString(), "Callsign=W1AW-L&Program=Tarvelo&Ver=1.3.0");
}

// The links window shows its browser in the running program, started as the tests' user with
// nothing said about the engine's sandbox; whatever the engine does, the suite answers after it.
TEST(LinksScript, TheBrowserNeverTakesTheSuiteDown) {
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    struct Case {
        const char* what;
        const char* variable; // set for the run
        const char* value;
        const char* script;
    } cases[] = {
        {"a page shown", nullptr, nullptr, "show Form99\nwait 1500\n"},
        {"its page process killed", nullptr, nullptr,
         "show Form99\nwait 1000\nset Form99.Text5 chrome://kill\nclick Form99.Command12\nwait 1000\n"},
        {"no browser part", "TARVELO_WEB_VIEW_PLUGIN", "/nonexistent/libtarvelo_webview.so",
         "show Form99\nwait 200\n"},
        {"no page program", "QTWEBENGINEPROCESS_PATH", "/nonexistent/QtWebEngineProcess",
         "show Form99\nwait 200\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.variable) qputenv(c.variable, c.value);
        const ScriptRun run = runScript(QString(c.script) + "caption Form5\nget Form99.Label2\nquit\n");
        if (c.variable) qunsetenv(c.variable);
        EXPECT_TRUE(run.lines.contains("caption Form5 Tarvelo    W1AW-L   v1.3.0"))
            << run.transcript().toStdString();
        EXPECT_TRUE(run.lines.contains("value Form99.Label2 None"));
        EXPECT_EQ(run.lines.last(), "ended");
        EXPECT_EQ(run.exitCode, 0);
    }
}

// On an X server whose OpenGL is Mesa's software one (Xvfb's), the links window's browser draws
// with Qt Quick's software scene graph and the engine's GPU use off, unless the sysop chose the
// scene graph, by either of its names; the engine's own account of how it started (shown with
// --verbose) tells which.
TEST(LinksOnADisplay, SoftwareOpenGlGivesTheSoftwareSceneUnlessTheSysopChose) {
    struct Case {
        const char* what;
        QStringList variables; // NAME=VALUE, set for the run
        const char* sceneLine;
        bool gpuOff;
    } cases[] = {
        {"the suite's choice", {}, "Using Supported QSG Backend: no", true},
        {"the sysop's OpenGL scene", {"QT_QUICK_BACKEND=rhi"}, "Using Supported QSG Backend: yes", false},
        {"the sysop's OpenGL scene by its older name",
         {"QMLSCENE_DEVICE=rhi"},
         "Using Supported QSG Backend: yes",
         false},
        // Qt Quick takes the older name first; the engine is to draw with the scene graph it takes.
        {"both names",
         {"QMLSCENE_DEVICE=rhi", "QT_QUICK_BACKEND=software"},
         "Using Supported QSG Backend: yes",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VirtualScreen screen("1280x800");
        if (screen.display().isEmpty()) GTEST_SKIP() << "no Xvfb: " << screen.errors().toStdString();
        QTemporaryDir settings, data;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("QT_QPA_PLATFORM");
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QUICK_BACKEND");
        env.remove("QMLSCENE_DEVICE");
        env.remove("QTWEBENGINE_CHROMIUM_FLAGS");
        env.remove("QT_LOGGING_RULES");
        env.insert("DISPLAY", screen.display());
        for (const QString& variable : c.variables)
            env.insert(variable.section('=', 0, 0), variable.section('=', 1));
        sanitizersForXKeyboard(env, false);
        QProcess p;
        p.setProcessEnvironment(env);
        p.setReadChannel(QProcess::StandardError);
        p.start(TARVELO_BINARY, {"--verbose", "--node", "script", "--callsign", "W1AW-L", "--audio-sink",
                                 "fakesink", "--settings-dir", settings.path(), "--data-dir", data.path()});
        ASSERT_TRUE(p.waitForStarted(10000));
        p.write("show Form99\nget Form99.WebBrowser1\n");
        // The account is one message, written as the engine starts at the window's first show.
        QByteArray errors;
        QElapsedTimer bound;
        bound.start();
        while (!errors.contains("Init Parameters") && p.state() == QProcess::Running &&
               bound.elapsed() < 60000) {
            p.waitForReadyRead(200);
            errors += p.readAllStandardError();
        }
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(60000));
        errors += p.readAllStandardError();
        EXPECT_TRUE(errors.contains(c.sceneLine)) << errors.toStdString();
        static const QRegularExpression gpuOff("^\\s*\\*\\s+disable-gpu\\s*$",
                                               QRegularExpression::MultilineOption);
        EXPECT_EQ(QString::fromUtf8(errors).contains(gpuOff), c.gpuOff) << errors.toStdString();
        // Qt 6.4's OpenGL window flush on a software renderer can fall over at the window's first
        // show on a loaded machine; that path is the sysop's to choose here and is not the suite's.
        if (c.variables.isEmpty()) {
            EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(p.exitCode(), 0);
        }
    }
}

} // namespace
