/*
 * Runs the repeater and link control window: it builds the courtesy and timing pages, keeps them
 * in kindral.ini, and drives the node through window timers and host events. Timer3 writes the
 * carrier state into RFUser's text. That text, PTT1's text and OK2Kerchunk's caption then act as
 * shared flags for the kerchunk filter, time-outs, idents, keying line and parrot. Five
 * CountdownBeacon objects each tie a period box, a seconds label, an enable control and a timer
 * together. The parrot records on RF carrier and plays back when the carrier drops.
 */
#include "repeater/repeater_control.h"

#include "engine/news_scheduler.h"
#include "engine/transmit_engine.h"
#include "host/audio_file_picker.h"
#include "host/channel_idle.h"
#include "repeater/audio_recorder.h"
#include "repeater/parrot_settings.h"
#include "runtime/colors.h"
#include "runtime/failures.h"
#include "runtime/vb.h"

#include <cmath>

namespace {

const QString kFile = QStringLiteral("kindral.ini");
const QString kPttOn = QStringLiteral("PTT ON");
const QString kPttOff = QStringLiteral("PTT OFF");
const QString kYes = QStringLiteral("Yes");
const QString kNo = QStringLiteral("No");
const QString kTimeOut = QStringLiteral("TIME OUT");
const QString kRunning = QStringLiteral("Running");
const QString kDefaultVolume = QStringLiteral("-1540");
// The 3-D light system colour behind the time-out indicator.
constexpr uint32_t kButtonLight = 0x80000016;
// The largest interval a window timer takes.
constexpr double kLongestInterval = 65535;

// A timer interval from a box: a whole number of milliseconds in the timers' range, or nothing.
std::optional<int> intervalFrom(const QString& text) {
    // Negatives, fractions and values above 65535 are refused: "250" gives 250, while "2.5" and
    // "70000" give nothing.
    if (!vb::isNumeric(text)) return std::nullopt;
    const double v = vb::toDouble(text);
    if (v < 0 || v > kLongestInterval || v != std::floor(v)) return std::nullopt;
    return int(v);
}

// The long CW ident is due: compared as numbers where both are numbers, so "10" means every tenth
// ident; as texts otherwise, so an empty count text means every ident.
bool longIdentDue(int count, const QString& every) {
    const QString countText = vb::str(count);
    // With "5" as the text, counts 1 to 4 are not due and count 5 is.
    if (vb::isNumeric(every)) return count >= vb::toDouble(every);
    return countText >= every;
}

} // namespace

// Each countdown is bound to its period box, seconds label, enable control and timer; the two
// time-outs use the time-out row and the other three use the beacon row.
Form22::Form22(Suite& suite)
    : HostWindow(suite, "Form22"),
      voiceIdent_(CountdownRows::RepeaterBeacon, BeaconPeriod11, BeaconSeconds11, &StopClock11, Beacon11),
      cwIdent_(CountdownRows::RepeaterBeacon, BeaconPeriod7, BeaconSeconds7, &StopClock7, Beacon7),
      rfTimeOut_(CountdownRows::RepeaterTimeOut, BeaconPeriod2, BeaconSeconds2, &Check3, TimeOutTimer),
      ipTimeOut_(CountdownRows::RepeaterTimeOut, BeaconPeriod3, BeaconSeconds3, &Check4, Timer8),
      parrotIdle_(CountdownRows::RepeaterBeacon, BeaconPeriod, BeaconSeconds, &Stopclock, Beacon) {}

// ---- the window ------------------------------------------------------------------------------

void Form22::build() {
    setClientSize(10800, 7800);

    auto& strip = Frame3.make(120, 60, 10560, 495);
    auto indicator = [&](Ctl<TextBox>& box, int left, const QString& text) {
        auto& b = box.make(left, 150, 1935, 285, &strip);
        b.setText(text);
        b.setLocked(true);
    };
    indicator(Kerchunk, 120, "Kerchunker Set");
    indicator(RFUser, 2160, kRxStandby);
    indicator(PTT1, 4200, kIpTxOff);
    indicator(TimeOutLabel, 6240, kRunning);
    // The time-out indicator starts on the light system colour, which Timer7 also keeps it on.
    TimeOutLabel.peek()->setBackColor(kButtonLight);
    auto& ptt = PTT.make(8280, 150, 1935, 285, &strip);
    ptt.setCaption(kPttOff);
    ptt.setAlignment(Qt::AlignCenter);

    auto& tabs = SSTab1.make(120, 660, 10560, 7020);
    Control* courtesy = tabs.addTab("Curtesy ID's");
    Control* timings = tabs.addTab("Repeater / Link - Timings");
    buildCourtesyPage(*courtesy);
    buildTimingsPage(*timings);

    // Timer7, Kerchunker and KickBackCheck carry a false flag; in this file they are switched on
    // by setEnabled(true) only on carrier changes or a time-out. Timer4 and Timer5 both repaint
    // the kerchunk indicator.
    makeTimers({{&Timer1, 100, [this] { Timer1_Timer(); }},
                {&Timer2, 100, [this] { Timer2_Timer(); }},
                {&Timer3, 1, [this] { Timer3_Timer(); }},
                {&Timer4, 10, [this] { paintKerchunk(); }},
                {&Timer5, 1, [this] { paintKerchunk(); }},
                {&Timer6, 10, [this] { Timer6_Timer(); }},
                {&Timer7, 1, [this] { Timer7_Timer(); }, false},
                {&Timer8, 1000, [this] { Timer8_Timer(); }},
                {&Timer9, 1000, [this] { Timer9_Timer(); }},
                {&Timer10, 1, [this] { Timer10_Timer(); }},
                {&Beacon, 1000, [this] { Beacon_Timer(); }},
                {&Beacon7, 1000, [this] { Beacon7_Timer(); }},
                {&Beacon11, 1000, [this] { Beacon11_Timer(); }},
                {&TimeOutTimer, 1000, [this] { TimeOutTimer_Timer(); }},
                {&Kerchunker, 5000, [this] { Kerchunker_Timer(); }, false},
                {&KickBackCheck, 500, [this] { KickBackCheck_Timer(); }, false}});
}

