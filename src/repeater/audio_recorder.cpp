#include "repeater/audio_recorder.h"

void AudioRecorder::build() {
    makeTimers({{&Timer2, 200}});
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
