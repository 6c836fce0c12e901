// Throughput of the news download window's transfer against the curl command line, on a
// loopback HTTP server, and how late a 16 ms and a 1000 ms window timer tick meanwhile.
//   download_throughput [megabytes]   (default 200)
#include "audio/audio_system.h"
#include "bench_services.h"
#include "engine/news_download.h"
#include "host/sim_node.h"
#include "net/network.h"
#include "runtime/suite.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// Ticks of one timer: the worst delay of a tick past its nominal interval since the previous one.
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
        last = 0; // the first tick is due one interval after the start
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

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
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
                 {QStringLiteral(TARVELO_TESTS_DIR) + "/support/loopback_http.py", served.path(), "600"});
    if (!server.waitForReadyRead(10000)) {
        std::fprintf(stderr, "the loopback server did not start\n");
        return 1;
    }
    const QString url =
        "http://127.0.0.1:" + QString::number(server.readLine().trimmed().toInt()) + "/files/news.mp3";

    BenchServices services(settings.path(), data.path());
    QtTimerService& timers = services.timers;
    Services& s = services.s;
    Suite suite(s);
    Form13& window = suite.form13();
    window.ensureLoaded();

    LatenessProbe fast(timers, 16), slow(timers, 1000);
    fast.start();
    slow.start();
    QElapsedTimer t;
    t.start();
    const bool ok = window.DownloadAFile("C:\\News1.mp3", url, true);
    const double ours = t.nsecsElapsed() / 1e9;
    fast.stop();
    slow.stop();
    const qint64 got = QFile(s.paths.local("C:\\News1.mp3")).size();

    QProcess curl;
    t.restart();
    curl.start("curl", {"-s", "-o", data.filePath("curl.mp3"), url});
    curl.waitForFinished(600000);
    const double theirs = t.nsecsElapsed() / 1e9;
    const qint64 curlGot = QFile(data.filePath("curl.mp3")).size();

    server.closeWriteChannel();
    server.waitForFinished(3000);

    std::printf("download of %lld MB on loopback, 512-byte blocks, an event-loop pass before each\n",
                static_cast<long long>(megabytes));
    std::printf("DownloadAFile: %s, %lld bytes in %.2f s = %.1f MB/s\n", ok ? "true" : "false",
                static_cast<long long>(got), ours, got / ours / 1e6);
    std::printf("curl command line: %lld bytes in %.2f s = %.1f MB/s (exit %d)\n",
                static_cast<long long>(curlGot), theirs, curlGot / theirs / 1e6, curl.exitCode());
    std::printf(
        "worst lateness meanwhile: 16 ms timer %.1f ms (%d ticks), 1000 ms timer %.1f ms (%d ticks)\n",
        fast.worstMs, fast.ticks, slow.worstMs, slow.ticks);
    return ok && got == size ? 0 : 1;
}
