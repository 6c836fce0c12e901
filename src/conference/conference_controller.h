#pragma once
// The conference controller.
#include "host/host_window.h"

class Form6 : public HostWindow {
  public:
    explicit Form6(Suite& suite) : HostWindow(suite, "Form6") {}

  protected:
    void build() override;
    void onLoad() override;
};
