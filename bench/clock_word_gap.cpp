// The talking clock's gap between two words: from one word's file reaching its end to the next
// word's file running, over whole announcements of voice 1, on the real timers and GStreamer's
// fake sink.
//   clock_word_gap [announcements]
//
// Every player the clock makes is numbered as it is made and watched by that number, so a player
// made at the address of one just freed is still another word. Two figures: the gap as the
// suite's thread sees it (a word first seen at its end, the next first seen past its start), and
// the gap on the air, from the players' own positions (when a word really started, and so when
// it ended), which a thread kept waiting on a busy machine does not shift.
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

// What was seen of one player that ran, in nanoseconds of the bench's clock.
struct Seen {
    quint64 number = 0;
    int announcement = 0;
    qint64 sounding = -1; // first seen past its start
    qint64 ended = -1;    // first seen at its end
    qint64 started = -1;  // when it started, by its position the first time it was seen playing
    double duration = 0;
};

class NumberedPlayer;

// The players alive by number, and what was seen of every player that ran.
struct PlayerRegistry {
    QElapsedTimer clock;
    int announcement = 0;
    quint64 made = 0;
    std::map<quint64, NumberedPlayer*> alive;
    std::vector<Seen> gone;
};

// Numbers each player as it is made and notes, whoever asks where it stands (the clock or the
// bench's own polling), when it was first seen sounding and first seen at its end.
class NumberedPlayer : public AudioFilePlayer {
public:
    NumberedPlayer(std::unique_ptr<AudioFilePlayer> real, PlayerRegistry& r) : real_(std::move(real)), r_(r) {
        seen_.number = ++r.made;
        r_.alive[seen_.number] = this;
    }
    ~NumberedPlayer() override {
        r_.alive.erase(seen_.number);
        if (ran_) r_.gone.push_back(seen_);
    }
    bool ran() const { return ran_; }
    const Seen& seen() const { return seen_; }

    void renderFile(const QString& p) override { real_->renderFile(p); }
    void beginRenderFile(const QString& p) override { real_->beginRenderFile(p); }
    void run() override {
        real_->run();
        if (!ran_) seen_.announcement = r_.announcement;
        ran_ = true;
    }
    void stop() override { real_->stop(); }
    double currentPosition() override {
        const double pos = real_->currentPosition();
        if (ran_) {
            const qint64 now = r_.clock.nsecsElapsed();
            const double length = real_->duration();
            if (seen_.sounding < 0 && pos > 0) seen_.sounding = now;
            if (seen_.ended < 0 && pos >= length) seen_.ended = now;
            if (seen_.started < 0 && pos > 0 && pos < length) {
                seen_.started = now - qint64(pos * 1e9);
                seen_.duration = length;
            }
        }
        return pos;
    }
    void setCurrentPosition(double s) override { real_->setCurrentPosition(s); }
    double duration() override { return real_->duration(); }
    void setVolume(int v) override { real_->setVolume(v); }
    void setRate(double r) override { real_->setRate(r); }
    void setBalance(int b) override { real_->setBalance(b); }

private:
    std::unique_ptr<AudioFilePlayer> real_;
    PlayerRegistry& r_;
    Seen seen_;
    bool ran_ = false;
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

    reg.clock.start();
    for (int run = 1; run <= runs; ++run) {
        reg.announcement = run;
        c.PlayBox = c.SayFile2 = 11;
        c.SayAudioTime();
        const qint64 started = reg.clock.elapsed();
        auto allEnded = [&] {
            for (const auto& [number, p] : reg.alive)
                if (p->ran() && p->seen().ended < 0) return false;
            return true;
        };
        while (reg.clock.elapsed() - started < 20000 && (c.Timer2->enabled() || !allEnded())) {
            app.processEvents(QEventLoop::AllEvents, 1);
            for (const auto& [number, p] : reg.alive)
                if (p->ran()) p->currentPosition();
        }
        for (int k = 0; k < 200; ++k)
            app.processEvents(QEventLoop::AllEvents, 5);
    }

    // The words in the order they sounded; a gap runs from one word's end to the next one's
    // sound within an announcement. A word cut off before its end (a restart) leaves no gap.
    std::vector<Seen> words = reg.gone;
    for (const auto& [number, p] : reg.alive)
        if (p->ran()) words.push_back(p->seen());
    std::erase_if(words, [](const Seen& w) { return w.sounding < 0; });
    std::sort(words.begin(), words.end(),
              [](const Seen& a, const Seen& b) { return a.sounding < b.sounding; });
    std::vector<double> seen, aired;
    for (size_t i = 1; i < words.size(); ++i) {
        const Seen& a = words[i - 1];
        const Seen& b = words[i];
        if (a.announcement != b.announcement || a.ended < 0 || a.ended > b.sounding) continue;
        seen.push_back((b.sounding - a.ended) / 1e6);
        if (a.started >= 0 && b.started >= 0)
            aired.push_back((b.started - (a.started + qint64(a.duration * 1e9))) / 1e6);
    }
    if (seen.empty()) {
        std::printf("no gaps measured\n");
        return 1;
    }
    auto report = [runs](const char* what, std::vector<double>& gaps) {
        if (gaps.empty()) return;
        std::sort(gaps.begin(), gaps.end());
        std::printf("gap between two words %s: median %.1f ms, min %.1f ms, max %.1f ms (%zu gaps over %d "
                    "announcements)\n",
                    what, gaps[gaps.size() / 2], gaps.front(), gaps.back(), gaps.size(), runs);
    };
    report("as seen (file end to next file running)", seen);
    report("on the air (by the players' positions)", aired);
    return 0;
}
