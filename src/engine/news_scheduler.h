#pragma once
// The news scheduler: three news files, each started on a weekly schedule (with an optional
// one-minute warning), by DTMF code or by hand, and played again at intervals by three file
// beacons. Every start goes through the transmit engine; a scheduled or hand-played start is a
// news bulletin (NodeStatus first), which the engine closes with the end announcement.
#include "host/countdown_beacon.h"
#include "host/host_window.h"
#include "host/weekday_schedule.h"

#include <array>
#include <memory>
#include <optional>

// A news bulletin's state (Form24::qq0zz2), which the transmit engine moves on.
namespace NewsState {
constexpr int Playing = 0; // the engine plays the bulletin
constexpr int Armed = 1;   // started: the engine's next file is the bulletin
constexpr int Ended = 2;   // its end announcement is on its way
constexpr int Idle = 3;
} // namespace NewsState

class Form24 : public HostWindow {
public:
    explicit Form24(Suite& suite);
    ~Form24() override;

    // A news bulletin's state (NewsState above).
    int qq0zz2 = NewsState::Idle;
    // Set with qq0zz2 when a bulletin is started; the repeater window ignores one internet-audio event for
    // it.
    static constexpr int kNoRxToSkip = 0;
    static constexpr int kSkipOneRx = 1;
    int qq0zz = kNoRxToSkip;

    // ---- file 1 ----
    Ctl<TextBox> Text4{this, "Text4"};
    Ctl<CheckBox> Sun3{this, "Sun3"}, Mon3{this, "Mon3"}, Tue3{this, "Tue3"}, Wed3{this, "Wed3"},
        Thur3{this, "Thur3"}, Fri3{this, "Fri3"}, Sat3{this, "Sat3"};
    Ctl<Frame> Frame8{this, "Frame8"};
    Ctl<Frame> Frame9{this, "Frame9"};
    Ctl<TextBox> Hour3{this, "Hour3"}, Mins3{this, "Mins3"};
    Ctl<Frame> Frame1{this, "Frame1"};
    Ctl<TextBox> Hour33{this, "Hour33"}, Mins33{this, "Mins33"};
    Ctl<Frame> Frame10{this, "Frame10"};
    Ctl<CommandButton> Command3{this, "Command3"}; // File
    Ctl<CommandButton> Command1{this, "Command1"}; // Play
    Ctl<CommandButton> Command4{this, "Command4"}; // Stop
    Ctl<Frame> Frame7{this, "Frame7"};
    Ctl<TextBox> DTMFInfo3{this, "DTMFInfo3"};

    // ---- file 2 ----
    Ctl<TextBox> Text5{this, "Text5"};
    Ctl<CheckBox> Sun2{this, "Sun2"}, Mon2{this, "Mon2"}, Tue2{this, "Tue2"}, Wed2{this, "Wed2"},
        Thur2{this, "Thur2"}, Fri2{this, "Fri2"}, Sat2{this, "Sat2"};
    Ctl<Frame> Frame13{this, "Frame13"};
    Ctl<Frame> Frame14{this, "Frame14"};
    Ctl<TextBox> Hour2{this, "Hour2"}, Mins2{this, "Mins2"};
    Ctl<Frame> Frame2{this, "Frame2"};
    Ctl<TextBox> Hour22{this, "Hour22"}, Mins22{this, "Mins22"};
    Ctl<Frame> Frame15{this, "Frame15"};
    Ctl<CommandButton> Command6{this, "Command6"}; // File
    Ctl<CommandButton> Command7{this, "Command7"}; // Play
    Ctl<CommandButton> Command8{this, "Command8"}; // Stop
    Ctl<Frame> Frame12{this, "Frame12"};
    Ctl<TextBox> DTMFInfo2{this, "DTMFInfo2"};

    // ---- file 3 ----
    Ctl<TextBox> Text7{this, "Text7"};
    Ctl<CheckBox> Sun{this, "Sun"}, Mon{this, "Mon"}, Tue{this, "Tue"}, Wed{this, "Wed"}, Thur{this, "Thur"},
        Fri{this, "Fri"}, Sat{this, "Sat"};
    Ctl<Frame> Frame17{this, "Frame17"};
    Ctl<Frame> Frame18{this, "Frame18"};
    Ctl<TextBox> Hour{this, "Hour"}, Mins{this, "Mins"};
    Ctl<Frame> Frame3{this, "Frame3"};
    Ctl<TextBox> Hour00{this, "Hour00"}, Mins00{this, "Mins00"};
    Ctl<Frame> Frame19{this, "Frame19"};
    Ctl<CommandButton> Command12{this, "Command12"}; // File
    Ctl<CommandButton> Command13{this, "Command13"}; // Play
    Ctl<CommandButton> Command9{this, "Command9"};   // Stop
    Ctl<Frame> Frame16{this, "Frame16"};
    Ctl<TextBox> DTMFInfo{this, "DTMFInfo"};

