// Every window the console shows, on a virtual X screen under a real window manager (icewm or
// fluxbox on Xvfb): its whole frame, title bar included, lies inside the screen's free area. The
// frames are read as the desktop has them (the frame extents the window manager sets, the client's
// place on the root window), not as the program believes them.
#include "runtime/suite.h"
#include "support/desktop_run.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMargins>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <xcb/xcb.h>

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

// A bound on every wait for the desktop or the suite that only a broken one reaches: a loaded
// machine may take its time over any step, but a step that has not come in a minute will not come.
constexpr int kBoundMs = 60000;

// The suite under test: a wait gives up at once when it has ended (a crash), not at its bound.
const QProcess* watched = nullptr;

// Waits, up to the bound, until `done` holds.
template <class F> bool within(F done, int boundMs = kBoundMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > boundMs || (watched && watched->state() == QProcess::NotRunning)) return false;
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
    p.waitForFinished(kBoundMs);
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
    qint64 id = 0;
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
        f.id = id;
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

std::string text(const QPoint& p) {
    return QString("%1,%2").arg(p.x()).arg(p.y()).toStdString();
}

std::string text(const QRect& r) {
    return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// The frame of the one window whose title matches `title` (none: an empty frame).
Frame frameOf(const QString& display, const QRegularExpression& title) {
    for (const Frame& f : frames(display))
        if (title.match(f.title).hasMatch()) return f;
    return {};
}

// Moves a window's frame as a pager or the user's drag does: a request to the window manager, which
// places the frame's top-left corner (north-west gravity) at `to`.
void moveFrame(const QString& display, qint64 window, const QPoint& to) {
    xcb_connection_t* x = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    if (xcb_connection_has_error(x) == 0) {
        const char name[] = "_NET_MOVERESIZE_WINDOW";
        xcb_intern_atom_reply_t* type =
            xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, sizeof name - 1, name), nullptr);
        if (type) {
            xcb_client_message_event_t e{};
            e.response_type = XCB_CLIENT_MESSAGE;
            e.format = 32;
            e.window = xcb_window_t(window);
            e.type = type->atom;
            constexpr quint32 northWest = 1, xAndY = 3 << 8, fromTheUser = 2 << 12;
            e.data.data32[0] = northWest | xAndY | fromTheUser;
            e.data.data32[1] = quint32(to.x());
            e.data.data32[2] = quint32(to.y());
            const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
            xcb_send_event(x, 0, root,
                           XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char*>(&e));
            xcb_flush(x);
            free(type);
        }
    }
    xcb_disconnect(x);
}

// The frame of the window titled so once the window manager has framed it and it stands still; not
// that of the window `gone` (one closed a moment ago). Unframed if none does so in time.
Frame settledFrame(const QString& display, const QRegularExpression& title, qint64 gone = 0) {
    Frame last;
    const bool settled = within([&] {
        const Frame f = frameOf(display, title);
        const bool still = f.framed && f.id != gone && f.id == last.id && f.outer == last.outer;
        last = f;
        if (!still) QThread::msleep(300);
        return still;
    });
    if (!settled) last.framed = false;
    return last;
}

// The LEFT and TOP a settings file holds, as "LEFT,TOP" ("" without the file).
std::string placeIn(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QString text = QString::fromUtf8(f.readAll());
    const auto key = [&](const char* name) {
        return QRegularExpression(QString("(?mi)^%1=(.*)$").arg(name)).match(text).captured(1).trimmed();
    };
    return (key("LEFT") + "," + key("TOP")).toStdString();
}

// Writes a settings file that holds only a window's place.
bool storePlace(const QString& path, const char* leftTop) {
    QFile f(path);
    const QString place(leftTop);
    const QString text =
        "[SETTINGS]\nLEFT=" + place.section(',', 0, 0) + "\nTOP=" + place.section(',', 1, 1) + "\n";
    return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) > 0;
}

struct Desktop {
    const char* size;
    const char* fontDpi;     // "" for the default
    const char* scale;       // Qt's scale factor, "" for none
    const char* wm;          // the window manager
    const char* xftDpi = ""; // the desktop's font resolution in the X resources, "" for none
};

// Asks the frames of the display, up to the bound, until at least `count` windows are framed and
// none has moved since the last look: the fits made again with the real frame are done.
bool framesSettled(const QString& display, std::size_t count, std::vector<Frame>& seen) {
    std::vector<Frame> before;
    return within([&] {
        seen = frames(display);
        bool framed = seen.size() >= count;
        for (const Frame& f : seen)
            framed = framed && f.framed;
        bool same = framed && seen.size() == before.size();
        for (std::size_t i = 0; same && i < seen.size(); ++i)
            same = seen[i].outer == before[i].outer;
        before = seen;
        if (!same) QThread::msleep(300);
        return same;
    });
}

