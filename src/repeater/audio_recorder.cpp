#include "repeater/audio_recorder.h"

void AudioRecorder::build() {}

void AudioRecorder::onLoad() {}
