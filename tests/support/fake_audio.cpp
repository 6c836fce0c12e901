/*
 * Gives tests players that play in virtual time and keep a shared record of themselves. Each
 * player and the FakeAudioSystem hold the same FakePlayerState, so a test can read a player's
 * state after the player is destroyed. A position is stored only when a player starts, stops,
 * seeks or changes rate, and positionAt works out the current one from virtual time. Every call
 * but renderFile and the destructor throws until a render has succeeded. The file also writes test
 * files and, through a flag that RealAudioScope sets, picks a fake or real system.
 */
#include "support/fake_audio.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace {

bool useRealAudio = false;

// Reads the play time a RIFF/WAVE header states; false when the file is no WAV file.
bool wavLength(const QByteArray& data, double& seconds) {
    // A RIFF file opens with "RIFF", a 4-byte size and "WAVE"; its chunks follow from byte 12,
    // each an id and a little-endian 4-byte size.
    if (data.size() < 12 || !data.startsWith("RIFF") || data.mid(8, 4) != "WAVE") return false;
    quint32 byteRate = 0;
    qsizetype at = 12;
    while (at + 8 <= data.size()) {
        const QByteArray id = data.mid(at, 4);
        const quint32 size = qFromLittleEndian<quint32>(data.constData() + at + 4);
        const qsizetype body = at + 8;
        if (id == "fmt " && body + 12 <= data.size()) {
            // The byte rate sits 8 bytes into the fmt body: mono 16-bit at 8000 Hz gives 16000
            // bytes a second.
            byteRate = qFromLittleEndian<quint32>(data.constData() + body + 8);
        } else if (id == "data") {
            // A data chunk met before any fmt chunk gives false; otherwise 32000 data bytes at
            // 16000 a second give 2 s.
            if (byteRate == 0) return false;
            seconds = double(size) / byteRate;
            return true;
        }
        // An odd-sized chunk is followed by one pad byte: a chunk of size 5 at offset 12 puts the
        // next one at 26.
        at = body + size + (size & 1);
    }
    return false;
}

class FakePlayer : public AudioFilePlayer {
public:
    FakePlayer(VirtualTime& time, std::shared_ptr<FakePlayerState> state, std::shared_ptr<int> runsSoFar,
               const std::function<void(const FakePlayerState&)>& onRender)
        : time_(time), s_(std::move(state)), runsSoFar_(std::move(runsSoFar)), onRender_(onRender) {}
    ~FakePlayer() override {
        s_->released = true;
        s_->running = false;
    }

    void renderFile(const QString& localPath) override {
        // Cleared first so that when lengthOf throws, the player counts as having no file and its
        // other calls throw.
        s_->rendered = false;
        s_->length = FakeAudioSystem::lengthOf(localPath);
        s_->path = localPath;
        s_->rendered = true;
        s_->running = false;
        s_->position = 0;
        if (onRender_) onRender_(*s_);
    }
    void run() override {
        need();
        // Each call is counted, but firstRun is set on the first one only, from a counter all of
        // the system's players share: the third player to run gets 3.
        if (s_->runs++ == 0) s_->firstRun = ++*runsSoFar_;
        // A run while running keeps the start point, so play does not restart.
        if (s_->running) return;
        s_->position = now();
        s_->running = true;
        s_->since = time_.elapsedMs();
    }
    void stop() override {
        need();
        ++s_->stops;
        s_->position = now();
        s_->running = false;
    }
    double currentPosition() override {
        need();
        return now();
    }
    void setCurrentPosition(double seconds) override {
        need();
        // The seek is clamped to 0 through length, and since restarts so that time already passed
        // is not added again.
        s_->position = std::clamp(seconds, 0.0, s_->length);
        s_->since = time_.elapsedMs();
    }
    double duration() override {
        need();
        return s_->length;
    }
    void setVolume(int v) override {
        need();
        s_->volume = v;
    }
    void setRate(double r) override {
        need();
        if (!(r > 0)) throw AudioError("rate must be positive");
        // The position is banked at the old rate first: running at rate 1 from 0 ms, a setRate(2)
        // at 4000 ms banks 4 s, so at 5000 ms the position is 6 s.
        s_->position = now();
        s_->since = time_.elapsedMs();
        s_->rate = r;
    }
    void setBalance(int b) override {
        need();
        s_->balance = b;
    }

private:
    void need() const {
        if (!s_->rendered) throw AudioError("no file loaded");
    }
    double now() const { return s_->positionAt(time_.elapsedMs()); }

