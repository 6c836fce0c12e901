#pragma once
// Internet links, the callsign look-up and the translator.
#include "host/host_window.h"

class Form99 : public HostWindow {
  public:
    explicit Form99(Suite& suite) : HostWindow(suite, "Form99") {}

  protected:
    void build() override;
    void onLoad() override;
};
