// Every window the console shows, on a virtual X screen under a real window manager (icewm or
// fluxbox on Xvfb): its whole frame, title bar included, lies inside the screen's free area. The
// frames are read as the desktop has them (the frame extents the window manager sets, the client's
// place on the root window), not as the program believes them.
#include "runtime/suite.h"
#include "support/desktop_run.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMargins>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <mutex>
#include <poll.h>
#include <set>
#include <string>
#include <thread>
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

struct Frame {
    qint64 id = 0;
    QString title;
    QRect outer; // the frame on the root window, title bar and borders included
    QSize client;
    bool framed = false;
};

std::string text(const QPoint& p) {
    return QString("%1,%2").arg(p.x()).arg(p.y()).toStdString();
}

std::string text(const QRect& r) {
    return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// Every frame, one a line: what a failing step says of where each window stood.
std::string text(const std::vector<Frame>& frames) {
    std::string out;
    for (const Frame& f : frames)
        out += "\n  " + f.title.toStdString() + ": " + (f.framed ? text(f.outer) : std::string("not framed"));
    return out;
}

// The desktop as another X client sees it (a pager, a task bar): the windows the window manager
// manages, their frames as it has drawn them (the frame extents it sets, the client's place on the
// root window), the free area it leaves, and requests to it as such a client makes them. Read over
// one connection of the test's own, not as the program believes them.
class DesktopClient {
public:
    explicit DesktopClient(const QString& display)
        : x_(xcb_connect(display.toLocal8Bit().constData(), nullptr)) {
        if (xcb_connection_has_error(x_) != 0) return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(x_)).data->root;
        for (auto [atom, name] : {std::pair{&clientList_, "_NET_CLIENT_LIST"},
                                  {&frameExtents_, "_NET_FRAME_EXTENTS"},
                                  {&workArea_, "_NET_WORKAREA"},
                                  {&wmName_, "_NET_WM_NAME"},
                                  {&moveResize_, "_NET_MOVERESIZE_WINDOW"},
                                  {&resources_, "RESOURCE_MANAGER"}}) {
            const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(
                xcb_intern_atom_reply(x_, xcb_intern_atom(x_, 0, std::strlen(name), name), nullptr), &free);
            if (reply) *atom = reply->atom;
        }
    }
    ~DesktopClient() { xcb_disconnect(x_); }
    DesktopClient(const DesktopClient&) = delete;
    DesktopClient& operator=(const DesktopClient&) = delete;

    bool connected() const { return root_ != XCB_NONE; }

    // The free area the window manager leaves (the screen less its task bar); empty before it says.
    QRect freeArea() {
        const QByteArray v = property(root_, workArea_);
        if (v.size() < 4 * 4) return {};
        const auto* n = reinterpret_cast<const quint32*>(v.constData());
        return QRect(int(n[0]), int(n[1]), int(n[2]), int(n[3]));
    }

    std::vector<Frame> frames() {
        std::vector<Frame> out;
        const QByteArray list = property(root_, clientList_);
        const auto* ids = reinterpret_cast<const quint32*>(list.constData());
        for (qsizetype i = 0; i < list.size() / 4; ++i)
            out.push_back(frame(ids[i]));
        return out;
    }

    // The frame of the one window whose title matches `title` (none: an empty frame).
    Frame frameOf(const QRegularExpression& title) {
        for (const Frame& f : frames())
            if (title.match(f.title).hasMatch()) return f;
        return {};
    }

    // Moves a window's frame as a pager or the user's drag does: a request to the window manager,
    // which places the frame's top-left corner (north-west gravity) at `to`. Only the place is asked
    // for, but the client's size goes with it: fluxbox takes the size of the request whatever its
    // flags say, and would otherwise make the window as small as its hints let it be.
    void moveFrame(const Frame& window, const QPoint& to) {
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = xcb_window_t(window.id);
        e.type = moveResize_;
        constexpr quint32 northWest = 1, xAndY = 3 << 8, fromTheUser = 2 << 12;
        e.data.data32[0] = northWest | xAndY | fromTheUser;
        e.data.data32[1] = quint32(to.x());
        e.data.data32[2] = quint32(to.y());
        e.data.data32[3] = quint32(window.client.width());
        e.data.data32[4] = quint32(window.client.height());
        xcb_send_event(x_, 0, root_,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&e));
        sync();
    }

    // Asks for a client size as another program does (a script's resize, a window rule): the window
    // managers here pass such a request on past the window's size hints. Asked again at once on each
    // of the window's next `again` configure events of another size (as a tiling helper or a script
    // in a loop that holds its own size does), then left. Whether the window was given that size
    // (the suite may answer it a moment later). `answers`: when each answer began, in ms from the
    // first request (an answer may come as a move and a resize, a few milliseconds apart).
    bool resizeFromOutside(qint64 window, const QSize& size, int again = 0,
                           std::vector<qint64>* answers = nullptr) {
        const auto id = xcb_window_t(window);
        quint32 events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(x_, id, XCB_CW_EVENT_MASK, &events);
        const quint32 values[] = {quint32(size.width()), quint32(size.height())};
        const auto impose = [&] {
            xcb_configure_window(x_, id, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
            sync();
        };
        QElapsedTimer clock;
        clock.start();
        impose();
        bool given = false;
        qint64 lastAnswered = -1;
        within([&] {
            while (xcb_generic_event_t* e = xcb_poll_for_event(x_)) {
                const auto* c = reinterpret_cast<const xcb_configure_notify_event_t*>(e);
                if ((e->response_type & 0x7f) == XCB_CONFIGURE_NOTIFY && c->window == id) {
                    const bool imposed = QSize(c->width, c->height) == size;
                    given = given || imposed;
                    if (!imposed && given && answers) {
                        if (lastAnswered < 0 || clock.elapsed() - lastAnswered > 100)
                            answers->push_back(clock.elapsed());
                        lastAnswered = clock.elapsed();
                    }
                    if (!imposed && again > 0) {
                        --again;
                        impose();
                    }
                }
                free(e);
            }
            return given && again == 0;
        });
        events = XCB_EVENT_MASK_NO_EVENT;
        xcb_change_window_attributes(x_, id, XCB_CW_EVENT_MASK, &events);
        sync();
        return given;
    }

    // Asks the window manager to add or take away a state of a window (fullscreen, maximized), as a
    // pager or a key binding does, and waits until it has: the window holds the state as asked, or
    // (added) the window manager has given the window a size or a place for it, since the suite's
    // answer to that size may end the state again at once.
    bool setState(qint64 window, bool add, const std::vector<const char*>& states) {
        const auto id = xcb_window_t(window);
        quint32 events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(x_, id, XCB_CW_EVENT_MASK, &events);
        std::vector<xcb_atom_t> atoms;
        for (const char* name : states)
            atoms.push_back(atom(name));
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = id;
        e.type = atom("_NET_WM_STATE");
        e.data.data32[0] = add ? 1 : 0;
        e.data.data32[1] = atoms.at(0);
        e.data.data32[2] = atoms.size() > 1 ? atoms[1] : 0;
        e.data.data32[3] = 2; // from a pager
        xcb_send_event(x_, 0, root_,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&e));
        sync();
        bool configured = false;
        const bool done = within([&] {
            while (xcb_generic_event_t* ev = xcb_poll_for_event(x_)) {
                configured = configured || (ev->response_type & 0x7f) == XCB_CONFIGURE_NOTIFY;
                free(ev);
            }
            const QByteArray v = property(id, e.type);
            const auto* held = reinterpret_cast<const quint32*>(v.constData());
            const bool has = std::find(held, held + v.size() / 4, atoms[0]) != held + v.size() / 4;
            return has == add || (add && configured);
        });
        events = XCB_EVENT_MASK_NO_EVENT;
        xcb_change_window_attributes(x_, id, XCB_CW_EVENT_MASK, &events);
        sync();
        return done;
    }

    // Toggles a state of a window `times` times, `apartMs` apart, as a pager or a script that sends
    // the window manager toggles does, without waiting on the window manager.
    void toggleState(qint64 window, const std::vector<const char*>& states, int times, int apartMs) {
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = xcb_window_t(window);
        e.type = atom("_NET_WM_STATE");
        e.data.data32[0] = 2; // toggle
        e.data.data32[1] = atom(states.at(0));
        e.data.data32[2] = states.size() > 1 ? atom(states[1]) : 0;
        e.data.data32[3] = 2; // from a pager
        for (int i = 0; i < times; ++i) {
            xcb_send_event(x_, 0, root_,
                           XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char*>(&e));
            sync();
            QThread::msleep(apartMs);
        }
    }

    // Whether the window holds the state, as the window manager last wrote it.
    bool hasState(qint64 window, const char* state) {
        const QByteArray v = property(xcb_window_t(window), atom("_NET_WM_STATE"));
        const auto* held = reinterpret_cast<const quint32*>(v.constData());
        return std::find(held, held + v.size() / 4, atom(state)) != held + v.size() / 4;
    }

    // The desktop's font resolution, as a desktop's settings write it in the X resources.
    void setFontDpi(const char* dpi) {
        const QByteArray value = QByteArray("Xft.dpi:\t") + dpi + "\n";
        xcb_change_property(x_, XCB_PROP_MODE_REPLACE, root_, resources_, XCB_ATOM_STRING, 8,
                            quint32(value.size()), value.constData());
        sync();
    }

