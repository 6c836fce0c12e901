#pragma once
// The talking clock: it speaks the time on the air in recorded voices through a player of its
// own, keying the transmitter itself; plays a beacon file through the transmit engine on a
// schedule and every so many minutes; and runs a transmitter fan on a serial line.
#include "host/countdown_beacon.h"
#include "host/host_window.h"

#include <memory>
#include <optional>

class AudioFilePlayer;

class Form20 : public HostWindow {
public:
    explicit Form20(Suite& suite);
    ~Form20() override;

    // ---- outside the tabs ----
    Ctl<Slider> V1{this, "V1"}; // the clock's volume, -3000 to 0
    Ctl<TextBox> VolSet{this, "VolSet"};
    Ctl<Slider> V2{this, "V2"}; // the speed, 200 (top) to 10, in percent
    Ctl<TextBox> SpeedSet{this, "SpeedSet"};
    Ctl<Slider> H2{this, "H2"}; // the balance, -5000 to 5000
    Ctl<Slider> H1{this, "H1"}; // the position in whole seconds
    // Duration, position and the loaded duration, in seconds as number texts.
    Ctl<TextBox> Text1{this, "Text1"}, Text2{this, "Text2"}, Text3{this, "Text3"};
    Ctl<CommandButton> Command1{this, "Command1"};       // "Play"
    Ctl<CommandButton> Command9{this, "Command9"};       // "Defalt Voice 1"
    Ctl<CommandButton> Command5{this, "Command5"};       // "Save"
    Ctl<CommandButton> SaveAndExit{this, "SaveAndExit"}; // " Hide"
    // "PTT ON" while the clock keys the transmitter; the engine leaves the transmitter alone then.
    Ctl<Label> PTT{this, "PTT"};
    Ctl<Label> PTT2{this, "PTT2"}, PTT3{this, "PTT3"}; // the node's transmitter
    // The hour, minutes and AM/PM that the spoken time reads, filled by the schedule.
    Ctl<TextBox> HH{this, "HH"}, MM{this, "MM"}, AM_PM{this, "AM_PM"};
    Ctl<TabControl> SSTab1{this, "SSTab1"};

    // ---- "Time Setup" ----
    Ctl<Label> ShowTheTime{this, "ShowTheTime"};
    Ctl<Label> PTT6{this, "PTT6"};                   // the repeater's transmit indicator
    Ctl<TextBox> FileLocation{this, "FileLocation"}; // the chosen voice's folder
    Ctl<OptionButton> OptionMP3{this, "OptionMP3"}, OptionWAV{this, "OptionWAV"};
    Ctl<OptionButton> Option1{this, "Option1"}, Option2{this, "Option2"}; // 12 / 24 hours
    Ctl<CheckBox> OnHour{this, "OnHour"}, QuarterHour{this, "QuarterHour"}, HalfHour{this, "HalfHour"};
    // The five voices.
    Ctl<OptionButton> Option3{this, "Option3"}, Option4{this, "Option4"}, Option7{this, "Option7"},
        Option8{this, "Option8"}, Option10{this, "Option10"};
    // The preamble: one bell, two bells, or a greeting.
    Ctl<OptionButton> Option5{this, "Option5"}, Option6{this, "Option6"}, Option9{this, "Option9"};
    Ctl<CheckBox> Check1{this, "Check1"}; // "Hr / Min": the words for hour and minutes
    Ctl<CheckBox> AMPM{this, "AMPM"};
    Ctl<CheckBox> Check2{this, "Check2"}; // the preamble
    Ctl<TextBox> DTMFTime{this, "DTMFTime"};
    Ctl<CommandButton> Command29{this, "Command29"}; // "Say The Time"

    // ---- "Time Audio Files Location": each voice's folder, file type and "Default" ----
    Ctl<TextBox> Text4{this, "Text4"}, Text5{this, "Text5"}, Text6{this, "Text6"}, Text7{this, "Text7"},
        Text8{this, "Text8"};
    Ctl<OptionButton> Option11{this, "Option11"}, Option12{this, "Option12"}, Option13{this, "Option13"},
        Option14{this, "Option14"}, Option15{this, "Option15"}, Option16{this, "Option16"},
        Option17{this, "Option17"}, Option18{this, "Option18"}, Option19{this, "Option19"},
        Option20{this, "Option20"};
    Ctl<CommandButton> Command3{this, "Command3"}, Command4{this, "Command4"}, Command6{this, "Command6"},
        Command7{this, "Command7"}, Command8{this, "Command8"};

