// Throughput of the news download window's transfer against the curl command line, on a
// loopback HTTP server, with the window hidden and shown, and how late a 16 ms and a 1000 ms
// window timer tick meanwhile. Each round runs curl, then the window hidden, then shown, so that
// every ratio compares runs made side by side. CPU seconds per GB beside them are the figure that
// a busy machine moves least.
//   download_throughput [megabytes] [rounds]   (default 200 MB, 5 rounds)
#include "bench_services.h"
#include "engine/news_download.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Ticks of one timer: the worst delay of a tick past its nominal interval since the previous one.
// Timers run on the suite's shared 16 ms tick, so a timer's first turn comes on the tick after its
// interval and may fall up to one tick after it: lateness is measured from the first turn on.
struct LatenessProbe {
    LatenessProbe(TimerService& timers, int intervalMs) : interval(intervalMs) {
        handle = timers.create([this] {
            const qint64 now = clock.nsecsElapsed();
            if (last >= 0) worstMs = std::max(worstMs, (now - last) / 1e6 - interval);
            last = now;
            ++ticks;
        });
        handle->setInterval(intervalMs);
    }
    void start() {
        clock.start();
        last = -1; // the first turn only starts the measure
        worstMs = 0;
        ticks = 0;
        handle->setEnabled(true);
    }
    void stop() { handle->setEnabled(false); }
    int interval;
    std::unique_ptr<TimerHandle> handle;
    QElapsedTimer clock;
    qint64 last = -1;
    double worstMs = 0;
    int ticks = 0;
};

struct Figures {
    std::vector<double> mbPerSecond, ratio, late16, late1000, cpuPerGb, preempted;
};

// Times the system took the processor from this process though it could have run on: on a busy
// machine these, not the transfer, make a timer late.
double preemptions() {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return double(r.ru_nivcsw);
}

// CPU seconds (user and system) of this process, or of its reaped children.
double cpuSeconds(int who) {
    rusage r{};
    getrusage(who, &r);
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

struct Spread {
    double min, median, max;
};

Spread spread(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2], v.back()};
}

void print(const char* what, const std::vector<double>& v, const char* unit) {
    const Spread s = spread(v);
    std::printf("  %-30s min %8.2f  median %8.2f  max %8.2f %s\n", what, s.min, s.median, s.max, unit);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    const qint64 size = megabytes * 1000 * 1000;

    QTemporaryDir settings, data, served;
    {
        QFile f(served.filePath("news.mp3"));
        if (!f.open(QIODevice::WriteOnly)) return 1;
        QByteArray block(1 << 20, Qt::Uninitialized);
        for (int i = 0; i < block.size(); ++i)
            block[i] = char((i * 131 + i / 7) & 0xff);
        for (qint64 left = size; left > 0; left -= block.size())
            f.write(block.constData(), std::min<qint64>(left, block.size()));
    }

    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start("/usr/bin/python3",
                 {QStringLiteral(TARVELO_TESTS_DIR) + "/support/loopback_http.py", served.path(), "3600"});
    if (!server.waitForReadyRead(10000)) {
        std::fprintf(stderr, "the loopback server did not start\n");
        return 1;
    }
    const QString url =
        "http://127.0.0.1:" + QString::number(server.readLine().trimmed().toInt()) + "/files/news.mp3";

    BenchServices services(settings.path(), data.path());
    Services& s = services.s;
    Suite suite(s);
    Form13& window = suite.form13();
    window.ensureLoaded();
    LatenessProbe fast(services.timers, 16), slow(services.timers, 1000);

    Figures curlFigures, hidden, shown;
    bool allGood = true;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer t;
        QProcess curl;
        const double childCpu = cpuSeconds(RUSAGE_CHILDREN);
        t.start();
        curl.start("curl", {"-s", "-o", data.filePath("curl.mp3"), url});
        curl.waitForFinished(600000);
        const double curlSeconds = t.nsecsElapsed() / 1e9;
        curlFigures.cpuPerGb.push_back((cpuSeconds(RUSAGE_CHILDREN) - childCpu) * 1e9 / double(size));
        const qint64 curlGot = QFile(data.filePath("curl.mp3")).size();
        QFile::remove(data.filePath("curl.mp3"));
        const double curlRate = curlGot / curlSeconds / 1e6;
        curlFigures.mbPerSecond.push_back(curlRate);
        allGood = allGood && curl.exitCode() == 0 && curlGot == size;

        for (bool show : {false, true}) {
            if (show)
                window.Show();
            else
                window.Hide();
            // The previous run's file goes before the clock starts: freeing a few hundred MB of
            // cached pages holds the thread for milliseconds, a cost of this benchmark's big
            // file rather than of the transfer.
            QFile::remove(s.paths.local("C:\\News1.mp3"));
            fast.start();
            slow.start();
            const double cpu = cpuSeconds(RUSAGE_SELF);
            const double preemptedBefore = preemptions();
            t.restart();
            const bool ok = window.DownloadAFile("C:\\News1.mp3", url, true);
            const double seconds = t.nsecsElapsed() / 1e9;
            fast.stop();
            slow.stop();
            const qint64 got = QFile(s.paths.local("C:\\News1.mp3")).size();
            allGood = allGood && ok && got == size;
            const double rate = got / seconds / 1e6;
            Figures& f = show ? shown : hidden;
            f.mbPerSecond.push_back(rate);
            f.ratio.push_back(rate / curlRate);
            f.late16.push_back(fast.worstMs);
            f.late1000.push_back(slow.worstMs);
            f.cpuPerGb.push_back((cpuSeconds(RUSAGE_SELF) - cpu) * 1e9 / double(size));
            f.preempted.push_back((preemptions() - preemptedBefore) / seconds);
            std::printf("round %d, window %s: %s, %.1f MB/s against curl's %.1f MB/s (%.2fx); worst "
                        "lateness 16 ms timer %.1f ms (%d ticks), 1000 ms timer %.1f ms (%d ticks)\n",
                        round + 1, show ? "shown " : "hidden", ok ? "true" : "false", rate, curlRate,
                        rate / curlRate, fast.worstMs, fast.ticks, slow.worstMs, slow.ticks);
        }
    }
    server.closeWriteChannel();
    server.waitForFinished(3000);

    std::printf("\ndownload of %lld MB on loopback, %d rounds\n", static_cast<long long>(megabytes), rounds);
    std::printf("curl command line\n");
    print("throughput", curlFigures.mbPerSecond, "MB/s");
    print("CPU per GB", curlFigures.cpuPerGb, "s");
    for (bool show : {false, true}) {
        const Figures& f = show ? shown : hidden;
        std::printf("DownloadAFile, window %s\n", show ? "shown" : "hidden");
        print("throughput", f.mbPerSecond, "MB/s");
        print("against curl", f.ratio, "x");
        print("CPU per GB", f.cpuPerGb, "s");
        print("worst lateness, 16 ms timer", f.late16, "ms");
        print("worst lateness, 1000 ms timer", f.late1000, "ms");
        print("preempted", f.preempted, "times/s");
    }
    return allGood ? 0 : 1;
}