private:
    xcb_atom_t atom(const char* name) {
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(
            xcb_intern_atom_reply(x_, xcb_intern_atom(x_, 0, std::strlen(name), name), nullptr), &free);
        return reply ? reply->atom : XCB_NONE;
    }

    // Waits until the server has carried out every request sent so far: one it has not yet read
    // when a client's connection closes is dropped (the server takes the hang-up for an error and
    // reads no further), so a request sent and left is never sure to take effect.
    void sync() { free(xcb_get_input_focus_reply(x_, xcb_get_input_focus(x_), nullptr)); }

    // A property's bytes (none: empty), whatever its type.
    QByteArray property(xcb_window_t window, xcb_atom_t name) {
        const std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
            xcb_get_property_reply(x_, xcb_get_property(x_, 0, window, name, XCB_ATOM_ANY, 0, 1 << 16),
                                   nullptr),
            &free);
        if (!reply) return {};
        return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                          xcb_get_property_value_length(reply.get()));
    }

    Frame frame(xcb_window_t window) {
        Frame f;
        f.id = window;
        QByteArray name = property(window, wmName_);
        if (name.isEmpty()) name = property(window, XCB_ATOM_WM_NAME);
        f.title = QString::fromUtf8(name);
        const std::unique_ptr<xcb_get_geometry_reply_t, decltype(&free)> geometry(
            xcb_get_geometry_reply(x_, xcb_get_geometry(x_, window), nullptr), &free);
        const std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&free)> corner(
            xcb_translate_coordinates_reply(x_, xcb_translate_coordinates(x_, window, root_, 0, 0), nullptr),
            &free);
        const QByteArray extents = property(window, frameExtents_);
        if (!geometry || !corner) return f; // gone meanwhile
        f.client = QSize(geometry->width, geometry->height);
        f.outer = QRect(QPoint(corner->dst_x, corner->dst_y), f.client);
        f.framed = extents.size() == 4 * 4;
        if (f.framed) {
            const auto* e = reinterpret_cast<const quint32*>(extents.constData()); // left, right, top, bottom
            f.outer = f.outer.marginsAdded(QMargins(int(e[0]), int(e[2]), int(e[1]), int(e[3])));
        }
        return f;
    }

    xcb_connection_t* x_;
    xcb_window_t root_ = XCB_NONE;
    xcb_atom_t clientList_ = XCB_NONE, frameExtents_ = XCB_NONE, workArea_ = XCB_NONE, wmName_ = XCB_NONE,
               moveResize_ = XCB_NONE, resources_ = XCB_NONE;
};

