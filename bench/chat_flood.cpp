// A flood of long chat lines into the shown chat window: a station sends line after line, each a
// run of letters without a blank or line break, and the suite handles each as it comes, with
// the window shown and painted between them. Prints, for each flood, the time from the last
// line's arrival until the suite answers again (the next tick of a 16 ms timer), the longest
// stall of that timer over the flood, the median handling time of a line, and the characters
// the chat box holds at the end.
//   chat_flood [lines:kilobytes ...] [--give-up seconds]   (default 160:256 60:1024, 300 s)
// A suite that does not answer within the give-up time is reported as such (exit code 3): the
// watch runs on a thread of its own, since the window thread is then held.
#include "app/all_windows.h"
#include "bench_services.h"
#include "bench_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

struct Flood {
    int lines;
    int kib;
};

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<Flood> floods;
    int giveUp = 300;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == "--give-up" && i + 1 < argc) {
            giveUp = std::max(1, atoi(argv[++i]));
            continue;
        }
        const QStringList parts = a.split(':');
        if (parts.size() == 2)
            floods.push_back({std::max(1, parts[0].toInt()), std::max(1, parts[1].toInt())});
    }
    if (floods.empty()) floods = {{160, 256}, {60, 1024}};

    QTemporaryDir settings, data;
    BenchServices services(settings.path(), data.path());
    Suite suite(services.s);
    suite.form6().ensureLoaded();
    Messages& chat = suite.messages();
    chat.Show();
    app.processEvents();

    // The window thread stamps each turn; the watch ends the run with the line it was held at.
    std::atomic<int> reached{0};
    HangWatch watch(giveUp, [&] { return QString(", held at line %1 of the flood").arg(reached.load()); });

    std::printf("%6s %6s  %14s %14s %14s %12s\n", "lines", "KiB", "answer ms", "longest stall",
                "median line ms", "box chars");
    for (const Flood& flood : floods) {
        // The probe: a 16 ms timer on the suite's own timers; its longest gap less its period is
        // the longest stall.
        qint64 last = -1;
        double worst = 0;
        bool ticked = false;
        QElapsedTimer clock;
        clock.start();
        auto probe = services.timers.create([&] {
            const qint64 now = clock.nsecsElapsed();
            if (last >= 0) worst = std::max(worst, (now - last) / 1e6 - 16);
            last = now;
            ticked = true;
            watch.stamp();
        });
        probe->setInterval(16);
        probe->setEnabled(true);
        while (clock.elapsed() < 50)
            app.processEvents(QEventLoop::WaitForMoreEvents, 5);
        worst = 0;

        std::vector<double> perLine;
        qint64 arrival = 0;
        for (int i = 0; i < flood.lines; ++i) {
            const QString line = "K1ABC>" + unbrokenText(qsizetype(flood.kib) * 1024, i);
            reached = i + 1;
            watch.stamp();
            arrival = clock.nsecsElapsed();
            services.sim.chat(line);
            // What the line caused, painting included, before the next one comes.
            app.processEvents();
            perLine.push_back((clock.nsecsElapsed() - arrival) / 1e6);
        }
        // The suite answers again when the timer's next tick runs after the last line came.
        ticked = false;
        while (!ticked)
            app.processEvents(QEventLoop::WaitForMoreEvents, 5);
        const double answer = (last - arrival) / 1e6;
        probe->setEnabled(false);
        std::printf("%6d %6d  %14.1f %14.1f %14.1f %12lld\n", flood.lines, flood.kib, answer, worst,
                    median(perLine), static_cast<long long>(chat.RTB->text().size()));
        std::fflush(stdout);
        chat.RTB->clear();
        app.processEvents();
    }
    return 0;
}
