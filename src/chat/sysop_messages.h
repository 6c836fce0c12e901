/*
 * Declares Form126, a window with one multi-line box that collects chat messages meant for the
 * sysop.
 */
#pragma once
// Messages left for the sysop.
#include "runtime/tool_window.h"

class Form126 : public ToolWindow {
public:
    explicit Form126(Suite& suite) : ToolWindow(suite, "Form126") {}

    Ctl<Frame> Frame1{this, "Frame1"};
    Ctl<Label> Label1{this, "Label1"};
    Ctl<Frame> Frame2{this, "Frame2"};
    Ctl<TextBox> Text1{this, "Text1"};

protected:
    void build() override;
    void onLoad() override;
};
