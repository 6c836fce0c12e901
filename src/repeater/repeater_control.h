#pragma once
// Courtesy tones, kerchunk filter, idents, time-outs and the parrot.
#include "host/host_window.h"

class Form22 : public HostWindow {
  public:
    explicit Form22(Suite& suite) : HostWindow(suite, "Form22") {}

  protected:
    void build() override;
    void onLoad() override;
};
