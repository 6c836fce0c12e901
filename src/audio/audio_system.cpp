#include "audio/audio_system.h"

namespace {
class SilentPlayer : public AudioFilePlayer {
  public:
    void renderFile(const QString&) override {}
    void run() override {}
    void stop() override {}
    double currentPosition() override { return 0; }
    void setCurrentPosition(double) override {}
    double duration() override { return 0; }
    void setVolume(int) override {}
    void setRate(double) override {}
    void setBalance(int) override {}
};
class SilentSystem : public AudioSystem {
  public:
    std::unique_ptr<AudioFilePlayer> createPlayer() override { return std::make_unique<SilentPlayer>(); }
};
} // namespace

std::unique_ptr<AudioSystem> createAudioSystem(const QString&) {
    return std::make_unique<SilentSystem>();
}
