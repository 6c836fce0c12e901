/*
 * Speaks the time from one audio file per word, plays a beacon file on a schedule or on a period,
 * and runs a fan on the serial DTR or RTS line after each transmission. Timer3 ticks each second:
 * it fills the hidden hour, minute and AM/PM boxes and fires the hour, quarter and half-hour
 * latches, which call SayAudioTime or beaconPlay. An announcement keys PTT, loads its first word,
 * and Timer2 chains the rest in the order given by order() and stepBase, comparing the shown
 * position (Text2) with the length (Text3) to find each file's end. PlayBox, SayFile2, StopTX,
 * player_ and nextWord_ carry the announcement between handlers, and Beacon8 drops PTT once this
 * window, the transmit engine and the repeater's recorder are all idle. Timer9 watches keying and
 * starts the FanDelay and Fan countdowns, which keep their remaining seconds in label captions;
 * fanLine_ records the line the fan raised so the release step can lower it.
 */
#include "repeater/talking_clock.h"

#include "engine/transmit_engine.h"
#include "host/audio_file_picker.h"
#include "host/channel_idle.h"
#include "host/numeric_box.h"
#include "repeater/repeater_control.h"
#include "runtime/colors.h"
#include "runtime/failures.h"
#include "runtime/vb.h"

#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace {

// The settings file that onLoad reads and SaveData writes, through the same settings() list.
const QString kFile = QStringLiteral("Tolvane.ini");
const QString kPttOn = QStringLiteral("PTT ON");
const QString kPttOff = QStringLiteral("PTT OFF");
const QString kZeroTime = QStringLiteral("00:00:00");
constexpr uint32_t kGreenText = 0x8000;
constexpr uint32_t kDarkRedText = 0x80;

} // namespace

// beacon_ takes its period from BeaconPeriod3, shows its remaining seconds in BeaconSeconds3, is
// switched by StopClock3 and is driven by Timer7, whose tick calls beacon_.tick.
Form20::Form20(Suite& suite)
    : HostWindow(suite, "Form20"), words_(suite.audio()),
      beacon_(CountdownRows::ClockBeacon, BeaconPeriod3, BeaconSeconds3, &StopClock3, Timer7) {}

Form20::~Form20() = default;

// ---- the window ------------------------------------------------------------------------------

void Form20::build() {
    setClientSize(10800, 8400);
    // Caption indexes start at 0 here, at 100 in buildTimeSetup and at 200 in buildBeaconsAndFan,
    // so the three builders never reuse an element of the CaptionLabel array.
    int captions = 0;
    auto caption = [&](int left, int top, int width, Control* container, const QString& text) {
        CaptionLabel.make(captions++, left, top, width, 255, container).setCaption(text);
    };

    auto& volume = FrameVolume.make(120, 60, 3600, 900);
    volume.setCaption("Volume");
    auto& v1 = V1.make(120, 270, 2400, 255, &volume);
    // The volume runs from -3000 at the left ("0%") to 0 at the right ("100%"), and the raw value
    // goes to the player and to VolSet unchanged.
    v1.setRange(-3000, 0);
    v1.onChange = [this] {
        // Each step is wrapped on its own so that VolSet still shows the value when no file is
        // loaded or the player refuses it.
        skipFailing([&] {
            if (player_) player_->setVolume(V1->value());
        });
        skipFailing([&] { VolSet->setText(vb::str(V1->value())); });
    };
    caption(120, 570, 500, &volume, "0%");
    caption(1080, 570, 500, &volume, "50%");
    caption(2040, 570, 600, &volume, "100%");
    VolSet.make(2640, 240, 840, 315, &volume);

    auto& speed = FrameSpeed.make(3840, 60, 1800, 900);
    speed.setCaption("Speed");
    // The speed runs from 200 % at the top to 10 % at the bottom.
    auto& v2 = V2.make(120, 210, 255, 630, &speed, Qt::Vertical);
    v2.setRange(200, 10);
    v2.setValue(100);
    v2.onChange = [this] {
        skipFailing([&] {
            // The rate is the slider value over 100: 150 plays at 1.5 times normal speed, 10 at a
            // tenth of it.
            if (player_) player_->setRate(V2->value() / 100.0);
        });
    };
    // These captions go on numbering after the volume frame's three.
    for (auto [top, text] : {std::pair{180, "200%"}, {420, "100%"}, {645, "<50%"}})
        CaptionLabel.make(captions++, 420, top, 720, 225, &speed).setCaption(text);
    SpeedSet.make(1260, 240, 480, 315, &speed).setText("100");

    auto& balance = FrameBalance.make(5760, 60, 2400, 900);
    balance.setCaption("Balance");
    auto& h2 = H2.make(120, 270, 2160, 255, &balance);
    // The balance value is passed to the player without scaling, from -5000 (left) through 0 to
    // 5000 (right).
    h2.setRange(-5000, 5000);
    h2.onChange = [this] {
        skipFailing([&] {
            if (player_) player_->setBalance(H2->value());
        });
    };
    caption(120, 570, 2160, &balance, "Left      Center     Right");

    auto& progress = FrameProgress.make(120, 1020, 8040, 900);
    progress.setCaption("Progress");
    auto& h1 = H1.make(120, 240, 7800, 255, &progress);
    // The progress range stays 0..0 until plainLoad sets it to the loaded file's length, rounded
    // half to even.
    h1.setRange(0, 0);
    // Dragging the bar seeks the loaded file to the bar's value.
    h1.onScroll = [this] {
        skipFailing([&] {
            if (player_) player_->setCurrentPosition(H1->value());
        });
    };
    caption(120, 570, 900, &progress, "Time Left :");
    Text1.make(1020, 540, 1200, 315, &progress).setText(kZeroTime);
    caption(2400, 570, 900, &progress, "Time Used :");
    // Text2 (position) and Text3 (length) both start at "00:00:00", so before anything plays they
    // are equal, which Beacon8 counts as being at rest.
    Text2.make(3300, 540, 1200, 315, &progress).setText(kZeroTime);
    caption(4680, 570, 900, &progress, "Lenght :");
    Text3.make(5580, 540, 1200, 315, &progress).setText(kZeroTime);
    auto& play = Command1.make(8280, 1200, 1080, 375);
    play.setCaption("Play");
    play.onClick = [this] { Command1_Click(); };

    auto& ptt = PTT.make(8280, 120, 1200, 285);
    ptt.setCaption(kPttOff);
    ptt.setForeColor(kGreenText);
    PTT2.make(8280, 450, 1200, 285).setCaption(kPttOff);
    PTT3.make(8280, 780, 1200, 285).setCaption(kPttOff);
    int workLeft = 9600;
    // HH, MM and AM_PM are hidden work boxes, 400 twips apart, that fillWorkBoxes fills and
    // stepBase reads as file base names.
    for (Ctl<TextBox>* box : {&HH, &MM, &AM_PM}) {
        box->make(workLeft, 120, 360, 285).setVisible(false);
        workLeft += 400;
    }

    auto& defVoice = Command9.make(120, 7920, 1800, 375);
    defVoice.setCaption("Defalt Voice 1");
    defVoice.onClick = [this] {
        // Only the first voice's folder and its wav option change here; Timer5 then copies them
        // into FileLocation and the file-type options while that voice is chosen.
        Text4->setText(kVoice1Default);
        Option11->setValue(true);
    };
    auto& save = Command5.make(2040, 7920, 1200, 375);
    save.setCaption("Save");
    save.setToolTip("Save your configuration changes");
    save.onClick = [this] { SaveData(); };
    auto& hide = SaveAndExit.make(3360, 7920, 1200, 375);
    hide.setCaption(" Hide");
    hide.setToolTip("Save date and hide this panel");
    hide.onClick = [this] { Hide(); };

    auto& tabs = SSTab1.make(120, 2040, 10560, 5760);
    buildTimeSetup(*tabs.addTab("Time Setup"));
    buildFolders(*tabs.addTab("Time Audio Files Location"));
    buildBeaconsAndFan(*tabs.addTab("Timed Beacon / Fan CTRL"));

    // Each entry gives a timer, its interval in milliseconds and its handler; the entries marked
    // false are the ones the code enables later: Timer2 from start, FanDelay and Fan from FanOn
    // and FanDelay_Timer.
    makeTimers({{&Timer5, 100, [this] { Timer5_Timer(); }},
                {&Timer3, 1000, [this] { Timer3_Timer(); }},
                {&Timer7, 1000, [this] { Timer7_Timer(); }},
                {&Timer6, 100, [this] { Timer6_Timer(); }},
                {&Timer1, 10,
                 [this] {
                     // Every 10 ms the progress boxes are refreshed and, once the committed word
                     // is sounding, the next word is prerolled.
                     Timer1_Timer();
                     prepareNextWord();
                 }},
                {&Timer2, 1, [this] { Timer2_Timer(); }, false},
                {&Timer4, 1, {}, false},
                {&Timer10, 1, [this] { Timer10_Timer(); }},
                {&Beacon8, 1000, [this] { Beacon8_Timer(); }},
                {&Timer8, 1, [this] { Timer8_Timer(); }},
                {&Timer9, 100, [this] { Timer9_Timer(); }},
                {&FanDelay, 1000, [this] { FanDelay_Timer(); }, false},
                {&Fan, 1000, [this] { Fan_Timer(); }, false}});
}

