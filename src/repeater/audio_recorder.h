#pragma once
// The parrot's recorder: records and plays back overs, never shown.
#include "runtime/tool_window.h"

class AudioRecorder : public ToolWindow {
  public:
    explicit AudioRecorder(Suite& suite) : ToolWindow(suite, "AudioRecorder") {}

  protected:
    void build() override;
    void onLoad() override;
};
