#include "repeater/talking_clock.h"

#include "audio/audio_system.h"
#include "engine/transmit_engine.h"
#include "host/audio_file_picker.h"
#include "host/channel_idle.h"
#include "host/numeric_box.h"
#include "repeater/repeater_control.h"
#include "runtime/colors.h"
#include "runtime/vb.h"

#include <QFileInfo>

namespace {
const QString kFile = QStringLiteral("Tolvane.ini");
const QString kPttOff = QStringLiteral("PTT OFF");
const QString kRecorderStopped = QStringLiteral("AudioRecorder: stopped");
const QString kFailedVoiceFolder = QStringLiteral("C:\\Tolvaine\\F\\");
const QString kToolFolder = QStringLiteral("C:\\Program Files\\Tolvane\\");
constexpr uint32_t kGreen = 0x8000;
constexpr uint32_t kDarkRed = 0x80;
constexpr uint32_t kLabelOffBack = vbcolor::LightGreen; // &H80FF80

// The steps of an announcement.
constexpr int kPreamble = 11, kTimeIs = 1, kHour = 2, kHourWord = 22, kMinutes = 3, kMinutesWord = 33,
              kAmPm = 4;
} // namespace

Form20::Form20(Suite& suite) : HostWindow(suite, "Form20") {}
Form20::~Form20() = default;

// ---- the window ------------------------------------------------------------------------------

