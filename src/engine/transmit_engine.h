#pragma once
// The transmit engine and news player window: every audio tool plays its files on the air through
// it. A caller writes txtFile, calls TXFile and, except the series players, sets V1; the engine is
// idle while Label2 and Label3 read the same.
#include "audio/audio_system.h"
#include "host/break_pause.h"
#include "host/countdown_beacon.h"
#include "host/host_window.h"

#include <functional>
#include <memory>

class Form1 : public HostWindow {
public:
    explicit Form1(Suite& suite);
    ~Form1() override;

    // "Audio File 1" frame
    Ctl<Frame> Frame1{this, "Frame1"};
    Ctl<TextBox> txtFile{this, "txtFile"};
    Ctl<CommandButton> Command4{this, "Command4"}; // File
    Ctl<CommandButton> Command3{this, "Command3"}; // Play
    Ctl<CommandButton> Command2{this, "Command2"}; // Stop
    Ctl<CommandButton> Command5{this, "Command5"}; // Resume
    Ctl<Label> PTT{this, "PTT"};
    // "Player Progress" frame
    Ctl<Frame> Frame2{this, "Frame2"};
    Ctl<Slider> H1{this, "H1"};
    Ctl<TextBox> Text1{this, "Text1"};             // time left
    Ctl<TextBox> Text2{this, "Text2"};             // time used
    Ctl<TextBox> Text3{this, "Text3"};             // length
    Ctl<CommandButton> Command9{this, "Command9"}; // Stop Player
    Ctl<Label> PTT2{this, "PTT2"};
    // "Volume" and "Speed" frames
    Ctl<Frame> Frame3{this, "Frame3"};
    Ctl<Slider> V1{this, "V1"};
    Ctl<TextBox> VolSet{this, "VolSet"};
    Ctl<TextBox> TempVolSet{this, "TempVolSet"};
    Ctl<Frame> Frame4{this, "Frame4"};
    Ctl<Slider> V2{this, "V2"};
    Ctl<TextBox> SpeedSet{this, "SpeedSet"};
    // Transmission breaks frame
    Ctl<Frame> Frame5{this, "Frame5"};
    Ctl<CheckBox> StopClock8{this, "StopClock8"};
    Ctl<TextBox> BeaconPeriod8{this, "BeaconPeriod8"};
    Ctl<Label> BeaconSeconds8{this, "BeaconSeconds8"};
    Ctl<TextBox> Text6{this, "Text6"};
    Ctl<Label> Label19{this, "Label19"};
    Ctl<CheckBox> AddDelay{this, "AddDelay"};
    Ctl<CommandButton> Command10{this, "Command10"}; // Hide
    Ctl<CommandButton> Command11{this, "Command11"}; // Save Settings
    // Engine state read by every window: time left, position, length (seconds as text).
    Ctl<Label> Label1{this, "Label1"};
    Ctl<Label> Label2{this, "Label2"};
    Ctl<Label> Label3{this, "Label3"};
    Ctl<Timer> Timer1{this, "Timer1"};
    Ctl<Timer> Timer2{this, "Timer2"};
    Ctl<Timer> Timer3{this, "Timer3"};
    Ctl<Timer> Timer4{this, "Timer4"};
    Ctl<Timer> Beacon8{this, "Beacon8"};
    // The captions beside the boxes and the sliders' scale marks.
    CtlArray<Label> CaptionLabel{this, "CaptionLabel"};

    // Whether the file being sent is a courtesy file of the repeater window.
    static constexpr int kOtherFile = 0;
    static constexpr int kCourtesyFile = 1;
    int qq0zz = kOtherFile;
    // 1 while a transmission break holds the file paused.
    int TempDelay = 0;

    // Plays txtFile on the air; returns as soon as the file runs.
    void TXFile();
    // Stops and releases the file, labels to "0", unkeys.
    void StopFile();
    // Loads txtFile (or the file chosen in the dialog when it is empty); true when a player was
    // built for it. Shows its own messages.
    bool LoadFile(bool reload);
    // Releases the player.
    void CleanUp();
    void SaveData();
    // The key-up and courtesy pauses; they block everything while they last, and only while
    // AddDelay is ticked.
    void Sleep();
    void Sleep2();
    void Sleep3();

    // Seconds as "hh:mm:ss".
    static QString FormatPlayTime(double seconds);

    // The pauses' lengths, in the ratio the courtesy delays were tuned to.
    static constexpr int kKeyUpPauseMs = 400;
    static constexpr int kCourtesyPause1Ms = 200;
    static constexpr int kCourtesyPause2Ms = 300;
    // Blocks for the given milliseconds (a real sleep; tests record it instead).
    std::function<void(int ms)> blockingPause;

    // The player of the file now loaded, or null.
    AudioFilePlayer* player() const { return player_.get(); }
    // The dialog's filter for choosing a file to play.
    static const QString kLoadFilter;
    static const QString kEndNewsFile;

protected:
    void build() override;
    void onLoad() override;
    bool onCloseBox() override;
    void onUnload() override;

private:
    AudioFilePlayer& graph();
    bool isIdle();
    void claimNews();
    void Timer1_Timer();
    void Timer2_Timer();
    void Timer3_Timer();
    void Timer4_Timer();
    void Beacon8_Timer();
    void V1_Change();
    void V2_Change();
    void Text6_Change();
    void StopClock8_Click();
    void endPause(BreakPause::End end);
    void paintIndicators();
    void pause(int ms);
    std::vector<Setting> settings();
    MsgResult loadMessage(const QString& text, MsgIcon icon);

    std::unique_ptr<AudioFilePlayer> player_;
    QString loadedPath_;
    QString dialogFileName_;
    // A load's dialog or message is open: a further load fails at once instead of stacking.
    bool loadPromptOpen_ = false;
    // The loaded file has been run since it was loaded: only then may the engine hold the
    // transmitter keyed for the time left.
    bool runSinceLoad_ = false;
    CountdownBeacon breaks_;
    BreakPause pause_{StopClock8, Text6, Label19, Timer4};
};
