#pragma once
// The parrot's audio settings window.
#include "runtime/tool_window.h"

class frmSettings : public ToolWindow {
public:
    explicit frmSettings(Suite& suite) : ToolWindow(suite, "frmSettings") {}

protected:
    void build() override;
    void onLoad() override;
};