// The frame of the window titled so once the window manager has framed it and it stands still for
// `stillMs`; not that of the window `gone` (one closed a moment ago). Unframed if none does so in time.
Frame settledFrame(DesktopClient& desktop, const QRegularExpression& title, qint64 gone = 0,
                   int stillMs = 300) {
    Frame last;
    const bool settled = within([&] {
        const Frame f = desktop.frameOf(title);
        const bool still = f.framed && f.id != gone && f.id == last.id && f.outer == last.outer;
        last = f;
        if (!still) QThread::msleep(stillMs);
        return still;
    });
    if (!settled) last.framed = false;
    return last;
}

// The suite answers a window at most once a second while another program undoes each answer at
// once: a frame that stands still for longer than that is the answer's.
constexpr int kAnsweredMs = 1500;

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
    // A window rule of fluxbox's that sizes the links window past the screen as it is mapped.
    bool linksRule = false;
};

// Asks the frames of the display, up to the bound, until at least `count` windows are framed and
// none has moved since the last look: the fits made again with the real frame are done.
bool framesSettled(DesktopClient& desktop, std::size_t count, std::vector<Frame>& seen) {
    std::vector<Frame> before;
    return within([&] {
        seen = desktop.frames();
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

    DesktopClient client(display);
    ASSERT_TRUE(client.connected()) << "the test could not open " << display.toStdString();
    // The desktop's font resolution, as a desktop's settings write it: Qt scales by it.
    if (*desktop.xftDpi) client.setFontDpi(desktop.xftDpi);
    Started wm;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    // fluxbox writes its settings into the home folder, and reads its window rules there.
    if (QByteArray(desktop.wm) == "fluxbox") env.insert("HOME", dir.path());
    if (desktop.linksRule) {
        ASSERT_TRUE(QDir().mkpath(dir.filePath(".fluxbox")));
        QFile apps(dir.filePath(".fluxbox/apps"));
        const QString size = QString(desktop.size).replace('x', ' ');
        ASSERT_TRUE(apps.open(QIODevice::WriteOnly) &&
                    apps.write(QString("[app] (title=.*Internet Option)\n  [Dimensions] {%1 %2}\n[end]\n")
                                   .arg(size.section(' ', 0, 0).toInt() * 2)
                                   .arg(size.section(' ', 1, 1).toInt() * 2)
                                   .toUtf8()) > 0);
    }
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
                const QRect area = client.freeArea();
                return !area.isEmpty() && (!icewm || area.height() < screenHeight);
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
            ASSERT_TRUE(framesSettled(client, std::size_t(i + 1), seen))
                << seen.size() << " windows framed after showing " << names[i].toStdString() << text(seen);
        }
    } else {
        for (const QString& name : names)
            command("show " + name + "\n");
        ASSERT_TRUE(caughtUp()) << "the suite did not answer";
        ASSERT_TRUE(framesSettled(client, std::size_t(names.size()), seen))
            << seen.size() << " windows framed" << text(seen);
    }

    // A window manager may hold a window a moment at a size of its own without saying so (fluxbox,
    // at the size a window rule gives as it maps the window): the suite asks again once it may.
    const QRect free = client.freeArea();
    ASSERT_FALSE(free.isEmpty());
    const auto allOnTheFreeArea = [&] {
        return std::all_of(seen.begin(), seen.end(), [&](const Frame& f) { return free.contains(f.outer); });
    };
    if (!allOnTheFreeArea())
        within([&] {
            seen = client.frames();
            return allOnTheFreeArea();
        });
    for (const Frame& f : seen)
        EXPECT_TRUE(free.contains(f.outer))
            << f.title.toStdString() << ": frame " << text(f.outer) << " on " << text(free);

    // The links window, the one the user may resize, closed and shown again: framed as before.
    // It comes up at its design size (the daily schedule's, a window no screen here cuts, in the
    // ratio of their designs), made smaller only as far as the free area needs; sized past the
    // screen by a window rule as it is mapped, at the most that fits (its whole frame on the free
    // area was checked above, with the frame the window manager drew once it had applied the rule).
    const QRegularExpression links("Internet Option$");
    const Frame shownFirst = client.frameOf(links);
    const Frame utils = client.frameOf(QRegularExpression("   Utils$"));
    ASSERT_TRUE(shownFirst.framed && utils.framed) << text(client.frames());
    const QSize design(std::lround(utils.client.width() * 11760.0 / 8400),
                       std::lround(utils.client.height() * 6705.0 / 6240));
    const QSize linksFrame = shownFirst.outer.size() - shownFirst.client;
    const QSize want =
        desktop.linksRule ? free.size() - linksFrame : design.boundedTo(free.size() - linksFrame);
    const QSize got = shownFirst.client;
    const int leeway = desktop.linksRule && fractional ? int(std::ceil(4 * scale)) : 3;
    EXPECT_TRUE(std::abs(got.width() - want.width()) <= leeway &&
                std::abs(got.height() - want.height()) <= leeway)
        << "the links window came up " << got.width() << "x" << got.height() << ", not " << want.width()
        << "x" << want.height();
    command("close Form99\nshow Form99\n");
    ASSERT_TRUE(caughtUp()) << "the suite did not answer";
    Frame shownAgain = settledFrame(client, links, shownFirst.id);
    ASSERT_TRUE(shownAgain.framed) << "the links window was not shown again" << text(client.frames());
    EXPECT_TRUE(free.contains(shownAgain.outer) || within([&] {
                    shownAgain = client.frameOf(links);
                    return shownAgain.framed && free.contains(shownAgain.outer);
                }))
        << "shown again: frame " << text(shownAgain.outer) << " on " << text(free);

    const auto near = [&](const QPoint& a, const QPoint& b) {
        return std::abs(a.x() - b.x()) <= slack && std::abs(a.y() - b.y()) <= slack;
    };
    const std::vector<const char*> fullscreen{"_NET_WM_STATE_FULLSCREEN"},
        maximized{"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"};
    // After a state (or many), the window `title` stands at its size again, at its own place `own`
    // (or, where the window manager did not give the state, where it stood), within what a fractional
    // scale lets Qt name, in no state, its whole frame on the free area; no move of the sysop's (every
    // stored place is checked at the end). Looked at once its frame has stood still for longer than
    // the suite takes to answer. Its frame then.
    const auto backAtOwn = [&](const char* what, const char* after_, const QRegularExpression& title,
                               const Frame& before, const QPoint& own) {
        Frame after;
        EXPECT_TRUE(within([&] {
            after = settledFrame(client, title, 0, kAnsweredMs);
            const QPoint at = after.outer.topLeft();
            return after.framed &&
                   near(QPoint(after.client.width(), after.client.height()),
                        QPoint(before.client.width(), before.client.height())) &&
                   (near(at, own) || near(at, before.outer.topLeft())) && free.contains(after.outer) &&
                   !client.hasState(after.id, fullscreen[0]) && !client.hasState(after.id, maximized[0]);
        })) << "after "
            << after_ << ", the " << what << " stood at " << text(after.outer) << " (its own place "
            << text(own) << ", before " << text(before.outer) << "; client " << after.client.width() << "x"
            << after.client.height() << ", was " << before.client.width() << "x" << before.client.height()
            << ") on " << text(free) << text(client.frames());
        return after;
    };
    // Put in a state through the window manager and held there a second: it keeps the state and the
    // size and place the window manager gives for it (no fit takes it back meanwhile: the frame covers
    // the free area, or the screen); then back (the window manager may put the client at the
    // screen's corner and draw the frame around it there), and back at its own place and size.
    const auto throughState = [&](const char* what, const QRegularExpression& title, const Frame& before,
                                  const QPoint& own, const std::vector<const char*>& states) {
        Frame after;
        [&] {
            ASSERT_TRUE(client.setState(before.id, true, states))
                << "the window manager did not give the " << what << " " << states[0];
            QThread::msleep(1000);
            const Frame held = client.frameOf(title);
            const QRect covered = held.outer & free;
            EXPECT_TRUE(client.hasState(before.id, states[0]) && covered.width() >= free.width() * 9 / 10 &&
                        covered.height() >= free.height() * 9 / 10)
                << "a second into " << states[0] << ", the " << what << " stood at " << text(held.outer)
                << (client.hasState(before.id, states[0]) ? "" : ", out of the state") << " on "
                << text(free);
            ASSERT_TRUE(client.setState(before.id, false, states))
                << "the window manager kept the " << what << " " << states[0];
            after = backAtOwn(what, states[0], title, before, own);
        }();
        return after;
    };
    // Maximized and restored twice, then closed and shown again: the links window comes back at the
    // size and the place it had every time (the window manager's place for the maximized frame, off
    // the screen's corner, is no place of the sysop's, however often it comes).
    const QPoint linksOwn = shownAgain.outer.topLeft();
    Frame linksNow = throughState("links window", links, shownAgain, linksOwn, maximized);
    linksNow = throughState("links window", links, linksNow, linksOwn, maximized);
    command("close Form99\nshow Form99\n");
    ASSERT_TRUE(caughtUp()) << "the suite did not answer";
    // A window manager may hold a window it has just mapped a moment at a geometry of its own (as
    // under the window rule): the suite asks again.
    const Frame linksBefore = linksNow;
    EXPECT_TRUE(within([&] {
        linksNow = settledFrame(client, links, linksBefore.id, kAnsweredMs);
        return linksNow.framed && near(linksNow.outer.topLeft(), linksOwn) && free.contains(linksNow.outer) &&
               near(QPoint(linksNow.client.width(), linksNow.client.height()),
                    QPoint(linksBefore.client.width(), linksBefore.client.height()));
    })) << "after two rounds of maximize, closed and shown again, the links window stood at "
        << text(linksNow.outer) << " (its own place " << text(linksOwn) << ")" << text(client.frames());
    // Made fullscreen and back twenty times in a row, then maximized and restored as often, a few
    // each second as a pager or a script may: the same end as one state and back.
    for (const auto* states : {&fullscreen, &maximized}) {
        client.toggleState(linksNow.id, *states, 20, 80);
        linksNow = backAtOwn("links window", "twenty toggles", links, linksNow, linksOwn);
    }

    // Grown past the screen by another program (twice the free area), which imposes that size
    // again the moment the suite has answered it, twenty times: the window `title` is given `want`
    // again once the other program has stopped, within `less` pixels less (the most its frame may take where
    // the rounding of a fractional scale is reckoned at its worst), its whole frame on the free area.
    // Its frame then.
    const QSize past = free.size() * 2;
    const auto grownFromOutside = [&](const char* what, const QRegularExpression& title, const Frame& before,
                                      const QSize& want, int less) {
        Frame after;
        std::vector<qint64> answers;
        const bool grown = client.resizeFromOutside(before.id, past, 20, &answers);
        EXPECT_TRUE(grown) << "the window manager did not resize the " << what;
        if (!grown) return after;
        // Answered at most once a quarter second, however soon the size comes again. Each answer is
        // read here when the window manager has passed it on, which a loaded machine may put off by
        // a tenth of a second and more for one answer and not for the next: the rate is taken over
        // the whole fight, with that much to spare.
        if (answers.size() > 1) {
            const qint64 span = answers.back() - answers.front();
            EXPECT_GE(span, qint64(answers.size() - 1) * 250 - 300)
                << answers.size() << " answers to the " << what << " in " << span << " ms";
        }
        EXPECT_TRUE(within([&] {
            after = settledFrame(client, title, 0, kAnsweredMs);
            const QSize short_ = want - after.client;
            return after.framed && free.contains(after.outer) && short_.width() >= 0 &&
                   short_.height() >= 0 && short_.width() <= less && short_.height() <= less;
        })) << "grown to "
            << text(QRect(QPoint(), past)) << ", the " << what << " stood at " << text(after.outer)
            << " (client " << after.client.width() << "x" << after.client.height() << ", " << want.width()
            << "x" << want.height() << " wanted) on " << text(free) << text(client.frames());
        return after;
    };
    // The links window at the most that fits: the free area less its frame, less at a fractional
    // scale what the fit keeps free for the rounding of each edge taken at its worst (up to two
    // of Qt's pixels an edge).
    grownFromOutside("links window", links, linksNow, free.size() - linksFrame,
                     fractional ? int(std::ceil(4 * scale)) : 0);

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
    const Frame stored = client.frameOf(news);
    ASSERT_TRUE(stored.framed) << text(client.frames());
    const QSize room = free.size() - stored.outer.size();
    QPoint to = free.topLeft() + QPoint(std::max(0, room.width() / 2), std::max(0, room.height() / 2));
    if (to == stored.outer.topLeft()) to = free.topLeft() + QPoint(std::max(0, room.width() / 3), 0);
    // At 150 % a frame whose corner stands on a column one past a multiple of three (icewm's border
    // is 5 pixels wide) is reported a pixel further right than where the suite placed it.
    if (scale == 1.5) to.rx() += (3 + 1 - to.x() % 3) % 3;
    // Under fluxbox a move asked so also makes the client taller than the size the request gives:
    // the suite gives the window its size again, and at a fractional scale Qt's own placing of that
    // may put the frame a pixel off where the move left it.
    const bool moved = within([&] {
        client.moveFrame(stored, to);
        QThread::msleep(300);
        const QPoint off = client.frameOf(news).outer.topLeft() - to;
        return std::abs(off.x()) <= slack && std::abs(off.y()) <= slack;
    });
    ASSERT_TRUE(moved) << "the window manager did not move the window to " << text(to)
                       << text(client.frames());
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
    const Frame reopened = settledFrame(client, news, stored.id);
    ASSERT_TRUE(reopened.framed) << "the news download window was not shown again" << text(client.frames());
    const QPoint off = reopened.outer.topLeft() - to;
    EXPECT_TRUE(std::abs(off.x()) <= slack && std::abs(off.y()) <= slack)
        << "saved as " << saved << ", opened at " << text(reopened.outer) << ", moved to " << text(to)
        << text(client.frames());

    // A window of a fixed size, grown past the screen by another program: given its size again,
    // where it stands. That is no move of the sysop's.
    const Frame grown = grownFromOutside("news window", news, reopened, reopened.client, 0);

    throughState("news window", news, grown, to, {"_NET_WM_STATE_FULLSCREEN"});

    // "Save / Exit" with nothing touched since (and the timed bans window's own "Save", the one window
    // that keeps a place which "Save / Exit" leaves out): every stored place as it was, the moved
    // window's where it was saved, however a fractional scale let the desktop report its corners.
    command("click Form321.Command5\nclick Form5.Command5\n");
    ASSERT_TRUE(suite.p->waitForFinished(kBoundMs)) << "the suite did not end";
    EXPECT_EQ(suite.p->exitStatus(), QProcess::NormalExit) << "the suite crashed";
    EXPECT_EQ(suite.p->exitCode(), 0);
    // Every window saved its place: the one the sysop moved where it was saved, the others where
    // they were stored, or at the default place for none stored. No move the suite or the window
    // manager made (a fit, an answer to a size from outside) is among them.
    const QDir settingsDir(dir.filePath("config/tarvelo"));
    EXPECT_EQ(placeIn(newsSettings), saved) << "the moved window";
    std::set<QString> placed{QFileInfo(newsSettings).fileName()};
    for (const auto& [file, place] : storedPlaces) {
        EXPECT_EQ(placeIn(settingsDir.filePath(file)), place) << file;
        placed.insert(file);
    }
    // The windows that keep a place and had none stored: at the default place.
    for (const char* file : {"brevisk.ini", "wardulo.ini", "ban.ini", "tonquilaidMP3.ini"}) {
        EXPECT_EQ(placeIn(settingsDir.filePath(file)), "300,300") << file;
        placed.insert(file);
    }
    for (const QString& file : settingsDir.entryList({"*.ini"}, QDir::Files)) {
        const std::string place = placeIn(settingsDir.filePath(file));
        EXPECT_TRUE(placed.count(file) || place == ",") << file.toStdString() << " holds the place " << place;
    }
}