void Form22::buildCourtesyPage(Control& page) {
    int captions = 0;
    auto caption = [&](int left, int top, int width, Control& container, const QString& text) {
        // Caption labels form one indexed array, numbered from 0 on this page and from 100 on the
        // timings page, so the two pages use separate indexes.
        CaptionLabel.make(captions++, left, top, width, 255, &container).setCaption(text);
    };

    auto& f2 = Frame2.make(120, 120, 7440, 5160, &page);
    f2.setCaption("RF Timings ");
    auto& use = Check1.make(120, 270, 2400, 255, &f2);
    use.setCaption("Use Curtesy ID's");
    use.setValue(1);
    caption(120, 600, 1200, f2, "CW ID");
    caption(120, 900, 1200, f2, "RF CW ID");
    auto& rfLetter = CourtesyID.make(1320, 870, 615, 315, &f2);
    rfLetter.setText("K");
    rfLetter.setToolTip("RF CW Ident Letter");
    caption(120, 1260, 1200, f2, "Internet CW ID");
    auto& ipLetter = IPCourtesy.make(1320, 1230, 615, 315, &f2);
    ipLetter.setText("I");
    ipLetter.setToolTip("Internet CW Ident Letter");
    auto& testRf = Command10.make(2040, 870, 735, 315, &f2);
    testRf.setCaption("Test");
    testRf.setToolTip("Test RF CW ID");
    testRf.onClick = [this] { testMorse(CourtesyID); };
    auto& testIp = Command11.make(2040, 1230, 735, 315, &f2);
    testIp.setCaption("Test ");
    testIp.setToolTip("Test IP CW ID");
    testIp.onClick = [this] { testMorse(IPCourtesy); };

    caption(3000, 600, 1400, f2, "Anti-Kerchunker");
    auto& wait = KerchunkWait.make(4440, 570, 735, 315, &f2);
    wait.setText("3000");
    wait.setToolTip("Anti-Kerchunker time in Milliseconds");
    // Each edit retimes the matching timer at once; text that is not a valid interval is ignored.
    wait.onChange = [this] { intervalChanged(KerchunkWait, Kerchunker); };
    caption(5220, 600, 400, f2, "ms");
    caption(3000, 960, 1400, f2, "HangTime Before ID ");
    auto& hang = HangTime.make(4440, 930, 735, 315, &f2);
    hang.setText("500");
    hang.setToolTip("Hang Time Before ID in xx Milliseconds");
    hang.onChange = [this] { intervalChanged(HangTime, KickBackCheck); };
    caption(5220, 960, 400, f2, "ms");
    OK2Kerchunk.make(5760, 960, 600, 255, &f2).setCaption(kNo);

    caption(120, 1680, 3000, f2, "Audio ID  -- wav - mp3");
    struct FileRow {
        Ctl<TextBox>& box;
        Ctl<CommandButton>& file;
        Ctl<CommandButton>& test;
        const char* label;
        const char* tip;
        bool paintPtt;
    };
    // Each row gets a path box, a File button and a Test button; only the RF row passes paint as
    // true, so only its pick callback also repaints the PTT indicator.
    const FileRow rows[] = {
        {RFTone, Command1, Command7, "RF Audio ID", "Path and file name to RF Audio Tone", true},
        {InetTone, Command6, Command8, "Internet Audio ID", "Path and file name to Internet Audio Tone",
         false},
        {NoStationConnected, Command14, Command15, "No Station Connected",
         "Path and file name of NoStationConnected Audio Tone", false},
    };
    int top = 1980;
    for (const FileRow& r : rows) {
        caption(120, top + 30, 1680, f2, r.label);
        auto& box = r.box.make(1800, top, 3840, 315, &f2);
        box.setToolTip(r.tip);
        auto& file = r.file.make(5760, top, 735, 315, &f2);
        file.setCaption("File");
        Ctl<TextBox>* target = &r.box;
        const bool paint = r.paintPtt;
        file.onClick = [this, target, paint] { pickFile(*target, paint); };
        auto& test = r.test.make(6600, top, 735, 315, &f2);
        test.setCaption("Test");
        test.onClick = [this, target] { testPlay(*target); };
        // The rows sit 390 units apart: 1980, 2370 and 2760.
        top += 390;
    }
    auto& noCon = NoCon.make(120, 3180, 3600, 255, &f2);
    noCon.setCaption("Announce When No Connects");
    noCon.setToolTip("Announce when RF user using the link that there is no connections");
    // Timer2 keeps this caption at the connected count, and the kerchunk check compares it with
    // "0".
    HowManyConnected.make(3840, 3180, 600, 255, &f2).setCaption("0");

    auto& f4 = Frame4.make(120, 3540, 2280, 1440, &f2);
    f4.setCaption("Ident");
    auto& cw = Option1.make(120, 300, 1800, 255, &f4);
    cw.setCaption("CW");
    cw.setToolTip("Use CW Idents");
    auto& audio = Option2.make(120, 660, 1800, 255, &f4);
    audio.setCaption("Audio");
    audio.setToolTip("Use Audio Idents");

    auto& f5 = Frame5.make(2520, 3540, 2280, 1440, &f2);
    f5.setCaption("Delay after Audio ID");
    Option3.make(120, 300, 1800, 255, &f5).setCaption("Delay 1");
    Option4.make(120, 660, 1800, 255, &f5).setCaption("Delay 2");
    Option5.make(120, 1020, 1800, 255, &f5).setCaption("None");

    auto& f11 = Frame11.make(4920, 3540, 2400, 1440, &f2);
    f11.setCaption("Volume (Curtesy)");
    auto& v1 = V1.make(120, 300, 2160, 255, &f11);
    // The slider runs from -3000 to 0, and VolSet holds its value as text for the courtesy
    // playback.
    v1.setRange(-3000, 0);
    v1.onChange = [this] { V1_Change(); };
    caption(120, 600, 500, f11, "0%");
    caption(960, 600, 500, f11, "50%");
    caption(1800, 600, 500, f11, "100%");
    VolSet.make(120, 960, 960, 315, &f11);

    auto& f6 = Frame6.make(7680, 120, 2640, 1200, &page);
    f6.setCaption("Link Type");
    auto& repeater = Option6.make(120, 300, 2280, 255, &f6);
    repeater.setCaption("Repeater");
    repeater.onClick = [this] { Option6_Click(); };
    auto& link = Option7.make(120, 660, 2280, 255, &f6);
    link.setCaption("Link");
    link.setValue(true);
    link.onClick = [this] { Option7_Click(); };

    auto& f10 = Frame10.make(7680, 1440, 2640, 1200, &page);
    f10.setCaption("PTT Select");
    UseRTS.make(120, 300, 2280, 255, &f10).setCaption("Use RTS");
    UseDTR.make(120, 660, 2280, 255, &f10).setCaption("Use DTR");

    auto& save = Command13.make(7680, 5880, 1215, 375, &page);
    save.setCaption("Save");
    save.onClick = [this] { SaveData(); };
    auto& hide = Command9.make(9000, 5880, 1215, 375, &page);
    hide.setCaption("Hide");
    hide.onClick = [this] { Hide(); };
}

