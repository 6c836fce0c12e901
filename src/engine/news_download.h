#pragma once
// News downloads over HTTP and FTP.
#include "host/host_window.h"

class Form13 : public HostWindow {
  public:
    explicit Form13(Suite& suite) : HostWindow(suite, "Form13") {}

  protected:
    void build() override;
    void onLoad() override;
};