void Form20::buildTimeSetup(Control& page) {
    // This page's captions are numbered from 100.
    int captions = 100;
    auto caption = [&](int left, int top, int width, Control* container, const QString& text) {
        CaptionLabel.make(captions++, left, top, width, 255, container).setCaption(text);
    };
    ShowTheTime.make(120, 120, 1800, 285, &page);
    PTT6.make(2040, 120, 1200, 285, &page).setCaption(kPttOff);
    auto& loc = FrameLocation.make(120, 480, 6600, 720, &page);
    loc.setCaption("Selected directory holding your time audio files   ( Information )");
    FileLocation.make(120, 270, 6360, 315, &loc);
    auto& type = FrameType.make(6840, 480, 3480, 720, &page);
    type.setCaption("wav / mp3  ( Information )");
    OptionMP3.make(120, 300, 1200, 255, &type).setCaption("mp3");
    OptionWAV.make(1440, 300, 1200, 255, &type).setCaption("wav");

    auto& time = FrameTime.make(120, 1320, 5400, 2760, &page);
    time.setCaption("Time and Voice");
    Option1.make(120, 300, 1500, 255, &time).setCaption("12 Hour");
    Option2.make(120, 600, 1500, 255, &time).setCaption("24 Hour");
    OnHour.make(1800, 300, 1800, 255, &time).setCaption("Hour");
    QuarterHour.make(1800, 600, 1800, 255, &time).setCaption("Quarter Hour");
    HalfHour.make(1800, 900, 1800, 255, &time).setCaption("Half Hour");
    auto& voices = FrameVoices.make(120, 1260, 5160, 1380, &time);
    voices.setCaption("Voices");
    Option3.make(120, 300, 1500, 255, &voices).setCaption("US Vrel");
    Option4.make(1680, 300, 1500, 255, &voices).setCaption("Voice 2");
    Option7.make(3240, 300, 1500, 255, &voices).setCaption("Voice 3");
    Option8.make(120, 660, 1500, 255, &voices).setCaption("Voice 4");
    Option10.make(1680, 660, 1500, 255, &voices).setCaption("Voice 5");

    auto& also = FrameAlso.make(5640, 1320, 4680, 1800, &page);
    also.setCaption("Also Add");
    Option5.make(120, 300, 900, 255, &also).setCaption("1");
    Option6.make(1080, 300, 900, 255, &also).setCaption("2");
    Option9.make(2040, 300, 1500, 255, &also).setCaption("Preamble");
    Check1.make(120, 660, 1500, 255, &also).setCaption("Hr / Min");
    AMPM.make(1680, 660, 1500, 255, &also).setCaption("AM/PM");
    Check2.make(120, 1020, 4200, 255, &also).setCaption("Bell 1 - 2  or  Preamble");

    auto& dtmf = FrameDtmf.make(5640, 3240, 4680, 840, &page);
    dtmf.setCaption("DTMF - Local Time");
    DTMFTime.make(120, 300, 1200, 315, &dtmf);
    caption(1440, 330, 1200, &dtmf, "DTMF Code");
    auto& say = Command29.make(120, 4320, 1800, 375, &page);
    say.setCaption("Say The Time");
    say.onClick = [this] {
        // The time is spoken only while the channel is idle; otherwise the click does nothing.
        if (ChannelIdle(*EchoLink)) SayAudioTime();
    };
}

