#pragma once
// The main window: the program's start-up window and its hub. Its load starts the suite, its
// buttons show the tools, and "Save / Exit" saves every tool and ends the program.
#include "host/host_window.h"
#include "main/tray_module.h"

class Form5 : public HostWindow {
public:
    explicit Form5(Suite& suite);

    Ctl<CheckBox> Check1{this, "Check1"};
    Ctl<TextBox> BeaconPeriod2{this, "BeaconPeriod2"};
    Ctl<Label> BeaconSeconds2{this, "BeaconSeconds2"};
    // The values of the start-up statistics post (placed below the visible area).
    Ctl<TextBox> Callsign{this, "Callsign"};
    Ctl<TextBox> Prog{this, "Prog"};
    Ctl<TextBox> Ver{this, "Ver"};
    Ctl<CommandButton> Command5{this, "Command5"};
    Ctl<CommandButton> Command7{this, "Command7"};
    Ctl<CommandButton> Command9{this, "Command9"};
    Ctl<Label> Status{this, "Status"};

    TrayModule tray;

    void SaveData();
    void SaveUserData();
    // True when the start-up put the window in the tray (it then stays hidden).
    bool startsInTray() const { return tray.iconShown(); }

    // The windows the start-up loads hidden, in the order it loads them.
    std::vector<ToolWindow*> toolWindows();

protected:
    void build() override;
    void onLoad() override;
    bool onCloseBox() override;
    void EchoLink_Closing() override;

private:
    std::vector<Setting> settings();
    void Command5_Click();
    void Command7_Click();
    void Command9_Click();
    void putInTray();
    void showFailure(const QString& where, const QString& what);
};