void Form20::build() {
    setClientSize(9960, 8520);
    int captions = 0;
    auto caption = [&](int left, int top, int width, Control* container, const QString& text) -> Label& {
        auto& l = CaptionLabel.make(captions++, left, top, width, 255, container);
        l.setCaption(text);
        return l;
    };
    int groups = 0;
    auto group = [&](int left, int top, int width, int height, const QString& text,
                     Control* container = nullptr) -> ::Frame& {
        auto& f = Group.make(groups++, left, top, width, height, container);
        f.setCaption(text);
        return f;
    };
    auto option = [](Ctl<OptionButton>& b, int left, int top, int width, Control* container,
                     const QString& text) { b.make(left, top, width, 285, container).setCaption(text); };
    auto check = [](Ctl<CheckBox>& b, int left, int top, int width, Control* container, const QString& text) {
        b.make(left, top, width, 285, container).setCaption(text);
    };
    auto button = [](Ctl<CommandButton>& b, int left, int top, int width, Control* container,
                     const QString& text, std::function<void()> click) -> CommandButton& {
        auto& c = b.make(left, top, width, 375, container);
        c.setCaption(text);
        c.onClick = std::move(click);
        return c;
    };

    // ---- the voice player and the indicators ----
    auto& volume = group(120, 120, 3600, 900, "Volume");
    caption(120, 240, 600, &volume, "0%");
    caption(1200, 240, 600, &volume, "50%");
    caption(2160, 240, 600, &volume, "100%");
    auto& v1 = V1.make(120, 510, 2640, 255, &volume);
    v1.setRange(-3000, 0);
    v1.onChange = [this] {
        Steps steps(Steps::SkipEach);
        steps([this] {
            if (player_) player_->setVolume(V1->value());
        });
        steps([this] { VolSet->setText(QString::number(V1->value())); });
    };
    VolSet.make(2880, 480, 600, 315, &volume).setText("0");

    auto& speed = group(3840, 120, 1320, 2760, "Speed");
    auto& v2 = V2.make(120, 300, 300, 2280, &speed, Qt::Vertical);
    v2.setRange(200, 10);
    v2.setValue(100);
    v2.onChange = [this] { skipFailing([this] { player_->setRate(V2->value() / 100.0); }); };
    caption(480, 300, 780, &speed, "200%");
    caption(480, 1320, 780, &speed, "100%");
    caption(480, 2340, 780, &speed, "<50%");
    SpeedSet.make(480, 1800, 720, 315, &speed).setText("100");

    auto& balance = group(5280, 120, 2880, 900, "Balance");
    auto& h2 = H2.make(120, 300, 2640, 255, &balance);
    h2.setRange(-5000, 5000);
    h2.onChange = [this] { skipFailing([this] { player_->setBalance(H2->value()); }); };
    caption(120, 570, 2640, &balance, "Left      Center     Right").setAlignment(Qt::AlignCenter);

    auto& progressFrame = group(120, 1140, 3600, 1740, "Progress");
    auto& h1 = H1.make(120, 300, 3360, 255, &progressFrame);
    h1.setRange(0, 0);
    h1.onScroll = [this] { skipFailing([this] { player_->setCurrentPosition(H1->value()); }); };
    int top = 630;
    for (auto [box, text] :
         {std::pair{&Text1, "Time Left :"}, {&Text2, "Time Used :"}, {&Text3, "Lenght :"}}) {
        caption(120, top + 30, 1080, &progressFrame, text);
        box->make(1260, top, 1200, 315, &progressFrame).setText("00:00:00");
        top += 360;
    }

    button(Command1, 5280, 1140, 1200, nullptr, "Play", [this] {
        // A test play outside an announcement leaves the release free to follow its end.
        const bool announcing = Timer2->enabled();
        if (!LoadFile(0)) return;
        if (!announcing) StopTX = 0;
        Steps steps(Steps::SkipEach);
        steps([this] { player_->run(); });
        steps([this] { player_->setCurrentPosition(0); });
    });
    auto& ptt = PTT.make(6600, 1140, 1560, 375);
    ptt.setCaption(kPttOff);
    ptt.setAlignment(Qt::AlignCenter);
    PTT2.make(5280, 1620, 1440, 285).setCaption(kPttOff);
    PTT3.make(6840, 1620, 1320, 285).setCaption(kPttOff);
    HH.make(5280, 2040, 600, 315);
    MM.make(6000, 2040, 600, 315);
    AM_PM.make(6720, 2040, 720, 315);

    button(Command9, 8280, 120, 1560, nullptr, "Defalt Voice 1", [this] {
        Text4->setText(kToolFolder);
        Option11->setValue(true);
    });
    button(Command5, 8280, 600, 1560, nullptr, "Save", [this] {
        SaveData();
    }).setToolTip("Save your configuration changes");
    button(SaveAndExit, 8280, 1080, 1560, nullptr, " Hide", [this] {
        Hide();
    }).setToolTip("Save date and hide this panel");

    auto& tabs = SSTab1.make(120, 3000, 9720, 5400);
    Control* setup = tabs.addTab("Time Setup");
    Control* folders = tabs.addTab("Time Audio Files Location");
    Control* beacons = tabs.addTab("Timed Beacon / Fan CTRL");

    // ---- "Time Setup" ----
    ShowTheTime.make(120, 120, 1500, 285, setup).setCaption("00:00:00");
    PTT6.make(1800, 120, 1440, 285, setup).setCaption(kPttOff);
    auto& location = group(120, 480, 5880, 720,
                           "Selected directory holding your time audio files   ( Information )", setup);
    FileLocation.make(120, 300, 5640, 315, &location);
    auto& type = group(6120, 480, 3360, 720, "wav / mp3  ( Information )", setup);
    option(OptionMP3, 120, 315, 1320, &type, "mp3");
    option(OptionWAV, 1560, 315, 1320, &type, "wav");
    auto& timeAndVoice = group(120, 1320, 4920, 2880, "Time and Voice", setup);
    option(Option1, 120, 300, 1560, &timeAndVoice, "12 Hour");
    option(Option2, 1800, 300, 1560, &timeAndVoice, "24 Hour");
    check(OnHour, 120, 660, 1080, &timeAndVoice, "Hour");
    check(QuarterHour, 1320, 660, 1800, &timeAndVoice, "Quarter Hour");
    check(HalfHour, 3240, 660, 1560, &timeAndVoice, "Half Hour");
    auto& voices = group(120, 1080, 4680, 1680, "Voices", &timeAndVoice);
    option(Option3, 120, 300, 2160, &voices, "US Vrel");
    option(Option4, 2400, 300, 2160, &voices, "Voice 2");
    option(Option7, 120, 660, 2160, &voices, "Voice 3");
    option(Option8, 2400, 660, 2160, &voices, "Voice 4");
    option(Option10, 120, 1020, 2160, &voices, "Voice 5");
    auto& alsoAdd = group(5160, 1320, 4320, 1440, "Also Add", setup);
    option(Option5, 120, 300, 720, &alsoAdd, "1");
    option(Option6, 960, 300, 720, &alsoAdd, "2");
    option(Option9, 1800, 300, 1560, &alsoAdd, "Preamble");
    check(Check1, 120, 660, 1560, &alsoAdd, "Hr / Min");
    check(AMPM, 1800, 660, 1560, &alsoAdd, "AM/PM");
    check(Check2, 120, 1020, 4080, &alsoAdd, "Bell 1 - 2  or  Preamble");
    auto& dtmf = group(5160, 2880, 4320, 780, "DTMF - Local Time", setup);
    caption(120, 360, 1320, &dtmf, "DTMF Code");
    DTMFTime.make(1560, 330, 1200, 315, &dtmf);
    button(Command29, 5160, 3780, 2040, setup, "Say The Time", [this] {
        if (ChannelIdle(*EchoLink)) SayAudioTime();
    });

    // ---- "Time Audio Files Location" ----
    auto& all = group(120, 120, 9360, 4680,
                      "Directory Holding Time Audio Files ---  Example \"C:\\YourFiles\\\"", folders);
    struct VoiceRow {
        const char* caption;
        Ctl<TextBox>* folder;
        Ctl<OptionButton>* wav;
        Ctl<OptionButton>* mp3;
        Ctl<CommandButton>* byDefault;
        QString defaultFolder;
    };
    const VoiceRow rows[] = {
        {"US Vrel --- (Default)", &Text4, &Option11, &Option12, &Command3, kToolFolder},
        {"Voice 2", &Text5, &Option14, &Option13, &Command4, "C:\\Tolvaine\\M\\"},
        {"Voice 3", &Text6, &Option16, &Option15, &Command6, "C:\\Tolvaine\\F_UK\\"},
        {"Voice 4", &Text7, &Option17, &Option18, &Command7, "C:\\Tolvaine\\M_UK\\"},
        {"Voice 5", &Text8, &Option20, &Option19, &Command8, "C:\\Tolvaine\\Other\\"},
    };
    top = 300;
    for (const VoiceRow& row : rows) {
        auto& frame = group(120, top, 9120, 840, row.caption, &all);
        row.folder->make(120, 360, 5400, 315, &frame);
        option(*row.wav, 5640, 375, 960, &frame, "wav");
        option(*row.mp3, 6660, 375, 960, &frame, "mp3");
        Ctl<TextBox>* box = row.folder;
        const QString folder = row.defaultFolder;
        button(*row.byDefault, 7800, 330, 1200, &frame, "Default",
               [box, folder] { (*box)->setText(folder); });
        top += 870;
    }

    // ---- "Timed Beacon / Fan CTRL" ----
    caption(120, 150, 1200, beacons, "Local Time");
    ShowTheTime2.make(1380, 150, 1500, 285, beacons).setCaption("00:00:00");
    PTT5.make(3000, 150, 1440, 285, beacons).setCaption(kPttOff);
    auto& tx = group(120, 480, 4560, 1440, "TX Beacon Audio File", beacons);
    check(OnHour2, 120, 300, 4200, &tx, "Hour + 20 Seconds");
    check(QuarterHour2, 120, 660, 4200, &tx, "Quarter Hour + 20 Seconds");
    check(HalfHour2, 120, 1020, 4200, &tx, "Half Hour + 20 Seconds");
    button(Command10, 4800, 480, 2160, beacons, "Test Play File", [this] {
        if (ChannelIdle(*EchoLink)) beaconPlay();
    });
    auto& select = group(120, 2040, 9360, 780, "Select Audio File for Beacon", beacons);
    TXAudioFile.make(120, 330, 7800, 315, &select);
    button(Command2, 8040, 300, 1200, &select, "File", [this] { AudioFilePicker::pick(*this, TXAudioFile); });
    auto& periodic = group(120, 2940, 4560, 1560, "Beacon Audio File", beacons);
    check(StopClock3, 120, 300, 2160, &periodic, "Use Beacon");
    StopClock3->setToolTip("Use TTS Beacon");
    caption(120, 720, 1920, &periodic, "Beacon File Every");
    auto& period3 = BeaconPeriod3.make(2040, 690, 600, 315, &periodic);
    period3.setText("15");
    period3.setToolTip("Beacon TTS Beacon every xx Minutes");
    period3.onChange = [this] { beacon_.periodChanged(); };
    caption(2760, 720, 1080, &periodic, "Minutes");
    BeaconSeconds3.make(120, 1140, 1320, 285, &periodic).setCaption("5");

    auto& fan = group(4800, 960, 4680, 3540, "DTR / RTS Control   ( Fan )", beacons);
    check(FanCTRL, 120, 300, 2640, &fan, "Use Fan Control");
    option(UseDTR, 120, 660, 2880, &fan, "Use DTR Switching");
    option(UseRTS, 120, 1020, 2880, &fan, "Use RTS Switching");
    auto& fanPeriod = FanPeriod.make(120, 1440, 600, 315, &fan);
    fanPeriod.setText("1");
    fanPeriod.setToolTip("xx Minutes fan will fun after TX");
    fanPeriod.onChange = [this] { FanPeriod_Change(); };
    caption(780, 1470, 480, &fan, "Min");
    FanSeconds.make(1320, 1470, 840, 285, &fan).setCaption("0");
    auto& onOff = FanOnOff.make(2280, 1470, 1440, 285, &fan);
    onOff.setCaption("Fan OFF");
    onOff.setForeColor(kDarkRed);
    check(DelayCTRL, 120, 1860, 2640, &fan, "Use Start Delay");
    auto& delayPeriod = DelayPeriod.make(120, 2280, 600, 315, &fan);
    delayPeriod.setText("10");
    delayPeriod.onChange = [this] { DelayPeriod_Change(); };
    DelaySeconds.make(780, 2310, 600, 285, &fan).setCaption("10");
    caption(1440, 2310, 2520, &fan, "Seconds Start Delay");

    makeTimers({{&Timer5, 100, [this] { Timer5_Timer(); }},
                {&Timer3, 1000, [this] { Timer3_Timer(); }},
                {&Timer7, 1000, [this] { Timer7_Timer(); }},
                {&Timer6, 100, [this] { Timer6_Timer(); }},
                {&Timer1, 10, [this] { progress(); }},
                {&Timer2, 1, [this] { Timer2_Timer(); }, false},
                {&Timer4, 1, {}, false},
                {&Timer10, 1, [this] { Timer10_Timer(); }},
                {&Beacon8, 1000, [this] { Beacon8_Timer(); }},
                {&Timer8, 1,
                 [this] {
                     const bool free = FanCTRL->value() != 1;
                     if (UseDTR->enabled() != free) UseDTR->setEnabled(free);
                     if (UseRTS->enabled() != free) UseRTS->setEnabled(free);
                 }},
                {&Timer9, 100, [this] { Timer9_Timer(); }},
                {&FanDelay, 1000, [this] { FanDelay_Timer(); }, false},
                {&Fan, 1000, [this] { Fan_Timer(); }, false}});
}

