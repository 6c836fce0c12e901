#pragma once
// Courtesy tones, kerchunk filter, idents, time-outs, the repeater keying line and the parrot.
// The transmit engine, the main window and the talking clock read its status indicators and
// options.
#include "host/countdown_beacon.h"
#include "host/host_window.h"

class Form22 : public HostWindow {
public:
    explicit Form22(Suite& suite);

    // ---- status strip ----
    Ctl<Frame> Frame3{this, "Frame3"};
    Ctl<TextBox> Kerchunk{this, "Kerchunk"};
    Ctl<TextBox> RFUser{this, "RFUser"};
    Ctl<TextBox> PTT1{this, "PTT1"};
    Ctl<TextBox> TimeOutLabel{this, "TimeOutLabel"};
    Ctl<Label> PTT{this, "PTT"};

    Ctl<TabControl> SSTab1{this, "SSTab1"};

    // ---- page "Curtesy ID's" ----
    Ctl<Frame> Frame2{this, "Frame2"};
    Ctl<CheckBox> Check1{this, "Check1"};
    Ctl<TextBox> CourtesyID{this, "CourtesyID"};
    Ctl<TextBox> IPCourtesy{this, "IPCourtesy"};
    Ctl<TextBox> KerchunkWait{this, "KerchunkWait"};
    Ctl<TextBox> HangTime{this, "HangTime"};
    Ctl<Label> OK2Kerchunk{this, "OK2Kerchunk"};
    Ctl<TextBox> RFTone{this, "RFTone"};
    Ctl<TextBox> InetTone{this, "InetTone"};
    Ctl<TextBox> NoStationConnected{this, "NoStationConnected"};
    Ctl<CheckBox> NoCon{this, "NoCon"};
    Ctl<Label> HowManyConnected{this, "HowManyConnected"};
    Ctl<CommandButton> Command1{this, "Command1"};   // File (RF)
    Ctl<CommandButton> Command6{this, "Command6"};   // File (internet)
    Ctl<CommandButton> Command14{this, "Command14"}; // File (no connects)
    Ctl<CommandButton> Command7{this, "Command7"};   // Test (RF)
    Ctl<CommandButton> Command8{this, "Command8"};   // Test (internet)
    Ctl<CommandButton> Command15{this, "Command15"}; // Test (no connects)
    Ctl<CommandButton> Command10{this, "Command10"}; // Test RF CW letter
    Ctl<CommandButton> Command11{this, "Command11"}; // Test internet CW letter
    Ctl<Frame> Frame4{this, "Frame4"};
    Ctl<OptionButton> Option1{this, "Option1"}; // CW
    Ctl<OptionButton> Option2{this, "Option2"}; // Audio
    Ctl<Frame> Frame5{this, "Frame5"};
    Ctl<OptionButton> Option3{this, "Option3"}; // Delay 1
    Ctl<OptionButton> Option4{this, "Option4"}; // Delay 2
    Ctl<OptionButton> Option5{this, "Option5"}; // None
    Ctl<Frame> Frame11{this, "Frame11"};
    Ctl<Slider> V1{this, "V1"};
    Ctl<TextBox> VolSet{this, "VolSet"};
    Ctl<Frame> Frame6{this, "Frame6"};
    Ctl<OptionButton> Option6{this, "Option6"}; // Repeater
    Ctl<OptionButton> Option7{this, "Option7"}; // Link
    Ctl<Frame> Frame10{this, "Frame10"};
    Ctl<OptionButton> UseRTS{this, "UseRTS"};
    Ctl<OptionButton> UseDTR{this, "UseDTR"};
    Ctl<CommandButton> Command13{this, "Command13"}; // Save
    Ctl<CommandButton> Command9{this, "Command9"};   // Hide

