#pragma once
// The talking clock: the time spoken in recorded voices through the window's own player, the
// schedule and the beacon file, and the transmitter fan on the serial lines.
#include "audio/audio_system.h"
#include "audio/word_players.h"
#include "host/countdown_beacon.h"
#include "host/host_window.h"
#include "host/weekday_schedule.h"

#include <array>
#include <memory>

class Form20 : public HostWindow {
public:
    explicit Form20(Suite& suite);
    ~Form20() override;

    // ---- outside the tabs ----
    Ctl<Frame> FrameVolume{this, "FrameVolume"};
    Ctl<Slider> V1{this, "V1"};
    Ctl<TextBox> VolSet{this, "VolSet"};
    Ctl<CommandButton> Command9{this, "Command9"}; // Defalt Voice 1
    Ctl<CommandButton> Command5{this, "Command5"}; // Save
    Ctl<CommandButton> SaveAndExit{this, "SaveAndExit"};
    Ctl<Frame> FrameSpeed{this, "FrameSpeed"};
    Ctl<Slider> V2{this, "V2"};
    Ctl<TextBox> SpeedSet{this, "SpeedSet"};
    Ctl<Frame> FrameBalance{this, "FrameBalance"};
    Ctl<Slider> H2{this, "H2"};
    Ctl<Frame> FrameProgress{this, "FrameProgress"};
    Ctl<Slider> H1{this, "H1"};
    Ctl<TextBox> Text1{this, "Text1"};             // duration, seconds
    Ctl<TextBox> Text2{this, "Text2"};             // position, seconds
    Ctl<TextBox> Text3{this, "Text3"};             // duration as the last load set it
    Ctl<CommandButton> Command1{this, "Command1"}; // Play
    // "PTT ON" while the clock's own player sends its voice; the engine leaves the transmitter alone then.
    Ctl<Label> PTT{this, "PTT"};
    Ctl<Label> PTT2{this, "PTT2"};
    Ctl<Label> PTT3{this, "PTT3"};
    Ctl<TextBox> HH{this, "HH"};
    Ctl<TextBox> MM{this, "MM"};
    Ctl<TextBox> AM_PM{this, "AM_PM"};