// A window manager of the test's own, as stubborn as a tiling one (i3 with the windows tiled): it
// keeps every window it maps at a tile of its choosing, carries out none of a window's requests and
// answers each with the tile (the configure event a window manager sends for a request it refuses),
// and tiles each window anew, a little larger, every second for `retilingMs` after mapping it. It
// notes when each window asked, and each write of a window's size hints that left them as they were.
class TilingWindowManager {
public:
    struct Client {
        qint64 mappedAt = 0;
        std::vector<qint64> asks; // ms from the window manager's start
        int hintWrites = 0, unchangedHintWrites = 0;
        QByteArray hints;
        int tiles = 0;
    };

    TilingWindowManager(const QString& display, int retilingMs)
        : x_(xcb_connect(display.toLocal8Bit().constData(), nullptr)), retilingMs_(retilingMs) {
        if (xcb_connection_has_error(x_) != 0) return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(x_)).data->root;
        const quint32 events = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        // Only one client may redirect the root's windows: the one that is the window manager.
        xcb_generic_error_t* error = xcb_request_check(
            x_, xcb_change_window_attributes_checked(x_, root_, XCB_CW_EVENT_MASK, &events));
        managing_ = error == nullptr;
        free(error);
        if (managing_) thread_ = std::thread([this] { run(); });
    }
    ~TilingWindowManager() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        xcb_disconnect(x_);
    }
    TilingWindowManager(const TilingWindowManager&) = delete;
    TilingWindowManager& operator=(const TilingWindowManager&) = delete;

    bool managing() const { return managing_; }
    qint64 elapsed() const { return clock_.elapsed(); }
    std::map<xcb_window_t, Client> clients() const {
        const std::lock_guard lock(mutex_);
        return clients_;
    }

