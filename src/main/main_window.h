#pragma once
// The main window: the program's start-up window and its hub. Its load starts the suite, its
// buttons show the tools, and "Save / Exit" saves every tool and ends the program.
#include "host/host_window.h"
#include "main/tray_module.h"

class Form5 : public HostWindow {
public:
    explicit Form5(Suite& suite);

    // Date and time.
    Ctl<Frame> DateFrame{this, "DateFrame"};
    Ctl<Label> Label1{this, "Label1"};
    Ctl<Frame> TimeFrame{this, "TimeFrame"};
    Ctl<Label> Label2{this, "Label2"};
    // The repeater window's indicators, mirrored.
    Ctl<Frame> StatusFrame{this, "StatusFrame"};
    Ctl<Label> PTT{this, "PTT"};
    Ctl<Label> RFUser{this, "RFUser"};
    Ctl<Label> PTT1{this, "PTT1"};
    // The talk time-out display.
    Ctl<Frame> TimeOutFrame{this, "TimeOutFrame"};
    Ctl<Label> TimeOutInLabel{this, "TimeOutInLabel"};
    Ctl<TextBox> BeaconPeriod2{this, "BeaconPeriod2"};
    Ctl<Label> MinsLabel{this, "MinsLabel"};
    Ctl<Label> BeaconSeconds2{this, "BeaconSeconds2"};
    // The station talking and the two before it, written by the conference controller.
    Ctl<Frame> TalkingFrame{this, "TalkingFrame"};
    Ctl<TextBox> Text37{this, "Text37"};
    Ctl<Label> ArrowLabel{this, "ArrowLabel"};
    Ctl<TextBox> Text1{this, "Text1"};
    Ctl<Label> LastStationsLabel{this, "LastStationsLabel"};
    Ctl<TextBox> Text2{this, "Text2"};
    Ctl<TextBox> Text3{this, "Text3"};
    Ctl<TextBox> Text35{this, "Text35"};
    // The station that connected last, written by the links window.
    Ctl<Frame> LastConnectedFrame{this, "LastConnectedFrame"};
    Ctl<Label> Label4{this, "Label4"};
    Ctl<CheckBox> Check1{this, "Check1"};
    // The launcher: each button shows one tool window.
    Ctl<CommandButton> Command1{this, "Command1"};
    Ctl<CommandButton> Command2{this, "Command2"};
    Ctl<CommandButton> Command3{this, "Command3"};
    Ctl<CommandButton> Command4{this, "Command4"};
    Ctl<CommandButton> Command6{this, "Command6"};
    Ctl<CommandButton> Command8{this, "Command8"};
    Ctl<CommandButton> Command10{this, "Command10"};
    Ctl<CommandButton> Command11{this, "Command11"};
    Ctl<CommandButton> Command12{this, "Command12"};
    Ctl<CommandButton> Command13{this, "Command13"};
    Ctl<CommandButton> Command14{this, "Command14"};
    Ctl<CommandButton> Command15{this, "Command15"};
    Ctl<CommandButton> Command16{this, "Command16"};
    Ctl<CommandButton> Command17{this, "Command17"};
    Ctl<CommandButton> Command18{this, "Command18"};
    Ctl<CommandButton> Command19{this, "Command19"};
    Ctl<CommandButton> Command20{this, "Command20"};
    Ctl<CommandButton> Command21{this, "Command21"};
    Ctl<CommandButton> Command22{this, "Command22"};
    // The values of the start-up statistics post (placed below the visible area).
    Ctl<TextBox> Callsign{this, "Callsign"};
    Ctl<TextBox> Prog{this, "Prog"};
    Ctl<TextBox> Ver{this, "Ver"};
    Ctl<CommandButton> Command5{this, "Command5"};
    Ctl<CommandButton> Command7{this, "Command7"};
    Ctl<CommandButton> Command9{this, "Command9"};
    Ctl<Label> Status{this, "Status"};
    Ctl<Timer> Timer1{this, "Timer1"};
    Ctl<Timer> Timer2{this, "Timer2"};

    TrayModule tray;
    // Where the start-up statistic goes (host or host:port); empty: it is not sent. From the
    // build setting, replaced by the environment variable TARVELO_STATS_SERVER when set.
    QString statsServer;

    void SaveData();
    void SaveUserData();
    // True when the start-up put the window in the tray (it then stays hidden).
    bool startsInTray() const { return tray.iconShown(); }

    // The windows the start-up loads hidden, in the order it loads them.
    std::vector<ToolWindow*> toolWindows();

    // The launcher: each button, its caption and the window it shows.
    struct Launch {
        Ctl<CommandButton>* button;
        const char* caption;
        std::function<ToolWindow&()> window;
    };
    const std::vector<Launch>& launcher() const { return launcher_; }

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
    void Timer1_Timer();
    void Timer2_Timer();
    // Minutes × 60 on grey; a box without a number leaves the label's text as it is.
    void reloadTimeOut();
    void putInTray();
    void showFailure(const QString& where, const QString& what);

    std::vector<Launch> launcher_;
};
