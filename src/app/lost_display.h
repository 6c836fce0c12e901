#pragma once
// A display that goes away (an X server that ends or restarts, an `ssh -X` link that drops, a
// Wayland compositor that dies) must not end the suite where it stands: a transmitter or a serial
// line a window raised would stay raised, since the node keeps what it was last told. Qt's
// platforms meet it by writing one warning and ending the process at once: the X platform calls
// exit(1) on the window thread, Xlib's own handler exits on whichever thread found the broken
// connection, and the Wayland platform exits from its event-reading thread. The warning comes
// first, through the message handler; so while a LostDisplayWatch lives, that warning runs the
// suite's own end instead, on the window thread, and Qt's exit is never reached.
//
// Qt hands a thread its message handler once at a time: while the end runs inside the handler,
// what it logs Qt writes itself to the C library's stderr (which the suite's writer takes, so it
// still never waits for a reader), and a warning that comes again on that thread never reaches
// the watch. The end touches the display as little as it can.
#include <QString>
#include <functional>

class LostDisplayWatch {
public:
    // From now on a warning that the display went away calls end on the window thread (the one
    // that makes the watch), once, with what went away ("the X11 connection broke"); end ends the
    // process and does not return. A warning that comes again on the window thread while end runs
    // (outside Qt's handler, where it was handed over from another thread) calls endAtOnce, which
    // ends at once what end began. A thread that is not the window thread never returns to Qt:
    // it hands the end over and waits for the process to end. Every other message goes on to the
    // handler that was there before. Made once Qt has connected to its display, whose connection
    // it finds then (goneAlready). One object at a time.
    LostDisplayWatch(std::function<void(const QString& what)> end, std::function<void()> endAtOnce);
    ~LostDisplayWatch();
    LostDisplayWatch(const LostDisplayWatch&) = delete;
    LostDisplayWatch& operator=(const LostDisplayWatch&) = delete;

    // What a message of Qt's platforms says went away ("the X11 connection broke"); empty for any
    // other message.
    static QString displayLost(const QString& message);

    // What went away, where the display is gone already though the end that asks did not come
    // from it: Qt reads the display's connection on threads of its own and tells of a break a
    // moment later, or not at all once another end (a stop signal, the console's end, a close
    // box) holds the window thread. So the display's connection, as Qt holds it, is looked at
    // (never read): a connection the display server closed is a display gone, and so is a
    // warning of Qt's already seen on any thread. Empty while the display is there, and where
    // the suite has none (the offscreen platform).
    static QString goneAlready();
};

// Whether the far end of a connected socket has closed it, without reading from it.
bool connectionClosed(int socket);

// The socket of this process that is connected to the Unix socket at `path`; -1 where there is
// none.
int socketConnectedTo(const QByteArray& path);