void Form20::buildFolders(Control& page) {
    auto& all = FrameFolders.make(120, 120, 10200, 5280, &page);
    all.setCaption("Directory Holding Time Audio Files ---  Example \"C:\\YourFiles\\\"");
    struct Voice {
        const char* caption;
        Ctl<TextBox>& folder;
        Ctl<OptionButton>& wav;
        Ctl<OptionButton>& mp3;
        Ctl<CommandButton>& button;
        QString folderDefault;
    };
    const Voice voices[] = {
        {"US Vrel --- (Default)", Text4, Option11, Option12, Command3, kVoice1Default},
        {"Voice 2", Text5, Option14, Option13, Command4, "C:\\Tolvaine\\M\\"},
        {"Voice 3", Text6, Option16, Option15, Command6, "C:\\Tolvaine\\F_UK\\"},
        {"Voice 4", Text7, Option17, Option18, Command7, "C:\\Tolvaine\\M_UK\\"},
        {"Voice 5", Text8, Option20, Option19, Command8, "C:\\Tolvaine\\Other\\"},
    };
    int top = 300;
    int i = 0;
    for (const Voice& v : voices) {
        // The frames are spaced 990 twips apart: 900 of height plus a 90 gap.
        auto& f = VoiceFrame.make(i++, 120, top, 9960, 900, &all);
        f.setCaption(v.caption);
        v.folder.make(120, 300, 6000, 315, &f);
        v.wav.make(6240, 330, 900, 255, &f).setCaption("wav");
        v.mp3.make(7200, 330, 900, 255, &f).setCaption("mp3");
        auto& b = v.button.make(8280, 270, 1440, 375, &f);
        b.setCaption("Default");
        Ctl<TextBox>* box = &v.folder;
        const QString folder = v.folderDefault;
        // The button only puts the default folder text into its voice's box; the voice's file-type
        // options are left as they were.
        b.onClick = [box, folder] { (*box)->setText(folder); };
        top += 990;
    }
}

void Form20::buildBeaconsAndFan(Control& page) {
    // This page's captions are numbered from 200.
    int captions = 200;
    auto caption = [&](int left, int top, int width, Control* container, const QString& text) {
        CaptionLabel.make(captions++, left, top, width, 255, container).setCaption(text);
    };
    caption(120, 120, 1000, &page, "Local Time");
    ShowTheTime2.make(1200, 120, 1800, 285, &page);
    PTT5.make(3120, 120, 1200, 285, &page).setCaption(kPttOff);

    auto& beacons = FrameBeacons.make(120, 480, 4800, 1320, &page);
    beacons.setCaption("TX Beacon Audio File");
    OnHour2.make(120, 300, 4200, 255, &beacons).setCaption("Hour + 20 Seconds");
    QuarterHour2.make(120, 600, 4200, 255, &beacons).setCaption("Quarter Hour + 20 Seconds");
    HalfHour2.make(120, 900, 4200, 255, &beacons).setCaption("Half Hour + 20 Seconds");
    auto& test = Command10.make(5040, 600, 1800, 375, &page);
    test.setCaption("Test Play File");
    test.onClick = [this] {
        if (ChannelIdle(*EchoLink)) beaconPlay();
    };

    auto& file = FrameBeaconFile.make(120, 1920, 10200, 780, &page);
    file.setCaption("Select Audio File for Beacon");
    TXAudioFile.make(120, 300, 8400, 315, &file);
    auto& pick = Command2.make(8640, 270, 1200, 375, &file);
    pick.setCaption("File");
    pick.onClick = [this] { AudioFilePicker::pick(*this, TXAudioFile); };

    auto& periodic = FramePeriodic.make(120, 2820, 4800, 1200, &page);
    periodic.setCaption("Beacon Audio File");
    auto& use = StopClock3.make(120, 300, 1800, 255, &periodic);
    use.setCaption("Use Beacon");
    use.setToolTip("Use TTS Beacon");
    caption(120, 660, 1500, &periodic, "Beacon File Every");
    auto& period = BeaconPeriod3.make(1680, 630, 600, 315, &periodic);
    period.setText("15");
    period.setToolTip("Beacon TTS Beacon every xx Minutes");
    // An edited period goes straight to the countdown, which applies its own rules to the new
    // text.
    period.onChange = [this] { beacon_.periodChanged(); };
    caption(2400, 660, 900, &periodic, "Minutes");
    BeaconSeconds3.make(3360, 660, 900, 255, &periodic).setCaption("5");

    auto& fan = FrameFan.make(5040, 2820, 5280, 2520, &page);
    fan.setCaption("DTR / RTS Control   ( Fan )");
    auto& ctrl = FanCTRL.make(120, 300, 2400, 255, &fan);
    ctrl.setCaption("Use Fan Control");
    UseDTR.make(120, 600, 2400, 255, &fan).setCaption("Use DTR Switching");
    UseRTS.make(120, 900, 2400, 255, &fan).setCaption("Use RTS Switching");
    auto& fanPeriod = FanPeriod.make(120, 1260, 600, 315, &fan);
    fanPeriod.setText("1");
    fanPeriod.setToolTip("xx Minutes fan will fun after TX");
    fanPeriod.onChange = [this] { FanPeriod_Change(); };
    FanSeconds.make(840, 1290, 900, 255, &fan).setCaption("0");
    caption(1800, 1290, 600, &fan, "Min");
    auto& onOff = FanOnOff.make(2640, 1290, 1200, 255, &fan);
    onOff.setCaption("Fan OFF");
    onOff.setForeColor(kDarkRedText);
    DelayCTRL.make(120, 1680, 2400, 255, &fan).setCaption("Use Start Delay");
    auto& delay = DelayPeriod.make(120, 2040, 600, 315, &fan);
    delay.setText("10");
    delay.onChange = [this] { DelayPeriod_Change(); };
    DelaySeconds.make(840, 2070, 600, 255, &fan).setCaption("10");
    caption(1560, 2070, 2400, &fan, "Seconds Start Delay");
}

