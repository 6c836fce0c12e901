#pragma once
// The DTMF slot player.
#include "host/host_window.h"

class Form23 : public HostWindow {
  public:
    explicit Form23(Suite& suite) : HostWindow(suite, "Form23") {}

  protected:
    void build() override;
    void onLoad() override;
};
