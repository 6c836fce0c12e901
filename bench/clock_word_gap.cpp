// The talking clock's gap between two words: from one word's file reaching its end to the next
// word's file running, over whole announcements of voice 1, on the real timers and GStreamer's
// fake sink.
//   clock_word_gap [announcements]
#include "audio/audio_system.h"
#include "bench_services.h"
#include "engine/program_files.h"
#include "engine/transmit_engine.h"
#include "host/sim_node.h"
#include "net/network.h"
#include "repeater/clock_voices.h"
#include "repeater/repeater_control.h"
#include "repeater/talking_clock.h"
#include "runtime/suite.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;

    QTemporaryDir settings, data;
    BenchServices services(settings.path(), data.path());
    Services& s = services.s;
    ProgramFiles::install(s.paths);
    if (ClockVoices::install(s.paths) == 0) {
        std::fprintf(stderr, "clock_word_gap: the build's voices are missing\n");
        return 1;
    }
    Suite suite(s);
    suite.form1().ensureLoaded();
    suite.form22().ensureLoaded();
    Form20& c = suite.form20();
    c.ensureLoaded();

    std::vector<double> gaps;
    QElapsedTimer timer;
    timer.start();
    for (int run = 0; run < runs; ++run) {
        c.PlayBox = c.SayFile2 = 11;
        c.SayAudioTime();
        AudioFilePlayer* current = nullptr;
        qint64 endedAt = -1;
        const qint64 started = timer.elapsed();
        while (timer.elapsed() - started < 20000 &&
               (c.Timer2->enabled() || c.player() != current || endedAt < 0)) {
            app.processEvents(QEventLoop::AllEvents, 1);
            AudioFilePlayer* p = c.player();
            if (!p) continue;
            const double pos = p->currentPosition();
            if (p != current) {
                // A restart of the word that just ended is the sequencer's step, not the next word.
                if (pos > 0 && pos < p->duration()) {
                    if (endedAt >= 0 && p != current) gaps.push_back((timer.nsecsElapsed() - endedAt) / 1e6);
                    current = p;
                    endedAt = -1;
                }
            } else if (endedAt < 0 && pos >= p->duration()) {
                endedAt = timer.nsecsElapsed();
            }
            if (!c.Timer2->enabled() && endedAt >= 0) break;
        }
        for (int k = 0; k < 200; ++k)
            app.processEvents(QEventLoop::AllEvents, 5);
    }
    if (gaps.empty()) {
        std::printf("no gaps measured\n");
        return 1;
    }
    std::sort(gaps.begin(), gaps.end());
    std::printf(
        "gap between two words (file end to next file running): median %.1f ms, min %.1f ms, max %.1f "
        "ms (%zu gaps over %d announcements)\n",
        gaps[gaps.size() / 2], gaps.front(), gaps.back(), gaps.size(), runs);
    return 0;
}
