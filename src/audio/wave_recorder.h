#pragma once
// The wave device behind the parrot recorder: one recording buffer driven by command texts
// ("open new type waveaudio alias capture", "record capture", "play capture from 0", "status
// capture mode", ...), with an optional MIDI sequencer beside it under the alias "midi".
// Recording runs on GStreamer from a live source into a WAV buffer file; playback goes through
// a player of the suite's audio system.
#include <QString>
#include <memory>

class AudioSystem;
class QFile;

class WaveDevice {
public:
    // Result of a command that could not be carried out (0 is success).
    static constexpr int kFailed = 1;
    // Result of "stop capture" when the recording it ends had already been stopped by an error
    // (a full disk, a source or sink that failed): the buffer keeps what was recorded before it,
    // whole samples under a header that matches them, and the device stands stopped. A recording
    // whose input never started ("record capture" failed) ends so too, with nothing recorded.
    // Only the command that ends a recording tells how it ended: a later "stop capture", or one
    // after a play or save ended it, answers 0.
    static constexpr int kCutShort = 2;
    virtual ~WaveDevice() = default;
    // Carries out one command; queries put their answer into `reply`.
    virtual int send(const QString& command, QString& reply) = 0;
};

// The format a "set capture ..." command may set: 8 or 16 bits, 1 or 2 channels, alignment =
// bits × channels / 8, bytes per second = alignment × rate, rate 1000 to 200000 Hz.
struct WaveFormat {
    int alignment = 2;
    int bitsPerSample = 16;
    int samplesPerSec = 11025;
    int channels = 1;
    int bytesPerSec = 22050;
    bool valid() const;
};

// The device on GStreamer. `source` is as AudioSystem::recordingSource.
std::unique_ptr<WaveDevice> createGstWaveDevice(AudioSystem& audio, const QString& source,
                                                const QString& bufferFolder);

// Makes the sizes a WAV file's header states tell what the file holds, as a recording that an
// error cut short needs: whole sample frames, none past the end of the file or the stated size,
// and nothing after them. False when the file has no header to mend. The device does so itself.
bool matchWavHeader(QFile& file);

// True when GStreamer can play MIDI files here.
bool midiPlayable();
