#include "audio/audio_system.h"
#include "audio/gst_errors.h"

#include <QDebug>

#include <QFileInfo>
#include <QUrl>

#include <gst/gst.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

namespace {

constexpr GstClockTime kLoadTimeout = 10 * GST_SECOND;
// How long a load may spend measuring a stream that does not state its length.
constexpr GstClockTime kMeasureTimeout = 30 * GST_SECOND;
// A seek completes before the caller reads the position again.
constexpr GstClockTime kSeekTimeout = 2 * GST_SECOND;
// playbin's flags: audio only, with its own volume element.
constexpr guint kPlayFlagAudio = 0x2;
constexpr guint kPlayFlagSoftVolume = 0x10;
// A position that reaches the length before the stream has ended is held just below it, so the
// owner does not take a file for finished while its last samples still play.
constexpr double kBeforeEnd = 0.001;

double seconds(gint64 ns) {
    return double(ns) / double(GST_SECOND);
}

QString errorText(GstMessage* msg) {
    GError* err = nullptr;
    gst_message_parse_error(msg, &err, nullptr);
    QString text = err ? QString::fromUtf8(err->message) : QStringLiteral("playback error");
    if (err) g_error_free(err);
    return text;
}

class GstFilePlayer : public AudioFilePlayer {
public:
    explicit GstFilePlayer(QString sinkName) : sinkName_(std::move(sinkName)) {}
    ~GstFilePlayer() override { release(); }

    void renderFile(const QString& localPath) override {
        beginRenderFile(localPath);
        need();
    }

    void beginRenderFile(const QString& localPath) override {
        release();
        try {
            build(localPath);
        } catch (...) {
            release();
            throw;
        }
    }

    void run() override {
        need();
        // A stream at its end runs on standing there: it stays at its length until it is
        // sought back, and then plays from there.
        poll();
        if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
            throw AudioError("cannot run");
    }

