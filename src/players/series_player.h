#pragma once
// The twin series players: the numbered files of one folder go on the air one per trigger (a
// beacon while the channel is idle, fixed minutes of the hour, two weekday times, a test
// button), with a CW ident, breaks for radios that time out, and a small file tester of their
// own. One design; Form12 and Form11 differ only in the table at the end of this file.
#include "host/break_pause.h"
#include "host/countdown_beacon.h"
#include "host/host_window.h"
#include "host/weekday_schedule.h"

#include <array>
#include <memory>

class AudioFilePlayer;

class SeriesPlayer : public HostWindow {
public:
    // What makes one series player differ from its twin.
    struct Instance {
        QString name;          // the window class
        QString settingsFile;  // its settings file
        QString captionSuffix; // after the standard caption
        QString designCaption; // before the load
        QString switchCaption; // the button that shows the twin
    };

    SeriesPlayer(Suite& suite, Instance instance);
    ~SeriesPlayer() override;

    // ---- the series ----
    Ctl<Label> FileNumber{this, "FileNumber"}; // the next number, or "End"
    Ctl<TextBox> Text4{this, "Text4"};         // FileNumber's stored copy
    Ctl<TextBox> StartNo{this, "StartNo"}, EndNo{this, "EndNo"};
    Ctl<Label> EndNox{this, "EndNox"}; // the end the sequencer reads, copied once a second
    Ctl<CheckBox> LoopFiles{this, "LoopFiles"};
    Ctl<TextBox> MyDir{this, "MyDir"};
    Ctl<OptionButton> mp3{this, "mp3"}, wav{this, "wav"};
    Ctl<Label> Label2{this, "Label2"};             // "Files Ready" / "NO MORE FILES"
    Ctl<Label> Playing{this, "Playing"};           // the number last handed to the engine
    Ctl<CommandButton> Command7{this, "Command7"}; // "Set Start File"

    // ---- triggers ----
    Ctl<CheckBox> StopClock1{this, "StopClock1"};
    Ctl<TextBox> BeaconPeriod1{this, "BeaconPeriod1"};
    Ctl<Label> BeaconSeconds1{this, "BeaconSeconds1"};
    Ctl<CheckBox> InfoHourly{this, "InfoHourly"}, InfoQuarter{this, "InfoQuarter"},
        InfoHalf{this, "InfoHalf"};
    Ctl<TextBox> Hour{this, "Hour"}, Mins{this, "Mins"}, Text11{this, "Text11"}, Text12{this, "Text12"};
    Ctl<CheckBox> Sun{this, "Sun"}, Mon{this, "Mon"}, Tue{this, "Tue"}, Wed{this, "Wed"}, Thur{this, "Thur"},
        Fri{this, "Fri"}, Sat{this, "Sat"};
    Ctl<CheckBox> DisconnectAll{this, "DisconnectAll"}, ListAsBusyCheck{this, "ListAsBusyCheck"};

    // ---- display ----
    Ctl<Label> PTT{this, "PTT"};
    Ctl<Label> ShowTime{this, "ShowTime"};
    // "Time Left :", "Time Used :" and the length, as hh:mm:ss; the engine and the tester write them.
    Ctl<TextBox> Text1{this, "Text1"}, Text2{this, "Text2"}, Text3{this, "Text3"};

    // ---- buttons ----
    Ctl<CommandButton> Command1{this, "Command1"};   // "Hide"
    Ctl<CommandButton> Command10{this, "Command10"}; // shows the twin
    Ctl<CommandButton> Command6{this, "Command6"};   // "Save Data"
    Ctl<CommandButton> Command8{this, "Command8"};   // "Test Play && File Rotation"
    Ctl<CommandButton> Command9{this, "Command9"};   // "Stop Play"

    // ---- CW ident ----
    Ctl<TextBox> CWCallsign{this, "CWCallsign"};
    Ctl<CheckBox> StopClock7{this, "StopClock7"}, Check1{this, "Check1"};
    Ctl<TextBox> BeaconPeriod7{this, "BeaconPeriod7"};
    Ctl<Label> BeaconSeconds7{this, "BeaconSeconds7"};
    Ctl<CommandButton> SendCW{this, "SendCW"};

