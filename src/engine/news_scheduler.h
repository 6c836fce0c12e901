#pragma once
// The news scheduler with its three file beacons.
#include "host/host_window.h"

class Form24 : public HostWindow {
public:
    explicit Form24(Suite& suite) : HostWindow(suite, "Form24") {}

    // A news bulletin's state: 3 idle, 1 armed, 0 playing, 2 ended.
    int qq0zz2 = 3;
    // Set with qq0zz2 when a bulletin is started; the repeater window ignores one internet-audio event for
    // it.
    int qq0zz = 0;

    Ctl<Label> PTT{this, "PTT"};
    Ctl<CheckBox> WarnCheck{this, "WarnCheck"};
    Ctl<CheckBox> DisconnectAll{this, "DisconnectAll"};
    Ctl<CheckBox> ListAsBusyCheck{this, "ListAsBusyCheck"};

    Ctl<Timer> Timer2{this, "Timer2"};
    Ctl<Timer> Beacon1{this, "Beacon1"};
    Ctl<Timer> Beacon2{this, "Beacon2"};
    Ctl<Timer> Beacon3{this, "Beacon3"};

    void SaveData();

protected:
    void build() override;
    void onLoad() override;
    bool onCloseBox() override;
    void EchoLink_Closing() override;

private:
    std::vector<Setting> settings();
};
