#pragma once
// A stand-in for the GStreamer audio system in tests: players whose position follows the
// suite's virtual clock while they run, so a test plays a file of any length in no real time.
//
// A file's length comes from the file itself: a real WAV file gives the length its header
// states; a text file "fake-audio <seconds>" gives that many seconds; anything else cannot
// be played (renderFile throws AudioError, as for an undecodable file).
#include "audio/audio_system.h"
#include "support/virtual_time.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

// What a test can see of one player, also after it has been released.
struct FakePlayerState {
    QString path;          // the file rendered ("" until a render succeeds)
    bool rendered = false; // a render succeeded
    bool released = false; // the player was destroyed
    bool running = false;
    int runs = 0;      // calls of run()
    int firstRun = 0;  // the order of its first run among the system's players (0 until run)
    int stops = 0;     // calls of stop()
    int volume = 0;    // last volume set (0 until set)
    double rate = 1.0; // last rate set
    int balance = 0;
    double length = 0;
    // Where the play stood when it last started, stopped or moved, and when (virtual ms).
    double position = 0;
    qint64 since = 0;

    // The position at a moment of virtual time (elapsed ms).
    double positionAt(qint64 elapsedMs) const;
    // Rendered, not released, and short of its end: what the engine counts as a file in hand.
    bool unfinishedAt(qint64 elapsedMs) const {
        return rendered && !released && positionAt(elapsedMs) < length;
    }
    // Running and short of its end: something is on the air.
    bool soundingAt(qint64 elapsedMs) const { return running && unfinishedAt(elapsedMs); }
};

class FakeAudioSystem : public AudioSystem {
public:
    explicit FakeAudioSystem(VirtualTime& time) : time_(time) {}
    std::unique_ptr<AudioFilePlayer> createPlayer() override;

    // Every player created so far, oldest first.
    const std::vector<std::shared_ptr<FakePlayerState>>& players() const { return players_; }
    // The newest player, or null.
    std::shared_ptr<FakePlayerState> last() const { return players_.empty() ? nullptr : players_.back(); }
    // Told of every file a player renders, as it renders it.
    std::function<void(const FakePlayerState&)> onRender;
    // Drops the records of released players, so a long run keeps only the live ones.
    void forgetReleased();

    // The length of a playable file; throws AudioError otherwise.
    static double lengthOf(const QString& localPath);

private:
    VirtualTime& time_;
    std::vector<std::shared_ptr<FakePlayerState>> players_;
    std::shared_ptr<int> runsSoFar_ = std::make_shared<int>(0);
};

// Test files. Each returns the path written.
// A file the fake system plays for `seconds` (the real system cannot play it).
QString writeFakeAudio(const QString& path, double seconds);
// A real PCM WAV file: mono 16-bit at `rate`, a quiet tone of `seconds`.
QString writeWav(const QString& path, double seconds, int rate = 8000);

// Makes the TestSuites built while it lives use the real GStreamer system through a fake sink
// that runs in real time, in place of FakeAudioSystem.
class RealAudioScope {
public:
    RealAudioScope();
    ~RealAudioScope();
    RealAudioScope(const RealAudioScope&) = delete;
    RealAudioScope& operator=(const RealAudioScope&) = delete;
};

// The audio system a TestSuite is built with.
std::unique_ptr<AudioSystem> createTestAudio(VirtualTime& time);
