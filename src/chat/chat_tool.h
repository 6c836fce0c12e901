#pragma once
// The text chat tool and the shared chat send path.
#include "host/host_window.h"

class Messages : public HostWindow {
  public:
    explicit Messages(Suite& suite) : HostWindow(suite, "Messages") {}

  protected:
    void build() override;
    void onLoad() override;
};