    // ---- the file beacons ----
    Ctl<Frame> Frame11{this, "Frame11"};
    Ctl<TextBox> BeaconPeriod1{this, "BeaconPeriod1"};
    Ctl<Label> BeaconSeconds1{this, "BeaconSeconds1"};
    Ctl<CheckBox> StopClock1{this, "StopClock1"};
    Ctl<Frame> Frame6{this, "Frame6"};
    Ctl<TextBox> BeaconPeriod2{this, "BeaconPeriod2"};
    Ctl<Label> BeaconSeconds2{this, "BeaconSeconds2"};
    Ctl<CheckBox> StopClock2{this, "StopClock2"};
    Ctl<Frame> Frame20{this, "Frame20"};
    Ctl<TextBox> BeaconPeriod3{this, "BeaconPeriod3"};
    Ctl<Label> BeaconSeconds3{this, "BeaconSeconds3"};
    Ctl<CheckBox> StopClock3{this, "StopClock3"};

    // ---- volume and status ----
    Ctl<Frame> Frame4{this, "Frame4"};
    Ctl<Slider> V1{this, "V1"};
    Ctl<Label> Label1{this, "Label1"};
    Ctl<Label> Label5{this, "Label5"};
    Ctl<Label> Label7{this, "Label7"};
    Ctl<Label> Label6{this, "Label6"};
    Ctl<Label> PTT{this, "PTT"};
    Ctl<Label> ShowTime{this, "ShowTime"};
    Ctl<TextBox> VolSet{this, "VolSet"};

    // ---- node status and window buttons ----
    Ctl<Frame> Frame5{this, "Frame5"};
    Ctl<CheckBox> WarnCheck{this, "WarnCheck"};
    Ctl<CheckBox> DisconnectAll{this, "DisconnectAll"};
    Ctl<CheckBox> ListAsBusyCheck{this, "ListAsBusyCheck"};
    Ctl<CommandButton> SaveAndExit{this, "SaveAndExit"}; // Hide
    Ctl<CommandButton> Command5{this, "Command5"};       // Save

    Ctl<Timer> Timer2{this, "Timer2"};
    Ctl<Timer> Beacon1{this, "Beacon1"};
    Ctl<Timer> Beacon2{this, "Beacon2"};
    Ctl<Timer> Beacon3{this, "Beacon3"};

    // Marks the start of a news bulletin: the engine's next start claims it.
    void NodeStatus();
    void SaveData();

    static const QString kWarnNewsFile;
    static const QString kWarningText;

protected:
    void build() override;
    void onLoad() override;
    bool onCloseBox() override;
    void EchoLink_Closing() override;
    void EchoLink_DTMFString(const QString& digits) override;

private:
    // One news file's controls and its schedule state (which outlives unloads).
    struct NewsFile {
        Ctl<TextBox>* file;
        std::array<Ctl<CheckBox>*, 7> days;
        Ctl<TextBox>* hour1;
        Ctl<TextBox>* mins1;
        Ctl<TextBox>* code;
        std::unique_ptr<WeekdaySchedule> schedule;
    };

    std::vector<Setting> settings();
    void buildFile(int k, int top);
    void Timer2_Timer();
    void V1_Change();
    // Starts a file through the engine: its path, TXFile, then the window's volume.
    void startFile(const QString& path);
    void setEngineVolume();
    void play(int k);
    void stop();
    void beaconTurn(int k);
    // The warning time of a file's time 1, or none when its boxes do not make a time of day.
    std::optional<QTime> warningTime(const NewsFile& f);

    std::array<NewsFile, 3> files_;
    // Each file's warning, a minute before its first time.
    std::array<SecondLatch, 3> warningLatches_ = SecondLatch::row<3>(*this);
    std::array<std::unique_ptr<CountdownBeacon>, 3> beacons_;
    // Which minutes boxes changed while the settings were read.
    std::array<bool, 3> periodSet_{};
};
