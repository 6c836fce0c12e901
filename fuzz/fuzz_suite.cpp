/*
 * Starts Qt once, headless, and holds the TestSuite that the fuzz targets drive, rebuilding it
 * when an input ends the program. Each build sets the virtual clock to the same moment and loads
 * every window.
 */
#include "fuzz_suite.h"

#include "runtime/suite.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

void fuzzStartQt() {
    if (QApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    // Kept for the whole run: Qt's teardown at exit is no part of what is fuzzed.
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
}

FuzzSuite::FuzzSuite(QString callsign) : callsign_(std::move(callsign)) {
    fuzzStartQt();
    start();
}

// The old suite is dropped before the new one is built, so two never exist at once.
void FuzzSuite::start() {
    ts_.reset();
    ts_ = std::make_unique<TestSuite>(callsign_);
    ts_->node.keepLog = false;
    ts_->time.setNow(QDateTime(QDate(2026, 12, 14), QTime(9, 5, 0)));
    for (const QString& name : Suite::windowNames()) {
        if (ts_->ends([&] { ts_->suite->windowByName(name)->ensureLoaded(); }))
            fuzzFail("a window's load ended the program");
    }
}

// The || stops early: when fn ended the program, time is not advanced and a fresh suite is built.
void FuzzSuite::run(const std::function<void()>& fn, qint64 ms) {
    if (ts_->ends(fn) || ts_->advance(ms)) start();
}

void fuzzFail(const char* what) {
    std::fprintf(stderr, "fuzz target: %s\n", what);
    std::abort();
}
