// The talking clock's gap between two words: from one word's file reaching its end to the next
// word's file running, over whole announcements of voice 1, on the real timers and GStreamer's
// fake sink.
//   clock_word_gap [announcements]
//
// Every player the clock makes is numbered as it is made, and a word is the player last started:
// a player made at the address of one just freed is still another word.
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
#include <map>
#include <vector>

namespace {

class NumberedPlayer;

// The players alive, by number, and the one started last.
struct PlayerRegistry {
    quint64 made = 0;
    std::map<quint64, NumberedPlayer*> alive;
    quint64 lastRun = 0;
};

class NumberedPlayer : public AudioFilePlayer {
public:
    NumberedPlayer(std::unique_ptr<AudioFilePlayer> real, PlayerRegistry& r)
        : real_(std::move(real)), r_(r), number_(++r.made) {
        r_.alive[number_] = this;
    }
    ~NumberedPlayer() override { r_.alive.erase(number_); }
    quint64 number() const { return number_; }

    void renderFile(const QString& p) override { real_->renderFile(p); }
    void run() override {
        real_->run();
        r_.lastRun = number_;
    }
    void stop() override { real_->stop(); }
    double currentPosition() override { return real_->currentPosition(); }
    void setCurrentPosition(double s) override { real_->setCurrentPosition(s); }
    double duration() override { return real_->duration(); }
    void setVolume(int v) override { real_->setVolume(v); }
    void setRate(double r) override { real_->setRate(r); }
    void setBalance(int b) override { real_->setBalance(b); }

private:
    std::unique_ptr<AudioFilePlayer> real_;
    PlayerRegistry& r_;
    quint64 number_;
};

class NumberedAudio : public AudioSystem {
public:
    explicit NumberedAudio(AudioSystem& real) : real_(real) {}
    std::unique_ptr<AudioFilePlayer> createPlayer() override {
        return std::make_unique<NumberedPlayer>(real_.createPlayer(), registry);
    }
    PlayerRegistry registry;

private:
    AudioSystem& real_;
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;

    QTemporaryDir settings, data;
    BenchServices services(settings.path(), data.path());
    Services& s = services.s;
    NumberedAudio audio(*services.audio);
    s.audio = &audio;
    PlayerRegistry& reg = audio.registry;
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
        quint64 current = 0; // the word that runs, by number
        qint64 endedAt = -1; // when it reached its end
        const qint64 started = timer.elapsed();
        while (timer.elapsed() - started < 20000 && (c.Timer2->enabled() || endedAt < 0)) {
            app.processEvents(QEventLoop::AllEvents, 1);
            if (current != 0 && endedAt < 0) {
                auto it = reg.alive.find(current);
                if (it == reg.alive.end()) {
                    // Dropped before its end (a start during an announcement): no gap to measure.
                    current = 0;
                } else if (it->second->currentPosition() >= it->second->duration()) {
                    endedAt = timer.nsecsElapsed();
                }
            }
            // A later player started and sounding is the next word. A word started again at once
            // by the sequencer is the same player or an earlier number, not a new word.
            if (reg.lastRun > current) {
                auto it = reg.alive.find(reg.lastRun);
                if (it != reg.alive.end() && it->second->currentPosition() > 0) {
                    if (endedAt >= 0) gaps.push_back((timer.nsecsElapsed() - endedAt) / 1e6);
                    current = reg.lastRun;
                    endedAt = -1;
                }
            }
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
