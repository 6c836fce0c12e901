#pragma once
// Courtesy tones, kerchunk filter, idents, time-outs and the parrot. The transmit engine and the
// main window read its status indicators and options.
#include "host/host_window.h"

class Form22 : public HostWindow {
public:
    explicit Form22(Suite& suite) : HostWindow(suite, "Form22") {}

    // Status strip.
    Ctl<Label> PTT{this, "PTT"};
    Ctl<TextBox> PTT1{this, "PTT1"};
    Ctl<TextBox> RFUser{this, "RFUser"};
    // The parrot's switch.
    Ctl<CheckBox> Stopclock{this, "Stopclock"};
    // Delay after a courtesy file: "Delay 1", "Delay 2", "None".
    Ctl<Frame> DelayFrame{this, "DelayFrame"};
    Ctl<OptionButton> Option3{this, "Option3"};
    Ctl<OptionButton> Option4{this, "Option4"};
    Ctl<OptionButton> Option5{this, "Option5"};
    // Mode: "Repeater" or "Link".
    Ctl<Frame> ModeFrame{this, "ModeFrame"};
    Ctl<OptionButton> Option6{this, "Option6"};
    Ctl<OptionButton> Option7{this, "Option7"};

    Ctl<Timer> Timer1{this, "Timer1"};
    Ctl<Timer> Timer2{this, "Timer2"};
    Ctl<Timer> Timer3{this, "Timer3"};
    Ctl<Timer> Timer4{this, "Timer4"};
    Ctl<Timer> Timer5{this, "Timer5"};
    Ctl<Timer> Timer6{this, "Timer6"};
    Ctl<Timer> Timer8{this, "Timer8"};
    Ctl<Timer> Timer9{this, "Timer9"};
    Ctl<Timer> Timer10{this, "Timer10"};
    Ctl<Timer> Beacon{this, "Beacon"};
    Ctl<Timer> Beacon7{this, "Beacon7"};
    Ctl<Timer> Beacon11{this, "Beacon11"};
    Ctl<Timer> TimeOutTimer{this, "TimeOutTimer"};

    void SaveData();

protected:
    void build() override;
    void onLoad() override;
    bool onCloseBox() override;
    void EchoLink_Closing() override;
    void EchoLink_RX(bool on) override;

private:
    std::vector<Setting> settings();
    void Timer3_Timer();
};
