// Long remote texts without a line break: one station text, and one chat line left for the
// sysop, through the suite on the simulated node with the windows that show them open (the main
// window, the conference controller, the daily schedule, the chat window and the sysop's message
// window). Prints the time each takes to be handled and shown, and the worst lateness of a 16 ms
// timer meanwhile.
//   long_texts [kilobytes ...]   (default 256 512 1024)
#include "app/all_windows.h"
#include "bench_services.h"
#include "bench_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct Figure {
    double wallMs = 0;
    double cpuMs = 0;
    double lateMs = 0;
};

// Delivers one event, lets the event loop show what it caused, and measures a 16 ms timer's
// worst lateness over the whole (the tick that was due while the window thread was held).
Figure measure(QApplication& app, TimerService& timers, const std::function<void()>& deliver) {
    QElapsedTimer clock;
    qint64 last = -1;
    double worst = 0;
    auto probe = timers.create([&] {
        const qint64 now = clock.nsecsElapsed();
        if (last >= 0) worst = std::max(worst, (now - last) / 1e6 - 16);
        last = now;
    });
    probe->setInterval(16);
    clock.start();
    last = 0;
    probe->setEnabled(true);
    // Let the timer run once so its lateness is measured from a real tick.
    while (clock.elapsed() < 40)
        app.processEvents(QEventLoop::WaitForMoreEvents, 5);
    worst = 0;
    QElapsedTimer t;
    t.start();
    const double cpu0 = cpuMs();
    deliver();
    app.processEvents();
    Figure f{t.nsecsElapsed() / 1e6, cpuMs() - cpu0, 0};
    // The tick that was held comes now; its lateness is what the timers saw.
    const qint64 until = clock.elapsed() + 60;
    while (clock.elapsed() < until)
        app.processEvents(QEventLoop::WaitForMoreEvents, 5);
    probe->setEnabled(false);
    f.lateMs = worst;
    return f;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::max(1, atoi(argv[i])));
    if (sizes.empty()) sizes = {256, 512, 1024};

    QTemporaryDir settings, data;
    BenchServices services(settings.path(), data.path());
    Suite suite(services.s);
    suite.form5().Show();
    suite.form6().Show();
    suite.form30().Show();
    suite.messages().Show();
    suite.form126().Show();
    app.processEvents();
    const QString own = services.sim.callsign;

    std::printf("%10s  %-32s %10s %10s %14s\n", "characters", "text", "wall ms", "CPU ms",
                "16 ms timer late");
    for (int kib : sizes) {
        const QString body = unbrokenText(qsizetype(kib) * 1024);
        const Figure station =
            measure(app, services.timers, [&] { services.sim.stationText("K1ABC " + body); });
        std::printf("%10lld  %-32s %10.1f %10.1f %14.1f\n", static_cast<long long>(body.size()),
                    "station text", station.wallMs, station.cpuMs, station.lateMs);
        const Figure talker =
            measure(app, services.timers, [&] { services.sim.stationText("Conference ->" + body); });
        std::printf("%10lld  %-32s %10.1f %10.1f %14.1f\n", static_cast<long long>(body.size()),
                    "station text naming a talker", talker.wallMs, talker.cpuMs, talker.lateMs);
        const Figure chat =
            measure(app, services.timers, [&] { services.sim.chat("K1ABC>**" + own + "** " + body); });
        std::printf("%10lld  %-32s %10.1f %10.1f %14.1f\n", static_cast<long long>(body.size()),
                    "chat line for the sysop", chat.wallMs, chat.cpuMs, chat.lateMs);
        // The message is left, shown cut as every line past its bound (runtime/kept_lines.h).
        const QString held = suite.form126().Text1->text();
        if (!held.contains(body.left(1000)) || !held.contains(" characters left out]")) {
            std::fprintf(stderr, "the sysop's message window does not hold the message, shown cut\n");
            return 1;
        }
        // A fresh start for the next size, as a sysop would clear the boxes.
        suite.form126().Text1->setText("");
        suite.messages().RTB->clear();
        app.processEvents();
    }
    return 0;
}
