#pragma once
// The main window: the program's start-up window and its hub.
#include "host/host_window.h"

class Form5 : public HostWindow {
  public:
    explicit Form5(Suite& suite) : HostWindow(suite, "Form5") {}
    // True when the start-up put the window in the tray (it then stays hidden).
    bool startsInTray() const { return inTray_; }

  protected:
    void build() override;
    void onLoad() override;

  private:
    bool inTray_ = false;
};
