#pragma once
// Daily scheduled connects and disconnects.
#include "host/host_window.h"

class Form30 : public HostWindow {
  public:
    explicit Form30(Suite& suite) : HostWindow(suite, "Form30") {}

  protected:
    void build() override;
    void onLoad() override;
};