    // ---- breaks ----
    Ctl<CheckBox> StopClock8{this, "StopClock8"};
    Ctl<TextBox> BeaconPeriod8{this, "BeaconPeriod8"};
    Ctl<Label> BeaconSeconds8{this, "BeaconSeconds8"};
    Ctl<TextBox> Text6{this, "Text6"};
    Ctl<Label> Label18{this, "Label18"}; // ticks left in the break

    // ---- file tester ----
    Ctl<TextBox> txtFile{this, "txtFile"};
    Ctl<CommandButton> Command4{this, "Command4"}; // "File"
    Ctl<CommandButton> Command3{this, "Command3"}; // "Play"
    Ctl<CommandButton> Command2{this, "Command2"}; // "Stop"
    Ctl<CommandButton> Command5{this, "Command5"}; // "Resume"
    Ctl<Slider> H1{this, "H1"};

    CtlArray<Frame> Group{this, "Group"};               // the frames around the controls, by index
    CtlArray<Label> CaptionLabel{this, "CaptionLabel"}; // fixed captions beside the boxes

    Ctl<Timer> Timer1{this, "Timer1"};     // tester progress, 10 ms
    Ctl<Timer> Timer2{this, "Timer2"};     // clock and fixed minutes, 1 s
    Ctl<Timer> Timer3{this, "Timer3"};     // the break's end count, 1 ms
    Ctl<Timer> Timer4{this, "Timer4"};     // weekday times, 1 s
    Ctl<Timer> TimerPTT{this, "TimerPTT"}; // PTT display, 100 ms
    Ctl<Timer> Beacon1{this, "Beacon1"};   // file beacon
    Ctl<Timer> Beacon7{this, "Beacon7"};   // CW ident
    Ctl<Timer> Beacon8{this, "Beacon8"};   // breaks

    // The sequencer: hands the next file of the series to the engine, or ends the series.
    void qq0zz();
    void SaveData();
    // The file tester.
    bool LoadFile(bool reload);
    void CleanUp();
    void TXFile();

protected:
    void build() override;
    void onLoad() override;
    bool onCloseBox() override;
    void onUnload() override;
    void EchoLink_Closing() override;

private:
    std::vector<Setting> settings();
    SeriesPlayer& twin();
    bool engineIdle();
    void paintPtt(const QString& caption, uint32_t colour);

    void Beacon1_Timer();
    void Timer2_Timer();
    void Timer4_Timer();
    void TimerPTT_Timer();
    void Beacon7_Timer();
    void SendCW_Click();
    void Beacon8_Timer();
    void Timer3_Timer();
    void Text6_Change();
    void Command3_Click();
    void Command2_Click();
    void Command5_Click();
    void Timer1_Timer();

    AudioFilePlayer& graph();

    const Instance instance_;
    CountdownBeacon fileBeacon_{CountdownRows::FileBeacon, BeaconPeriod1, BeaconSeconds1, &StopClock1,
                                Beacon1};
    CountdownBeacon ident_{CountdownRows::SeriesIdent, BeaconPeriod7, BeaconSeconds7, &StopClock7, Beacon7};
    CountdownBeacon breaks_{CountdownRows::TransmitBreak, BeaconPeriod8, BeaconSeconds8, &StopClock8,
                            Beacon8};
    // The breaks stop and put back the tester's file.
    BreakPause pause_{StopClock8, Text6, Label18, Timer3};
    // The fixed minutes of the hour, quarters and half hour: each acts once per matching second.
    std::array<SecondLatch, 3> fixedMinutes_ = SecondLatch::row<3>(*this);
    WeekdaySchedule schedule_{
        {&Sun, &Mon, &Tue, &Wed, &Thur, &Fri, &Sat}, {{&Hour, &Mins}, {&Text11, &Text12}}, "15"};

    // The tester's player and the file it holds.
    std::unique_ptr<AudioFilePlayer> player_;
    QString loadedPath_;
};

class Form12 : public SeriesPlayer {
public:
    explicit Form12(Suite& suite);
};

class Form11 : public SeriesPlayer {
public:
    explicit Form11(Suite& suite);
};
