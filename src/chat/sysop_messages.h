#pragma once
// Messages left for the sysop.
#include "runtime/tool_window.h"

class Form126 : public ToolWindow {
  public:
    explicit Form126(Suite& suite) : ToolWindow(suite, "Form126") {}

  protected:
    void build() override;
    void onLoad() override;
};
