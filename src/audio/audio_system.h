#pragma once
// Audio playback for the windows: a fresh player per loaded file.
#include <QString>
#include <memory>
#include <stdexcept>

class AudioError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One audio file's player (one pipeline per load).
class AudioFilePlayer {
  public:
    virtual ~AudioFilePlayer() = default;
    // Loads the file synchronously and reads its length; throws AudioError when it cannot play.
    virtual void renderFile(const QString& localPath) = 0;
    virtual void run() = 0;
    // Stops, keeping the position.
    virtual void stop() = 0;
    virtual double currentPosition() = 0; // seconds; reads exactly duration() at the end
    virtual void setCurrentPosition(double seconds) = 0;
    virtual double duration() = 0;                  // seconds
    virtual void setVolume(int hundredthsOfDb) = 0; // -10000 (silence) .. 0 (full)
    virtual void setRate(double rate) = 0;
    virtual void setBalance(int balance) = 0; // -10000 (left) .. 10000 (right)
};

class AudioSystem {
  public:
    virtual ~AudioSystem() = default;
    virtual std::unique_ptr<AudioFilePlayer> createPlayer() = 0;
};

// The production audio system playing through the named GStreamer sink ("" = the default).
std::unique_ptr<AudioSystem> createAudioSystem(const QString& sinkName);
