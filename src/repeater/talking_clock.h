#pragma once
// The talking clock, its beacons and the transmitter fan.
#include "host/host_window.h"

class Form20 : public HostWindow {
  public:
    explicit Form20(Suite& suite) : HostWindow(suite, "Form20") {}

  protected:
    void build() override;
    void onLoad() override;
};
