#pragma once
// Which display the windows go to, settled before the application object is made: Qt aborts
// the whole program when the display it is told of cannot be opened.

#include <QByteArray>
#include <QString>
#include <memory>

struct DisplayChoice {
    // The Qt platform to start on: "xcb" or "wayland" where the suite chose it, empty where a
    // platform named in QT_QPA_PLATFORM is kept, or where no display can be used.
    QByteArray platform;
    // Why no display can be used, as the one line on standard error begins ("no display (...)",
    // "the X display :77 (DISPLAY) could not be opened"); empty where one can.
    QString unusable;
    // The connection that found the X display open, to be let go once Qt has opened its own: an
    // X server whose last client leaves resets itself (a bare Xvfb does), which would hold up
    // Qt's connection by tens of milliseconds.
    std::shared_ptr<void> xHeld;
};

// An X display (DISPLAY) that opens is preferred, also in a Wayland session: the windows keep
// their stored positions there, which a Wayland client cannot set. Otherwise a Wayland display
// (WAYLAND_DISPLAY) whose compositor answers, where Qt's Wayland platform is installed. Each
// display is tried by a connection opened and closed at once.
DisplayChoice chooseDisplay();

// The socket of the Wayland display `name` (WAYLAND_DISPLAY; the client library's default
// "wayland-0" when empty), as the client library finds it: a whole path as given, else in the
// runtime folder. Empty where there is no runtime folder to find it in.
QByteArray waylandSocketPath(const QByteArray& name);
