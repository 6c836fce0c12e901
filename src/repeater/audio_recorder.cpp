#include "repeater/audio_recorder.h"

void AudioRecorder::build() {
    auto& t = Timer2.make(0, 0, 0, 0);
    t.setInterval(200);
    t.setEnabled(true);
}

void AudioRecorder::onLoad() {
    setCaption("AudioRecorder");
    auto& reg = suite().registry();
    Rate = reg.value("AudioRecorder", "StartUp", "Rate", "110025");
    Channels = reg.value("AudioRecorder", "StartUp", "Channels", "1");
    Resolution = reg.value("AudioRecorder", "StartUp", "Resolution", "16");
    WaveFileName = reg.value("AudioRecorder", "StartUp", "WaveFileName", "C:\\Radio.wav");
    WaveAutomaticSave = reg.value("AudioRecorder", "StartUp", "WaveAutomaticSave", "True");
}
