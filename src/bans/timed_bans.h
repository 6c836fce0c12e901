#pragma once
// Timed un-mute and un-ban slots and the weekly ban schedule.
#include "host/countdown_beacon.h"
#include "host/host_window.h"
#include "host/weekday_schedule.h"

#include <array>

class Form321 : public HostWindow {
public:
    explicit Form321(Suite& suite) : HostWindow(suite, "Form321") {}

    // ---- the five timed slots: three lift a mute, two lift a ban ----
    Ctl<Frame> UnmuteFrame{this, "UnmuteFrame"};
    Ctl<Frame> UnbanFrame{this, "UnbanFrame"};
    CtlArray<Frame> SlotFrame{this, "SlotFrame"};
    CtlArray<Label> SlotLabel{this, "SlotLabel"};
    Ctl<TextBox> Text4{this, "Text4"};
    Ctl<TextBox> Text6{this, "Text6"};
    Ctl<TextBox> Text8{this, "Text8"};
    Ctl<TextBox> Text9{this, "Text9"};
    Ctl<TextBox> Text5{this, "Text5"};
    CtlRow<TextBox, 5> BeaconPeriod = makeCtlRow<TextBox, 5>(this, "BeaconPeriod");
    CtlRow<Label, 5> BeaconSeconds = makeCtlRow<Label, 5>(this, "BeaconSeconds");
    Ctl<CheckBox> StopClock1{this, "StopClock1"};
    Ctl<CheckBox> StopClock2{this, "StopClock2"};
    Ctl<CheckBox> StopClock3{this, "StopClock3"};
    Ctl<CheckBox> StopClock4{this, "StopClock4"};
    Ctl<CheckBox> StopClock5{this, "StopClock5"};
    Ctl<Timer> Timer1{this, "Timer1"};
    Ctl<Timer> Timer3{this, "Timer3"};
    Ctl<Timer> Timer4{this, "Timer4"};
    Ctl<Timer> Timer6{this, "Timer6"};
    Ctl<Timer> Timer5{this, "Timer5"};

    // ---- the two weekly automatic bans ----
    Ctl<Frame> AutoBan1{this, "AutoBan1"};
    Ctl<TextBox> Text1{this, "Text1"};
    Ctl<CheckBox> Sun{this, "Sun"};
    Ctl<CheckBox> Mon{this, "Mon"};
    Ctl<CheckBox> Tue{this, "Tue"};
    Ctl<CheckBox> Wed{this, "Wed"};
    Ctl<CheckBox> Thur{this, "Thur"};
    Ctl<CheckBox> Fri{this, "Fri"};
    Ctl<CheckBox> Sat{this, "Sat"};
    Ctl<TextBox> Hour{this, "Hour"};
    Ctl<TextBox> Mins{this, "Mins"};
    Ctl<TextBox> Hour00{this, "Hour00"};
    Ctl<TextBox> Mins00{this, "Mins00"};
    Ctl<Frame> AutoBan2{this, "AutoBan2"};
    Ctl<TextBox> Text2{this, "Text2"};
    Ctl<CheckBox> Sun2{this, "Sun2"};
    Ctl<CheckBox> Mon2{this, "Mon2"};
    Ctl<CheckBox> Tue2{this, "Tue2"};
    Ctl<CheckBox> Wed2{this, "Wed2"};
    Ctl<CheckBox> Thur2{this, "Thur2"};
    Ctl<CheckBox> Fri2{this, "Fri2"};
    Ctl<CheckBox> Sat2{this, "Sat2"};
    Ctl<TextBox> Hour2{this, "Hour2"};
    Ctl<TextBox> Mins2{this, "Mins2"};
    Ctl<TextBox> Hour22{this, "Hour22"};
    Ctl<TextBox> Mins22{this, "Mins22"};
    CtlArray<Frame> TimeFrame{this, "TimeFrame"};
    CtlArray<Label> BanLabel{this, "BanLabel"};
    Ctl<Label> ShowTime{this, "ShowTime"};
    Ctl<CommandButton> Command5{this, "Command5"};
    Ctl<CommandButton> SaveAndExit{this, "SaveAndExit"};
    Ctl<Timer> Timer2{this, "Timer2"};

    // The slots' countdowns, in slot order.
    std::array<CountdownBeacon, 5> countdowns{{
        {CountdownRows::BanSlot, BeaconPeriod[0], BeaconSeconds[0], &StopClock1, Timer1},
        {CountdownRows::BanSlot, BeaconPeriod[1], BeaconSeconds[1], &StopClock2, Timer3},
        {CountdownRows::BanSlot, BeaconPeriod[2], BeaconSeconds[2], &StopClock3, Timer4},
        {CountdownRows::BanSlot, BeaconPeriod[3], BeaconSeconds[3], &StopClock4, Timer6},
        {CountdownRows::BanSlot, BeaconPeriod[4], BeaconSeconds[4], &StopClock5, Timer5},
    }};

    void SaveData();

    // One timed slot's controls.
    struct Slot {
        bool unban;
        Ctl<TextBox>& callsign;
        Ctl<TextBox>& minutes;
        Ctl<Label>& seconds;
        Ctl<CheckBox>& use;
        Ctl<Timer>& timer;
    };
    std::array<Slot, 5> timedSlots();

protected:
    void build() override;
    void onLoad() override;
    bool onCloseBox() override;

private:
    std::vector<Setting> settings();
    void slotTick(int slot);
    void Timer2_Timer();
    // Sends lines through the chat tool's send path, leaving the sysop's typing in place.
    void sendThroughChat(const QStringList& lines);

    // One latch per weekly time: entry 2 ban, entry 2 un-ban, entry 1 ban, entry 1 un-ban.
    std::array<SecondLatch, 4> latches_;
};
