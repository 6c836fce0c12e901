// The chat box over a long run: 20,000 received chat lines through the suite on the simulated
// node, with the chat window shown. Prints the time of the first and of the last 1,000 lines and
// their ratio, the peak memory, and the time to show one line of many icon codes; then the same
// for 10,000 messages left for the sysop (the sysop's message box, which only grows).
//   chat_lines [lines] [codes] [messages]
#include "app/all_windows.h"
#include "audio/audio_system.h"
#include "host/sim_node.h"
#include "net/network.h"
#include "runtime/suite.h"
#include "support/test_services.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// CPU time of the process: on a busy machine, wall time measures the neighbours as well.
double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

long peakKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int lines = argc > 1 ? std::max(0, atoi(argv[1])) : 20000;
    const int codes = argc > 2 ? std::max(1, atoi(argv[2])) : 10000;
    const int messages = argc > 3 ? std::max(0, atoi(argv[3])) : 10000;
    constexpr int kBatch = 1000;

    QTemporaryDir settings, data;
    SystemClock clock;
    QtTimerService timers;
    SimNode sim(timers, "W1AW-L");
    sim.keepLog = false;
    HostHub hub(sim);
    sim.setHub(&hub);
    ScriptedDialogs dialogs;
    RecordingShell shell;
    RecordingEnd end;
    FixedInstanceLock instance;
    MapRegistry registry;
    auto audio = createAudioSystem("fakesink");
    CurlNetwork network;
    Services s;
    s.clock = &clock;
    s.timers = &timers;
    s.dialogs = &dialogs;
    s.shell = &shell;
    s.programEnd = &end;
    s.instance = &instance;
    s.registry = &registry;
    s.hub = &hub;
    s.audio = audio.get();
    s.network = &network;
    s.paths = Paths(settings.path(), data.path());
    Suite suite(s);
    suite.form6().ensureLoaded();
    Messages& chat = suite.messages();
    chat.Show();
    app.processEvents();

    // Sends `count` chat lines made by `line` and prints the CPU time of each thousand.
    QElapsedTimer timer;
    auto run = [&](const char* what, int count, const std::function<QString(int)>& line) {
        const long startKiB = peakKiB();
        std::vector<double> batchMs, batchWallMs;
        timer.start();
        double cpuStart = cpuMs();
        for (int i = 0; i < count; ++i) {
            sim.chat(line(i));
            app.processEvents();
            if ((i + 1) % kBatch == 0) {
                batchMs.push_back(cpuMs() - cpuStart);
                batchWallMs.push_back(timer.nsecsElapsed() / 1e6);
                cpuStart = cpuMs();
                timer.restart();
            }
        }
        if (batchMs.size() < 2) return;
        const double first = batchMs.front(), last = batchMs.back();
        std::printf(
            "%d %s, CPU time: first %d %.1f ms, last %d %.1f ms, ratio %.2f (wall %.1f and %.1f ms)\n", count,
            what, kBatch, first, kBatch, last, last / first, batchWallMs.front(), batchWallMs.back());
        std::printf("CPU ms per 1,000:");
        for (double ms : batchMs)
            std::printf(" %.0f", ms);
        std::printf("\n");
        std::printf("peak memory %.1f MiB (%.1f MiB before)\n", peakKiB() / 1024.0, startKiB / 1024.0);
    };
    run("lines", lines, [](int i) {
        return QStringLiteral("K1XYZ>line %1 of an ordinary evening net, nothing special to report").arg(i);
    });

    chat.RTB->clear();
    app.processEvents();
    QString icons;
    for (int i = 0; i < codes; ++i)
        icons += QStringLiteral(":)");
    timer.restart();
    const double cpuIcons = cpuMs();
    sim.chat("K1XYZ>" + icons);
    app.processEvents();
    std::printf(
        "one line of %d icon codes (%lld characters): CPU %.1f ms (wall %.1f ms), %zu pictures shown\n",
        codes, qint64(icons.size()), cpuMs() - cpuIcons, timer.nsecsElapsed() / 1e6,
        chat.RTB->pictures().size());

    chat.RTB->clear();
    run("messages for the sysop", messages, [](int i) {
        return QStringLiteral("K1XYZ>**W1AW** message %1, please call me back tonight").arg(i);
    });
    return 0;
}
