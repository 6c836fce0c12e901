// A week on the air in minutes: the whole suite on virtual time over a simulated run (seven
// days unless told), every timed action armed at once and a scripted stream of node events.
// Prints the table of actions expected and seen, what the suite keeps at each simulated day,
// and the run's CPU time; exits 1 on any difference or any growth.
//   soak [--days N | --minutes N] [--seed N] [--mark-minutes N] [--trace-from S --trace-to S]
// (the trace prints every operation, event and file between two simulated seconds)
#include "soak/soak.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    soak::SoakOptions options;
    options.minutes = 7 * 24 * 60;
    for (int i = 1; i + 1 < argc; i += 2) {
        const long long v = std::atoll(argv[i + 1]);
        if (!std::strcmp(argv[i], "--days"))
            options.minutes = v * 24 * 60;
        else if (!std::strcmp(argv[i], "--minutes"))
            options.minutes = v;
        else if (!std::strcmp(argv[i], "--seed"))
            options.seed = quint32(v);
        else if (!std::strcmp(argv[i], "--mark-minutes"))
            options.markMinutes = v;
        else if (!std::strcmp(argv[i], "--trace-from"))
            options.traceFrom = v * 1000;
        else if (!std::strcmp(argv[i], "--trace-to"))
            options.traceTo = v * 1000;
        else {
            std::fprintf(stderr, "usage: soak [--days N | --minutes N] [--seed N] [--mark-minutes N] "
                                 "[--trace-from S --trace-to S]\n");
            return 2;
        }
    }
    options.progress = [](const QString& line) { std::fprintf(stderr, "%s\n", line.toUtf8().constData()); };
    const soak::SoakResult r = soak::runSoak(options);
    std::fputs(soak::formatSoak(r).toUtf8().constData(), stdout);
    return r.ok() ? 0 : 1;
}