void showEveryWindowOn(const Desktop& desktop) {
    SCOPED_TRACE(std::string(desktop.size) + " under " + desktop.wm +
                 (*desktop.fontDpi ? std::string(" at ") + desktop.fontDpi + " dpi" : "") +
                 (*desktop.scale ? std::string(" scaled by ") + desktop.scale : "") +
                 (*desktop.xftDpi ? std::string(" with Xft.dpi ") + desktop.xftDpi : ""));
    // Qt's scale is its own setting, else the font resolution it is given over the usual 96 (Qt's,
    // else the desktop's): QT_FONT_DPI=120 is a scale of 1.25.
    const double scale = *desktop.scale     ? std::atof(desktop.scale)
                         : *desktop.fontDpi ? std::atof(desktop.fontDpi) / 96
                         : *desktop.xftDpi  ? std::atof(desktop.xftDpi) / 96
                                            : 1.0;
    const bool fractional = scale != std::floor(scale);
    // At a fractional scale Qt cannot name every pixel of the screen: a window the user drops on
    // one it cannot name comes back on the next.
    const int slack = fractional ? 1 : 0;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    VirtualScreen x(desktop.size);
    const QString display = x.display();
    ASSERT_FALSE(display.isEmpty()) << "Xvfb did not start: " << x.errors().toStdString();

    const QString xprop = QStandardPaths::findExecutable("xprop");
    // The desktop's font resolution, as a desktop's settings write it: Qt scales by it.
    if (*desktop.xftDpi)
        run(display, xprop,
            {"-root", "-f", "RESOURCE_MANAGER", "8s", "-set", "RESOURCE_MANAGER",
             QString("Xft.dpi:\t%1\n").arg(desktop.xftDpi)});
    Started wm;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    // fluxbox writes its settings into the home folder.
    if (QByteArray(desktop.wm) == "fluxbox") env.insert("HOME", dir.path());
    wm.p->setProcessEnvironment(env);
    // What it says goes to a file: a pipe that no event loop here reads could fill and hold it.
    const QString wmLog = dir.filePath("wm.log");
    wm.p->setStandardOutputFile(wmLog, QIODevice::Append);
    wm.p->setStandardErrorFile(wmLog, QIODevice::Append);
    // The free area is the screen less the window manager's task bar (icewm's takes it from the
    // work area; fluxbox's toolbar does not): the windows are fitted to it.
    const int screenHeight = QString(desktop.size).section('x', 1).toInt();
    const bool icewm = QByteArray(desktop.wm) == "icewm";
    const auto tookTheScreen = [&](int boundMs) {
        return within(
            [&] {
                const QList<qint64> area = numbers(run(display, xprop, {"-root", "_NET_WORKAREA"}));
                return area.size() >= 4 && (!icewm || area[3] < screenHeight);
            },
            boundMs);
    };
    // A window manager that has not taken the screen by half the bound (one start in some dozens
    // of fluxbox's on a loaded machine) is started once more: what is tested is the suite on a
    // desktop, not the desktop's own start.
    bool taken = false;
    for (int attempt = 0; attempt < 2 && !taken; ++attempt) {
        if (attempt > 0) {
            wm.p->kill();
            wm.p->waitForFinished(kBoundMs);
        }
        wm.p->start(QStandardPaths::findExecutable(desktop.wm), {});
        taken = tookTheScreen(attempt == 0 ? kBoundMs / 2 : kBoundMs);
    }
    ASSERT_TRUE(taken) << desktop.wm << " did not take the screen; it said: " << [&] {
        QFile log(wmLog);
        return log.open(QIODevice::ReadOnly) ? log.readAll().toStdString() : std::string();
    }();

    // Places stored by a sysop's earlier save, for a larger screen too: the news download window's
    // fits every screen, the repeater window's the larger ones, and the preset texts' and the talking
    // clock's lie past the bottom and the right edge of every one. A window moved only to keep it
    // on the screen keeps its stored place.
    ASSERT_TRUE(QDir().mkpath(dir.filePath("config/tarvelo")));
    const QString newsSettings = dir.filePath("config/tarvelo/breviskd.ini");
    const std::pair<const char*, const char*> storedPlaces[] = {
        {"kindral.ini", "4000,4000"}, {"textmessage.ini", "6000,40000"}, {"Tolvane.ini", "40000,1000"}};
    ASSERT_TRUE(storePlace(newsSettings, "1500,1500"));
    for (const auto& [file, place] : storedPlaces)
        ASSERT_TRUE(storePlace(dir.filePath("config/tarvelo/") + file, place));

    Started suite;
    QProcessEnvironment appEnv = env;
    appEnv.insert("QT_QPA_PLATFORM", "xcb");
    appEnv.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    appEnv.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    appEnv.insert("XDG_DATA_HOME", dir.filePath("data"));
    if (*desktop.fontDpi) appEnv.insert("QT_FONT_DPI", desktop.fontDpi);
    if (*desktop.scale) appEnv.insert("QT_SCALE_FACTOR", desktop.scale);
    // The leak check at the end, over everything the X libraries keep, is off: the program's
    // leaks are checked by the console tests, off any display.
    sanitizersForXKeyboard(appEnv, false);
    suite.p->setProcessEnvironment(appEnv);
    suite.p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    suite.p->start(TARVELO_BINARY, {"--node", "script", "--audio-sink", "fakesink"});
    ASSERT_TRUE(suite.p->waitForStarted(kBoundMs));
    watched = suite.p.get();
    const struct Unwatch {
        ~Unwatch() { watched = nullptr; }
    } unwatch;
    const auto command = [&](const QString& lines) {
        suite.p->write(lines.toUtf8());
        suite.p->waitForBytesWritten(kBoundMs); // no event loop here to write it
    };
    // Frames that stand still say nothing of a suite that is still busy, or stuck: the console's
    // answer to a question asked after the commands comes only once the suite has run them and
    // what they queued, the fits among it.
    int asked = 0;
    const auto caughtUp = [&] {
        const QByteArray marker = "caption Form" + QByteArray::number(++asked % 2 ? 5 : 13);
        command(QString::fromLatin1(marker) + "\n");
        QByteArray out;
        return within([&] {
                   suite.p->waitForReadyRead(200);
                   out += suite.p->readAllStandardOutput();
                   return out.contains(marker + " ") || suite.p->state() == QProcess::NotRunning;
               }) &&
               suite.p->state() != QProcess::NotRunning;
    };
    // Every window shown and framed, then no frame moving any more. At a fractional scale one at a
    // time, each framed and still before the next is shown: each is then fitted again on its own
    // with the frame the desktop gave it, and the corners Qt reports for those moves are rounded
    // from the screen's pixels. None of those moves is the sysop's, and every stored place must come
    // through them; shown all at once, the windows meet that case only now and then.
    std::vector<Frame> seen;
    const QStringList& names = Suite::windowNames();
    if (fractional) {
        for (qsizetype i = 0; i < names.size(); ++i) {
            command("show " + names[i] + "\n");
            ASSERT_TRUE(caughtUp()) << "the suite did not answer after showing " << names[i].toStdString();
            ASSERT_TRUE(framesSettled(display, std::size_t(i + 1), seen))
                << seen.size() << " windows framed after showing " << names[i].toStdString();
        }
    } else {
        for (const QString& name : names)
            command("show " + name + "\n");
        ASSERT_TRUE(caughtUp()) << "the suite did not answer";
        ASSERT_TRUE(framesSettled(display, std::size_t(names.size()), seen))
            << seen.size() << " windows framed";
    }

    const QList<qint64> area = numbers(run(display, xprop, {"-root", "_NET_WORKAREA"}));
    ASSERT_GE(area.size(), 4);
    const QRect free(area[0], area[1], area[2], area[3]);
    for (const Frame& f : seen)
        EXPECT_TRUE(free.contains(f.outer))
            << f.title.toStdString() << ": frame " << text(f.outer) << " on " << text(free);

    // The links window, the one the user may resize, closed and shown again: framed as before.
    // It comes up at its design size (the daily schedule's, a window no screen here cuts, in the
    // ratio of their designs), made smaller only as far as the free area needs.
    const QRegularExpression links("Internet Option$");
    const Frame shownFirst = frameOf(display, links);
    const Frame utils = frameOf(display, QRegularExpression("   Utils$"));
    ASSERT_TRUE(shownFirst.framed && utils.framed);
    const auto clientOf = [&](const Frame& f) {
        const QString info = run(display, QStandardPaths::findExecutable("xwininfo"),
                                 {"-id", "0x" + QString::number(f.id, 16)});
        const auto field = [&](const char* name) {
            return QRegularExpression(QString(name) + ":\\s+(\\d+)").match(info).captured(1).toInt();
        };
        return QSize(field("Width"), field("Height"));
    };
    const QSize utilsClient = clientOf(utils);
    const QSize design(std::lround(utilsClient.width() * 11760.0 / 8400),
                       std::lround(utilsClient.height() * 6705.0 / 6240));
    const QSize linksFrame = shownFirst.outer.size() - clientOf(shownFirst);
    const QSize want = design.boundedTo(free.size() - linksFrame), got = clientOf(shownFirst);
    EXPECT_TRUE(std::abs(got.width() - want.width()) <= 3 && std::abs(got.height() - want.height()) <= 3)
        << "the links window came up " << got.width() << "x" << got.height() << ", not " << want.width()
        << "x" << want.height();
    command("close Form99\nshow Form99\n");
    ASSERT_TRUE(caughtUp()) << "the suite did not answer";
    const Frame shownAgain = settledFrame(display, links, shownFirst.id);
    ASSERT_TRUE(shownAgain.framed) << "the links window was not shown again";
    EXPECT_TRUE(free.contains(shownAgain.outer))
        << "shown again: frame " << text(shownAgain.outer) << " on " << text(free);

    // The news download window keeps its stored place through a save, wherever the suite had to
    // move it on this screen; moved by the user, it is saved where it stands and opens there.
    // Not the other window that downloads: its title names it before the callsign.
    const QRegularExpression news("^Tarvelo {4}\\S.* MP3 Downloader$");
    const auto save = [&] {
        QFile::remove(newsSettings);
        command("click Form13.Command5\n");
        within([&] { return !placeIn(newsSettings).empty(); });
        return placeIn(newsSettings);
    };
    EXPECT_EQ(save(), "1500,1500");
    const Frame stored = frameOf(display, news);
    ASSERT_TRUE(stored.framed);
    const QSize room = free.size() - stored.outer.size();
    QPoint to = free.topLeft() + QPoint(std::max(0, room.width() / 2), std::max(0, room.height() / 2));
    if (to == stored.outer.topLeft()) to = free.topLeft() + QPoint(std::max(0, room.width() / 3), 0);
    // At 150 % a frame whose corner stands on a column one past a multiple of three (icewm's border
    // is 5 pixels wide) is reported a pixel further right than where the suite placed it.
    if (scale == 1.5) to.rx() += (3 + 1 - to.x() % 3) % 3;
    const bool moved = within([&] {
        moveFrame(display, stored.id, to);
        QThread::msleep(300);
        return frameOf(display, news).outer.topLeft() == to;
    });
    ASSERT_TRUE(moved) << "the window manager did not move the window to " << text(to);
    // The suite hears of the move a moment after the window manager made it: saved again until it
    // has.
    std::string saved;
    within([&] {
        saved = save();
        return !saved.empty() && saved != "1500,1500";
    });
    EXPECT_NE(saved, "") << "the save wrote no settings";
    EXPECT_NE(saved, "1500,1500");

    command("close Form13\nshow Form13\n");
    ASSERT_TRUE(caughtUp()) << "the suite did not answer";
    const Frame reopened = settledFrame(display, news, stored.id);
    ASSERT_TRUE(reopened.framed) << "the news download window was not shown again";
    const QPoint off = reopened.outer.topLeft() - to;
    EXPECT_TRUE(std::abs(off.x()) <= slack && std::abs(off.y()) <= slack)
        << "saved as " << saved << ", opened at " << text(reopened.outer) << ", moved to " << text(to);

    // "Save / Exit" with nothing touched since: every stored place as it was, the moved window's
    // where it was saved, however a fractional scale let the desktop report its corners.
    command("click Form5.Command5\n");
    ASSERT_TRUE(suite.p->waitForFinished(kBoundMs)) << "the suite did not end";
    EXPECT_EQ(suite.p->exitStatus(), QProcess::NormalExit) << "the suite crashed";
    EXPECT_EQ(suite.p->exitCode(), 0);
    EXPECT_EQ(placeIn(newsSettings), saved) << "the moved window";
    for (const auto& [file, place] : storedPlaces)
        EXPECT_EQ(placeIn(dir.filePath("config/tarvelo/") + file), place) << file;
}

} // namespace

