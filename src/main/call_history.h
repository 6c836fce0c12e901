#pragma once
// The call history window: a box for a connection history, with Clear and Hide.
#include "host/host_window.h"

class Form27 : public HostWindow {
public:
    explicit Form27(Suite& suite) : HostWindow(suite, "Form27") {}
    Ctl<Frame> Frame13{this, "Frame13"};
    Ctl<TextBox> CallHistory{this, "CallHistory"};
    Ctl<CommandButton> Command2{this, "Command2"};
    Ctl<CommandButton> Command1{this, "Command1"};

protected:
    void build() override;
    void onLoad() override;
    void EchoLink_Closing() override { endProgram(); }
};