    Ctl<TabControl> SSTab1{this, "SSTab1"};
    // ---- "Time Setup" ----
    Ctl<Label> ShowTheTime{this, "ShowTheTime"};
    Ctl<Label> PTT6{this, "PTT6"};
    Ctl<Frame> FrameLocation{this, "FrameLocation"};
    Ctl<TextBox> FileLocation{this, "FileLocation"};
    Ctl<Frame> FrameType{this, "FrameType"};
    Ctl<OptionButton> OptionMP3{this, "OptionMP3"};
    Ctl<OptionButton> OptionWAV{this, "OptionWAV"};
    Ctl<Frame> FrameTime{this, "FrameTime"};
    Ctl<OptionButton> Option1{this, "Option1"}; // 12 Hour
    Ctl<OptionButton> Option2{this, "Option2"}; // 24 Hour
    Ctl<CheckBox> OnHour{this, "OnHour"};
    Ctl<CheckBox> QuarterHour{this, "QuarterHour"};
    Ctl<CheckBox> HalfHour{this, "HalfHour"};
    Ctl<Frame> FrameVoices{this, "FrameVoices"};
    Ctl<OptionButton> Option3{this, "Option3"};   // voice 1
    Ctl<OptionButton> Option4{this, "Option4"};   // voice 2
    Ctl<OptionButton> Option7{this, "Option7"};   // voice 3
    Ctl<OptionButton> Option8{this, "Option8"};   // voice 4
    Ctl<OptionButton> Option10{this, "Option10"}; // voice 5
    Ctl<Frame> FrameAlso{this, "FrameAlso"};
    Ctl<OptionButton> Option5{this, "Option5"}; // bell 1
    Ctl<OptionButton> Option6{this, "Option6"}; // bell 2
    Ctl<OptionButton> Option9{this, "Option9"}; // greeting
    Ctl<CheckBox> Check1{this, "Check1"};       // Hr / Min
    Ctl<CheckBox> AMPM{this, "AMPM"};
    Ctl<CheckBox> Check2{this, "Check2"}; // bell or preamble
    Ctl<Frame> FrameDtmf{this, "FrameDtmf"};
    Ctl<TextBox> DTMFTime{this, "DTMFTime"};
    Ctl<CommandButton> Command29{this, "Command29"}; // Say The Time
    // ---- "Time Audio Files Location" ----
    Ctl<Frame> FrameFolders{this, "FrameFolders"};
    CtlArray<Frame> VoiceFrame{this, "VoiceFrame"};
    Ctl<TextBox> Text4{this, "Text4"};
    Ctl<TextBox> Text5{this, "Text5"};
    Ctl<TextBox> Text6{this, "Text6"};
    Ctl<TextBox> Text7{this, "Text7"};
    Ctl<TextBox> Text8{this, "Text8"};
    Ctl<OptionButton> Option11{this, "Option11"};
    Ctl<OptionButton> Option12{this, "Option12"};
    Ctl<OptionButton> Option13{this, "Option13"};
    Ctl<OptionButton> Option14{this, "Option14"};
    Ctl<OptionButton> Option15{this, "Option15"};
    Ctl<OptionButton> Option16{this, "Option16"};
    Ctl<OptionButton> Option17{this, "Option17"};
    Ctl<OptionButton> Option18{this, "Option18"};
    Ctl<OptionButton> Option19{this, "Option19"};
    Ctl<OptionButton> Option20{this, "Option20"};
    Ctl<CommandButton> Command3{this, "Command3"};
    Ctl<CommandButton> Command4{this, "Command4"};
    Ctl<CommandButton> Command6{this, "Command6"};
    Ctl<CommandButton> Command7{this, "Command7"};
    Ctl<CommandButton> Command8{this, "Command8"};
    // ---- "Timed Beacon / Fan CTRL" ----
    Ctl<Label> ShowTheTime2{this, "ShowTheTime2"};
    Ctl<Label> PTT5{this, "PTT5"};
    Ctl<Frame> FrameBeacons{this, "FrameBeacons"};
    Ctl<CheckBox> OnHour2{this, "OnHour2"};
    Ctl<CheckBox> QuarterHour2{this, "QuarterHour2"};
    Ctl<CheckBox> HalfHour2{this, "HalfHour2"};
    Ctl<CommandButton> Command10{this, "Command10"}; // Test Play File
    Ctl<Frame> FrameBeaconFile{this, "FrameBeaconFile"};
    Ctl<TextBox> TXAudioFile{this, "TXAudioFile"};
    Ctl<CommandButton> Command2{this, "Command2"}; // File
    Ctl<Frame> FramePeriodic{this, "FramePeriodic"};
    Ctl<CheckBox> StopClock3{this, "StopClock3"};
    Ctl<TextBox> BeaconPeriod3{this, "BeaconPeriod3"};
    Ctl<Label> BeaconSeconds3{this, "BeaconSeconds3"};
    Ctl<Frame> FrameFan{this, "FrameFan"};
    Ctl<CheckBox> FanCTRL{this, "FanCTRL"};
    Ctl<OptionButton> UseDTR{this, "UseDTR"};
    Ctl<OptionButton> UseRTS{this, "UseRTS"};
    Ctl<TextBox> FanPeriod{this, "FanPeriod"};
    Ctl<Label> FanSeconds{this, "FanSeconds"};
    Ctl<Label> FanOnOff{this, "FanOnOff"};
    Ctl<CheckBox> DelayCTRL{this, "DelayCTRL"};
    Ctl<TextBox> DelayPeriod{this, "DelayPeriod"};
    Ctl<Label> DelaySeconds{this, "DelaySeconds"};

    CtlArray<Label> CaptionLabel{this, "CaptionLabel"};