private:
    void run() {
        while (!stop_) {
            pollfd readable{xcb_get_file_descriptor(x_), POLLIN, 0};
            ::poll(&readable, 1, 20);
            while (xcb_generic_event_t* e = xcb_poll_for_event(x_)) {
                handle(e);
                free(e);
            }
            const std::lock_guard lock(mutex_);
            for (auto& [window, client] : clients_) {
                const int due = int(std::min<qint64>(clock_.elapsed() - client.mappedAt, retilingMs_) / 1000);
                if (due != client.tiles) {
                    client.tiles = due;
                    const QRect tile = tileOf(client);
                    const quint32 values[] = {quint32(tile.x()), quint32(tile.y()), quint32(tile.width()),
                                              quint32(tile.height())};
                    xcb_configure_window(x_, window,
                                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                             XCB_CONFIG_WINDOW_HEIGHT,
                                         values);
                }
            }
            xcb_flush(x_);
        }
    }

    static QRect tileOf(const Client& client) {
        return QRect(0, 0, 500 + 8 * client.tiles, 400 + 8 * client.tiles);
    }

    void handle(const xcb_generic_event_t* e) {
        switch (e->response_type & 0x7f) {
        case XCB_MAP_REQUEST: {
            const auto window = reinterpret_cast<const xcb_map_request_event_t*>(e)->window;
            const quint32 events = XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_change_window_attributes(x_, window, XCB_CW_EVENT_MASK, &events);
            const QRect tile(0, 0, 500, 400);
            const quint32 values[] = {quint32(tile.x()), quint32(tile.y()), quint32(tile.width()),
                                      quint32(tile.height())};
            xcb_configure_window(x_, window,
                                 XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                     XCB_CONFIG_WINDOW_HEIGHT,
                                 values);
            xcb_map_window(x_, window);
            const std::lock_guard lock(mutex_);
            Client& client = clients_[window];
            client.mappedAt = clock_.elapsed();
            client.hints = hintsOf(window);
            break;
        }
        case XCB_CONFIGURE_REQUEST: {
            const auto* request = reinterpret_cast<const xcb_configure_request_event_t*>(e);
            const std::lock_guard lock(mutex_);
            const auto known = clients_.find(request->window);
            if (known == clients_.end()) {
                // A window not mapped yet places itself as it likes.
                std::vector<quint32> values;
                const quint16 mask =
                    request->value_mask & (XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y |
                                           XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT);
                if (mask & XCB_CONFIG_WINDOW_X) values.push_back(quint32(request->x));
                if (mask & XCB_CONFIG_WINDOW_Y) values.push_back(quint32(request->y));
                if (mask & XCB_CONFIG_WINDOW_WIDTH) values.push_back(request->width);
                if (mask & XCB_CONFIG_WINDOW_HEIGHT) values.push_back(request->height);
                xcb_configure_window(x_, request->window, mask, values.data());
                break;
            }
            known->second.asks.push_back(clock_.elapsed());
            const QRect tile = tileOf(known->second);
            // The server sends 32 bytes of every event, more than this one holds.
            struct {
                xcb_configure_notify_event_t event;
                char padding[32 - sizeof(xcb_configure_notify_event_t)];
            } refused{};
            refused.event.response_type = XCB_CONFIGURE_NOTIFY;
            refused.event.event = refused.event.window = request->window;
            refused.event.x = qint16(tile.x());
            refused.event.y = qint16(tile.y());
            refused.event.width = quint16(tile.width());
            refused.event.height = quint16(tile.height());
            xcb_send_event(x_, 0, request->window, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                           reinterpret_cast<const char*>(&refused));
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
            if (p->atom != XCB_ATOM_WM_NORMAL_HINTS) break;
            const QByteArray hints = hintsOf(p->window);
            const std::lock_guard lock(mutex_);
            const auto known = clients_.find(p->window);
            if (known == clients_.end()) break;
            ++known->second.hintWrites;
            if (hints == known->second.hints) ++known->second.unchangedHintWrites;
            known->second.hints = hints;
            break;
        }
        default:
            break;
        }
    }

    QByteArray hintsOf(xcb_window_t window) {
        const std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
            xcb_get_property_reply(
                x_, xcb_get_property(x_, 0, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_ANY, 0, 64), nullptr),
            &free);
        if (!reply) return {};
        return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                          xcb_get_property_value_length(reply.get()));
    }

    xcb_connection_t* x_;
    xcb_window_t root_ = XCB_NONE;
    const int retilingMs_;
    bool managing_ = false;
    std::atomic<bool> stop_ = false;
    QElapsedTimer clock_ = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    mutable std::mutex mutex_;
    std::map<xcb_window_t, Client> clients_;
    std::thread thread_;
};

} // namespace

