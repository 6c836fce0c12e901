/*
 * Declares Form10, the greeting window. It holds the delay controls, ten option buttons, nine
 * greeting text boxes and the randomise controls. The last connected station's callsign and name
 * are stored in public fields, so SendMessage can use them once the delay runs out. A
 * CountdownBeacon ties the period box, the count caption and Timer2Delay together. The random
 * member lets the option draw be supplied from outside.
 */
#pragma once
// Greetings to stations that connect.
#include "host/countdown_beacon.h"
#include "host/host_window.h"

#include <functional>

class Form10 : public HostWindow {
public:
    explicit Form10(Suite& suite) : HostWindow(suite, "Form10") {}

    // The last station that connected, and its name as the host gave it.
    QString sCallConnectedx;
    QString sNamex;

    Ctl<Frame> Frame3{this, "Frame3"};
    // Holds one digit of seconds to wait after a connect. A value of 0 is turned into 1 while
    // counting.
    Ctl<TextBox> BeaconPeriodDelay{this, "BeaconPeriodDelay"};
    // Shows the seconds left. A caption of "0" triggers sending the greeting.
    Ctl<Label> BeaconSecondsDelay{this, "BeaconSecondsDelay"};
    Ctl<Label> Label2{this, "Label2"};
    Ctl<Label> Label3{this, "Label3"};
    Ctl<Label> Label4{this, "Label4"};
    Ctl<Frame> Frame1{this, "Frame1"};
    Ctl<CheckBox> TimeStamp{this, "TimeStamp"};
    Ctl<CheckBox> UseGreeting{this, "UseGreeting"};
    Ctl<Frame> Frame2{this, "Frame2"};
    Ctl<TextBox> TextTXMessage{this, "TextTXMessage"};
    Ctl<TextBox> TextTXMessage2{this, "TextTXMessage2"};
    Ctl<TextBox> TextTXMessage3{this, "TextTXMessage3"};
    Ctl<TextBox> TextTXMessage4{this, "TextTXMessage4"};
    Ctl<TextBox> TextTXMessage5{this, "TextTXMessage5"};
    Ctl<TextBox> TextTXMessage6{this, "TextTXMessage6"};
    Ctl<TextBox> TextTXMessage7{this, "TextTXMessage7"};
    Ctl<TextBox> TextTXMessage8{this, "TextTXMessage8"};
    Ctl<TextBox> TextTXMessage9{this, "TextTXMessage9"};
    Ctl<OptionButton> Option1{this, "Option1"};
    Ctl<OptionButton> Option2{this, "Option2"};
    Ctl<OptionButton> Option3{this, "Option3"};
    Ctl<OptionButton> Option4{this, "Option4"};
    Ctl<OptionButton> Option5{this, "Option5"};
    Ctl<OptionButton> Option6{this, "Option6"};
    Ctl<OptionButton> Option7{this, "Option7"};
    Ctl<OptionButton> Option8{this, "Option8"};
    Ctl<OptionButton> Option9{this, "Option9"};
    // When selected, stations are announced on connect and disconnect instead of greeted. A
    // callsign ending in '*' selects it automatically.
    Ctl<OptionButton> Option10{this, "Option10"};
    Ctl<CheckBox> Check1{this, "Check1"};
    // Sets the upper end of the random draw. It is clamped to the range 1 to 10 before each draw.
    Ctl<TextBox> MaxRand{this, "MaxRand"};
    Ctl<Label> Label14{this, "Label14"};
    Ctl<Label> ShowTime{this, "ShowTime"};
    Ctl<Label> Label15{this, "Label15"};
    Ctl<CommandButton> Command1{this, "Command1"};
    Ctl<CommandButton> Command2{this, "Command2"};
    Ctl<Timer> Timer1{this, "Timer1"};
    // Drives the delay at one tick per second. It runs only between a connect and the moment its
    // greeting is sent.
    Ctl<Timer> Timer2Delay{this, "Timer2Delay"};

    void SaveData();
    // Sends the line for the last station that connected.
    void SendMessage();

    // Draws a number in [0, 1) for the random greeting; replaceable so a draw can be repeated.
    std::function<double()> random;

protected:
    void build() override;
    void onLoad() override;
    bool onCloseBox() override;
    void EchoLink_Closing() override;
    void EchoLink_connected(const QString& callsign, const QString& name, const QString& extra) override;
    void EchoLink_Disconnected(const QString& callsign) override;

private:
    std::vector<Setting> settings();
    // Takes a 1-based index and returns the matching option button. It performs no range check.
    Ctl<OptionButton>& option(int k);
    Ctl<TextBox>& message(int k);
    void delayTick();
    void draw();
    QString prefix();

    // The delay's count, in seconds: its steps, and the rule for its stored period.
    CountdownBeacon delay_{CountdownRows::GreetingDelay, BeaconPeriodDelay, BeaconSecondsDelay, nullptr,
                           Timer2Delay};
};
