// The floor for the suite's idle cost: a bare Qt process that runs the timers the suite runs when
// it idles after start-up, each a QTimer of its own with a handler that does nothing (intervals
// under 16 ms at 16 ms, as the suite runs them). What the suite spends above this is the cost of
// its windows' work and its timer service.
//
//     timer_floor SECONDS
//
// Prints its CPU use and its wake-ups (context switches) a second.
#include <QCoreApplication>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    // The idle suite's running timers (ms), window by window: the transmit engine, the main
    // window, the conference controller, the greeting tool, the two series players, the news
    // download, the talking clock, the repeater, the news scheduler, the ban timer, the daily
    // schedule and the recorder.
    const int intervals[] = {1,    100,  1,    200,   60000, 1000, 10,   1000, 100,  1000, 1000, 10,
                             1000, 1000, 100,  1000,  1000,  10,   1000, 1000, 100,  1000, 1000, 1000,
                             1000, 10,   1000, 100,   100,   1000, 1,    100,  1,    1000, 100,  100,
                             1,    10,   1,    10,    1000,  1000, 1,    1000, 1000, 1000, 1000, 1000,
                             1000, 1000, 1000, 60000, 500,   1000, 100,  200};
    long ticks = 0;
    for (int ms : intervals) {
        auto* t = new QTimer(&app);
        t->setInterval(std::max(ms, 16));
        QObject::connect(t, &QTimer::timeout, [&ticks] { ++ticks; });
        t->start();
    }
    // Measured from the first pass of the event loop, so the start-up does not count.
    rusage first{}, last{};
    QTimer::singleShot(0, &app, [&] { getrusage(RUSAGE_SELF, &first); });
    QTimer::singleShot(seconds * 1000, &app, [&] {
        getrusage(RUSAGE_SELF, &last);
        app.quit();
    });
    app.exec();
    const auto cpu = [](const rusage& r) {
        return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
               double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
    };
    const long wakeUps = (last.ru_nvcsw + last.ru_nivcsw) - (first.ru_nvcsw + first.ru_nivcsw);
    std::printf("timers %zu ticks %ld cpu_pct %.3f wakeups_per_s %.1f\n", std::size(intervals), ticks,
                100.0 * (cpu(last) - cpu(first)) / seconds, double(wakeUps) / seconds);
    return 0;
}