    void stop() override {
        need();
        if (!ended_) lastPosition_ = queriedPosition();
        if (gst_element_set_state(pipeline_, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE)
            throw AudioError("cannot stop");
    }

    double currentPosition() override {
        need();
        poll();
        if (ended_) return duration_;
        double pos = queriedPosition();
        if (pos >= duration_) pos = std::max(0.0, duration_ - kBeforeEnd);
        lastPosition_ = pos;
        return pos;
    }

    void setCurrentPosition(double secs) override {
        need();
        const double target = std::clamp(secs, 0.0, duration_);
        seek(target);
        ended_ = false;
        lastPosition_ = target;
    }

    double duration() override {
        need();
        return duration_;
    }

    void setVolume(int hundredthsOfDb) override {
        need();
        g_object_set(pipeline_, "volume", gainOfVolume(hundredthsOfDb), nullptr);
    }

    void setRate(double rate) override {
        need();
        if (!(rate > 0)) throw AudioError("rate must be positive");
        if (rate == rate_) return;
        rate_ = rate;
        if (!ended_) seek(queriedPosition());
    }

    void setBalance(int balance) override {
        need();
        if (!panorama_) throw AudioError("no balance control");
        g_object_set(panorama_, "panorama", float(panOfBalance(balance)), nullptr);
    }

private:
    void need() {
        if (!pipeline_) throw AudioError("no file loaded");
        if (loading_.isEmpty()) return;
        try {
            finishLoad();
        } catch (...) {
            release();
            throw;
        }
    }

    void build(const QString& localPath) {
        QFileInfo info(localPath);
        if (!info.isFile()) throw AudioError("no such file");
        pipeline_ = gst_element_factory_make("playbin", nullptr);
        if (!pipeline_) throw AudioError("playbin is missing");
        gst_object_ref_sink(pipeline_);
        const QByteArray uri = QUrl::fromLocalFile(info.absoluteFilePath()).toEncoded();
        g_object_set(pipeline_, "uri", uri.constData(), "flags", kPlayFlagAudio | kPlayFlagSoftVolume,
                     nullptr);
        if (!sinkName_.isEmpty()) {
            GstElement* sink = gst_element_factory_make(sinkName_.toUtf8().constData(), nullptr);
            if (!sink) throw AudioError("no such audio sink");
            // A fake sink must still consume the stream in real time, or files would end at once.
            if (g_object_class_find_property(G_OBJECT_GET_CLASS(sink), "sync"))
                g_object_set(sink, "sync", TRUE, nullptr);
            g_object_set(pipeline_, "audio-sink", sink, nullptr);
        }
        panorama_ = gst_element_factory_make("audiopanorama", nullptr);
        if (panorama_) {
            gst_object_ref(panorama_);
            // Centred, both channels keep their full level; a side turns the other one down.
            gst_util_set_object_arg(G_OBJECT(panorama_), "method", "simple");
            g_object_set(pipeline_, "audio-filter", panorama_, nullptr);
        }
        bus_ = gst_element_get_bus(pipeline_);
        if (gst_element_set_state(pipeline_, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) throwBusError();
        loading_ = path_ = info.absoluteFilePath();
    }

    // Waits for the pipeline to preroll and reads what it holds.
    void finishLoad() {
        const QString path = std::exchange(loading_, QString());
        GstState state = GST_STATE_NULL;
        if (gst_element_get_state(pipeline_, &state, nullptr, kLoadTimeout) != GST_STATE_CHANGE_SUCCESS ||
            state != GST_STATE_PAUSED)
            throwBusError();
        // A stream without any audio (a video-only file) prerolls but plays nothing.
        gint audioStreams = 0;
        g_object_get(pipeline_, "n-audio", &audioStreams, nullptr);
        if (audioStreams <= 0) throw AudioError("no audio stream");
        duration_ = readLength(path);
        ended_ = false;
        lastPosition_ = 0;
        rate_ = 1.0;
    }

    // The length. Streams without a length header (MP3 files without one) report it only once
    // they have been parsed further: they are measured by running them through a parser as fast
    // as it goes.
    double readLength(const QString& path) {
        gint64 ns = 0;
        if (gst_element_query_duration(pipeline_, GST_FORMAT_TIME, &ns) && ns > 0) return seconds(ns);
        // Parsing is much faster than decoding; streams without a parser are decoded.
        for (const char* stage : {"parsebin", "decodebin"}) {
            const double measured = measureLength(path, stage);
            if (measured > 0) return measured;
        }
        throw AudioError("the length cannot be read");
    }

    static double measureLength(const QString& path, const char* stage) {
        GError* err = nullptr;
        const QByteArray description = QByteArray("filesrc name=src ! ") + stage + " ! fakesink sync=false";
        GstElement* scan = gst_parse_launch(description.constData(), &err);
        if (err) g_error_free(err);
        if (!scan) return 0;
        gst_object_ref_sink(scan);
        GstElement* src = gst_bin_get_by_name(GST_BIN(scan), "src");
        g_object_set(src, "location", path.toUtf8().constData(), nullptr);
        gst_object_unref(src);
        double length = 0;
        gst_element_set_state(scan, GST_STATE_PLAYING);
        GstBus* bus = gst_element_get_bus(scan);
        GstMessage* msg = gst_bus_timed_pop_filtered(bus, kMeasureTimeout,
                                                     GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        if (msg && GST_MESSAGE_TYPE(msg) == GST_MESSAGE_EOS) {
            gint64 ns = 0;
            if (gst_element_query_duration(scan, GST_FORMAT_TIME, &ns) && ns > 0)
                length = seconds(ns);
            else if (gst_element_query_position(scan, GST_FORMAT_TIME, &ns) && ns > 0)
                length = seconds(ns);
        }
        if (msg) gst_message_unref(msg);
        gst_object_unref(bus);
        gst_element_set_state(scan, GST_STATE_NULL);
        gst_object_unref(scan);
        return length;
    }

    [[noreturn]] void throwBusError() {
        if (bus_) {
            while (GstMessage* msg = gst_bus_pop_filtered(bus_, GST_MESSAGE_ERROR)) {
                QString text = errorText(msg);
                gst_message_unref(msg);
                throw AudioError(text.toStdString());
            }
        }
        throw AudioError("the file cannot be played");
    }

    // Takes note of the end of the stream. A stream that fails while playing counts as ended,
    // so its owner releases the transmitter instead of waiting for an end that never comes. The
    // owner sees only an end: the failure is told on standard error, so that a file cut off
    // part-way (a sound card gone, a damaged file) does not pass for one played whole.
    void poll() {
        while (GstMessage* msg =
                   gst_bus_pop_filtered(bus_, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR))) {
            if (GST_MESSAGE_TYPE(msg) == GST_MESSAGE_ERROR && !ended_)
                qWarning().noquote() << "Playing" << path_ << "stopped on an error:" << gstErrorText(msg);
            ended_ = true;
            gst_message_unref(msg);
        }
    }

    double queriedPosition() {
        gint64 ns = 0;
        if (gst_element_query_position(pipeline_, GST_FORMAT_TIME, &ns) && ns >= 0) return seconds(ns);
        return lastPosition_;
    }

    void seek(double target) {
        const auto flags = GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
        if (!gst_element_seek(pipeline_, rate_, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET,
                              gint64(target * GST_SECOND), GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE))
            throw AudioError("cannot seek");
        gst_element_get_state(pipeline_, nullptr, nullptr, kSeekTimeout);
        // An end reached before the seek no longer holds.
        while (GstMessage* msg = gst_bus_pop_filtered(bus_, GST_MESSAGE_EOS))
            gst_message_unref(msg);
    }

    void release() {
        if (pipeline_) {
            gst_element_set_state(pipeline_, GST_STATE_NULL);
            gst_object_unref(pipeline_);
            pipeline_ = nullptr;
        }
        if (bus_) {
            gst_object_unref(bus_);
            bus_ = nullptr;
        }
        if (panorama_) {
            gst_object_unref(panorama_);
            panorama_ = nullptr;
        }
        duration_ = 0;
        ended_ = false;
        loading_.clear();
        path_.clear();
    }

    QString sinkName_;
    // The file a load has begun on and not yet finished.
    QString loading_;
    QString path_; // the file loaded
    GstElement* pipeline_ = nullptr;
    GstElement* panorama_ = nullptr;
    GstBus* bus_ = nullptr;
    double duration_ = 0;
    double lastPosition_ = 0;
    double rate_ = 1.0;
    bool ended_ = false;
};

class GstAudioSystem : public AudioSystem {
public:
    explicit GstAudioSystem(QString sinkName) : sinkName_(std::move(sinkName)) {}
    std::unique_ptr<AudioFilePlayer> createPlayer() override {
        return std::make_unique<GstFilePlayer>(sinkName_);
    }

private:
    QString sinkName_;
};

} // namespace

double gainOfVolume(int hundredthsOfDb) {
    return std::pow(10.0, std::clamp(hundredthsOfDb, -10000, 0) / 2000.0);
}

double panOfBalance(int balance) {
    const int b = std::clamp(balance, -10000, 10000);
    // The "simple" panorama scales the far channel by 1 - |pan| and leaves the near one alone.
    const double cut = 1.0 - gainOfVolume(-std::abs(b));
    return b < 0 ? -cut : cut;
}

std::unique_ptr<AudioSystem> createAudioSystem(const QString& sinkName) {
    static std::once_flag once;
    std::call_once(once, [] { gst_init(nullptr, nullptr); });
    return std::make_unique<GstAudioSystem>(sinkName);
}
