#pragma once
// Audio playback for the windows: a fresh player per loaded file.
#include <QString>
#include <memory>
#include <stdexcept>

class AudioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One audio file's player (one pipeline per load). Every operation but renderFile throws
// AudioError when no file is loaded.
class AudioFilePlayer {
public:
    virtual ~AudioFilePlayer() = default;
    // Loads the file synchronously and reads its length; throws AudioError when it cannot play.
    // The player then stands stopped at position 0 with the default volume and rate.
    virtual void renderFile(const QString& localPath) = 0;
    // Begins loading the file and returns without waiting for it; the next call waits for the
    // load and throws what renderFile would have thrown. Players that cannot load in the
    // background load at once.
    virtual void beginRenderFile(const QString& localPath) { renderFile(localPath); }
    // Starts or resumes from the current position.
    virtual void run() = 0;
    // Stops, keeping the position.
    virtual void stop() = 0;
    // Seconds. Reads exactly duration() once the stream has ended, and never more.
    virtual double currentPosition() = 0;
    virtual void setCurrentPosition(double seconds) = 0;
    // Seconds, as read by the load; it does not change while the file plays.
    virtual double duration() = 0;
    virtual void setVolume(int hundredthsOfDb) = 0; // -10000 (silence) .. 0 (full)
    virtual void setRate(double rate) = 0;          // 1.0 is normal speed
    // -10000 (left only) .. 10000 (right only): the other channel is turned down by the value
    // in hundredths of a decibel, as the volume is.
    virtual void setBalance(int balance) = 0;
};

class WaveDevice;

class AudioSystem {
public:
    virtual ~AudioSystem() = default;
    virtual std::unique_ptr<AudioFilePlayer> createPlayer() = 0;
    // The parrot's wave device: it records from `recordingSource` into a buffer file in
    // `bufferFolder` and plays back through this system's players (wave_recorder.h).
    virtual std::unique_ptr<WaveDevice> createWaveDevice(const QString& bufferFolder);
    // What the wave device records from: "" the sound card (autoaudiosrc), a GStreamer source
    // element's name, or a WAV file taken in real time from its start at each recording.
    QString recordingSource;
};

// Linear gain of a volume in hundredths of a decibel (0 is full volume).
double gainOfVolume(int hundredthsOfDb);
// The stereo position that turns the channel opposite a balance down by that many hundredths of
// a decibel: -1 (left only) .. 1 (right only), the side kept at full level.
double panOfBalance(int balance);

// The production audio system playing through the named GStreamer sink ("" = the default,
// "fakesink" = no output but running in real time).
std::unique_ptr<AudioSystem> createAudioSystem(const QString& sinkName);
