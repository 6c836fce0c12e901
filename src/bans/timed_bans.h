#pragma once
// The timed bans window: five slots that lift a mute or a ban when their minutes have run out,
// and two weekly entries that ban a callsign at one time and lift the ban at another. The
// conference controller fills the slots (callsign box, then "Use") and shows the window; the
// window loads on that first touch, and its slots and weekly bans run from then on.
#include "host/countdown_beacon.h"
#include "host/host_window.h"
#include "host/weekday_schedule.h"

#include <QStringList>
#include <array>

class Form321 : public HostWindow {
public:
    explicit Form321(Suite& suite) : HostWindow(suite, "Form321") {}

    // ---- timed un-mute (three slots) and timed un-ban (two slots) ----
    // The callsign to release; the conference controller writes it.
    Ctl<TextBox> Text4{this, "Text4"}, Text6{this, "Text6"}, Text8{this, "Text8"}, Text9{this, "Text9"},
        Text5{this, "Text5"};
    // The period in minutes (digits only).
    Ctl<TextBox> BeaconPeriod1{this, "BeaconPeriod1"}, BeaconPeriod2{this, "BeaconPeriod2"},
        BeaconPeriod3{this, "BeaconPeriod3"}, BeaconPeriod4{this, "BeaconPeriod4"},
        BeaconPeriod5{this, "BeaconPeriod5"};
    // The seconds left.
    Ctl<Label> BeaconSeconds1{this, "BeaconSeconds1"}, BeaconSeconds2{this, "BeaconSeconds2"},
        BeaconSeconds3{this, "BeaconSeconds3"}, BeaconSeconds4{this, "BeaconSeconds4"},
        BeaconSeconds5{this, "BeaconSeconds5"};
    // "Use": ticked while the slot counts; the conference controller takes a slot that reads 0.
    Ctl<CheckBox> StopClock1{this, "StopClock1"}, StopClock2{this, "StopClock2"},
        StopClock3{this, "StopClock3"}, StopClock4{this, "StopClock4"}, StopClock5{this, "StopClock5"};
    // The slots' timers, in slot order: Timer1, Timer3, Timer4 (un-mute), Timer6, Timer5 (un-ban).
    Ctl<Timer> Timer1{this, "Timer1"}, Timer3{this, "Timer3"}, Timer4{this, "Timer4"}, Timer6{this, "Timer6"},
        Timer5{this, "Timer5"};

    // ---- weekly automatic bans ----
    Ctl<TextBox> Text1{this, "Text1"}, Text2{this, "Text2"};
    Ctl<CheckBox> Sun{this, "Sun"}, Mon{this, "Mon"}, Tue{this, "Tue"}, Wed{this, "Wed"}, Thur{this, "Thur"},
        Fri{this, "Fri"}, Sat{this, "Sat"};
    Ctl<CheckBox> Sun2{this, "Sun2"}, Mon2{this, "Mon2"}, Tue2{this, "Tue2"}, Wed2{this, "Wed2"},
        Thur2{this, "Thur2"}, Fri2{this, "Fri2"}, Sat2{this, "Sat2"};
    // Ban time (Hour, Mins) and un-ban time (Hour00, Mins00) of the first entry; of the second,
    // Hour2, Mins2 and Hour22, Mins22.
    Ctl<TextBox> Hour{this, "Hour"}, Mins{this, "Mins"}, Hour00{this, "Hour00"}, Mins00{this, "Mins00"};
    Ctl<TextBox> Hour2{this, "Hour2"}, Mins2{this, "Mins2"}, Hour22{this, "Hour22"}, Mins22{this, "Mins22"};
    Ctl<Timer> Timer2{this, "Timer2"};

    Ctl<Label> ShowTime{this, "ShowTime"};
    Ctl<CommandButton> Command5{this, "Command5"};       // "Save"
    Ctl<CommandButton> SaveAndExit{this, "SaveAndExit"}; // "Hide"

    // Captions of the groups and the labels beside the boxes.
    CtlArray<Frame> Group{this, "Group"};
    CtlArray<Label> CaptionLabel{this, "CaptionLabel"};

    // Writes ban.ini: the weekly entries and the window's position; nothing of the slots.
    void SaveData();

    // True when ban.ini arms a weekly entry (its callsign set and one of its days ticked), read
    // without loading the window: the start-up loads the window then, so that the weekly bans
    // run after a restart without the sysop opening it.
    static bool weeklyBanArmed(const Paths& paths);

protected:
    void build() override;
    void onLoad() override;
    bool onCloseBox() override;

private:
    struct TimedSlot {
        Ctl<TextBox>& callsign;
        Ctl<CheckBox>& use;
        CountdownBeacon& countdown;
        QString command;         // the lifting command, before the callsign
        QString notice;          // after the callsign in the notice
        QString unstampedNotice; // the same when the notice goes out without a time stamp
    };
    struct WeeklyEntry {
        Ctl<TextBox>& callsign;
        std::array<Ctl<CheckBox>*, 7> days; // Sunday first
        WeekdaySchedule::Time ban, unban;
        SecondLatch& banLatch;
        SecondLatch& unbanLatch;
    };

    std::vector<Setting> settings();
    TimedSlot slot(int index);
    void slotTick(int index);
    void releaseSlot(const TimedSlot& s);
    void Timer2_Timer();
    bool anySlotCounting();
    // Sends lines through the chat tool's own send path, keeping what the sysop is typing.
    void sendThroughChat(const QStringList& lines);

    std::array<CountdownBeacon, 5> countdowns_{{
        {CountdownRows::BanSlot, BeaconPeriod1, BeaconSeconds1, &StopClock1, Timer1},
        {CountdownRows::BanSlot, BeaconPeriod2, BeaconSeconds2, &StopClock2, Timer3},
        {CountdownRows::BanSlot, BeaconPeriod3, BeaconSeconds3, &StopClock3, Timer4},
        {CountdownRows::BanSlot, BeaconPeriod4, BeaconSeconds4, &StopClock4, Timer6},
        {CountdownRows::BanSlot, BeaconPeriod5, BeaconSeconds5, &StopClock5, Timer5},
    }};
    // One per weekly time: a timer that ticks twice in the matching second acts once.
    std::array<SecondLatch, 4> latches_ = SecondLatch::row<4>(*this);
};