TEST(FramesOnADesktop, EveryWindowsWholeFrameLiesOnItsScreenUnderARealWindowManager) {
    for (const char* tool : {"Xvfb", "icewm", "fluxbox", "xprop", "xwininfo"}) {
        if (QStandardPaths::findExecutable(tool).isEmpty()) {
            GTEST_SKIP() << tool
                         << " is not installed (scripts/setup installs it): no real window manager to ask";
        }
    }
    // A laptop's screen, at the default font and at 125 % (the links window is cut there), a
    // netbook's, a larger one with a large font (150 %), a large screen at 150 %, where Qt's pixel
    // is one and a half of the screen's: scaled by Qt's setting, and under fluxbox, which sizes a
    // resizable window by Qt's size hints, by that and by the desktop's font resolution alone; and
    // a desktop screen at 175 %, where a frame's side that Qt tells in its pixels may be a screen
    // pixel wider than it reads.
    for (const Desktop& d :
         {Desktop{"1366x768", "", "", "icewm"}, Desktop{"1366x768", "120", "", "icewm"},
          Desktop{"1024x600", "", "", "icewm"}, Desktop{"1600x1000", "144", "", "icewm"},
          Desktop{"2560x1440", "", "1.5", "icewm"}, Desktop{"2560x1440", "", "1.5", "fluxbox"},
          Desktop{"2560x1440", "", "", "fluxbox", "144"}, Desktop{"1920x1080", "", "1.75", "icewm"}})
        showEveryWindowOn(d);
}
