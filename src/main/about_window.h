#pragma once
// The About window.
#include "host/host_window.h"

class Form14 : public HostWindow {
public:
    explicit Form14(Suite& suite) : HostWindow(suite, "Form14") {}
    Ctl<Label> Version{this, "Version"};

protected:
    void build() override;
    void onLoad() override;
};