    VirtualTime& time_;
    std::shared_ptr<FakePlayerState> s_;
    std::shared_ptr<int> runsSoFar_;
    // Refers to the system's own hook, so a hook set after the player was made is still called.
    const std::function<void(const FakePlayerState&)>& onRender_;
};

} // namespace

double FakePlayerState::positionAt(qint64 elapsedMs) const {
    if (!running) return position;
    // For example, position 1 s, since 2000 ms and rate 1.5 give 4 s at 4000 ms, never more than
    // length.
    return std::min(length, position + (elapsedMs - since) / 1000.0 * rate);
}

std::unique_ptr<AudioFilePlayer> FakeAudioSystem::createPlayer() {
    auto state = std::make_shared<FakePlayerState>();
    // Kept here as well as in the player, so the record outlives the player.
    players_.push_back(state);
    return std::make_unique<FakePlayer>(time_, state, runsSoFar_, onRender);
}

void FakeAudioSystem::forgetReleased() {
    // The first-run counter is not reset, so later players keep counting on.
    std::erase_if(players_, [](const auto& p) { return p->released; });
}

double FakeAudioSystem::lengthOf(const QString& localPath) {
    QFile f(localPath);
    if (!f.open(QIODevice::ReadOnly)) throw AudioError("cannot open the file");
    // Only the first 1 MiB is read, so a WAV's data chunk header must lie within it.
    const QByteArray data = f.read(1 << 20);
    double seconds = 0;
    if (wavLength(data, seconds)) return seconds;
    if (data.startsWith("fake-audio ")) {
        bool ok = false;
        // The text after the 11-byte prefix "fake-audio " must be a number of at least 0; anything
        // else throws.
        seconds = data.mid(11).trimmed().toDouble(&ok);
        if (ok && seconds >= 0) return seconds;
    }
    throw AudioError("undecodable file");
}

QString writeFakeAudio(const QString& path, double seconds) {
    QFile f(path);
    // 17 significant digits let lengthOf read back the same double.
    if (f.open(QIODevice::WriteOnly)) f.write("fake-audio " + QByteArray::number(seconds, 'g', 17) + "\n");
    return path;
}

QString writeWav(const QString& path, double seconds, int rate) {
    // For example, 0.5 s at 8000 Hz gives 4000 samples of a 440 Hz tone, 8000 bytes.
    const quint32 samples = quint32(std::lround(seconds * rate));
    QByteArray pcm(qsizetype(samples) * 2, '\0');
    for (quint32 i = 0; i < samples; ++i) {
        const auto v = qint16(3000 * std::sin(2 * M_PI * 440.0 * i / rate));
        qToLittleEndian<qint16>(v, pcm.data() + 2 * i);
    }
    QByteArray out;
    auto u32 = [&out](quint32 v) {
        char b[4];
        qToLittleEndian<quint32>(v, b);
        out.append(b, 4);
    };
    auto u16 = [&out](quint16 v) {
        char b[2];
        qToLittleEndian<quint16>(v, b);
        out.append(b, 2);
    };
    out.append("RIFF");
    // 36 counts "WAVE", the fmt chunk's 8-byte header and 16-byte body, and the data chunk's
    // header.
    u32(36 + quint32(pcm.size()));
    out.append("WAVEfmt ");
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(quint32(rate));
    u32(quint32(rate) * 2);
    u16(2);
    u16(16);
    out.append("data");
    u32(quint32(pcm.size()));
    out.append(pcm);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(out);
    return path;
}

RealAudioScope::RealAudioScope() {
    useRealAudio = true;
}

RealAudioScope::~RealAudioScope() {
    useRealAudio = false;
}

std::unique_ptr<AudioSystem> createTestAudio(VirtualTime& time) {
    // The flag is read when a suite is built, so only suites built while a RealAudioScope lives
    // get the real system.
    if (useRealAudio) return createAudioSystem("fakesink");
    return std::make_unique<FakeAudioSystem>(time);
}