    // ---- page "Repeater / Link - Timings" ----
    Ctl<Frame> Frame7{this, "Frame7"};
    Ctl<CheckBox> Check3{this, "Check3"};
    Ctl<TextBox> BeaconPeriod2{this, "BeaconPeriod2"};
    Ctl<Label> BeaconSeconds2{this, "BeaconSeconds2"};
    Ctl<CheckBox> Check6{this, "Check6"};
    Ctl<Frame> Frame9{this, "Frame9"};
    Ctl<CheckBox> Check4{this, "Check4"};
    Ctl<TextBox> BeaconPeriod3{this, "BeaconPeriod3"};
    Ctl<Label> BeaconSeconds3{this, "BeaconSeconds3"};
    Ctl<CheckBox> Check5{this, "Check5"};
    Ctl<Frame> Frame1{this, "Frame1"};
    Ctl<CheckBox> StopClock11{this, "StopClock11"};
    Ctl<TextBox> BeaconPeriod11{this, "BeaconPeriod11"};
    Ctl<Label> BeaconSeconds11{this, "BeaconSeconds11"};
    Ctl<TextBox> CallAudio{this, "CallAudio"};
    Ctl<CommandButton> Command2{this, "Command2"}; // Send ID (voice)
    Ctl<Frame> Frame8{this, "Frame8"};
    Ctl<CheckBox> StopClock7{this, "StopClock7"};
    Ctl<TextBox> BeaconPeriod7{this, "BeaconPeriod7"};
    Ctl<Label> BeaconSeconds7{this, "BeaconSeconds7"};
    Ctl<TextBox> Callsign{this, "Callsign"};
    Ctl<TextBox> CWCallsignLong{this, "CWCallsignLong"};
    Ctl<CheckBox> UseLongCheck{this, "UseLongCheck"};
    Ctl<TextBox> LongID{this, "LongID"};
    Ctl<CommandButton> SendCW{this, "SendCW"}; // Send ID (CW)
    Ctl<Frame> Frame12{this, "Frame12"};
    // The parrot's switch.
    Ctl<CheckBox> Stopclock{this, "Stopclock"};
    Ctl<TextBox> BeaconPeriod{this, "BeaconPeriod"};
    Ctl<Label> BeaconSeconds{this, "BeaconSeconds"};
    // The recorder's status while the parrot is on; the talking clock reads it.
    Ctl<TextBox> Text1{this, "Text1"};
    Ctl<TextBox> Text2{this, "Text2"}; // DTMF code: parrot on
    Ctl<TextBox> Text3{this, "Text3"}; // DTMF code: parrot off
    Ctl<CommandButton> Command5{this, "Command5"};
    Ctl<CommandButton> Command3{this, "Command3"}; // Save
    Ctl<CommandButton> Command4{this, "Command4"}; // Hide

    // The captions beside the boxes.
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
    Ctl<Timer> Beacon{this, "Beacon"};
    Ctl<Timer> Beacon7{this, "Beacon7"};
    Ctl<Timer> Beacon11{this, "Beacon11"};
    Ctl<Timer> TimeOutTimer{this, "TimeOutTimer"};
    Ctl<Timer> Kerchunker{this, "Kerchunker"};
    Ctl<Timer> KickBackCheck{this, "KickBackCheck"};

    // 1 from a time-out's first "TIME OUT" tick until its closing announcement.
    int qq0zz2 = 0;
    // 1 while a parrot recording of an RF over waits for its playback.
    int qq0zz3 = 0;
    int qq0zz4 = 0;
    // "1" while a CW ident waits for the local carrier to drop.
    QString IdentPending = QStringLiteral("0");
    // CW idents sent while "Use Long" is ticked since the last long one.
    int LongIDCount = 0;

    void SaveData();
    // The host speaks the ident text, then the mode's prompt.
    void SendVoiceID();
    // One CW ident, long or short by the rotation.
    void SendCWID();

    // The serial line the repeater keying has raised and not yet lowered.
    enum class KeyLine { None, Rts, Dtr };
    KeyLine raisedLine() const { return raised_; }
    // Lowers the line the keying raised, if any; a line this window did not raise is left alone.
    void lowerKeyingLine();

    static inline const QString kReceivingRf = QStringLiteral("Receiving  RF");
    static inline const QString kRxStandby = QStringLiteral("RX  Standby");
    static inline const QString kIpTxOn = QStringLiteral("IP  TX  ON");
    static inline const QString kIpTxOff = QStringLiteral("IP  TX  OFF");
    static inline const QString kRecorderStopped = QStringLiteral("AudioRecorder: stopped");
    static inline const QString kRecorderPlaying = QStringLiteral("AudioRecorder: playing");

protected:
    void build() override;
    void onLoad() override;
    bool onCloseBox() override;
    void EchoLink_Closing() override;
    void EchoLink_CarrierDetect(bool present) override;
    void EchoLink_RX(bool on) override;
    void EchoLink_DTMFString(const QString& digits) override;

private:
    std::vector<Setting> settings();
    void buildCourtesyPage(Control& page);
    void buildTimingsPage(Control& page);
    void V1_Change();
    void Timer2_Timer();
    void Timer3_Timer();
    void paintKerchunk();
    void Kerchunker_Timer();
    void KickBackCheck_Timer();
    void intervalChanged(Ctl<TextBox>& box, Ctl<Timer>& timer);
    void courtesyPlay(const QString& path);
    void pickFile(Ctl<TextBox>& box, bool paintPtt);
    void testPlay(Ctl<TextBox>& box);
    void testMorse(Ctl<TextBox>& box);
    void Beacon11_Timer();
    void Beacon7_Timer();
    void SendCW_Click();
    void TimeOutTimer_Timer();
    void Timer8_Timer();
    void Timer7_Timer();
    void Timer9_Timer();
    void Timer6_Timer();
    void Option6_Click();
    void Option7_Click();
    void Stopclock_Click();
    void Timer1_Timer();
    void Timer10_Timer();
    void Beacon_Timer();
    void endParrotOver();
    void paintPtt(bool on);

    CountdownBeacon voiceIdent_;
    CountdownBeacon cwIdent_;
    CountdownBeacon rfTimeOut_;
    CountdownBeacon ipTimeOut_;
    CountdownBeacon parrotIdle_;
    KeyLine raised_ = KeyLine::None;
};
