#pragma once
// The news scheduler with its three file beacons.
#include "host/host_window.h"

class Form24 : public HostWindow {
  public:
    explicit Form24(Suite& suite) : HostWindow(suite, "Form24") {}

  protected:
    void build() override;
    void onLoad() override;
};
