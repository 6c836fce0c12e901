#pragma once
// The transmit engine and news player window: every audio tool plays its files on the air through it.
#include "host/host_window.h"

class Form1 : public HostWindow {
  public:
    explicit Form1(Suite& suite) : HostWindow(suite, "Form1") {}

  protected:
    void build() override;
    void onLoad() override;
};