// Reading and writing use the same list, so a key, its default and its control always stay paired
// for both directions.
std::vector<Setting> Form20::settings() {
    // Boxes whose handlers need a number take the key's default for a stored text that is none
    // (the beacon's period box by the countdown's own rule); the fan's minutes and the delay's
    // seconds are counts as the countdowns' are.
    auto number = [this](const QString& key, const QString& def, Ctl<TextBox>& box) {
        // The limit is the largest exact count divided by 60 because the handlers multiply these
        // minutes by 60 to get seconds, which then stay exact.
        return numberSetting(key, def, box, 0, vb::kLargestExactCount / 60);
    };
    // A stored volume the slider cannot hold is brought to the nearest end of its range, as the
    // engine's is; only a text that is no number takes the key's default.
    Setting volume = textSetting("VOLSET", "0", VolSet);
    // Replacing the plain setter lets a stored value outside -3000..0 be clamped into the slider's
    // range instead of taking the key's default.
    volume.set = [this](const QString& v) { VolSet->setText(vb::str(vb::sliderValue(v, 0, -3000, 0))); };
    return {checkSetting("STOPCLOCK3", "0", StopClock3),
            textSetting("BEACONPERIOD3", "15", BeaconPeriod3),
            textSetting("FILELOCATION", kVoice1Folder, FileLocation),
            volume,
            optionSetting("OPTION1", "0", Option1),
            optionSetting("OPTION2", "1", Option2),
            optionSetting("OPTION3", "1", Option3),
            optionSetting("OPTION4", "0", Option4),
            optionSetting("OPTION5", "1", Option5),
            optionSetting("OPTION6", "0", Option6),
            optionSetting("OPTION7", "0", Option7),
            optionSetting("OPTION8", "0", Option8),
            optionSetting("OPTION9", "0", Option9),
            optionSetting("OPTION10", "0", Option10),
            checkSetting("ONHOUR", "1", OnHour),
            checkSetting("QUARTERHOUR", "1", QuarterHour),
            checkSetting("HALFHOUR", "1", HalfHour),
            checkSetting("ONHOUR2", "0", OnHour2),
            checkSetting("QUARTERHOUR2", "0", QuarterHour2),
            checkSetting("HALFHOUR2", "0", HalfHour2),
            textSetting("TXAUDIOFILE", "C:\\Program Files\\Tarvelo\\Beacon.wav", TXAudioFile),
            textSetting("DTMFTIME", "123", DTMFTime),
            checkSetting("AMPM", "1", AMPM),
            optionSetting("OPTIONWAV", "1", OptionWAV),
            optionSetting("OPTIONMP3", "0", OptionMP3),
            checkSetting("CHECK1", "0", Check1),
            checkSetting("CHECK2", "1", Check2),
            textSetting("TEXT4", kVoice1Folder, Text4),
            textSetting("TEXT5", "", Text5),
            textSetting("TEXT6", "", Text6),
            textSetting("TEXT7", "", Text7),
            textSetting("TEXT8", "", Text8),
            optionSetting("OPTION11", "1", Option11),
            optionSetting("OPTION12", "0", Option12),
            optionSetting("OPTION13", "0", Option13),
            optionSetting("OPTION14", "1", Option14),
            optionSetting("OPTION15", "0", Option15),
            optionSetting("OPTION16", "1", Option16),
            optionSetting("OPTION17", "1", Option17),
            optionSetting("OPTION18", "0", Option18),
            optionSetting("OPTION19", "0", Option19),
            optionSetting("OPTION20", "1", Option20),
            optionSetting("USEDTR", "1", UseDTR),
            optionSetting("USERTS", "0", UseRTS),
            number("DELAYPERIOD", "10", DelayPeriod),
            checkSetting("DELAYCTRL", "0", DelayCTRL),
            number("FANPERIOD", "1", FanPeriod),
            checkSetting("FANCTRL", "1", FanCTRL),
            leftSetting(),
            topSetting()};
}

void Form20::onLoad() {
    createHostObject();
    setCaption(toolCaption(ownCallsign(), "       Tolvane"));
    // The settings are read before fillWorkBoxes and the volume copy, so both see the stored
    // options and VOLSET.
    readSettings(kFile, settings());
    // A time request in the first second, before the schedule's first tick, speaks the time.
    fillWorkBoxes();
    // The window starts hidden.
    Hide();
    // VolSet's text sets the slider, rounded half to even: "-1500.5" becomes -1500 and "-1501.5"
    // becomes -1502.
    V1->setValue(int(vb::roundHalfEven(vb::toDouble(VolSet->text()))));
    // StopTX at 0 means no announcement is on its way, so Beacon8 is free to release PTT.
    StopTX = 0;
    // The beacon's count starts a full stored period at each start.
    skipFailing([&] { beacon_.reload(); });
    // At suite release whichever fan line this window raised is lowered, whether or not the window
    // is shown.
    suite().addReleaseStep("Form20 fan line", [this] { dropFanLine(); });
}

void Form20::SaveData() {
    writeSettings(kFile, settings());
}

bool Form20::onCloseBox() {
    // Declining the prompt returns false and leaves the window open.
    if (!quitPrompt("Quit Program - Are You Sure ? Remember To Save Any Changes  ")) return false;
    // On quitting, the PTT label shows off and the host's PTT is dropped before the program ends.
    PTT->setForeColor(kGreenText);
    PTT->setCaption(kPttOff);
    EchoLink->SetPtt(false);
    endProgram();
}

void Form20::onUnload() {
    // The loaded player and the word cache are let go when the window unloads.
    CleanUp();
    words_.clear();
}

void Form20::EchoLink_Closing() {
    // When the host closes, PTT and DTR are both lowered before the program ends.
    EchoLink->SetPtt(false);
    EchoLink->SetDtr(false);
    endProgram();
}