// A number box whose stored text is no number (or lies outside the range) loads as the key's
// default, rather than stopping the load or leaving a count that can never run.
Setting Form20::numberSetting(const QString& key, const QString& def, Ctl<TextBox>& box, double min,
                              double max) {
    Setting s = textSetting(key, def, box);
    auto set = s.set;
    s.set = [set, def, min, max](const QString& v) {
        const bool usable = vb::isNumeric(v) && vb::toDouble(v) >= min && vb::toDouble(v) <= max;
        set(usable ? v : def);
    };
    return s;
}

std::vector<Setting> Form20::settings() {
    constexpr double kAny = 1e300;
    return {checkSetting("STOPCLOCK3", "0", StopClock3),
            numberSetting("BEACONPERIOD3", "15", BeaconPeriod3, -kAny, kAny),
            textSetting("FILELOCATION", "C:\\Program Files\\Tarvelo\\", FileLocation),
            numberSetting("VOLSET", "0", VolSet, -3000, 0),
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
            textSetting("TEXT4", "C:\\Program Files\\Tarvelo\\", Text4),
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
            numberSetting("DELAYPERIOD", "10", DelayPeriod, -kAny, kAny),
            checkSetting("DELAYCTRL", "0", DelayCTRL),
            numberSetting("FANPERIOD", "1", FanPeriod, -kAny, kAny),
            checkSetting("FANCTRL", "1", FanCTRL),
            leftSetting(),
            topSetting()};
}

