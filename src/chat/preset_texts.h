#pragma once
// Preset chat texts.
#include "host/host_window.h"

class Form116 : public HostWindow {
  public:
    explicit Form116(Suite& suite) : HostWindow(suite, "Form116") {}

  protected:
    void build() override;
    void onLoad() override;
};
