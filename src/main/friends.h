#pragma once
// The friends tool: favourite stations, connected and kept connected.
#include "host/host_window.h"

class Form25 : public HostWindow {
  public:
    explicit Form25(Suite& suite) : HostWindow(suite, "Form25") {}

  protected:
    void build() override;
    void onLoad() override;
};