void Form20::onLoad() {
    createHostObject();
    setCaption(toolCaption(ownCallsign(), "       Tolvane"));
    readSettings(kFile, settings());
    Hide();
    V1->setValue(int(vb::toLong(VolSet->text())));
    StopTX = 0;
    // A fan line still raised when the program ends is dropped, whichever way it ends.
    suite().addReleaseStep("Form20.Fan", [this] {
        if (fanRaised_ == FanLine::Dtr) EchoLink->SetDtr(false);
        if (fanRaised_ == FanLine::Rts) EchoLink->SetRts(false);
        fanRaised_ = FanLine::None;
    });
}

void Form20::SaveData() {
    writeSettings(kFile, settings());
}

bool Form20::onCloseBox() {
    if (!quitPrompt("Quit Program - Are You Sure ? Remember To Save Any Changes  ")) return false;
    PTT->setForeColor(kGreen);
    PTT->setCaption(kPttOff);
    EchoLink->SetPtt(false);
    endProgram();
}

void Form20::onUnload() {
    CleanUp();
}

void Form20::EchoLink_Closing() {
    EchoLink->SetPtt(false);
    EchoLink->SetDtr(false);
    endProgram();
}

// ---- the voice choice ------------------------------------------------------------------------

void Form20::Timer5_Timer() {
    Option4->setEnabled(!Text5->text().isEmpty());
    Option7->setEnabled(!Text6->text().isEmpty());
    Option8->setEnabled(!Text7->text().isEmpty());
    Option10->setEnabled(!Text8->text().isEmpty());
    struct Voice {
        Ctl<OptionButton>* chosen;
        Ctl<TextBox>* folder;
        Ctl<OptionButton>* wav;
        Ctl<OptionButton>* mp3;
    };
    const Voice voices[] = {{&Option3, &Text4, &Option11, &Option12},
                            {&Option4, &Text5, &Option14, &Option13},
                            {&Option7, &Text6, &Option16, &Option15},
                            {&Option8, &Text7, &Option17, &Option18},
                            {&Option10, &Text8, &Option20, &Option19}};
    for (const Voice& v : voices) {
        if (!(*v.chosen)->value()) continue;
        FileLocation->setText((*v.folder)->text());
        if ((*v.wav)->value()) OptionWAV->setValue(true);
        if ((*v.mp3)->value()) OptionMP3->setValue(true);
    }
}

