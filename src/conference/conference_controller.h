#pragma once
// The conference controller: profiles, log-on, dot commands, key-down limit, listings, schedule.
#include "host/host_window.h"

class Form6 : public HostWindow {
public:
    explicit Form6(Suite& suite) : HostWindow(suite, "Form6") {}

    // Listing mode: 0, or 1 / 3 while a reply the sysop reads (1) or the station list (3) is awaited.
    int qq0zz = 0;

    // The four conference profiles: name, password and the group-A option that selects one.
    Ctl<Frame> Frame2{this, "Frame2"};
    Ctl<TextBox> Conference{this, "Conference"};
    Ctl<TextBox> Conference2{this, "Conference2"};
    Ctl<TextBox> Conference3{this, "Conference3"};
    Ctl<TextBox> Conference4{this, "Conference4"};
    Ctl<TextBox> ProfilePasswordBox{this, "ProfilePasswordBox"};
    Ctl<TextBox> ProfilePasswordBox2{this, "ProfilePasswordBox2"};
    Ctl<TextBox> ProfilePasswordBox3{this, "ProfilePasswordBox3"};
    Ctl<TextBox> ProfilePasswordBox4{this, "ProfilePasswordBox4"};
    Ctl<OptionButton> Option1{this, "Option1"};
    Ctl<OptionButton> Option2{this, "Option2"};
    Ctl<OptionButton> Option3{this, "Option3"};
    Ctl<OptionButton> Option9{this, "Option9"};
    Ctl<CheckBox> AutoEnter{this, "AutoEnter"};

    Ctl<Frame> Frame5{this, "Frame5"};
    Ctl<TextBox> Text2{this, "Text2"};
    Ctl<TextBox> Text36{this, "Text36"};
    Ctl<CheckBox> Check1{this, "Check1"};
    Ctl<CheckBox> Check3{this, "Check3"};
    Ctl<TextBox> BeaconPeriod2{this, "BeaconPeriod2"};
    Ctl<Frame> Frame35{this, "Frame35"};
    Ctl<TextBox> Text35{this, "Text35"};

    Ctl<Timer> Timer1{this, "Timer1"};
    Ctl<Timer> Timer3{this, "Timer3"};
    Ctl<Timer> Timer4{this, "Timer4"};
    Ctl<Timer> Timer5{this, "Timer5"};
    Ctl<Timer> Timer6{this, "Timer6"};
    Ctl<Timer> Timer8{this, "Timer8"};

    void SaveData();
    void SelectConf() {}

protected:
    void build() override;
    void onLoad() override;
    bool onCloseBox() override;
    void EchoLink_Closing() override;
    void EchoLink_StationTextReceived(const QString& text) override;

private:
    std::vector<Setting> settings();
    struct Profile {
        Ctl<TextBox>& name;
        Ctl<TextBox>& password;
        Ctl<OptionButton>& option;
    };
    std::vector<Profile> profiles();
};
