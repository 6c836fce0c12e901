#include "app/lost_display.h"

#include "app/display.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QtGui/qguiapplication_platform.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <utility>
#include <xcb/xcb.h>

namespace {

// The handler that was there before: every message the watch does not take goes on to it. Kept
// for the process's life, as the watch's own handler stays installed (a handler installed after it
// passes on to it).
std::atomic<QtMessageHandler> passOn{nullptr};

// Read by any thread that logs (one that finds the display gone among them), also while the window
// thread makes a watch: which thread is the window thread, whether a watch lives, and whether the
// end was handed over to the window thread.
std::atomic<std::thread::id> windowThread;
std::atomic<bool> armed{false};
std::atomic<bool> handedOver{false};

// The first warning of a display gone that any thread met, as its place in kWarnings; -1 while
// none has come.
std::atomic<int> warningSeen{-1};

// The display's connection as Qt holds it, found as the watch is made (on the window thread, once
// Qt has connected) and looked at only there: Qt's X connection, or the socket connected to the
// Wayland compositor, with what its end means.
xcb_connection_t* xConnection = nullptr;
int displaySocket = -1;
QString displaySocketGone;

// Touched on the window thread only.
std::function<void(const QString&)> endTheSuite;
std::function<void()> endTheSuiteAtOnce;
bool endBegun = false;

[[noreturn]] void endOnTheWindowThread(const QString& what) {
    if (!endBegun) {
        endBegun = true;
        endTheSuite(what);
    } else {
        // The end itself met the warning again (it touched the display): what it began ends now.
        endTheSuiteAtOnce();
    }
    // Neither returns; should one, Qt's own exit must still not run after it.
    std::_Exit(EXIT_FAILURE);
}

[[noreturn]] void waitForTheEnd() {
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}

// The warnings Qt's platforms write just before they end the process, and what each means.
struct KnownWarning {
    QLatin1String warning, what;
};
const KnownWarning kWarnings[] = {
    {QLatin1String("The X11 connection broke"), QLatin1String("the X11 connection broke")},
    {QLatin1String("The Wayland connection broke"), QLatin1String("the Wayland connection broke")},
    {QLatin1String("The Wayland connection experienced a fatal error"),
     QLatin1String("the Wayland connection failed")},
};

int knownWarning(const QString& message) {
    for (int i = 0; i < int(std::size(kWarnings)); ++i)
        if (message.startsWith(kWarnings[i].warning)) return i;
    return -1;
}

void watchMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (armed.load() && (type == QtWarningMsg || type == QtCriticalMsg)) {
        if (const int known = knownWarning(message); known >= 0) {
            const QString what = kWarnings[known].what;
            int none = -1;
            warningSeen.compare_exchange_strong(none, known);
            if (std::this_thread::get_id() == windowThread.load()) endOnTheWindowThread(what);
            // Another thread (Wayland's event reader, or any thread Xlib found the break on)
            // would exit the process as this handler returns: it waits for the window thread's
            // end instead. The window thread does not wait for it: Wayland's reader waits for the
            // window thread to dispatch what it read, never the other way round, and only the
            // platform's teardown joins it, which an end by _Exit never runs.
            if (QCoreApplication* app = QCoreApplication::instance(); app && !handedOver.exchange(true))
                QMetaObject::invokeMethod(
                    app,
                    [what] {
                        if (armed.load()) endOnTheWindowThread(what);
                    },
                    Qt::QueuedConnection);
            waitForTheEnd();
        }
    }
    passOn.load()(type, context, message);
}

// Finds the display's connection in the platform Qt started on.
void findTheDisplaysConnection() {
    xConnection = nullptr;
    displaySocket = -1;
    displaySocketGone.clear();
    const auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app) return;
    // Only the platforms that show the windows: the offscreen one keeps an X connection of its
    // own for OpenGL where there is an X display, made when first asked for, and never ends the
    // console for its loss.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb")) {
        const auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
        xConnection = x11 ? x11->connection() : nullptr;
        if (xConnection) displaySocket = xcb_get_file_descriptor(xConnection);
        displaySocketGone = kWarnings[0].what;
    } else if (platform.startsWith(QLatin1String("wayland"))) {
        // Qt tells nothing of its Wayland connection: it is the socket connected to the
        // compositor's, the one the client library connects to.
        const QByteArray path = waylandSocketPath(qgetenv("WAYLAND_DISPLAY"));
        if (!path.isEmpty()) displaySocket = socketConnectedTo(path);
        displaySocketGone = kWarnings[1].what;
    }
}

} // namespace

bool connectionClosed(int socket) {
    if (socket < 0) return false;
    pollfd far{socket, POLLRDHUP, 0};
    if (poll(&far, 1, 0) <= 0) return false;
    // A closed Unix socket reads as hung up, a TCP one (an X display forwarded over SSH) as shut
    // for reading; a connection reset is an error.
    return (far.revents & (POLLHUP | POLLRDHUP | POLLERR)) != 0;
}

int socketConnectedTo(const QByteArray& path) {
    DIR* fds = opendir("/proc/self/fd");
    if (!fds) return -1;
    int found = -1;
    const int listing = dirfd(fds);
    while (const dirent* entry = readdir(fds)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd == listing) continue;
        // A socket connected to a listening one has that socket's address as its peer's.
        sockaddr_un peer = {};
        socklen_t size = sizeof peer;
        if (getpeername(int(fd), reinterpret_cast<sockaddr*>(&peer), &size) != 0 ||
            peer.sun_family != AF_UNIX)
            continue;
        const std::size_t pathSize = size > offsetof(sockaddr_un, sun_path)
                                         ? strnlen(peer.sun_path, size - offsetof(sockaddr_un, sun_path))
                                         : 0;
        if (pathSize > 0 && QByteArray(peer.sun_path, qsizetype(pathSize)) == path) {
            found = int(fd);
            break;
        }
    }
    closedir(fds);
    return found;
}

LostDisplayWatch::LostDisplayWatch(std::function<void(const QString&)> end, std::function<void()> endAtOnce) {
    endTheSuite = std::move(end);
    endTheSuiteAtOnce = std::move(endAtOnce);
    endBegun = false;
    handedOver.store(false);
    windowThread.store(std::this_thread::get_id());
    warningSeen.store(-1);
    findTheDisplaysConnection();
    if (!passOn.load()) passOn.store(qInstallMessageHandler(watchMessages));
    armed.store(true);
}

LostDisplayWatch::~LostDisplayWatch() {
    armed.store(false);
    endTheSuite = nullptr;
    endTheSuiteAtOnce = nullptr;
}

QString LostDisplayWatch::displayLost(const QString& message) {
    const int known = knownWarning(message);
    return known < 0 ? QString() : QString(kWarnings[known].what);
}

QString LostDisplayWatch::goneAlready() {
    if (const int seen = warningSeen.load(); seen >= 0) return kWarnings[seen].what;
    if ((xConnection && xcb_connection_has_error(xConnection) != 0) || connectionClosed(displaySocket))
        return displaySocketGone;
    return {};
}