// ---- the announcement ------------------------------------------------------------------------

void Form20::SayAudioTime() {
    start(Check2->value() == 1 ? kPreamble : kTimeIs);
}

void Form20::EchoLink_DTMFString(const QString& digits) {
    if (digits == DTMFTime->text()) start(kTimeIs);
}

void Form20::start(int firstStep) {
    if (!LoadFile(0)) return;
    Steps steps(Steps::SkipEach);
    steps([this] { applyVolumeAndRate(); });
    steps([this] { player_->run(); });
    steps([this] { player_->setCurrentPosition(0); });
    PlayBox = firstStep;
    SayFile2 = firstStep;
    steps([this] { Timer2->setEnabled(true); });
}

void Form20::applyVolumeAndRate() {
    Steps steps(Steps::SkipEach);
    steps([this] { player_->setVolume(V1->value()); });
    steps([this] { player_->setRate(V2->value() / 100.0); });
}

QString Form20::fileOf(const QString& base) const {
    return FileLocation.peek()->text() + base + (OptionWAV.peek()->value() ? ".wav" : ".mp3");
}

QString Form20::preambleFile(bool blankWithoutBell) const {
    if (blankWithoutBell && Check2.peek()->value() != 1) return QStringLiteral("Blank");
    if (Option5.peek()->value()) return QStringLiteral("DingDong");
    if (Option6.peek()->value()) return QStringLiteral("DingDong2");
    if (Option9.peek()->value()) {
        const int hour = suite().clock().now().time().hour();
        if (hour < 12) return QStringLiteral("GoodMorning");
        if (hour < 18) return QStringLiteral("GoodAfternoon");
        return QStringLiteral("GoodEvening");
    }
    // No preamble option chosen: no file of that step exists, and the load reports it.
    return QString();
}

void Form20::keyOn() {
    PTT->setForeColor(vbcolor::Red);
    PTT->setCaption(kPttOnText);
    EchoLink->SetPtt(true);
}

bool Form20::keyingLoad(const QString& base, int successor) {
    keyOn();
    return plainLoad(base, successor);
}

