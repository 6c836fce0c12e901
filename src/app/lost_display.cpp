#include "app/lost_display.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <utility>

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

void watchMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (armed.load() && (type == QtWarningMsg || type == QtCriticalMsg)) {
        const QString what = LostDisplayWatch::displayLost(message);
        if (!what.isEmpty()) {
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

} // namespace

LostDisplayWatch::LostDisplayWatch(std::function<void(const QString&)> end, std::function<void()> endAtOnce) {
    endTheSuite = std::move(end);
    endTheSuiteAtOnce = std::move(endAtOnce);
    endBegun = false;
    handedOver.store(false);
    windowThread.store(std::this_thread::get_id());
    if (!passOn.load()) passOn.store(qInstallMessageHandler(watchMessages));
    armed.store(true);
}

LostDisplayWatch::~LostDisplayWatch() {
    armed.store(false);
    endTheSuite = nullptr;
    endTheSuiteAtOnce = nullptr;
}

QString LostDisplayWatch::displayLost(const QString& message) {
    // The warnings Qt's platforms write just before they end the process, and what each means.
    static const std::pair<QLatin1String, QLatin1String> kWarnings[] = {
        {QLatin1String("The X11 connection broke"), QLatin1String("the X11 connection broke")},
        {QLatin1String("The Wayland connection broke"), QLatin1String("the Wayland connection broke")},
        {QLatin1String("The Wayland connection experienced a fatal error"),
         QLatin1String("the Wayland connection failed")},
    };
    for (const auto& [warning, what] : kWarnings)
        if (message.startsWith(warning)) return what;
    return {};
}
