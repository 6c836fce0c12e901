#pragma once
// News downloads over HTTP and FTP.
#include "host/host_window.h"

class Form13 : public HostWindow {
public:
    explicit Form13(Suite& suite) : HostWindow(suite, "Form13") {}
    Ctl<Timer> Beacon4{this, "Beacon4"};
    Ctl<Timer> tmrSpeedTest{this, "tmrSpeedTest"};
    void SaveData();

protected:
    void build() override;
    void onLoad() override;
    void EchoLink_Closing() override;

private:
    std::vector<Setting> settings() { return {leftSetting(), topSetting()}; }
};