    // ---- "Timed Beacon / Fan CTRL" ----
    Ctl<Label> ShowTheTime2{this, "ShowTheTime2"};
    Ctl<Label> PTT5{this, "PTT5"};
    Ctl<CheckBox> OnHour2{this, "OnHour2"}, QuarterHour2{this, "QuarterHour2"}, HalfHour2{this, "HalfHour2"};
    Ctl<CommandButton> Command10{this, "Command10"}; // "Test Play File"
    Ctl<TextBox> TXAudioFile{this, "TXAudioFile"};
    Ctl<CommandButton> Command2{this, "Command2"}; // "File"
    Ctl<CheckBox> StopClock3{this, "StopClock3"};
    Ctl<TextBox> BeaconPeriod3{this, "BeaconPeriod3"};
    Ctl<Label> BeaconSeconds3{this, "BeaconSeconds3"};
    Ctl<CheckBox> FanCTRL{this, "FanCTRL"};
    Ctl<OptionButton> UseDTR{this, "UseDTR"}, UseRTS{this, "UseRTS"};
    Ctl<TextBox> FanPeriod{this, "FanPeriod"}; // run-on minutes
    Ctl<Label> FanSeconds{this, "FanSeconds"};
    Ctl<Label> FanOnOff{this, "FanOnOff"};
    Ctl<CheckBox> DelayCTRL{this, "DelayCTRL"};
    Ctl<TextBox> DelayPeriod{this, "DelayPeriod"}; // start delay seconds
    Ctl<Label> DelaySeconds{this, "DelaySeconds"};

    CtlArray<Frame> Group{this, "Group"};
    CtlArray<Label> CaptionLabel{this, "CaptionLabel"};

    Ctl<Timer> Timer1{this, "Timer1"};   // progress, 10 ms
    Ctl<Timer> Timer2{this, "Timer2"};   // the announcement's sequencer, 1 ms
    Ctl<Timer> Timer3{this, "Timer3"};   // the schedule, 1 s
    Ctl<Timer> Timer4{this, "Timer4"};   // never started
    Ctl<Timer> Timer5{this, "Timer5"};   // the voice choice, 100 ms
    Ctl<Timer> Timer6{this, "Timer6"};   // transmit labels, 100 ms
    Ctl<Timer> Timer7{this, "Timer7"};   // the periodic beacon, 1 s
    Ctl<Timer> Timer8{this, "Timer8"};   // the fan's line lock, 1 ms
    Ctl<Timer> Timer9{this, "Timer9"};   // the fan's transmit watcher, 100 ms
    Ctl<Timer> Timer10{this, "Timer10"}; // the repeater indicator copy, 1 ms
    Ctl<Timer> Beacon8{this, "Beacon8"}; // the release, 1 s
    Ctl<Timer> FanDelay{this, "FanDelay"};
    Ctl<Timer> Fan{this, "Fan"};

    // The step the next load loads (empty until the first announcement), the step the sequencer
    // plays next, and 1 while an announcement runs.
    std::optional<int> PlayBox;
    int SayFile2 = 0;
    int StopTX = 0;

    // Starts an announcement.
    void SayAudioTime();
    // Loads the file of the step PlayBox names; false when the load failed (the announcement
    // has then ended). The argument is not used.
    bool LoadFile(int unused = 0);
    // Loads and starts the file of the step PlayBox names, keyed.
    void TXFile();
    void CleanUp();
    void FanOn();
    void SaveData();

protected:
    void build() override;
    void onLoad() override;
    bool onCloseBox() override;
    void onUnload() override;
    void EchoLink_DTMFString(const QString& digits) override;
    void EchoLink_Closing() override;

private:
    std::vector<Setting> settings();
    Setting numberSetting(const QString& key, const QString& def, Ctl<TextBox>& box, double min, double max);

    void start(int firstStep);
    QString fileOf(const QString& base) const;
    QString preambleFile(bool blankWithoutBell) const;
    bool keyingLoad(const QString& base, int successor);
    bool plainLoad(const QString& base, std::optional<int> successor);
    void lastLoad();
    void loadFailed();
    void endAnnouncement();
    void applyVolumeAndRate();
    void progress();
    void keyOn();

    void Timer2_Timer();
    void Beacon8_Timer();
    void Timer10_Timer();
    void Timer5_Timer();
    void Timer3_Timer();
    void Timer7_Timer();
    void Timer6_Timer();
    void beaconPlay();
    void Timer9_Timer();
    void FanDelay_Timer();
    void Fan_Timer();
    void switchFanOff();
    void DelayPeriod_Change();
    void FanPeriod_Change();

    CountdownBeacon beacon_{CountdownRows::ClockBeacon, BeaconPeriod3, BeaconSeconds3, &StopClock3, Timer7};
    std::unique_ptr<AudioFilePlayer> player_;
    QString loadedPath_;
    // The time text of the schedule's last action: one action per matching second.
    QString lastScheduled_;
    // The line the fan raised and has not dropped since (the program's end drops it).
    enum class FanLine { None, Dtr, Rts } fanRaised_ = FanLine::None;
};