void Form22::buildTimingsPage(Control& page) {
    int captions = 100;
    auto caption = [&](int left, int top, int width, Control& container, const QString& text) {
        CaptionLabel.make(captions++, left, top, width, 255, &container).setCaption(text);
    };
    struct TimeOutFrame {
        Ctl<Frame>& frame;
        const char* title;
        Ctl<CheckBox>& use;
        Ctl<TextBox>& period;
        Ctl<Label>& seconds;
        Ctl<CheckBox>& disconnect;
        const char* disconnectCaption;
        CountdownBeacon* countdown;
        int left;
    };
    const TimeOutFrame frames[] = {
        {Frame7, "Time Out Timer RF", Check3, BeaconPeriod2, BeaconSeconds2, Check6,
         "Disconnect All  if RF Times Out", &rfTimeOut_, 120},
        {Frame9, "Time Out Timer IP", Check4, BeaconPeriod3, BeaconSeconds3, Check5,
         "Disconnect All  if IP Times out", &ipTimeOut_, 5280},
    };
    // Both time-out frames share one layout and differ only in position, captions and the
    // countdown that their period box retimes.
    for (const TimeOutFrame& t : frames) {
        auto& f = t.frame.make(t.left, 120, 5040, 1440, &page);
        f.setCaption(t.title);
        auto& use = t.use.make(120, 300, 3000, 255, &f);
        use.setCaption("Timeout in            Minutes");
        use.setToolTip("Auto Mute enable");
        // The caption keeps its gap for the minutes; the box sits beside it so both stay legible.
        auto& period = t.period.make(3240, 270, 495, 315, &f);
        period.setText("15");
        period.setToolTip("How many minutes before Mute of interfering station");
        CountdownBeacon* countdown = t.countdown;
        // The lambda captures the countdown pointer rather than the loop element, so it stays
        // valid after the loop ends.
        period.onChange = [countdown] { countdown->periodChanged(); };
        caption(120, 660, 1000, f, "Time Out In");
        auto& seconds = t.seconds.make(1200, 660, 660, 255, &f);
        seconds.setCaption("600");
        seconds.setToolTip("Seconds before Mute");
        t.disconnect.make(120, 1020, 4000, 255, &f).setCaption(t.disconnectCaption);
    }

    auto& f1 = Frame1.make(120, 1680, 5040, 1800, &page);
    f1.setCaption("Voice Ident");
    StopClock11.make(120, 300, 735, 255, &f1).setCaption("Use");
    caption(960, 300, 800, f1, "ID Every");
    auto& voicePeriod = BeaconPeriod11.make(1800, 270, 495, 315, &f1);
    voicePeriod.setText("1");
    voicePeriod.onChange = [this] { voiceIdent_.periodChanged(); };
    caption(2400, 300, 800, f1, "Minutes");
    BeaconSeconds11.make(3360, 300, 660, 255, &f1).setCaption("5");
    CallAudio.make(120, 720, 3600, 315, &f1);
    auto& voiceNow = Command2.make(3840, 720, 1080, 315, &f1);
    voiceNow.setCaption("Send ID");
    voiceNow.onClick = [this] { SendVoiceID(); };

    auto& f8 = Frame8.make(5280, 1680, 5040, 2400, &page);
    f8.setCaption("CW Ident Callsign");
    StopClock7.make(120, 300, 1400, 255, &f8).setCaption("Use Idents");
    auto& cwPeriod = BeaconPeriod7.make(1560, 270, 495, 315, &f8);
    cwPeriod.setText("15");
    cwPeriod.setToolTip("CW Ident Ever xx Minutes");
    cwPeriod.onChange = [this] { cwIdent_.periodChanged(); };
    BeaconSeconds7.make(2160, 300, 660, 255, &f8).setCaption("5");
    Callsign.make(120, 660, 2400, 315, &f8);
    auto& cwNow = SendCW.make(2640, 660, 1080, 315, &f8);
    cwNow.setCaption("Send ID");
    cwNow.setToolTip("Send the CW Ident Callsign with PTT");
    cwNow.onClick = [this] { SendCW_Click(); };
    caption(120, 1050, 2000, f8, " CW Callsign Long ");
    CWCallsignLong.make(120, 1320, 3600, 315, &f8);
    UseLongCheck.make(120, 1740, 1200, 255, &f8).setCaption("Use Long");
    caption(1380, 1740, 1700, f8, "Send Long ID every");
    LongID.make(3120, 1710, 495, 315, &f8);
    caption(3660, 1740, 700, f8, "Idents");

    auto& f12 = Frame12.make(120, 3600, 5040, 2640, &page);
    f12.setCaption("Parrot -- Record / Playback");
    auto& parrot = Stopclock.make(120, 300, 4800, 255, &f12);
    parrot.setCaption("Use Parrot but Disable use if not use in              Minutes ");
    parrot.onClick = [this] { Stopclock_Click(); };
    auto& idle = BeaconPeriod.make(3480, 600, 495, 315, &f12);
    idle.setText("1");
    idle.onChange = [this] { parrotIdle_.periodChanged(); };
    BeaconSeconds.make(4080, 630, 660, 255, &f12).setCaption("10");
    auto& status = Text1.make(120, 1020, 3600, 315, &f12);
    status.setText(kRecorderStopped);
    caption(120, 1440, 1400, f12, "Enable Parrot");
    Text2.make(1560, 1410, 855, 315, &f12);
    caption(120, 1800, 1400, f12, "Disable Parrot");
    Text3.make(1560, 1770, 855, 315, &f12);
    auto& settings = Command5.make(2640, 1590, 2280, 375, &f12);
    settings.setCaption("Parrot  Audio Settings");
    // Opens the parrot's audio settings window, which writes into the recorder's wave module.
    settings.onClick = [this] { suite().frmSettings_().Show(); };

    auto& save = Command3.make(7680, 5880, 1215, 375, &page);
    save.setCaption("Save");
    save.onClick = [this] { SaveData(); };
    auto& hide = Command4.make(9000, 5880, 1215, 375, &page);
    hide.setCaption("Hide");
    hide.onClick = [this] { Hide(); };
}