bool Form20::plainLoad(const QString& base, std::optional<int> successor) {
    try {
        CleanUp();
        const QString path = fileOf(base);
        const QFileInfo info(suite().paths().local(path));
        if (base.isEmpty() || !info.isFile()) throw AudioError("no such file");
        player_ = suite().audio().createPlayer();
        player_->renderFile(info.absoluteFilePath());
        loadedPath_ = path;
        const double length = player_->duration();
        H1->setRange(0, int(vb::roundHalfEven(length)));
        Text3->setText(vb::str(length));
        if (successor && Text2->text() == Text3->text()) SayFile2 = *successor;
        return true;
    } catch (const ProgramEnded&) {
        throw;
    } catch (const std::exception&) {
        loadFailed();
        return false;
    }
}

// A voice file that is missing or cannot play ends the announcement at once and points the
// clock at the first voice, whose folder the voice choice then puts back.
void Form20::loadFailed() {
    Steps steps(Steps::SkipEach);
    steps([this] { Timer2->setEnabled(false); });
    steps([this] { Option3->setValue(true); });
    steps([this] { FileLocation->setText(kFailedVoiceFolder); });
    steps([this] { OptionWAV->setValue(true); });
    steps([this] {
        PTT->setForeColor(kGreen);
        PTT->setCaption(kPttOff);
    });
    steps([this] {
        msgBox("Audio File not found Please Check and Try Again", MsgButtons::Ok, MsgIcon::Exclamation,
               "Error");
    });
    CleanUp();
}

void Form20::endAnnouncement() {
    Timer2->setEnabled(false);
    const int first = Check2->value() == 1 ? kPreamble : kTimeIs;
    PlayBox = first;
    SayFile2 = first;
    StopTX = 0;
}

void Form20::lastLoad() {
    Timer2->setEnabled(false);
    if (!plainLoad(AMPM->value() == 1 ? AM_PM->text() : QStringLiteral("Blank"), std::nullopt)) return;
    endAnnouncement();
}

bool Form20::LoadFile(int) {
    const int p = PlayBox.value_or(0);
    if (Check1->value() != 1) {
        int step = p;
        if (p == kPreamble && Check2->value() != 1) {
            PlayBox = kTimeIs;
            SayFile2 = kTimeIs;
            step = kTimeIs;
        } else {
            // Every step of this order begins with the preamble's load; the step's own load then
            // replaces it.
            StopTX = 1;
            if (!keyingLoad(preambleFile(true), kTimeIs)) return false;
        }
        switch (step) {
        case kTimeIs:
            StopTX = 1;
            return keyingLoad("TheTimeIs", kHour);
        case kHour:
            return plainLoad(HH->text(), kMinutes);
        case kMinutes:
            return plainLoad(MM->text(), kAmPm);
        case kAmPm:
            lastLoad();
            return player_ != nullptr;
        default:
            return true;
        }
    }
    switch (p) {
    case kPreamble:
        StopTX = 1;
        return keyingLoad(preambleFile(false), kTimeIs);
    case kTimeIs:
        StopTX = 1;
        return keyingLoad("TheTimeIs", kHour);
    case kHour:
        return plainLoad(HH->text(), kHourWord);
    case kHourWord:
        return plainLoad("Hour", kMinutes);
    case kMinutes:
        return plainLoad(MM->text(), kMinutesWord);
    case kMinutesWord:
        return plainLoad("Minutes", kAmPm);
    case kAmPm:
        lastLoad();
        return player_ != nullptr;
    default:
        return true; // nothing to load; the graph that exists stays
    }
}

void Form20::TXFile() {
    loadedPath_.clear();
    if (!LoadFile(0)) return;
    Steps steps(Steps::SkipEach);
    steps([this] { Text2->setText("00:00:00"); });
    steps([this] { keyOn(); });
    steps([this] { player_->run(); });
    steps([this] { player_->setCurrentPosition(0); });
}

void Form20::CleanUp() {
    player_.reset();
}

