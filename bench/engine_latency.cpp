// How long the transmit engine takes from TXFile to the transmitter keyed and to the audio
// running, with and without the key-up pause, on the real timers and GStreamer's fake sink.
//   engine_latency [runs]
#include "audio/audio_system.h"
#include "bench_services.h"
#include "engine/transmit_engine.h"
#include "host/sim_node.h"
#include "net/network.h"
#include "runtime/suite.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Writes a mono 16-bit PCM WAV of silence at 22050 Hz, a 44-byte header and then zeroed samples.
// For 5.0 s that is 110250 samples, 220500 data bytes and a RIFF size of 36 + 220500.
void writeWav(const QString& path, double seconds) {
    const int rate = 22050;
    const quint32 bytes = quint32(seconds * rate) * 2;
    QByteArray out("RIFF");
    auto u32 = [&out](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    };
    auto u16 = [&out](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    };
    u32(36 + bytes);
    out.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    // Byte rate and block align follow from one channel of two bytes: 44100 bytes a second, 2 a
    // frame.
    u32(rate * 2);
    u16(2);
    u16(16);
    out.append("data");
    u32(bytes);
    out.append(QByteArray(int(bytes), '\0'));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(out);
}

struct Figures {
    std::vector<double> keyed, running;
};

// Sorts a copy. An even count gives the upper middle (4 values: index 2), and an empty one gives
// 0.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // At least one run, and 10 without an argument.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 10;

    QTemporaryDir settings, data;
    const QString wav = data.filePath("beacon.wav");
    writeWav(wav, 5.0);

    BenchServices services(settings.path(), data.path());
    SimNode& sim = services.sim;
    Services& s = services.s;
    Suite suite(s);
    Form1& engine = suite.form1();
    engine.ensureLoaded();

    QElapsedTimer timer;
    qint64 keyedAt = -1;
    // Only the first keying after keyedAt is reset to -1 counts; a later SetPtt true in the same
    // run is ignored.
    sim.onOperation = [&](const SimNode::Operation& op) {
        if (op.window == "Form1" && op.op == "SetPtt" && op.args.value(0) == "true" && keyedAt < 0)
            keyedAt = timer.nsecsElapsed();
    };

    // Runs the whole series without the key-up pause, then with it.
    for (int delay : {0, 1}) {
        engine.AddDelay->setValue(delay);
        Figures fig;
        for (int i = 0; i < runs; ++i) {
            // Stops the previous run and lets its events settle, so each run starts from an idle
            // engine.
            engine.StopFile();
            for (int k = 0; k < 10; ++k)
                app.processEvents();
            keyedAt = -1;
            engine.txtFile->setText(wav);
            timer.start();
            engine.TXFile();
            qint64 runningAt = -1;
            // The audio counts as running once the player reports a position past 0. After 10 s
            // the loop gives up and runningAt stays -1.
            while (runningAt < 0 && timer.elapsed() < 10000) {
                if (engine.player() && engine.player()->currentPosition() > 0)
                    runningAt = timer.nsecsElapsed();
                app.processEvents();
            }
            fig.keyed.push_back(keyedAt / 1e6);
            fig.running.push_back(runningAt / 1e6);
        }
        std::printf(
            "AddDelay=%d  TXFile->keyed: median %.3f ms, max %.3f ms   TXFile->audio running: median %.1f "
            "ms, max %.1f ms   (%d runs)\n",
            delay, median(fig.keyed), *std::max_element(fig.keyed.begin(), fig.keyed.end()),
            median(fig.running), *std::max_element(fig.running.begin(), fig.running.end()), runs);
    }
    engine.StopFile();
    return 0;
}