std::vector<Setting> Form22::settings() {
    // Compared with checkSetting, only writeKey changes here, to the upper-case key; "Check3" is
    // written as "CHECK3".
    auto check = [this](const QString& key, const QString& def, Ctl<CheckBox>& box) {
        Setting s = checkSetting(key, def, box);
        s.writeKey = key.toUpper();
        return s;
    };
    // The defaults are courtesy letters K and I, 500 ms hang time, 5000 ms kerchunk wait, audio
    // idents, link mode and RTS keying; stored values replace the design texts set in build.
    return {textSetting("COURTESYID", "K", CourtesyID),
            textSetting("IPCOURTESY", "I", IPCourtesy),
            textSetting("HANGTIME", "500", HangTime),
            textSetting("KERCHUNKWAIT", "5000", KerchunkWait),
            textSetting("RFTONE", "C:\\Program Files\\Tarvelo\\RF.wav", RFTone),
            textSetting("INETTONE", "C:\\Program Files\\Tarvelo\\IP.wav", InetTone),
            textSetting("VOLSET", kDefaultVolume, VolSet),
            optionSetting("OPTION1", "0", Option1),
            optionSetting("OPTION2", "1", Option2),
            check("Check1", "1", Check1),
            check("Check3", "0", Check3),
            check("Check4", "0", Check4),
            check("Check5", "0", Check5),
            check("Check6", "0", Check6),
            textSetting("NOSTATIONCONNECTED", "C:\\Program Files\\Tarvelo\\NoStationConnected.wav",
                        NoStationConnected),
            checkSetting("NOCON", "0", NoCon),
            optionSetting("OPTION3", "0", Option3),
            optionSetting("OPTION4", "0", Option4),
            optionSetting("OPTION5", "1", Option5),
            optionSetting("OPTION6", "0", Option6),
            optionSetting("OPTION7", "1", Option7),
            checkSetting("STOPCLOCK7", "0", StopClock7),
            checkSetting("STOPCLOCK11", "0", StopClock11),
            checkSetting("USELONGCHECK", "0", UseLongCheck),
            textSetting("BEACONPERIOD", "1", BeaconPeriod),
            textSetting("BEACONPERIOD2", "15", BeaconPeriod2),
            textSetting("BEACONPERIOD3", "15", BeaconPeriod3),
            textSetting("BEACONPERIOD7", "15", BeaconPeriod7),
            textSetting("BEACONPERIOD11", "15", BeaconPeriod11),
            textSetting("CALLSIGN", "Your Call", Callsign),
            textSetting("CWCALLSIGNLONG", "Your Call & QRA", CWCallsignLong),
            textSetting("LONGID", "5", LongID),
            textSetting("CALLAUDIO", "Your Call", CallAudio),
            textSetting("TEXT2", "#11", Text2),
            textSetting("TEXT3", "#00", Text3),
            optionSetting("USERTS", "1", UseRTS),
            optionSetting("USEDTR", "0", UseDTR),
            leftSetting(),
            topSetting()};
}

