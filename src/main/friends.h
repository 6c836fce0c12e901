#pragma once
// The friends tool: favourite stations, connected and kept connected.
#include "host/host_window.h"

class Form25 : public HostWindow {
public:
    explicit Form25(Suite& suite) : HostWindow(suite, "Form25") {}

    static constexpr int kRows = 10;
    Ctl<Frame> Frame1{this, "Frame1"};
    // Row n (0-based here) is Text(n+1), Command(n+1), Check(n+1): callsign, "Con/Disc", "Stay Con".
    CtlRow<TextBox, kRows> Text = makeCtlRow<TextBox, kRows>(this, "Text");
    CtlRow<CommandButton, kRows> Command = makeCtlRow<CommandButton, kRows>(this, "Command");
    CtlRow<CheckBox, kRows> Check = makeCtlRow<CheckBox, kRows>(this, "Check");
    Ctl<CommandButton> SaveIt{this, "SaveIt"};
    Ctl<CommandButton> EndAndSave{this, "EndAndSave"};
    Ctl<Timer> Timer1{this, "Timer1"};

    void SaveData();

protected:
    void build() override;
    void onLoad() override;
    bool onCloseBox() override;
    void EchoLink_Closing() override { endProgram(); }

private:
    std::vector<Setting> settings();
    // The friends act only while the news scheduler marks the node busy during files and the
    // transmit engine is idle.
    bool gateOpen();
    void conDisc(int row);
    void Timer1_Timer();
};
