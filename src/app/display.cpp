#include "app/display.h"

#include <QDir>
#include <QLibraryInfo>
#include <QStringList>
#include <algorithm>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

// The X server answers the connection's set-up (its address, the authorization) or refuses it.
// The connection that opens is handed back; one that failed is freed here.
std::shared_ptr<void> openXDisplay(const QByteArray& name) {
    xcb_connection_t* connection = xcb_connect(name.constData(), nullptr);
    if (xcb_connection_has_error(connection) == 0)
        return std::shared_ptr<void>(connection,
                                     [](void* c) { xcb_disconnect(static_cast<xcb_connection_t*>(c)); });
    xcb_disconnect(connection);
    return nullptr;
}

// A Wayland display is a socket in the runtime folder, or one named by its whole path; a
// compositor listens on it. Its protocol is left to Qt: a socket that takes the connection is
// a compositor there.
bool waylandDisplayAnswers(const QByteArray& name) {
    // A socket handed over already connected cannot be tried without using it up.
    if (!qEnvironmentVariableIsEmpty("WAYLAND_SOCKET")) return true;
    const QByteArray path = waylandSocketPath(name);
    if (path.isEmpty()) return false; // the client library finds no socket either
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= static_cast<qsizetype>(sizeof address.sun_path)) return false;
    std::copy(path.begin(), path.end(), address.sun_path);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool answers = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return answers;
}

// Qt's Wayland platform is a package of its own (Debian: qt6-wayland), found where Qt looks
// for its platform plugins.
bool waylandPlatformInstalled() {
    QStringList folders;
    const QString pluginFolder = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH");
    if (!pluginFolder.isEmpty()) folders << pluginFolder;
    for (const QString& folder : qEnvironmentVariable("QT_PLUGIN_PATH").split(':', Qt::SkipEmptyParts))
        folders << folder + "/platforms";
    folders << QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms";
    for (const QString& folder : folders)
        if (!QDir(folder).entryList({"libqwayland-*.so"}, QDir::Files).isEmpty()) return true;
    return false;
}

} // namespace

QByteArray waylandSocketPath(const QByteArray& name) {
    const QByteArray given = name.isEmpty() ? QByteArray("wayland-0") : name;
    if (given.startsWith('/')) return given;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    return runtime.isEmpty() ? QByteArray() : runtime + '/' + given;
}

DisplayChoice chooseDisplay() {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return {};
    const QByteArray x = qgetenv("DISPLAY");
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    if (x.isEmpty() && wayland.isEmpty())
        return {{}, "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)"};
    if (!x.isEmpty())
        if (std::shared_ptr<void> held = openXDisplay(x)) return {"xcb", {}, std::move(held)};

    const QString xName = "the X display " + QString::fromLocal8Bit(x) + " (DISPLAY)";
    const QString waylandName =
        "the Wayland display " + QString::fromLocal8Bit(wayland) + " (WAYLAND_DISPLAY)";
    if (wayland.isEmpty()) return {{}, xName + " could not be opened"};
    if (!waylandDisplayAnswers(wayland))
        return {{}, (x.isEmpty() ? waylandName : xName + " and " + waylandName) + " could not be opened"};
    if (waylandPlatformInstalled()) return {"wayland", {}};
    return {{},
            (x.isEmpty() ? QString() : xName + " could not be opened, and ") + waylandName +
                " needs Qt's Wayland platform, which is not installed (Debian: qt6-wayland)"};
}