void Form22::onLoad() {
    // The host object is created before anything else in the window uses it.
    createHostObject();
    setCaption(toolCaption(ownCallsign(), "   Kindrel"));
    readSettings(kFile, settings());
    // VolSet is turned into a slider position, with -1540 as the fallback and -3000..0 as the
    // range.
    V1->setValue(vb::sliderValue(VolSet->text(), kDefaultVolume.toInt(), -3000, 0));
    // The box keeps what the slider holds, so a stored value the slider could not take is not
    // handed to the engine by the courtesies.
    VolSet->setText(vb::str(V1->value()));
    // qq0zz2 and qq0zz3 start at 0, so no time-out announcement is pending and the parrot holds no
    // recording.
    qq0zz2 = 0;
    qq0zz3 = 0;
    qq0zz4 = 0;
    // The stored intervals are applied to the kerchunk and hang-time timers at load.
    intervalChanged(KerchunkWait, Kerchunker);
    intervalChanged(HangTime, KickBackCheck);
    IdentPending = QStringLiteral("0");
    LongIDCount = 0;
    // Every countdown starts a full stored period at each start, also where the stored period
    // equals the box's design text and so ran no change.
    for (CountdownBeacon* c : {&voiceIdent_, &cwIdent_, &rfTimeOut_, &ipTimeOut_, &parrotIdle_})
        skipFailing([c] { c->reload(); });
    // The keying line is lowered at program release as well as on close.
    suite().addReleaseStep("Form22 keying line", [this] { lowerKeyingLine(); });
}

void Form22::SaveData() {
    writeSettings(kFile, settings());
}

bool Form22::onCloseBox() {
    // Nothing is saved here, but the node is not left transmitting.
    skipFailing([&] { EchoLink->SetPtt(false); });
    skipFailing([&] { lowerKeyingLine(); });
    endProgram();
}

void Form22::EchoLink_Closing() {
    // PTT drops before the save, so the node is unkeyed even if the save fails; ProgramEnded
    // passes straight through.
    EchoLink->SetPtt(false);
    try {
        SaveData();
    } catch (const ProgramEnded&) {
        throw;
    } catch (const std::exception& e) {
        // The node is closing: say the settings were not kept, and close all the same.
        suite().reportFailure("Form22 save", QString::fromUtf8(e.what()));
    }
    endProgram();
}

void Form22::V1_Change() {
    const int v = V1->value();
    // The engine window's slider follows this one, and each update is wrapped so that one failure
    // does not stop the other.
    skipFailing([&] { suite().form1().V1->setValue(v); });
    skipFailing([&] { VolSet->setText(vb::str(v)); });
}

void Form22::Timer2_Timer() {
    skipFailing([&] { HowManyConnected->setCaption(vb::str(EchoLink->ConnectedCount())); });
}

// The window's record of the local carrier, kept current for the time-outs, idents, parrot,
// the engine and the main window's mirror.
void Form22::Timer3_Timer() {
    // This text is the flag read elsewhere: kReceivingRf means a carrier is present and kRxStandby
    // means none.
    if (EchoLink->IsCarrierDetected()) {
        RFUser->setBackColor(vbcolor::Green);
        RFUser->setText(kReceivingRf);
    } else {
        RFUser->setBackColor(vbcolor::ButtonFace);
        RFUser->setText(kRxStandby);
    }
}

