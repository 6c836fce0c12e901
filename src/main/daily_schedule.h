#pragma once
// Daily scheduled connects and disconnects.
#include "host/host_window.h"

class Form30 : public HostWindow {
public:
    explicit Form30(Suite& suite) : HostWindow(suite, "Form30") {}
    Ctl<Timer> Timer1{this, "Timer1"};
    Ctl<Timer> Timer6{this, "Timer6"};
    Ctl<Timer> Timer7{this, "Timer7"};
    void SaveData();

protected:
    void build() override;
    void onLoad() override;

private:
    std::vector<Setting> settings() { return {}; }
};
