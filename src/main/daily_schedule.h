/*
 * Declares the utilities window: the controls of the daily times, the periodic reset and the
 * listings, its three timers, the periodic-reset countdown and one latch per daily action.
 */
#pragma once
// Daily scheduled connects and disconnects, a periodic link reset and the station count.
#include "host/countdown_beacon.h"
#include "host/host_window.h"
#include "host/weekday_schedule.h"

class Form30 : public HostWindow {
public:
    explicit Form30(Suite& suite) : HostWindow(suite, "Form30") {}

    // The daily actions.
    Ctl<Frame> Frame2{this, "Frame2"};
    Ctl<Frame> Frame18{this, "Frame18"};
    Ctl<TextBox> Hour{this, "Hour"};
    Ctl<TextBox> Mins{this, "Mins"};
    Ctl<CheckBox> Check2{this, "Check2"};
    Ctl<Frame> Frame3{this, "Frame3"};
    Ctl<TextBox> Hour00{this, "Hour00"};
    Ctl<TextBox> Mins00{this, "Mins00"};
    Ctl<CheckBox> Check5{this, "Check5"};
    Ctl<TextBox> Text1{this, "Text1"};
    Ctl<Label> Label1{this, "Label1"};
    Ctl<Label> ShowTime{this, "ShowTime"};
    // The periodic reset.
    Ctl<Frame> Frame12{this, "Frame12"};
    Ctl<CheckBox> StopClock17{this, "StopClock17"};
    Ctl<TextBox> BeaconPeriod17{this, "BeaconPeriod17"};
    Ctl<Label> BeaconSeconds17{this, "BeaconSeconds17"};
    Ctl<CheckBox> Check1{this, "Check1"};
    Ctl<CheckBox> Check3{this, "Check3"};
    Ctl<TextBox> Text5{this, "Text5"};
    Ctl<Label> Label23{this, "Label23"};
    Ctl<Label> HowManyConnected{this, "HowManyConnected"};
    // The last station text.
    Ctl<Frame> Frame1{this, "Frame1"};
    Ctl<TextBox> Text11{this, "Text11"};
    Ctl<CommandButton> Command3{this, "Command3"};
    Ctl<CommandButton> Command2{this, "Command2"};
    Ctl<CommandButton> Command1{this, "Command1"};
    Ctl<Timer> Timer1{this, "Timer1"};
    Ctl<Timer> Timer6{this, "Timer6"};
    Ctl<Timer> Timer7{this, "Timer7"};

    void SaveData();

protected:
    void build() override;
    void onLoad() override;
    void EchoLink_StationTextReceived(const QString& text) override;

private:
    std::vector<Setting> settings();
    void Timer1_Timer();
    void periodicReset();
    void Timer7_Timer();
    void Command3_Click();

    // Ties the period box, the seconds label, the "Use" box and Timer6 into one countdown; it is
    // declared after those controls, so they are constructed before it refers to them.
    CountdownBeacon reset_{CountdownRows::PeriodicReset, BeaconPeriod17, BeaconSeconds17, &StopClock17,
                           Timer6};
    // Each daily action acts once in its matching second, however many ticks fall in it.
    SecondLatch disconnectLatch_{*this};
    // Each latch remembers its own last acted second, so a disconnect and a connect set for the
    // same time both act.
    SecondLatch connectLatch_{*this};
};