// Only the indicator is painted here; keying the node is a separate call.
void Form22::paintPtt(bool on) {
    PTT->setBackColor(on ? vbcolor::Red : vbcolor::ButtonFace);
    PTT->setCaption(on ? kPttOn : kPttOff);
}

// ---- courtesy tones and the kerchunk filter --------------------------------------------------

void Form22::EchoLink_CarrierDetect(bool present) {
    (present ? Kerchunker : KickBackCheck)->setEnabled(true);
}

void Form22::intervalChanged(Ctl<TextBox>& box, Ctl<Timer>& timer) {
    // A box that holds no usable interval leaves the timer as it was.
    if (auto ms = intervalFrom(box->text())) timer->setInterval(*ms);
}

// This is a one-shot check: the carrier must still be present after the wait (design 3000 ms) for
// the over to count. A shorter key-up leaves OK2Kerchunk at No, so no courtesy follows.
void Form22::Kerchunker_Timer() {
    Kerchunker->setEnabled(false);
    if (!EchoLink->IsCarrierDetected()) return;
    OK2Kerchunk->setCaption(kYes);
    KickBackCheck->setEnabled(true);
}

// After the carrier drops this polls every hang time (design 500 ms). It acts only once the
// carrier is gone and OK2Kerchunk reads Yes, sends one courtesy, then resets the flag. An over
// that was too short leaves the check polling until a later over sets Yes.
void Form22::KickBackCheck_Timer() {
    if (EchoLink->IsCarrierDetected()) return;
    if (OK2Kerchunk->caption() != kYes) return;
    KickBackCheck->setEnabled(false);
    // A courtesy goes out only with the parrot off and courtesies on. CW comes first; otherwise
    // the no-station tone plays when NoCon is set and nobody is connected; otherwise the RF tone
    // plays.
    if (Stopclock->value() == 0 && Check1->value() == 1) {
        if (Option1->value()) {
            EchoLink->SendMorse(0, CourtesyID->text());
        } else if (NoCon->value() == 1 && HowManyConnected->caption() == "0") {
            courtesyPlay(NoStationConnected->text());
        } else {
            courtesyPlay(RFTone->text());
        }
    }
    OK2Kerchunk->setCaption(kNo);
}

void Form22::EchoLink_RX(bool on) {
    Form24& news = suite().form24();
    // One receive event flagged by the news window is swallowed and the flag cleared, so that
    // event neither paints PTT1 nor sends a courtesy.
    if (news.qq0zz == Form24::kSkipOneRx) {
        news.qq0zz = Form24::kNoRxToSkip;
        return;
    }
    // While the parrot runs, internet traffic changes nothing here.
    if (Stopclock->value() == 1) return;
    if (on) {
        PTT1->setBackColor(vbcolor::Red);
        PTT1->setText(kIpTxOn);
        return;
    }
    // At the end of an internet transmission the IP courtesy goes out as CW or tone, and PTT1
    // returns to the off text that the IP time-out reads.
    if (Check1->value() == 1) {
        if (Option1->value())
            EchoLink->SendMorse(0, IPCourtesy->text());
        else
            courtesyPlay(InetTone->text());
    }
    PTT1->setBackColor(vbcolor::ButtonFace);
    PTT1->setText(kIpTxOff);
}

void Form22::courtesyPlay(const QString& path) {
    Form1& engine = suite().form1();
    engine.txtFile->setText(path);
    // The engine plays the file in its courtesy mode, and the volume from VolSet is applied after
    // TXFile.
    engine.qq0zz = Form1::kCourtesyFile;
    engine.TXFile();
    engine.V1->setValue(int(vb::toLong(VolSet->text())));
}

void Form22::paintKerchunk() {
    // Any caption other than No paints clear-to-send.
    if (OK2Kerchunk->caption() != kNo) {
        Kerchunk->setBackColor(vbcolor::LightGreen);
        Kerchunk->setText("Clear to Send");
    } else {
        Kerchunk->setBackColor(vbcolor::ButtonFace);
        Kerchunk->setText("Kerchunker Set");
    }
}

void Form22::pickFile(Ctl<TextBox>& box, bool paint) {
    // The callback always drops PTT; only rows built with paint as true also repaint the
    // indicator.
    AudioFilePicker::pick(*this, box, [this, paint] {
        if (paint) paintPtt(false);
        EchoLink->SetPtt(false);
    });
}

void Form22::testPlay(Ctl<TextBox>& box) {
    // The tests obey the courtesy switch, so they do nothing while Check1 is off.
    if (Check1->value() == 1) courtesyPlay(box->text());
}

void Form22::testMorse(Ctl<TextBox>& box) {
    if (Check1->value() == 1) EchoLink->SendMorse(0, box->text());
}

// ---- idents ----------------------------------------------------------------------------------

void Form22::SendVoiceID() {
    EchoLink->SpeakText(CallAudio->text());
    // Prompt 1 goes with repeater mode and prompt 2 with link mode, the same as in the mode-change
    // prompts.
    EchoLink->PlayPrompt(Option6->value() ? 1 : 2);
}

