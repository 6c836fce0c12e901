#pragma once
// The parrot's recorder: records and plays back overs for the repeater window; never shown.
#include "runtime/tool_window.h"

class AudioRecorder : public ToolWindow {
public:
    explicit AudioRecorder(Suite& suite) : ToolWindow(suite, "AudioRecorder") {}

    // The recording format and file, from the registry values read at load.
    QString Rate, Channels, Resolution, WaveFileName, WaveAutomaticSave;

    Ctl<Timer> Timer2{this, "Timer2"};

protected:
    void build() override;
    void onLoad() override;
};
