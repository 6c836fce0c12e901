#pragma once
// The call history window.
#include "host/host_window.h"

class Form27 : public HostWindow {
public:
    explicit Form27(Suite& suite) : HostWindow(suite, "Form27") {}

protected:
    void build() override;
    void onLoad() override;
    void EchoLink_Closing() override { endProgram(); }
};