void Form22::SendCWID() {
    // With long idents on, LongIDCount counts every ident; when one is due the long call goes out
    // and the count restarts at 0, so LongID "3" gives short, short, long.
    if (UseLongCheck->value() == 1) {
        ++LongIDCount;
        if (longIdentDue(LongIDCount, LongID->text())) {
            EchoLink->SendMorse(0, CWCallsignLong->text());
            LongIDCount = 0;
        } else {
            EchoLink->SendMorse(0, Callsign->text());
        }
    } else {
        EchoLink->SendMorse(0, Callsign->text());
    }
}

void Form22::Beacon11_Timer() {
    voiceIdent_.tick([this] {
        // While the channel is not idle the voice ident is skipped on that tick, not held for
        // later.
        if (ChannelIdle(*EchoLink, *PTT)) SendVoiceID();
    });
}

void Form22::Beacon7_Timer() {
    // Pending events run before the countdown ticks.
    suite().pumpEvents();
    cwIdent_.tick([this] {
        // An ident that falls due during a carrier is held in IdentPending and sent on the first
        // tick after RFUser leaves the receiving text.
        if (EchoLink->IsCarrierDetected())
            IdentPending = QStringLiteral("1");
        else
            SendCWID();
    });
    if (IdentPending == "1" && RFUser->text() != kReceivingRf) {
        SendCWID();
        IdentPending = QStringLiteral("0");
    }
}

void Form22::SendCW_Click() {
    // An empty callsign becomes a single blank before it is sent or held.
    if (Callsign->text().isEmpty()) Callsign->setText(" ");
    if (EchoLink->IsCarrierDetected())
        IdentPending = QStringLiteral("1");
    else
        EchoLink->SendMorse(0, Callsign->text());
}

// ---- time-outs, mode and keying --------------------------------------------------------------

void Form22::TimeOutTimer_Timer() {
    rfTimeOut_.correctZeroPeriod();
    // The RF and IP time-outs hold each other off: while RF is idle its countdown reloads and the
    // IP timer may run, and during RF the IP timer is stopped.
    if (RFUser->text() == kRxStandby) {
        rfTimeOut_.reload();
        Timer8->setEnabled(true);
        return;
    }
    Timer8->setEnabled(false);
    rfTimeOut_.countDown();
    if (!rfTimeOut_.ranOut()) return;
    // When time runs out the countdown reloads, Timer7 starts waiting for a quiet channel, and the
    // keying timer Timer6 stops.
    rfTimeOut_.reload();
    Timer7->setEnabled(true);
    EchoLink->PlayPrompt(7);
    Timer6->setEnabled(false);
    // The keying stops for the time-out, so the line it raised must not stay up.
    lowerKeyingLine();
}

void Form22::Timer8_Timer() {
    ipTimeOut_.correctZeroPeriod();
    // This mirrors the RF time-out, keyed on PTT1's text instead of RFUser's.
    if (PTT1->text() == kIpTxOff) {
        ipTimeOut_.reload();
        TimeOutTimer->setEnabled(true);
        return;
    }
    TimeOutTimer->setEnabled(false);
    ipTimeOut_.countDown();
    if (!ipTimeOut_.ranOut()) return;
    ipTimeOut_.reload();
    EchoLink->PlayPrompt(7);
    EchoLink->PlayPrompt(7);
    // With Check5 set, two more prompts are played and then every station is dropped.
    if (Check5->value() == 1) {
        EchoLink->PlayPrompt(7);
        EchoLink->PlayPrompt(7);
        EchoLink->DisconnectAllStations();
    }
}

void Form22::Timer7_Timer() {
    // Timer7 polls until both RF and IP are idle; while either is busy it shows TIME OUT and sets
    // qq0zz2 to 1 for Timer9.
    if (RFUser->text() != kRxStandby || PTT1->text() != kIpTxOff) {
        paintPtt(false);
        TimeOutLabel->setBackColor(kButtonLight);
        TimeOutLabel->setText(kTimeOut);
        qq0zz2 = 1;
        return;
    }
    TimeOutLabel->setBackColor(kButtonLight);
    TimeOutLabel->setText(kRunning);
    Timer7->setEnabled(false);
    // Once the channel is quiet, keying resumes and Check6 decides whether every station is
    // dropped.
    Timer6->setEnabled(true);
    paintPtt(true);
    EchoLink->PlayPrompt(7);
    EchoLink->PlayPrompt(7);
    if (Check6->value() == 1) EchoLink->DisconnectAllStations();
}

void Form22::Timer9_Timer() {
    // This announces once per time-out: it needs qq0zz2 set by Timer7 and the indicator back at
    // Running, and clears qq0zz2 at the end.
    if (qq0zz2 != 1 || TimeOutLabel->text() != kRunning) return;
    EchoLink->PlayPrompt(7);
    EchoLink->PlayPrompt(7);
    EchoLink->PlayPrompt(7);
    SendVoiceID();
    EchoLink->PlayPrompt(3);
    EchoLink->PlayPrompt(4);
    qq0zz2 = 0;
}

void Form22::lowerKeyingLine() {
    // raised_ records the one line this window raised, so only that line is lowered and a second
    // call does nothing.
    const KeyLine line = raised_;
    if (line == KeyLine::None) return;
    if (line == KeyLine::Rts)
        EchoLink->SetRts(false);
    else
        EchoLink->SetDtr(false);
    raised_ = KeyLine::None;
}

