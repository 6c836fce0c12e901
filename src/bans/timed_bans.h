#pragma once
// Timed un-mute and un-ban slots and the weekly ban schedule.
#include "host/host_window.h"

class Form321 : public HostWindow {
public:
    explicit Form321(Suite& suite) : HostWindow(suite, "Form321") {}
    void SaveData();

protected:
    void build() override;
    void onLoad() override;

private:
    std::vector<Setting> settings() { return {leftSetting(), topSetting()}; }
};
