#pragma once
// The talking clock, its beacons and the transmitter fan.
#include "host/host_window.h"

class Form20 : public HostWindow {
public:
    explicit Form20(Suite& suite) : HostWindow(suite, "Form20") {}

    // "PTT ON" while the clock's own player sends its voice; the engine leaves the transmitter alone then.
    Ctl<Label> PTT{this, "PTT"};

    Ctl<Timer> Timer1{this, "Timer1"};
    Ctl<Timer> Timer3{this, "Timer3"};
    Ctl<Timer> Timer5{this, "Timer5"};
    Ctl<Timer> Timer6{this, "Timer6"};
    Ctl<Timer> Timer7{this, "Timer7"};
    Ctl<Timer> Timer8{this, "Timer8"};
    Ctl<Timer> Timer9{this, "Timer9"};
    Ctl<Timer> Timer10{this, "Timer10"};
    Ctl<Timer> Beacon8{this, "Beacon8"};

    void SaveData();

protected:
    void build() override;
    void onLoad() override;
    bool onCloseBox() override;
    void EchoLink_Closing() override;

private:
    std::vector<Setting> settings();
};
