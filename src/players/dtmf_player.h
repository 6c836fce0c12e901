#pragma once
// The DTMF slot player: a radio user keys a slot's code and its file goes on the air.
#include "host/host_window.h"

class Form23 : public HostWindow {
public:
    explicit Form23(Suite& suite) : HostWindow(suite, "Form23") {}

    // Painted by the transmit engine from the host's transmitter state.
    Ctl<Label> PTT{this, "PTT"};
    // The volume of this window's plays (the engine's scale, -3000 to 0) and its stored text.
    Ctl<Slider> V1{this, "V1"};
    Ctl<TextBox> VolSet{this, "VolSet"};

    void SaveData();

protected:
    void build() override;
    void onLoad() override;
    void EchoLink_Closing() override;

private:
    std::vector<Setting> settings();
    void V1_Change();
};