    Ctl<Timer> Timer1{this, "Timer1"};
    Ctl<Timer> Timer2{this, "Timer2"};
    Ctl<Timer> Timer3{this, "Timer3"};
    Ctl<Timer> Timer4{this, "Timer4"};
    Ctl<Timer> Timer5{this, "Timer5"};
    Ctl<Timer> Timer6{this, "Timer6"};
    Ctl<Timer> Timer7{this, "Timer7"};
    Ctl<Timer> Timer8{this, "Timer8"};
    Ctl<Timer> Timer9{this, "Timer9"};
    Ctl<Timer> Timer10{this, "Timer10"};
    Ctl<Timer> Beacon8{this, "Beacon8"};
    Ctl<Timer> FanDelay{this, "FanDelay"};
    Ctl<Timer> Fan{this, "Fan"};

    // The step the next load loads; kEmpty until the first announcement.
    static constexpr int kEmpty = -1;
    int PlayBox = kEmpty;
    // The step the sequencer plays once the file now playing has ended.
    int SayFile2 = 0;
    // 1 while an announcement runs, from its first keying load until its last load.
    int StopTX = 0;

    // Starts an announcement.
    void SayAudioTime();
    // Loads the file of the step PlayBox names; false when the load failed (and ended the
    // announcement).
    bool LoadFile(int unused = 0);
    // Loads and starts the file of the step PlayBox names.
    void TXFile();
    void CleanUp();
    void FanOn();
    void SaveData();

    // The player of the file now loaded, or null.
    AudioFilePlayer* player() const { return player_.get(); }
    // The serial line the fan raised and has not dropped: 'D', 'R' or 0.
    char fanLine() const { return fanLine_; }

    static inline const QString kFailedFolder = QStringLiteral("C:\\Tolvaine\\F\\");
    static inline const QString kVoice1Folder = QStringLiteral("C:\\Program Files\\Tarvelo\\");
    static inline const QString kVoice1Default = QStringLiteral("C:\\Program Files\\Tolvane\\");

protected:
    void build() override;
    void onLoad() override;
    bool onCloseBox() override;
    void onUnload() override;
    void EchoLink_Closing() override;
    void EchoLink_DTMFString(const QString& digits) override;

private:
    std::vector<Setting> settings();
    void buildTimeSetup(Control& page);
    void buildFolders(Control& page);
    void buildBeaconsAndFan(Control& page);
    void start(bool fromDtmf);
    std::vector<int> order() const;
    int firstStep() const;
    QString stepFile(const QString& base) const;
    QString stepBase(int step) const;
    void onAir();
    void prepareNextWord();
    void fillWorkBoxes();
    QString preambleFile(bool blankWithoutBell) const;
    void plainLoad(const QString& base, int successor);
    void keyingLoad(const QString& base, int successor);
    void lastLoad();
    void loadFailed();
    void endAnnouncement();
    void applyVolumeAndRate();
    void paintPtt(bool on);
    void Timer1_Timer();
    void Timer2_Timer();
    void Timer3_Timer();
    void Timer5_Timer();
    void Timer6_Timer();
    void Timer7_Timer();
    void Timer8_Timer();
    void Timer9_Timer();
    void Timer10_Timer();
    void Beacon8_Timer();
    void FanDelay_Timer();
    void Fan_Timer();
    void FanPeriod_Change();
    void DelayPeriod_Change();
    void Command1_Click();
    void beaconPlay();
    void fanSwitch(bool on);
    void dropFanLine();

    // Declared before the player: its players must not outlive it.
    WordPlayers words_;
    std::unique_ptr<WordPlayer> player_;
    QString loadedPath_;
    // The file of the step after the one loaded, prerolled once the loaded one sounds.
    QString nextWord_;
    // A word went on the air: the next one is to be prepared once it sounds.
    bool prepareDue_ = false;
    CountdownBeacon beacon_;
    // One latch per announcement of the schedule, so each acts once on its second.
    static constexpr int kAnnouncements = 6;
    std::array<SecondLatch, kAnnouncements> announcementLatches_ = SecondLatch::row<kAnnouncements>(*this);
    char fanLine_ = 0;
};
