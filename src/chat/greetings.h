#pragma once
// Greetings to stations that connect.
#include "host/host_window.h"

class Form10 : public HostWindow {
  public:
    explicit Form10(Suite& suite) : HostWindow(suite, "Form10") {}

  protected:
    void build() override;
    void onLoad() override;
};
