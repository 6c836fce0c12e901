#pragma once
// The friends tool: favourite stations, connected and kept connected.
#include "host/host_window.h"

class Form25 : public HostWindow {
public:
    explicit Form25(Suite& suite) : HostWindow(suite, "Form25") {}
    Ctl<Timer> Timer1{this, "Timer1"};
    void SaveData();

protected:
    void build() override;
    void onLoad() override;
    bool onCloseBox() override;
    void EchoLink_Closing() override { endProgram(); }

private:
    std::vector<Setting> settings() { return {}; }
};