// Keeps FileLocation, OptionWAV and OptionMP3 on the chosen voice.
void Form20::Timer5_Timer() {
    // A voice can be chosen only while its folder box holds text; the first voice is never
    // disabled here.
    Option4->setEnabled(!Text5->text().isEmpty());
    Option7->setEnabled(!Text6->text().isEmpty());
    Option8->setEnabled(!Text7->text().isEmpty());
    Option10->setEnabled(!Text8->text().isEmpty());
    struct Voice {
        Ctl<OptionButton>& option;
        Ctl<TextBox>& folder;
        Ctl<OptionButton>& wav;
        Ctl<OptionButton>& mp3;
    };
    const Voice voices[] = {{Option3, Text4, Option11, Option12},
                            {Option4, Text5, Option14, Option13},
                            {Option7, Text6, Option16, Option15},
                            {Option8, Text7, Option17, Option18},
                            {Option10, Text8, Option20, Option19}};
    // Only the chosen voice's folder reaches FileLocation; a file-type option is set only when it
    // is ticked, so if neither is ticked the earlier choice stays.
    for (const Voice& v : voices) {
        if (!v.option->value()) continue;
        FileLocation->setText(v.folder->text());
        if (v.wav->value()) OptionWAV->setValue(true);
        if (v.mp3->value()) OptionMP3->setValue(true);
    }
}

// ---- the spoken time -------------------------------------------------------------------------

std::vector<int> Form20::order() const {
    // With the bell and "Hr / Min" both ticked the order is 11, 1, 2, 22, 3, 33, 4; with neither
    // it is 1, 2, 3, 4.
    std::vector<int> steps;
    if (const_cast<Form20*>(this)->Check2->value() == 1) steps.push_back(11);
    if (const_cast<Form20*>(this)->Check1->value() == 1)
        steps.insert(steps.end(), {1, 2, 22, 3, 33, 4});
    else
        steps.insert(steps.end(), {1, 2, 3, 4});
    return steps;
}

int Form20::firstStep() const {
    // The announcement begins at the preamble (11) only when the bell box is ticked, and at
    // "TheTimeIs" (1) otherwise.
    return const_cast<Form20*>(this)->Check2->value() == 1 ? 11 : 1;
}

QString Form20::stepFile(const QString& base) const {
    auto* self = const_cast<Form20*>(this);
    // FileLocation must end in a separator, since the name is joined to it directly: "C:\X\" +
    // "TheTimeIs" + ".wav".
    return self->FileLocation->text() + base + (self->OptionWAV->value() ? ".wav" : ".mp3");
}

// The base name of a step's file, read from the boxes as they stand.
QString Form20::stepBase(int step) const {
    auto* self = const_cast<Form20*>(this);
    switch (step) {
    case 11:
        // Without words the preamble load of every step takes "Blank" while there is no bell.
        return preambleFile(self->Check1->value() != 1);
    case 1:
        return QStringLiteral("TheTimeIs");
    case 2:
        return self->HH->text();
    case 22:
        return QStringLiteral("Hour");
    case 3:
        return self->MM->text();
    case 33:
        return QStringLiteral("Minutes");
    case 4:
        return self->AMPM->value() == 1 ? self->AM_PM->text() : QStringLiteral("Blank");
    default:
        return QString();
    }
}

QString Form20::preambleFile(bool blankWithoutBell) const {
    auto* self = const_cast<Form20*>(this);
    // "Blank" is returned only when the caller asks for it and the bell box is unticked; otherwise
    // the chosen preamble decides.
    if (blankWithoutBell && self->Check2->value() != 1) return QStringLiteral("Blank");
    if (self->Option5->value()) return QStringLiteral("DingDong");
    if (self->Option6->value()) return QStringLiteral("DingDong2");
    if (self->Option9->value()) {
        // The greeting follows the clock's hour: 11:59 gives GoodMorning, 12:00 to 17:59
        // GoodAfternoon, and 18:00 onwards GoodEvening.
        const int hour = suite().clock().now().time().hour();
        if (hour < 12) return QStringLiteral("GoodMorning");
        if (hour < 18) return QStringLiteral("GoodAfternoon");
        return QStringLiteral("GoodEvening");
    }
    // No preamble chosen: the load has no file to name.
    return QString();
}

void Form20::CleanUp() {
    // Resetting the pointer releases the loaded player; every handler first checks player_ for
    // null.
    player_.reset();
}

void Form20::paintPtt(bool on) {
    PTT->setForeColor(on ? vbcolor::Red : kGreenText);
    PTT->setCaption(on ? kPttOn : kPttOff);
}

void Form20::plainLoad(const QString& base, int successor) {
    // The old player goes before anything can fail, so a failed load leaves no player loaded.
    CleanUp();
    // An empty base name throws before any path is built; LoadFile's catch then turns it into
    // loadFailed.
    if (base.isEmpty()) throw AudioError("no file for this step");
    const QString path = stepFile(base);
    // The stored path is mapped through the suite's local paths and made absolute before the word
    // cache loads it.
    player_ = words_.load(QFileInfo(suite().paths().local(path)).absoluteFilePath());
    loadedPath_ = path;
    nextWord_.clear();
    // A successor of -1 (from lastLoad) leaves nextWord_ empty, so no word is prerolled after the
    // last one.
    if (successor >= 0) {
        const QString next = stepBase(successor);
        if (!next.isEmpty()) nextWord_ = QFileInfo(suite().paths().local(stepFile(next))).absoluteFilePath();
    }
    const double length = player_->duration();
    // The progress bar's range is the length rounded half to even, while Text3 shows it as text.
    H1->setRange(0, int(vb::roundHalfEven(length)));
    Text3->setText(vb::str(length));
    // When the shown position already equals the new length, SayFile2 moves straight on to the
    // successor step.
    if (successor >= 0 && Text2->text() == Text3->text()) SayFile2 = successor;
}

void Form20::keyingLoad(const QString& base, int successor) {
    // PTT is painted on and keyed before the load, so a failed load leaves it keyed until
    // loadFailed paints it off.
    paintPtt(true);
    EchoLink->SetPtt(true);
    plainLoad(base, successor);
}