// A window manager that holds every window at a tile of its own and refuses every ask, tiling anew
// every second for longer than the suite asks (a tiling window manager with the tool windows tiled):
// the suite asks again for some seconds after the first refusal, whatever the window manager gives
// meanwhile, then leaves each window to it; and it writes a window's size hints only when they
// change.
TEST(FramesOnADesktop, AWindowManagerThatHoldsEveryWindowAtATileIsAskedForSomeSecondsOnly) {
    if (QStandardPaths::findExecutable("Xvfb").isEmpty()) GTEST_SKIP() << "Xvfb is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    VirtualScreen x("1366x768");
    ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not start: " << x.errors().toStdString();
    // The suite's bound on asking (some eight seconds from the first refusal) and the most a loaded
    // machine may add to it; the window manager tiles anew for longer than both.
    constexpr int kAskingMs = 8000, kLateMs = 2000, kRetilingMs = 14000;
    TilingWindowManager wm(x.display(), kRetilingMs);
    ASSERT_TRUE(wm.managing()) << "the test could not be the window manager of " << x.display().toStdString();

    Started suite;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", x.display());
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    env.insert("XDG_DATA_HOME", dir.filePath("data"));
    sanitizersForXKeyboard(env, false);
    suite.p->setProcessEnvironment(env);
    suite.p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    suite.p->start(TARVELO_BINARY, {"--node", "script", "--audio-sink", "fakesink"});
    ASSERT_TRUE(suite.p->waitForStarted(kBoundMs));
    watched = suite.p.get();
    const struct Unwatch {
        ~Unwatch() { watched = nullptr; }
    } unwatch;
    // The news download window and the daily schedule: two windows of a fixed size, which no tile
    // here fits.
    suite.p->write("show Form13\nshow Form30\n");
    suite.p->waitForBytesWritten(kBoundMs);
    ASSERT_TRUE(within([&] { return wm.clients().size() >= 2; })) << "the suite did not show its windows";
    // Every window tiled anew for the whole time, and watched a while longer.
    within([&] {
        const auto clients = wm.clients();
        return std::all_of(clients.begin(), clients.end(), [&](const auto& entry) {
            return wm.elapsed() - entry.second.mappedAt > kRetilingMs + kLateMs;
        });
    });
    ASSERT_EQ(suite.p->state(), QProcess::Running) << "the suite ended";
    suite.p->write("quit\n");
    suite.p->waitForBytesWritten(kBoundMs);
    EXPECT_TRUE(suite.p->waitForFinished(kBoundMs)) << "the suite did not end";

    int asked = 0;
    for (const auto& [window, client] : wm.clients()) {
        SCOPED_TRACE(testing::Message() << "window " << window);
        std::string asks;
        for (const qint64 at : client.asks)
            asks += " " + std::to_string(at - client.mappedAt);
        EXPECT_EQ(client.unchangedHintWrites, 0) << client.unchangedHintWrites << " of " << client.hintWrites
                                                 << " writes left the size hints as they were";
        if (client.asks.empty()) continue;
        ++asked;
        EXPECT_LE(client.asks.back() - client.asks.front(), kAskingMs + kLateMs)
            << "asked at (ms from its mapping):" << asks;
    }
    EXPECT_GE(asked, 2) << "the suite asked nothing of the window manager";
}

