#include "audio/wave_recorder.h"

#include "audio/audio_system.h"
#include "audio/gst_errors.h"
#include "runtime/staged_file.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryFile>

#include <gst/gst.h>

#include <algorithm>
#include <limits>
#include <mutex>
#include <optional>

namespace {

// A recording sees its end of stream before it stops, or the WAV header stays empty.
constexpr GstClockTime kEosTimeout = 5 * GST_SECOND;
constexpr GstClockTime kStartTimeout = 5 * GST_SECOND;
// The header wavenc writes before the samples.
constexpr qint64 kWavHeader = 44;
// A save is written beside its name as NAME + this + six letters or digits; earlier versions
// wrote NAME.part.
const StagedFile::Naming kRecordNaming{QStringLiteral(".tarvelo-record-"), QStringLiteral(".part")};
// How far into a WAV file its data chunk is looked for, and how far back from its end the chunks
// an encoder puts after the samples.
constexpr qint64 kHeaderScan = 4096;
constexpr qint64 kTrailScan = 64 * 1024;

void initGst() {
    static std::once_flag once;
    std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

bool hasElement(const char* name) {
    GstElementFactory* f = gst_element_factory_find(name);
    if (!f) return false;
    gst_object_unref(f);
    return true;
}

quint32 le32(const QByteArray& b, qint64 at) {
    return quint8(b[at]) | quint8(b[at + 1]) << 8 | quint8(b[at + 2]) << 16 |
           quint32(quint8(b[at + 3])) << 24;
}

QByteArray asLe32(quint32 v) {
    const char bytes[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    return QByteArray(bytes, 4);
}

bool isChunkId(const QByteArray& id) {
    return std::all_of(id.begin(), id.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// Where the chunks an encoder writes after the samples once the stream ends (its tags, "LIST",
// its cue points, "cue ") begin, when a run of them ends the file exactly; else the file's end.
// An encoder stopped after writing them, but before it went back to finish its header, leaves
// them behind samples that its header does not count.
qint64 endOfSamples(QFile& file, qint64 dataStart) {
    const qint64 end = file.size();
    const qint64 from = std::max(dataStart, end - kTrailScan);
    if (!file.seek(from)) return end;
    const QByteArray tail = file.read(end - from);
    for (qint64 at = 0; at + 8 <= tail.size(); ++at) {
        const QByteArray first = tail.mid(at, 4);
        if (first != "LIST" && first != "cue ") continue;
        qint64 next = at;
        while (next + 8 <= tail.size() && isChunkId(tail.mid(next, 4))) {
            const quint32 size = le32(tail, next + 4);
            next += 8 + qint64(size) + (size & 1);
        }
        if (next == tail.size()) return from + at;
    }
    return end;
}

} // namespace

// Makes a WAV file's sizes tell what it holds: its data runs from the data chunk's start to the
// last whole sample frame both in the file and within the size the chunk states, and nothing lies
// after it. A writer stopped part-way leaves a header that claims what never reached the file (a
// full disk), or the placeholder size of a header never finished, perhaps with the chunks it
// writes at the end already behind the samples; one that ended the stream after the error states
// the size rightly and may have put a chunk after the samples. False when the file has no header
// to mend.
bool matchWavHeader(QFile& file) {
    if (!file.seek(0)) return false;
    const QByteArray head = file.read(kHeaderScan);
    if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE") return false;
    qint64 frame = 0;
    for (qint64 at = 12; at + 8 <= head.size();) {
        const QByteArray id = head.mid(at, 4);
        const quint32 size = le32(head, at + 4);
        if (id == "fmt " && size >= 16 && at + 24 <= head.size())
            frame = quint8(head[at + 20]) | quint8(head[at + 21]) << 8; // its block alignment
        if (id == "data") {
            if (frame <= 0) return false;
            const qint64 start = at + 8;
            const qint64 held = std::max<qint64>(0, endOfSamples(file, start) - start);
            const qint64 most = std::numeric_limits<quint32>::max() - start;
            const qint64 bytes = std::min({held, most, qint64(size)}) / frame * frame;
            return file.seek(4) && file.write(asLe32(quint32(start - 8 + bytes))) == 4 && file.seek(at + 4) &&
                   file.write(asLe32(quint32(bytes))) == 4 && file.resize(start + bytes);
        }
        at += 8 + qint64(size) + (size & 1);
    }
    return false;
}

namespace {

// Splits a command into words; a double-quoted stretch is one word without its quotes.
QStringList words(const QString& command) {
    QStringList out;
    QString current;
    bool quoted = false, any = false;
    for (QChar c : command) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (c.isSpace() && !quoted) {
            if (any) out << current;
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    if (any) out << current;
    return out;
}

class GstWaveDevice : public WaveDevice {
public:
    GstWaveDevice(AudioSystem& audio, QString source, QString folder)
        : audio_(audio), source_(std::move(source)), folder_(std::move(folder)) {
        initGst();
    }
    ~GstWaveDevice() override { closeAll(); }

    int send(const QString& command, QString& reply) override {
        reply.clear();
        try {
            // A recording that an error stopped is over, whatever the next command asks.
            noteRecordingError();
            return run(words(command), reply);
        } catch (const std::exception& e) {
            // The caller's message names only the command that failed.
            qWarning().noquote() << "The wave device could not carry out" << command + ":"
                                 << QString::fromUtf8(e.what());
            return kFailed;
        }
    }

private:
    // Carries out one command and gives its result; the one place that tells the commands apart.
    int run(const QStringList& w, QString& reply) {
        auto is = [&](std::initializer_list<const char*> expected) {
            if (qsizetype(expected.size()) != w.size()) return false;
            int i = 0;
            for (const char* e : expected)
                if (w[i++].compare(QLatin1String(e), Qt::CaseInsensitive) != 0) return false;
            return true;
        };
        auto word = [&](int i) { return w.value(i).toLower(); };
        auto done = [](bool ok) { return ok ? 0 : kFailed; };
        if (is({"close", "all"})) {
            closeAll();
            return 0;
        }
        if (is({"open", "new", "type", "waveaudio", "alias", "capture"})) return done(openCapture());
        if (w.size() == 6 && word(0) == "open" && word(2) == "type" && word(3) == "sequencer" &&
            word(4) == "alias" && word(5) == "midi")
            return done(openMidi(w[1]));
        if (is({"play", "midi"})) return done(midi_ && (midi_->run(), true));
        if (is({"stop", "midi"})) return done(midi_ && (midi_->stop(), true));
        if (!open_) return kFailed; // every command below needs the capture device
        if (is({"seek", "capture", "to", "start"})) return (stopAll(), 0);
        if (w.size() == 12 && word(0) == "set" && word(1) == "capture" && word(2) == "alignment")
            return done(setFormat(w));
        if (is({"set", "capture", "time", "format", "ms"})) return (bytes_ = false, 0);
        if (is({"set", "capture", "time", "format", "milliseconds"})) return (bytes_ = false, 0);
        if (is({"set", "capture", "time", "format", "bytes"})) return (bytes_ = true, 0);
        if (is({"record", "capture"})) return done(startRecording());
        // Stopping tells whether the recording it ends was cut short.
        if (is({"stop", "capture"})) return stopAll() == Ended::CutShort ? kCutShort : 0;
        if (w.size() == 4 && word(0) == "play" && word(1) == "capture" && word(2) == "from")
            return done(playFrom(w[3]));
        if (is({"play", "capture"})) return done(playFrom("0"));
        if (w.size() == 3 && word(0) == "save" && word(1) == "capture") return done(save(w[2]));
        if (w.size() == 3 && word(0) == "status" && word(1) == "capture") return done(status(word(2), reply));
        return kFailed;
    }

    bool openCapture() {
        stopAll();
        removeBuffer();
        QDir().mkpath(folder_);
        QTemporaryFile file(QDir(folder_).filePath("parrot-XXXXXX.wav"));
        file.setAutoRemove(false);
        if (!file.open()) {
            // Told once until a buffer is made again: every over of the parrot opens one.
            const QString why =
                "The recording's buffer could not be made in " + folder_ + ": " + file.errorString();
            if (why != std::exchange(openFailure_, why)) qWarning().noquote() << why;
            return false;
        }
        openFailure_.clear();
        buffer_ = file.fileName();
        file.close();
        open_ = true;
        recorded_ = false;
        return true;
    }

    bool openMidi(const QString& path) {
        if (!midiPlayable()) return false;
        auto player = audio_.createPlayer();
        player->renderFile(path);
        midi_ = std::move(player);
        return true;
    }

    bool setFormat(const QStringList& w) {
        // set capture alignment A bitspersample B samplespersec R channels C bytespersec Y
        const char* names[] = {"alignment", "bitspersample", "samplespersec", "channels", "bytespersec"};
        int values[5];
        for (int i = 0; i < 5; ++i) {
            if (w[2 + 2 * i].compare(QLatin1String(names[i]), Qt::CaseInsensitive) != 0) return false;
            bool ok = false;
            values[i] = w[3 + 2 * i].toInt(&ok);
            if (!ok) return false;
        }
        WaveFormat f{values[0], values[1], values[2], values[3], values[4]};
        if (!f.valid()) return false;
        format_ = f;
        return true;
    }

    QByteArray sourceDescription() const {
        if (source_.isEmpty()) return "autoaudiosrc";
        if (QFileInfo(source_).isFile()) {
            // A file stands in for a live input: taken from its start, at its own pace.
            QByteArray location = source_.toUtf8();
            location.replace('\\', "\\\\").replace('"', "\\\"");
            return "filesrc location=\"" + location + "\" ! decodebin ! audioconvert ! identity sync=true";
        }
        const QByteArray name = source_.toUtf8();
        if (name == "audiotestsrc") return "audiotestsrc is-live=true wave=sine volume=0.2";
        return name;
    }

    bool startRecording() {
        stopAll();
        if (const QString why = launchRecording(); !why.isEmpty()) {
            neverStarted(why);
            return false;
        }
        recorded_ = true;
        startFailure_.clear();
        return true;
    }

    // Starts the recording pipeline; what kept it from running, if anything did.
    QString launchRecording() {
        const QByteArray caps = QByteArray("audio/x-raw,format=") +
                                (format_.bitsPerSample == 8 ? "U8" : "S16LE") +
                                ",rate=" + QByteArray::number(format_.samplesPerSec) +
                                ",channels=" + QByteArray::number(format_.channels) + ",layout=interleaved";
        QByteArray location = buffer_.toUtf8();
        location.replace('\\', "\\\\").replace('"', "\\\"");
        const QByteArray description = sourceDescription() + " ! audioconvert ! audioresample ! " + caps +
                                       " ! wavenc ! filesink name=out location=\"" + location + "\"";
        GError* err = nullptr;
        GstElement* pipeline = gst_parse_launch(description.constData(), &err);
        if (err) {
            const QString why = QString::fromUtf8(err->message);
            g_error_free(err);
            if (pipeline) gst_object_unref(pipeline);
            return why;
        }
        if (!pipeline) return QStringLiteral("its pipeline could not be made");
        gst_object_ref_sink(pipeline);
        recording_ = pipeline;
        // An input that cannot open (a sound card unplugged, a device that does not exist) fails
        // the start at once or within the wait, and says why on the bus.
        const bool refused = gst_element_set_state(recording_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE;
        GstState state = GST_STATE_NULL;
        if (!refused) gst_element_get_state(recording_, &state, nullptr, kStartTimeout);
        GstBus* bus = gst_element_get_bus(recording_);
        GstMessage* error = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR);
        gst_object_unref(bus);
        QString why;
        if (error) {
            why = gstErrorText(error);
            gst_message_unref(error);
        } else if (refused) {
            why = QStringLiteral("its pipeline would not start");
        } else if (state != GST_STATE_PLAYING) {
            why = QStringLiteral("its input did not start within %1 seconds").arg(kStartTimeout / GST_SECOND);
        }
        if (!why.isEmpty()) releaseRecording();
        return why;
    }

    // A recording whose input never started holds nothing, and the stop that ends it says it was
    // cut short before anything was recorded, as an error that stops a recording at once would.
    // Its reason is told once, until a recording starts again: a parrot on a dead input tries
    // again at every over.
    void neverStarted(const QString& why) {
        if (why != std::exchange(startFailure_, why))
            qWarning().noquote() << "The recording could not be started:" << why;
        recorded_ = false;
        cutShort_ = true;
        settledBytes_.reset();
        QFile::resize(buffer_, 0);
    }

    // How the recording a command ended had ended.
    enum class Ended { Normally, CutShort };

    // Ends the recording under way, if one is. The command that ends a recording is the one that
    // tells how it ended: a recording an error cut short is told so once, and a later command
    // finds nothing cut.
    Ended endRecording() {
        finishRecording();
        return std::exchange(cutShort_, false) ? Ended::CutShort : Ended::Normally;
    }

    // Ends a recording with its end of stream, so the WAV header is written. An error on the way
    // (or no end within the time) leaves the recording cut short.
    void finishRecording() {
        if (!recording_) return;
        gst_element_send_event(recording_, gst_event_new_eos());
        GstBus* bus = gst_element_get_bus(recording_);
        GstMessage* msg =
            gst_bus_timed_pop_filtered(bus, kEosTimeout, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        gst_object_unref(bus);
        if (msg && GST_MESSAGE_TYPE(msg) == GST_MESSAGE_EOS) {
            gst_message_unref(msg);
            releaseRecording();
            return;
        }
        endCutShort(msg ? gstErrorText(msg) : QStringLiteral("its end of stream never came"));
        if (msg) gst_message_unref(msg);
    }

    // A pipeline that failed while it recorded (its sink cannot write, its source is gone) has
    // stopped for good: the recording ends there.
    void noteRecordingError() {
        if (!recording_) return;
        GstBus* bus = gst_element_get_bus(recording_);
        GstMessage* error = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR);
        gst_object_unref(bus);
        if (!error) return;
        endCutShort(gstErrorText(error));
        gst_message_unref(error);
    }

    // Keeps what was recorded up to the failure, under a header that says so; a buffer without a
    // header to mend holds nothing.
    void endCutShort(const QString& why) {
        qWarning().noquote() << "The recording was cut short:" << why;
        releaseRecording();
        cutShort_ = true;
        QFile file(buffer_);
        const bool kept = file.open(QIODevice::ReadWrite | QIODevice::Unbuffered) && matchWavHeader(file);
        file.close();
        if (!kept) QFile::resize(buffer_, 0);
        settledBytes_.reset();
    }

    void releaseRecording() {
        if (!recording_) return;
        settledBytes_.reset();
        gst_element_set_state(recording_, GST_STATE_NULL);
        gst_object_unref(recording_);
        recording_ = nullptr;
    }

    Ended stopAll() {
        const Ended ended = endRecording();
        if (player_) {
            try {
                player_->stop();
            } catch (const AudioError&) {
            }
        }
        playing_ = false;
        return ended;
    }

    bool playFrom(const QString& from) {
        bool ok = false;
        const qint64 ms = from.toLongLong(&ok);
        if (!ok || ms < 0) return false;
        endRecording();
        player_.reset();
        playing_ = false;
        if (!recorded_ || dataBytes() <= 0) return false;
        auto player = audio_.createPlayer();
        player->renderFile(buffer_);
        player->setCurrentPosition(double(ms) / 1000.0);
        player->run();
        player_ = std::move(player);
        playing_ = true;
        return true;
    }

    bool save(const QString& target) {
        endRecording();
        QString why;
        if (!recorded_)
            why = QStringLiteral("nothing was recorded");
        else if (copyTo(target, &why))
            return true;
        // The caption names only the file; the reason goes beside it.
        qWarning().noquote() << "Saving the recording to" << target << "failed:" << why;
        return false;
    }

    // The recording reaches its name (where a link there points) only whole and on the disk:
    // written beside it under a name of this copy's own, then put over the old file in one step.
    // What a copy killed while it saved left there goes with the next save of that file.
    bool copyTo(const QString& target, QString* why) {
        StagedFile::removeLeftovers(target, kRecordNaming);
        QFile in(buffer_);
        const auto unread = [&] {
            *why = "the recording's buffer " + buffer_ + " could not be read: " + in.errorString();
            return false;
        };
        if (!in.open(QIODevice::ReadOnly)) return unread();
        StagedFile out(target, kRecordNaming);
        if (!out.create(why)) return false;
        QByteArray block(64 * 1024, Qt::Uninitialized);
        for (qint64 got; (got = in.read(block.data(), block.size())) != 0;) {
            if (got < 0) return unread();
            if (!out.write(block.constData(), got, why)) return false;
        }
        return out.sync(why) && out.putInPlace(StagedFile::Put::Replace, why) == StagedFile::Placed::Yes;
    }

    qint64 dataBytes() {
        // Only a recording under way changes the buffer's size: the recorder's window asks for it
        // several times a second, and between recordings the last answer stands.
        if (!recording_ && settledBytes_) return *settledBytes_;
        const qint64 size = QFileInfo(buffer_).size();
        const qint64 bytes = size > kWavHeader ? size - kWavHeader : 0;
        if (!recording_) settledBytes_ = bytes;
        return bytes;
    }

    QString mode() {
        if (recording_) return QStringLiteral("recording");
        if (playing_ && player_) {
            bool done = true;
            try {
                done = player_->currentPosition() >= player_->duration();
            } catch (const AudioError&) {
            }
            if (done) playing_ = false;
        }
        return playing_ ? QStringLiteral("playing") : QStringLiteral("stopped");
    }

    bool status(const QString& what, QString& reply) {
        auto inFormat = [&](qint64 bytes) {
            if (bytes_) return QString::number(bytes);
            return QString::number(format_.bytesPerSec > 0 ? bytes * 1000 / format_.bytesPerSec : 0);
        };
        if (what == "mode") {
            reply = mode();
        } else if (what == "length") {
            reply = inFormat(dataBytes());
        } else if (what == "position") {
            qint64 bytes = dataBytes();
            if (player_ && mode() == "playing")
                bytes = qint64(player_->currentPosition() * format_.bytesPerSec);
            reply = inFormat(bytes);
        } else if (what == "channels") {
            reply = QString::number(format_.channels);
        } else if (what == "bitspersample") {
            reply = QString::number(format_.bitsPerSample);
        } else if (what == "samplespersec") {
            reply = QString::number(format_.samplesPerSec);
        } else {
            return false;
        }
        return true;
    }

    void removeBuffer() {
        settledBytes_.reset();
        if (!buffer_.isEmpty()) QFile::remove(buffer_);
        buffer_.clear();
    }

    void closeAll() {
        endRecording();
        player_.reset();
        midi_.reset();
        playing_ = false;
        removeBuffer();
        open_ = false;
        recorded_ = false;
    }

    AudioSystem& audio_;
    QString source_;
    QString folder_;
    QString buffer_;
    bool open_ = false;
    bool recorded_ = false;
    bool cutShort_ = false; // an error stopped the recording, and no command has ended it since
    QString startFailure_;  // why the last start failed, told already; empty once one starts
    QString openFailure_;   // the same for the buffer that could not be made
    bool playing_ = false;
    bool bytes_ = false;
    WaveFormat format_;
    std::optional<qint64> settledBytes_; // the buffer's samples while nothing records
    GstElement* recording_ = nullptr;
    std::unique_ptr<AudioFilePlayer> player_;
    std::unique_ptr<AudioFilePlayer> midi_;
};

} // namespace

bool WaveFormat::valid() const {
    if (bitsPerSample != 8 && bitsPerSample != 16) return false;
    if (channels != 1 && channels != 2) return false;
    if (samplesPerSec < 1000 || samplesPerSec > 200000) return false;
    if (alignment != bitsPerSample * channels / 8) return false;
    return bytesPerSec == alignment * samplesPerSec;
}

bool midiPlayable() {
    initGst();
    return hasElement("midiparse") && (hasElement("fluiddec") || hasElement("wildmididec"));
}

std::unique_ptr<WaveDevice> createGstWaveDevice(AudioSystem& audio, const QString& source,
                                                const QString& bufferFolder) {
    return std::make_unique<GstWaveDevice>(audio, source, bufferFolder);
}

std::unique_ptr<WaveDevice> AudioSystem::createWaveDevice(const QString& bufferFolder) {
    return createGstWaveDevice(*this, recordingSource, bufferFolder);
}