void Form20::Timer2_Timer() {
    if (Text2->text() == Text3->text()) {
        std::vector<int> order;
        if (Check2->value() == 1) order.push_back(kPreamble);
        if (Check1->value() == 1)
            order.insert(order.end(), {kTimeIs, kHour, kHourWord, kMinutes, kMinutesWord, kAmPm});
        else
            order.insert(order.end(), {kTimeIs, kHour, kMinutes, kAmPm});
        bool played = false;
        for (int k : order) {
            if (SayFile2 != k) continue;
            played = true;
            Steps steps(Steps::SkipEach);
            steps([&] {
                loadedPath_.clear();
                PlayBox = k;
                TXFile();
            });
            steps([this] { applyVolumeAndRate(); });
            if (k == kPreamble || k == kTimeIs || k == kHour || k == kHourWord)
                PlayBox = 0;
            else if (k == kMinutes || k == kMinutesWord)
                PlayBox = kPreamble;
            else
                PlayBox = Check2->value() == 1 ? kPreamble : kTimeIs;
        }
        // The boxes changed under a running announcement and left it at a step this order never
        // plays: end it as its last step would, so the transmitter is released.
        if (!played) endAnnouncement();
    }
    progress();
}

void Form20::progress() {
    // Before the first load every step would fail and change nothing.
    if (!player_) return;
    Steps steps(Steps::SkipEach);
    steps([this] { H1->setValue(int(vb::roundHalfEven(player_->currentPosition()))); });
    steps([this] { Text1->setText(vb::str(player_->duration())); });
    steps([this] { Text2->setText(vb::str(player_->currentPosition())); });
}

// The release: once the clock rests at the end of its file, the engine is idle and the parrot
// stopped, the transmitter is unkeyed, whoever keyed it.
void Form20::Beacon8_Timer() {
    Form1& engine = suite().form1();
    const bool engineIdle = engine.Label2->caption() == engine.Label3->caption();
    // The repeater window's recorder status; a repeater window without one has no parrot running.
    Control* status = suite().form22().findControl("Text1");
    const bool recorderStopped = !status || status->scriptValue() == kRecorderStopped;
    if (StopTX != 0 || Text2->text() != Text3->text() || !engineIdle || !recorderStopped) return;
    PTT->setForeColor(kGreen);
    PTT->setCaption(kPttOff);
    EchoLink->SetPtt(false);
}

void Form20::Timer10_Timer() {
    const bool on = suite().form22().PTT->caption() == kPttOnText;
    for (auto* label : {&PTT5, &PTT6}) {
        (*label)->setBackColor(on ? vbcolor::Red : kLabelOffBack);
        (*label)->setCaption(on ? kPttOnText : kPttOff);
    }
}

// ---- schedule and beacons --------------------------------------------------------------------

void Form20::Timer3_Timer() {
    Clock& clock = suite().clock();
    const QString now = clock.timeText();
    ShowTheTime->setCaption(now);
    ShowTheTime2->setCaption(now);
    const bool idle = ChannelIdle(*EchoLink);
    if (!idle || PTT6->caption() == kPttOnText) return;
    const QTime t = clock.now().time();
    const int hour12 = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    HH->setText(QString::asprintf("%02d", Option1->value() ? hour12 : t.hour()));
    MM->setText(QString::asprintf("%02d", t.minute()));
    AM_PM->setText(t.hour() < 12 ? "AM" : "PM");
    if (EchoLink->IsCarrierDetected()) return;

    struct Entry {
        std::initializer_list<const char*> endings;
        Ctl<CheckBox>* box;
        bool speaks;
    };
    const Entry entries[] = {
        {{"00:20"}, &OnHour2, false},
        {{"15:20", "45:20"}, &QuarterHour2, false},
        {{"30:20"}, &HalfHour2, false},
        {{"00:00"}, &OnHour, true},
        {{"15:00", "45:00"}, &QuarterHour, true},
        {{"30:00"}, &HalfHour, true},
    };
    bool speaking = false;
    for (const Entry& e : entries) {
        const QString text = clock.timeText();
        // Two ticks in one second act once.
        if (text == lastScheduled_) continue;
        bool due = false;
        for (const char* ending : e.endings)
            due = due || text.right(5) == QLatin1String(ending);
        if (!due || (*e.box)->value() != 1) continue;
        lastScheduled_ = text;
        if (e.speaks) {
            speaking = true;
            skipFailing([this] { SayAudioTime(); });
        } else if (speaking) {
            skipFailing([this] { beaconPlay(); });
        } else {
            beaconPlay();
        }
    }
}

void Form20::beaconPlay() {
    Form1& engine = suite().form1();
    engine.txtFile->setText(TXAudioFile->text());
    engine.TXFile();
    engine.V1->setValue(int(vb::toLong(VolSet->text())));
}

