// Every window the console shows, on a virtual X screen under a real window manager (icewm on
// Xvfb): its whole frame, title bar included, lies inside the screen's free area. The frames are
// read as the desktop has them (the frame extents the window manager sets, the client's place on
// the root window), not as the program believes them.
#include "runtime/suite.h"
#include "support/desktop_run.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMargins>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A program the test starts, ended (and reaped) when the test is done with it.
struct Started {
    std::unique_ptr<QProcess> p = std::make_unique<QProcess>();
    ~Started() {
        if (p->state() == QProcess::NotRunning) return;
        p->terminate();
        if (!p->waitForFinished(5000)) {
            p->kill();
            p->waitForFinished(5000);
        }
    }
};

// Waits, up to a bound only a broken desktop reaches, until `done` holds.
template <class F> bool within(int boundMs, F done) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > boundMs) return false;
        QThread::msleep(50);
    }
    return true;
}

QString run(const QString& display, const QString& program, const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.waitForFinished(10000);
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// The numbers of a root or window property as xprop prints it: "_NET_FRAME_EXTENTS(CARDINAL) = 5,
// 5, 24, 5", "_NET_CLIENT_LIST(WINDOW): window id # 0x400005, 0x600005".
QList<qint64> numbers(const QString& propertyLine) {
    QList<qint64> out;
    const qsizetype eq = propertyLine.indexOf(QRegularExpression("[=#]"));
    if (eq < 0) return out;
    for (const QString& part : propertyLine.mid(eq + 1).split(',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 n = part.trimmed().toLongLong(&ok, 0);
        if (ok) out << n;
    }
    return out;
}

struct Frame {
    QString title;
    QRect outer; // the frame on the root window, title bar and borders included
    bool framed = false;
};

std::vector<Frame> frames(const QString& display) {
    std::vector<Frame> out;
    const QString program = QStandardPaths::findExecutable("xprop");
    for (qint64 id : numbers(run(display, program, {"-root", "_NET_CLIENT_LIST"}))) {
        const QString window = "0x" + QString::number(id, 16);
        Frame f;
        const QString props = run(display, program, {"-id", window, "_NET_FRAME_EXTENTS", "WM_NAME"});
        for (const QString& line : props.split('\n')) {
            if (line.startsWith("WM_NAME")) f.title = line.section('"', 1, -2);
            if (line.startsWith("_NET_FRAME_EXTENTS")) {
                const QList<qint64> e = numbers(line); // left, right, top, bottom
                f.framed = e.size() == 4;
                if (f.framed) f.outer = QRect(0, 0, 0, 0).marginsAdded(QMargins(e[0], e[2], e[1], e[3]));
            }
        }
        const QString info = run(display, QStandardPaths::findExecutable("xwininfo"), {"-id", window});
        const auto field = [&](const char* name) {
            const auto m = QRegularExpression(QString(name) + ":\\s+(-?\\d+)").match(info);
            return m.hasMatch() ? m.captured(1).toInt() : 0;
        };
        const QRect client(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
                           field("Height"));
        f.outer = QRect(client.topLeft() + f.outer.topLeft(), client.size() + f.outer.size());
        out.push_back(f);
    }
    return out;
}

std::string text(const QRect& r) {
    return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

struct Desktop {
    const char* size;
    const char* fontDpi; // "" for the default
};

void showEveryWindowOn(const Desktop& desktop) {
    SCOPED_TRACE(std::string(desktop.size) +
                 (*desktop.fontDpi ? std::string(" at ") + desktop.fontDpi + " dpi" : ""));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    VirtualScreen x(desktop.size);
    const QString display = x.display();
    ASSERT_FALSE(display.isEmpty()) << "Xvfb did not start: " << x.errors().toStdString();

    Started wm;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    wm.p->setProcessEnvironment(env);
    wm.p->start(QStandardPaths::findExecutable("icewm"), {});
    const QString xprop = QStandardPaths::findExecutable("xprop");
    ASSERT_TRUE(within(20000, [&] {
        return numbers(run(display, xprop, {"-root", "_NET_WORKAREA"})).size() >= 4;
    })) << "icewm did not take the screen";
    QThread::msleep(500); // its task bar settles the free area

    Started suite;
    QProcessEnvironment appEnv = env;
    appEnv.insert("QT_QPA_PLATFORM", "xcb");
    appEnv.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    appEnv.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    appEnv.insert("XDG_DATA_HOME", dir.filePath("data"));
    if (*desktop.fontDpi) appEnv.insert("QT_FONT_DPI", desktop.fontDpi);
    // The leak check at the end, over everything the X libraries keep, is off: the program's
    // leaks are checked by the console tests, off any display.
    sanitizersForXKeyboard(appEnv, false);
    suite.p->setProcessEnvironment(appEnv);
    suite.p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    suite.p->setStandardOutputFile(QProcess::nullDevice());
    suite.p->start(TARVELO_BINARY, {"--node", "script", "--audio-sink", "fakesink"});
    ASSERT_TRUE(suite.p->waitForStarted(10000));
    for (const QString& name : Suite::windowNames())
        suite.p->write(("show " + name + "\n").toUtf8());
    suite.p->waitForBytesWritten(10000); // no event loop here to write it

    // Every window shown and framed, then no frame moving any more: the fit made again with the
    // real frame is done.
    std::vector<Frame> seen, before;
    const auto settled = [&] {
        seen = frames(display);
        bool framed = seen.size() >= std::size_t(Suite::windowNames().size());
        for (const Frame& f : seen)
            framed = framed && f.framed;
        bool same = framed && seen.size() == before.size();
        for (std::size_t i = 0; same && i < seen.size(); ++i)
            same = seen[i].outer == before[i].outer;
        before = seen;
        if (!same) QThread::msleep(300);
        return same;
    };
    ASSERT_TRUE(within(40000, settled)) << seen.size() << " windows framed";

    const QList<qint64> area = numbers(run(display, xprop, {"-root", "_NET_WORKAREA"}));
    ASSERT_GE(area.size(), 4);
    const QRect free(area[0], area[1], area[2], area[3]);
    for (const Frame& f : seen)
        EXPECT_TRUE(free.contains(f.outer))
            << f.title.toStdString() << ": frame " << text(f.outer) << " on " << text(free);

    // Its end is the console tests' concern: here it is only given the chance to end by itself.
    suite.p->write("quit\n");
    suite.p->closeWriteChannel();
    suite.p->waitForFinished(20000);
}

} // namespace

TEST(FramesOnADesktop, EveryWindowsWholeFrameLiesOnItsScreenUnderARealWindowManager) {
    for (const char* tool : {"Xvfb", "icewm", "xprop", "xwininfo"}) {
        if (QStandardPaths::findExecutable(tool).isEmpty()) {
            GTEST_SKIP() << tool
                         << " is not installed (scripts/setup installs it): no real window manager to ask";
        }
    }
    // A laptop's screen, and a larger one with a large font (a fractional scale of 1.5).
    for (const Desktop& d : {Desktop{"1366x768", ""}, Desktop{"1600x1000", "144"}})
        showEveryWindowOn(d);
}