TEST(FramesOnADesktop, EveryWindowsWholeFrameLiesOnItsScreenUnderARealWindowManager) {
    for (const char* tool : {"Xvfb", "icewm", "fluxbox"}) {
        if (QStandardPaths::findExecutable(tool).isEmpty()) {
            GTEST_SKIP() << tool
                         << " is not installed (scripts/setup installs it): no real window manager to ask";
        }
    }
    // A laptop's screen, at the default font and at 125 % (the links window is cut there), a
    // netbook's, a larger one with a large font (150 %), a large screen at 150 %, where Qt's pixel
    // is one and a half of the screen's: scaled by Qt's setting, and under fluxbox, which sizes a
    // resizable window by Qt's size hints, by that (with a window rule that sizes the links window
    // past the screen) and by the desktop's font resolution alone; and a desktop screen at 175 %,
    // where a frame's side that Qt tells in its pixels may be a screen pixel wider than it reads.
    for (const Desktop& d :
         {Desktop{"1366x768", "", "", "icewm"}, Desktop{"1366x768", "120", "", "icewm"},
          Desktop{"1024x600", "", "", "icewm"}, Desktop{"1600x1000", "144", "", "icewm"},
          Desktop{"2560x1440", "", "1.5", "icewm"}, Desktop{"2560x1440", "", "1.5", "fluxbox", "", true},
          Desktop{"2560x1440", "", "", "fluxbox", "144"}, Desktop{"1920x1080", "", "1.75", "icewm"}})
        showEveryWindowOn(d);
}