void Form20::Timer7_Timer() {
    suite().pumpEvents();
    suite().setOleWaitSettings();
    beacon_.tick([this] {
        if (ChannelIdle(*EchoLink)) beaconPlay();
    });
}

void Form20::Timer6_Timer() {
    const bool keyed = EchoLink->IsPttOn();
    for (auto* label : {&PTT2, &PTT3}) {
        (*label)->setForeColor(keyed ? vbcolor::Red : kGreen);
        (*label)->setCaption(keyed ? kPttOnText : kPttOff);
    }
}

// ---- the fan ---------------------------------------------------------------------------------

void Form20::FanOn() {
    if (DelayCTRL->value() == 1) {
        FanDelay->setEnabled(true);
    } else if (FanCTRL->value() == 1) {
        Fan->setEnabled(true);
        FanSeconds->setCaption(vb::str(vb::toDouble(FanPeriod->text()) * 60));
    }
}

void Form20::Timer9_Timer() {
    suite().pumpEvents();
    const bool keyed = EchoLink->IsPttOn() || PTT3->caption() == kPttOnText;
    if (keyed && FanCTRL->value() == 1) FanOn();
}

void Form20::FanDelay_Timer() {
    suite().pumpEvents();
    if (DelayPeriod->text() == "0") DelayPeriod->setText("1");
    if (DelayCTRL->value() == 1) DelaySeconds->setCaption(vb::str(vb::toDouble(DelaySeconds->caption()) - 1));
    if (DelaySeconds->caption() != "0") return;
    DelaySeconds->setCaption(DelayPeriod->text());
    FanDelay->setEnabled(false);
    if (FanCTRL->value() == 1 && PTT3->caption() == kPttOnText) {
        Fan->setEnabled(true);
        FanSeconds->setCaption(vb::str(vb::toDouble(FanPeriod->text()) * 60));
    }
}

void Form20::Fan_Timer() {
    suite().pumpEvents();
    if (FanPeriod->text() == "0") FanPeriod->setText("1");
    if (FanCTRL->value() == 1) {
        FanSeconds->setCaption(vb::str(vb::toDouble(FanSeconds->caption()) - 1));
        FanOnOff->setForeColor(kGreen);
        FanOnOff->setCaption("Fan ON");
        if (UseDTR->value()) {
            EchoLink->SetDtr(true);
            fanRaised_ = FanLine::Dtr;
        }
        if (UseRTS->value()) {
            EchoLink->SetRts(true);
            fanRaised_ = FanLine::Rts;
        }
    } else {
        switchFanOff();
    }
    if (FanSeconds->caption() == "0") {
        FanSeconds->setCaption(vb::str(vb::toDouble(FanPeriod->text()) * 60));
        Fan->setEnabled(false);
        switchFanOff();
    }
}

void Form20::switchFanOff() {
    FanOnOff->setForeColor(kDarkRed);
    FanOnOff->setCaption("Fan OFF");
    if (UseDTR->value()) {
        EchoLink->SetDtr(false);
        if (fanRaised_ == FanLine::Dtr) fanRaised_ = FanLine::None;
    }
    if (UseRTS->value()) {
        EchoLink->SetRts(false);
        if (fanRaised_ == FanLine::Rts) fanRaised_ = FanLine::None;
    }
}

void Form20::DelayPeriod_Change() {
    NumericBox::apply(DelayPeriod);
    bool emptied = false;
    skipFailing([&] { emptied = DelayPeriod->text().isEmpty(); });
    if (emptied) {
        skipFailing([this] { DelayPeriod->setText("1"); });
        skipFailing([this] { FanDelay->setEnabled(false); });
    }
    skipFailing([this] { DelaySeconds->setCaption(DelayPeriod->text()); });
}

void Form20::FanPeriod_Change() {
    NumericBox::apply(FanPeriod);
    bool emptied = false;
    skipFailing([&] { emptied = FanPeriod->text().isEmpty(); });
    if (emptied) {
        skipFailing([this] { FanPeriod->setText("1"); });
        skipFailing([this] { Fan->setEnabled(false); });
    } else {
        skipFailing([this] { DelaySeconds->setCaption(DelayPeriod->text()); });
        skipFailing([this] { FanOn(); });
    }
    skipFailing([this] { FanSeconds->setCaption(vb::str(vb::toDouble(FanPeriod->text()) * 60)); });
}