void Form20::lastLoad() {
    // The last word turns off the chaining timer, and PlayBox and SayFile2 go back to the first
    // step; StopTX 0 lets Beacon8 release PTT once this file ends.
    Timer2->setEnabled(false);
    plainLoad(stepBase(4), -1);
    PlayBox = SayFile2 = firstStep();
    StopTX = 0;
}

// The step is chosen from PlayBox; the returned bool tells callers whether a load succeeded, and
// any failure other than the program ending is reported through loadFailed.
bool Form20::LoadFile(int) {
    const int p = PlayBox;
    try {
        if (Check1->value() != 1) {
            int step = p;
            // Without the bell, a request for the preamble (11) is turned into "TheTimeIs" (1).
            if (p == 11 && Check2->value() != 1) {
                PlayBox = SayFile2 = 1;
                step = 1;
            } else {
                StopTX = 1;
                // In this branch the preamble is loaded and keyed first, and the step's own load
                // below then replaces it in the same call; only the last load is committed by
                // onAir.
                keyingLoad(stepBase(11), 1);
            }
            switch (step) {
            case 1:
                StopTX = 1;
                keyingLoad(stepBase(1), 2);
                break;
            case 2:
                plainLoad(stepBase(2), 3);
                break;
            case 3:
                plainLoad(stepBase(3), 4);
                break;
            case 4:
                lastLoad();
                break;
            default:
                break;
            }
        } else {
            switch (p) {
            case 11:
                StopTX = 1;
                keyingLoad(stepBase(11), 1);
                break;
            case 1:
                StopTX = 1;
                keyingLoad(stepBase(1), 2);
                break;
            case 2:
                plainLoad(stepBase(2), 22);
                break;
            case 22:
                plainLoad(stepBase(22), 3);
                break;
            case 3:
                plainLoad(stepBase(3), 33);
                break;
            case 33:
                plainLoad(stepBase(33), 4);
                break;
            case 4:
                lastLoad();
                break;
            default:
                break;
            }
        }
        return true;
    } catch (const ProgramEnded&) {
        throw;
    } catch (const std::exception&) {
        loadFailed();
        return false;
    }
}

void Form20::loadFailed() {
    // Each recovery step is wrapped on its own, so one that fails does not stop the next.
    skipFailing([&] { Timer2->setEnabled(false); });
    // A failed load falls back to the first voice, the failure folder and wav files, so the next
    // attempt uses those.
    skipFailing([&] { Option3->setValue(true); });
    skipFailing([&] { FileLocation->setText(kFailedFolder); });
    skipFailing([&] { OptionWAV->setValue(true); });
    skipFailing([&] { paintPtt(false); });
    // Nothing is on its way any more: the release may follow.
    StopTX = 0;
    msgBox("Audio File not found Please Check and Try Again", MsgButtons::Ok, MsgIcon::Exclamation, "Error");
    CleanUp();
}

void Form20::applyVolumeAndRate() {
    skipFailing([&] {
        // Throwing inside the wrapper skips the call quietly when no file is loaded.
        if (!player_) throw AudioError("no file loaded");
        player_->setVolume(V1->value());
    });
    skipFailing([&] {
        if (!player_) throw AudioError("no file loaded");
        player_->setRate(V2->value() / 100.0);
    });
}

void Form20::start(bool fromDtmf) {
    // A failed first load returns before the chaining timer is started, so nothing follows it.
    if (!LoadFile(0)) return;
    applyVolumeAndRate();
    skipFailing([&] {
        if (!player_) throw AudioError("no file loaded");
        player_->run();
        player_->setCurrentPosition(0);
    });
    // A DTMF request continues from "TheTimeIs" (1); a local or scheduled one from the first step
    // of the current order.
    PlayBox = SayFile2 = fromDtmf ? 1 : firstStep();
    skipFailing([&] { Timer2->setEnabled(true); });
    onAir();
}

// The loaded player goes on the air as the handler left it; a load that a later one replaced in
// the same handler never sounded.
void Form20::onAir() {
    if (!player_) return;
    player_->commit();
    prepareDue_ = true;
}

// Once the word on the air sounds, the last word's pipeline is torn down and the next word's
// prerolled, so the next word follows without a gap and neither delays this one's start.
void Form20::prepareNextWord() {
    if (!prepareDue_ || !player_) return;
    bool sounding = false;
    // A position that cannot be read counts as not sounding, so the preroll waits for a later
    // tick.
    skipFailing([&] { sounding = player_->currentPosition() > 0; });
    if (!sounding) return;
    prepareDue_ = false;
    // Taking nextWord_ empties it, so each load is prerolled at most once.
    words_.prepare(std::exchange(nextWord_, QString()));
}

void Form20::SayAudioTime() {
    start(false);
}

void Form20::TXFile() {
    // loadedPath_ is emptied before the reload.
    loadedPath_.clear();
    if (!LoadFile(0)) return;
    skipFailing([&] { Text2->setText(kZeroTime); });
    skipFailing([&] {
        paintPtt(true);
        EchoLink->SetPtt(true);
    });
    skipFailing([&] {
        if (!player_) throw AudioError("no file loaded");
        player_->run();
        player_->setCurrentPosition(0);
    });
}

void Form20::endAnnouncement() {
    // Turns off chaining and resets the step state, so the next announcement starts from the
    // beginning and Beacon8 may release PTT.
    Timer2->setEnabled(false);
    PlayBox = SayFile2 = firstStep();
    StopTX = 0;
}

void Form20::Timer2_Timer() {
    // The position is read first, so the tick that comes after a file's end sees it, whatever
    // the progress timer did before.
    Timer1_Timer();
    // A file's end is found by text equality: the shown position has reached the shown length, for
    // example both "12.5".
    if (Text2->text() == Text3->text()) {
        const std::vector<int> steps = order();
        // A step the current order no longer holds (after "Hr / Min" or the bell changed) would
        // leave the transmitter keyed with nothing to play: the announcement ends there.
        if (std::find(steps.begin(), steps.end(), SayFile2) == steps.end()) {
            endAnnouncement();
        } else {
            // After step k loads, PlayBox is set to 11 after a minute step, to the first step
            // after AM/PM, and to 0 otherwise.
            for (int k : steps) {
                if (SayFile2 != k) continue;
                loadedPath_.clear();
                PlayBox = k;
                TXFile();
                applyVolumeAndRate();
                switch (k) {
                case 3:
                case 33:
                    PlayBox = 11;
                    break;
                case 4:
                    PlayBox = firstStep();
                    break;
                default:
                    PlayBox = 0;
                    break;
                }
            }
        }
    }
    // Whatever the last load in this tick left in player_ is committed, and the progress boxes are
    // refreshed from it.
    onAir();
    Timer1_Timer();
}

