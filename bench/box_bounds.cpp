// The boxes that only grow, over the shapes of line a station can send: the lines and the
// characters the private log and the messages for the sysop keep of lines that end in a lone
// CR, the memory over rounds of long lines (a box that keeps its bounds levels off), and the
// time until the suite answers again after one chat line of nothing but line breaks into the
// shown chat window, and one private message of them.
//   box_bounds [--lines N] [--rounds N] [--breaks N] [--private-breaks N] [--give-up seconds]
//   (defaults 1500 lines a round, 4 rounds, 610000 and 1000000 breaks, 60 s; 0 lines: only the
//   lines of breaks)
// A suite that does not answer within the give-up time is reported as such (exit code 3): the
// watch runs on a thread of its own, since the window thread is then held.
#include "app/all_windows.h"
#include "bench_services.h"
#include "bench_support.h"
#include "runtime/kept_lines.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

QString letters(qsizetype characters, int seed) {
    return unbrokenText(characters, seed, "abcdefghijklmnopqrstuvwxyz0123456789");
}

// A field of /proc/self/status, in MB.
double statusMb(const char* field) {
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

qsizetype textLines(const QString& text) {
    return keptLineBreaks(text) + 1;
}

int viewLines(TextBox& box) {
    return static_cast<QPlainTextEdit*>(box.widget())->document()->blockCount();
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int lines = 1500, rounds = 4, giveUp = 60;
    qsizetype breaks = 610000, privateBreaks = 1000000;
    for (int i = 1; i + 1 < argc; i += 2) {
        const QByteArray a = argv[i];
        const long long v = std::max(0LL, atoll(argv[i + 1]));
        if (a == "--lines") lines = int(v);
        if (a == "--rounds") rounds = int(v);
        if (a == "--breaks") breaks = v;
        if (a == "--private-breaks") privateBreaks = v;
        if (a == "--give-up") giveUp = int(v);
    }

    QTemporaryDir settings, data;
    BenchServices services(settings.path(), data.path());
    Suite suite(services.s);
    suite.form6().ensureLoaded();
    suite.form126().ensureLoaded();
    Messages& chat = suite.messages();
    chat.Show();
    app.processEvents();
    TextBox& privateLog = *chat.Text3;
    TextBox& sysop = *suite.form126().Text1;
    auto toPrivate = [&](const QString& body) { services.sim.chat("K1ABC>:W1AW-L~" + body); };
    auto toSysop = [&](const QString& body) { services.sim.chat("K1ABC> **W1AW-L** " + body); };
    auto clearAll = [&] {
        privateLog.setText("");
        sysop.setText("");
        chat.RTB->clear();
        app.processEvents();
    };

    // Lines that end in a lone CR: what the boxes keep, as the text reads and as the view shows.
    for (int i = 0; lines && i < 12000; ++i)
        toPrivate(QString("line %1\r").arg(i));
    if (lines)
        std::printf("12000 short lines ending in CR into the private log: text %lld lines, view %d lines\n",
                    static_cast<long long>(textLines(privateLog.text())), viewLines(privateLog));
    clearAll();
    for (int i = 0; i < lines; ++i) {
        toPrivate(letters(16000, i) + "\r");
        toSysop(letters(16000, i) + "\r");
    }
    if (lines)
        std::printf(
            "%d lines of 16000 characters ending in CR: private log %lld characters, messages for the "
            "sysop %lld (bound %lld + a tenth)\n",
            lines, static_cast<long long>(privateLog.text().size()),
            static_cast<long long>(sysop.text().size()), static_cast<long long>(kKeptChars));
    clearAll();
    std::fflush(stdout);

    // Memory over rounds of long lines into both boxes (and the chat box, which shows every line).
    std::printf("%5s %12s %12s %14s %14s\n", "round", "RSS MB", "peak MB", "private chars", "sysop chars");
    for (int r = 1; lines && r <= rounds; ++r) {
        for (int i = 0; i < lines; ++i) {
            toPrivate(letters(16000, i + r));
            toSysop(letters(16000, i + r + 1));
        }
        app.processEvents();
        std::printf("%5d %12.1f %12.1f %14lld %14lld\n", r, statusMb("VmRSS:"), statusMb("VmHWM:"),
                    static_cast<long long>(privateLog.text().size()),
                    static_cast<long long>(sysop.text().size()));
        std::fflush(stdout);
    }
    clearAll();

    // A line of nothing but line breaks: the watch gives up on a window thread that does not come
    // back.
    HangWatch watch(giveUp, {});
    auto answerMs = [&](const char* what, const std::function<void()>& send) {
        bool ticked = false;
        qint64 tick = 0;
        QElapsedTimer clock;
        clock.start();
        auto probe = services.timers.create([&] {
            tick = clock.nsecsElapsed();
            ticked = true;
        });
        probe->setInterval(16);
        probe->setEnabled(true);
        while (clock.elapsed() < 50)
            app.processEvents(QEventLoop::WaitForMoreEvents, 5);
        watch.stamp();
        const qint64 arrival = clock.nsecsElapsed();
        send();
        ticked = false;
        while (!ticked)
            app.processEvents(QEventLoop::WaitForMoreEvents, 5);
        probe->setEnabled(false);
        watch.stamp();
        std::printf("%s: answer after %.1f ms; chat box %lld lines, private log %lld lines\n", what,
                    (tick - arrival) / 1e6, static_cast<long long>(textLines(chat.RTB->text())),
                    static_cast<long long>(textLines(privateLog.text())));
        std::fflush(stdout);
    };
    answerMs(qPrintable(QString("one chat line of %1 line breaks").arg(breaks)),
             [&] { services.sim.chat("K1ABC>" + QString(breaks, u'\n')); });
    answerMs(qPrintable(QString("one private message of %1 line breaks").arg(privateBreaks)),
             [&] { toPrivate(QString(privateBreaks, u'\n')); });
    return 0;
}