void Form22::Timer6_Timer() {
    const bool repeater = Option6->value();
    KeyLine wanted = KeyLine::None;
    // A line is wanted only in repeater mode with an RF carrier; UseRTS selects RTS, otherwise DTR
    // is used.
    if (repeater && RFUser->text() == kReceivingRf) wanted = UseRTS->value() ? KeyLine::Rts : KeyLine::Dtr;
    // A line raised earlier comes down as soon as the keying would not raise it again.
    if (raised_ != KeyLine::None && raised_ != wanted) lowerKeyingLine();
    if (wanted != KeyLine::None) {
        paintPtt(true);
        if (wanted == KeyLine::Rts)
            EchoLink->SetRts(true);
        else
            EchoLink->SetDtr(true);
        raised_ = wanted;
    }
    // Repeater mode locks the parrot out and forces it off; link mode enables its controls again.
    if (repeater) {
        Text1->setEnabled(false);
        Stopclock->setEnabled(false);
        Stopclock->setValue(0);
    } else {
        Text1->setEnabled(true);
        Stopclock->setEnabled(true);
    }
    // With the parrot on and RF present, the idle countdown restarts, so the parrot turns off only
    // after a full period with no RF.
    if (Stopclock->value() == 1 && RFUser->text() == kReceivingRf) parrotIdle_.reload();
}

void Form22::Option6_Click() {
    if (!Option6->value()) return;
    EchoLink->PlayPrompt(1);
    EchoLink->PlayPrompt(3);
}

void Form22::Option7_Click() {
    if (!Option7->value()) return;
    EchoLink->PlayPrompt(2);
    EchoLink->PlayPrompt(3);
}

// ---- the parrot ------------------------------------------------------------------------------

void Form22::Stopclock_Click() {
    // Turning the parrot on drops all stations, marks the node busy and clears PTT1. Turning it
    // off first ends any parrot over, even if that step fails.
    if (Stopclock->value() == 1) {
        EchoLink->DisconnectAllStations();
        PTT1->setBackColor(vbcolor::ButtonFace);
        PTT1->setText(kIpTxOff);
        EchoLink->SetBusy(true);
        EchoLink->PlayPrompt(2);
        EchoLink->PlayPrompt(11);
        EchoLink->SpeakText("PARROT");
        EchoLink->PlayPrompt(3);
        parrotIdle_.reload();
    } else {
        skipFailing([&] { endParrotOver(); });
        EchoLink->SetBusy(false);
        EchoLink->SpeakText("PARROT");
        EchoLink->PlayPrompt(8);
        EchoLink->PlayPrompt(2);
        EchoLink->PlayPrompt(10);
        EchoLink->PlayPrompt(4);
    }
}

void Form22::EchoLink_DTMFString(const QString& digits) {
    suite().pumpEvents();
    // The DTMF codes in Text2 and Text3 switch the parrot on and off, and only an exact match
    // counts.
    if (digits == Text2->text()) Stopclock->setValue(1);
    if (digits == Text3->text()) Stopclock->setValue(0);
}

void Form22::Beacon_Timer() {
    // When the idle countdown runs out, the parrot is switched off.
    parrotIdle_.tick([this] { Stopclock->setValue(0); });
}

void Form22::Timer1_Timer() {
    if (Stopclock->value() != 1) return;
    const QString rf = RFUser->text();
    // qq0zz3 tracks whether the parrot holds a recording: the start of RF records once, and the
    // end of RF plays it back once.
    if (rf == kReceivingRf && qq0zz3 == 0) {
        qq0zz3 = 1;
        suite().audioRecorder().Record();
    } else if (rf == kRxStandby && qq0zz3 == 1) {
        qq0zz3 = 0;
        suite().audioRecorder().Play();
    }
}

void Form22::Timer10_Timer() {
    if (Stopclock->value() == 1) {
        // While the parrot is on, the recorder's status drives PTT, keyed while playing and
        // unkeyed when stopped, and every tick drops stations and keeps the node busy.
        Text1->setText(suite().audioRecorder().modWave.RecorderStatus);
        if (Text1->text() == kRecorderStopped) {
            paintPtt(false);
            EchoLink->SetPtt(false);
        }
        if (Text1->text() == kRecorderPlaying) {
            paintPtt(true);
            EchoLink->SetPtt(true);
        }
        EchoLink->DisconnectAllStations();
        EchoLink->SetBusy(true);
    }
}

void Form22::endParrotOver() {
    ModWave& wave = suite().audioRecorder().modWave;
    const bool playing = Text1->text() == kRecorderPlaying;
    // A recording counts as the parrot's own only when qq0zz3 is set and no programmed recording
    // is running.
    const bool ownRecording = qq0zz3 == 1 && !wave.ProgRecording;
    // The parrot's own playback or recording must not run on after it is off; a programmed
    // recording is the settings window's and goes on.
    if (playing || ownRecording) wave.WaveStopRecording();
    qq0zz3 = 0;
    Text1->setText(kRecorderStopped);
}