void Form20::Timer1_Timer() {
    // With no player loaded the progress boxes keep their last text.
    if (!player_) return;
    skipFailing([&] { H1->setValue(int(vb::roundHalfEven(player_->currentPosition()))); });
    skipFailing([&] { Text1->setText(vb::str(player_->duration())); });
    skipFailing([&] { Text2->setText(vb::str(player_->currentPosition())); });
}

void Form20::Command1_Click() {
    // The state is read before LoadFile, because loading the AM/PM step calls lastLoad, which
    // turns Timer2 off.
    const bool announcing = Timer2->enabled();
    if (!LoadFile(0)) return;
    // A test play is not an announcement: the release follows its file's end.
    if (!announcing) StopTX = 0;
    skipFailing([&] {
        if (!player_) throw AudioError("no file loaded");
        player_->run();
        player_->setCurrentPosition(0);
    });
    onAir();
}

void Form20::EchoLink_DTMFString(const QString& digits) {
    // Only a digit string equal to the whole stored code starts the time; "1234" does not match
    // "123".
    if (digits == DTMFTime->text()) start(true);
}

void Form20::Beacon8_Timer() {
    // PTT is dropped only when all three are true: this window is at rest, the engine's two labels
    // match, and the repeater window's recorder reads stopped.
    const bool atRest = StopTX == 0 && Text2->text() == Text3->text();
    Form1& engine = suite().form1();
    const bool engineIdle = engine.Label2->caption() == engine.Label3->caption();
    const bool recorderStopped = suite().form22().Text1->text() == Form22::kRecorderStopped;
    if (!atRest || !engineIdle || !recorderStopped) return;
    paintPtt(false);
    EchoLink->SetPtt(false);
}

void Form20::Timer10_Timer() {
    // The repeater window's PTT caption is mirrored here on PTT5 and PTT6; Timer3 reads PTT6 to
    // hold announcements while the repeater keys.
    const bool on = suite().form22().PTT->caption() == kPttOn;
    for (Ctl<Label>* label : {&PTT5, &PTT6}) {
        (*label)->setBackColor(on ? vbcolor::Red : vbcolor::LightGreen);
        (*label)->setCaption(on ? kPttOn : kPttOff);
    }
}

// ---- schedule and beacons --------------------------------------------------------------------

void Form20::beaconPlay() {
    Form1& engine = suite().form1();
    // The beacon file goes to the transmit engine, which plays it; the engine's volume slider is
    // then set from this window's VolSet.
    engine.txtFile->setText(TXAudioFile->text());
    engine.TXFile();
    engine.V1->setValue(int(vb::toLong(VolSet->text())));
}

void Form20::Timer3_Timer() {
    const Clock& clock = suite().clock();
    const QString now = clock.timeText();
    ShowTheTime->setCaption(now);
    ShowTheTime2->setCaption(now);
    // An announcement may fire only while the channel is idle, the repeater is not keyed and no
    // carrier is present; the work boxes are refreshed only when the first two hold.
    bool open = ChannelIdle(*EchoLink) && PTT6->caption() != kPttOn;
    if (open) {
        fillWorkBoxes();
        open = !EchoLink->IsCarrierDetected();
    }

    // Every announcement's latch sees every tick: a matching second is acted on once however many
    // ticks fall into it, a second the ticks skipped is still acted on, late, and a second that
    // went by while the channel was busy is let go.
    struct Entry {
        QStringList ends;
        Ctl<CheckBox>& box;
        bool speaks;
    };
    // The last five characters of the time text are minutes and seconds: at 14:15:20 "15:20" fires
    // the quarter-hour beacon, at 14:30:00 "30:00" the spoken half hour.
    const Entry entries[kAnnouncements] = {
        {{"00:20"}, OnHour2, false}, {{"15:20", "45:20"}, QuarterHour2, false}, {{"30:20"}, HalfHour2, false},
        {{"00:00"}, OnHour, true},   {{"15:00", "45:00"}, QuarterHour, true},   {{"30:00"}, HalfHour, true},
    };
    // All six latches are fired before anything plays, so each sees this tick even if a play takes
    // time.
    bool due[kAnnouncements];
    for (int i = 0; i < kAnnouncements; ++i) {
        const Entry& e = entries[i];
        due[i] = announcementLatches_[std::size_t(i)].fire(clock, [&](const QString& timeText, const QDate&) {
            return open && e.box->value() == 1 && e.ends.contains(timeText.right(5));
        });
    }
    bool speaking = false;
    for (int i = 0; i < kAnnouncements; ++i) {
        if (!due[i]) continue;
        if (entries[i].speaks) {
            speaking = true;
            // A spoken time that fails is skipped, so later entries in the same tick still run.
            skipFailing([&] { SayAudioTime(); });
        } else if (speaking) {
            skipFailing([&] { beaconPlay(); });
        } else {
            beaconPlay();
        }
    }
}

// The hour, minute and AM/PM boxes that the spoken time reads.
void Form20::fillWorkBoxes() {
    const QTime t = suite().clock().now().time();
    // The 12-hour form maps 0 to 12 and 13 to 1, and keeps 12 as 12.
    const int hour12 = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    // Hours and minutes are padded to two digits ("07") because they name the word files directly.
    HH->setText(QStringLiteral("%1").arg(Option1->value() ? hour12 : t.hour(), 2, 10, QLatin1Char('0')));
    MM->setText(QStringLiteral("%1").arg(t.minute(), 2, 10, QLatin1Char('0')));
    // AM runs from 00:00 to 11:59; the text is written whether or not the AM/PM box is ticked.
    AM_PM->setText(t.hour() < 12 ? "AM" : "PM");
}

