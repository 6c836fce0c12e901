#pragma once
// What the tests that run the program on a real display share: a virtual X screen, the
// sanitizers' options for the X libraries, and the wait for the program to have started.
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

// A virtual X screen (Xvfb) of one screen of `size` ("1366x768"). Xvfb picks a free display
// itself and names it (-displayfd): other runs may hold some. Ended when the object goes.
class VirtualScreen {
public:
    explicit VirtualScreen(const QString& size);
    ~VirtualScreen();
    VirtualScreen(const VirtualScreen&) = delete;
    VirtualScreen& operator=(const VirtualScreen&) = delete;

    // ":N"; empty when Xvfb is not installed or did not start (errors() says what it wrote).
    const QString& display() const { return display_; }
    QString errors();
    // Ends the server by the signal (a display that goes away under a running program), and
    // waits for it to have gone.
    void end(int signal);

private:
    QProcess server_;
    QString display_;
};

// The X keyboard library (libxkbcommon-x11) copies its key names with strndup from buffers that
// end without a terminator, which the sanitizers' strict string check alone takes for an
// overflow: it is switched off for a program run on X. Every other check still holds. With
// `leakCheck` false the leak check is switched off too, where the program's end on a display
// is not what the test checks: its report over everything the X libraries keep would hold up
// the end. Allocations are traced with the fast unwinder: the slow one waits for ever on the
// unwinder's own lock when the software renderer compiles the browser's shaders. Outside the
// sanitizer lane (no ASAN_OPTIONS) nothing changes.
void sanitizersForXKeyboard(QProcessEnvironment& env, bool leakCheck = true);

// Waits until the program holds its instance lock (it has started: the lock is taken once the
// stop signals are heard) or has ended, up to a bound only a broken run reaches. Whether the
// lock is there.
bool waitForLockOrEnd(const QProcess& program, const QString& settingsDir);