void Form20::Timer7_Timer() {
    suite().pumpEvents();
    suite().setOleWaitSettings();
    // The periodic beacon plays only if the channel is idle when the countdown calls back;
    // otherwise that period passes silently.
    beacon_.tick([this] {
        if (ChannelIdle(*EchoLink)) beaconPlay();
    });
}

void Form20::Timer6_Timer() {
    // The host's PTT state is mirrored on PTT2 and PTT3; Timer9 and FanDelay read PTT3.
    const bool on = EchoLink->IsPttOn();
    for (Ctl<Label>* label : {&PTT2, &PTT3}) {
        (*label)->setForeColor(on ? vbcolor::Red : kGreenText);
        (*label)->setCaption(on ? kPttOn : kPttOff);
    }
}

// ---- the fan ---------------------------------------------------------------------------------

void Form20::FanOn() {
    // With the start delay ticked only the delay countdown starts here; FanDelay_Timer starts the
    // fan when it runs out. Otherwise the fan starts at once for the period in minutes times 60,
    // so "2" gives 120 seconds.
    if (DelayCTRL->value() == 1) {
        FanDelay->setEnabled(true);
    } else if (FanCTRL->value() == 1) {
        Fan->setEnabled(true);
        FanSeconds->setCaption(vb::str(vb::toDouble(FanPeriod->text()) * 60));
    }
}

void Form20::Timer9_Timer() {
    suite().pumpEvents();
    const bool keyed = EchoLink->IsPttOn();
    // Checked every 100 ms; while keyed FanOn runs again on every check, so without the delay the
    // fan's countdown is refilled throughout the transmission and runs out only after it.
    if ((keyed || PTT3->caption() == kPttOn) && FanCTRL->value() == 1) FanOn();
}

void Form20::FanDelay_Timer() {
    suite().pumpEvents();
    // A period of "0" is turned into "1" before the count goes on.
    if (DelayPeriod->text() == "0") DelayPeriod->setText("1");
    // The count is held as caption text and lowered by one each second: "10" becomes "9".
    if (DelayCTRL->value() == 1) DelaySeconds->setCaption(vb::str(vb::toDouble(DelaySeconds->caption()) - 1));
    // Only a caption that reads exactly "0" ends the delay.
    if (DelaySeconds->caption() != "0") return;
    DelaySeconds->setCaption(DelayPeriod->text());
    FanDelay->setEnabled(false);
    // After the delay the fan starts only if PTT3 still shows the transmitter keyed.
    if (FanCTRL->value() == 1 && PTT3->caption() == kPttOn) {
        Fan->setEnabled(true);
        FanSeconds->setCaption(vb::str(vb::toDouble(FanPeriod->text()) * 60));
    }
}

void Form20::fanSwitch(bool on) {
    FanOnOff->setForeColor(on ? kGreenText : kDarkRedText);
    FanOnOff->setCaption(on ? "Fan ON" : "Fan OFF");
    if (UseDTR->value()) {
        EchoLink->SetDtr(on);
        // fanLine_ records 'D' when the fan raises DTR, and lowering clears the record only if it
        // was DTR's.
        fanLine_ = on ? 'D' : (fanLine_ == 'D' ? 0 : fanLine_);
    }
    if (UseRTS->value()) {
        EchoLink->SetRts(on);
        // The same record for RTS; if both options are set, RTS's record is the one left.
        fanLine_ = on ? 'R' : (fanLine_ == 'R' ? 0 : fanLine_);
    }
}

void Form20::dropFanLine() {
    // Only a line the fan itself recorded is lowered; the other line is left alone.
    if (fanLine_ == 'D') EchoLink->SetDtr(false);
    if (fanLine_ == 'R') EchoLink->SetRts(false);
    fanLine_ = 0;
}

void Form20::Fan_Timer() {
    suite().pumpEvents();
    if (FanPeriod->text() == "0") FanPeriod->setText("1");
    if (FanCTRL->value() == 1) {
        // With fan control ticked, each second takes one off the count and the line is raised
        // again; unticked, the line is lowered and the count stays put.
        FanSeconds->setCaption(vb::str(vb::toDouble(FanSeconds->caption()) - 1));
        fanSwitch(true);
    } else {
        fanSwitch(false);
    }
    if (FanSeconds->caption() != "0") return;
    // When the count reaches "0" it is refilled from the period, the timer stops and the line is
    // lowered.
    FanSeconds->setCaption(vb::str(vb::toDouble(FanPeriod->text()) * 60));
    Fan->setEnabled(false);
    fanSwitch(false);
}

void Form20::Timer8_Timer() {
    const bool locked = FanCTRL->value() == 1;
    // The DTR/RTS choice is locked while fan control is ticked, so the line the fan uses cannot be
    // swapped while it may be raised.
    UseDTR->setEnabled(!locked);
    UseRTS->setEnabled(!locked);
}

void Form20::DelayPeriod_Change() {
    NumericBox::apply(DelayPeriod);
    skipFailing([&] {
        // An emptied box becomes "1" and the running delay is stopped.
        if (!DelayPeriod->text().isEmpty()) return;
        DelayPeriod->setText("1");
        FanDelay->setEnabled(false);
    });
    // The delay's countdown label is reset to the period.
    skipFailing([&] { DelaySeconds->setCaption(DelayPeriod->text()); });
}

void Form20::FanPeriod_Change() {
    NumericBox::apply(FanPeriod);
    bool emptied = false;
    skipFailing([&] { emptied = FanPeriod->text().isEmpty(); });
    // An emptied box becomes "1" and stops the running fan; otherwise the delay label is reset and
    // FanOn runs.
    if (emptied) {
        skipFailing([&] { FanPeriod->setText("1"); });
        skipFailing([&] { Fan->setEnabled(false); });
    } else {
        skipFailing([&] { DelaySeconds->setCaption(DelayPeriod->text()); });
        skipFailing([&] { FanOn(); });
    }
    // The fan's countdown is refilled from the period in minutes times 60, whichever branch ran.
    skipFailing([&] { FanSeconds->setCaption(vb::str(vb::toDouble(FanPeriod->text()) * 60)); });
}
