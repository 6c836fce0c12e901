/*
 * Plays three stored audio files on the transmit engine. A file can start from its weekday
 * schedule, its DTMF code, its Play button or its countdown beacon, and a warning goes out a
 * minute before a scheduled start. The constructor ties each file's boxes into a NewsFile, with a
 * WeekdaySchedule over both of its times and a CountdownBeacon over its period box; build then
 * makes the controls those point at. onLoad fills them from brevisk.ini through settings(), the
 * same list that SaveData writes. Timer2 ticks each second to show the clock, send warnings and
 * start due files, and Beacon1 to Beacon3 each drive one beacon.
 */
#include "engine/news_scheduler.h"

#include "engine/transmit_engine.h"
#include "host/audio_file_picker.h"
#include "host/channel_idle.h"
#include "host/numeric_box.h"
#include "runtime/vb.h"

#include <algorithm>
#include <cmath>

const QString Form24::kWarnNewsFile = QStringLiteral("C:\\Program Files\\Tarvelo\\WarnNews.wav");
const QString Form24::kWarningText = QStringLiteral("  <1> Minute Warning Auto Disconnect for Local News.");

namespace {

const QString kFile = QStringLiteral("brevisk.ini");
const QString kPttOff = QStringLiteral("PTT OFF");
const QString kStartSeconds = QStringLiteral("15");
// Indexed by day box, from Sunday at 0 to Saturday at 6; a weekday number from 1 to 7 picks box
// number - 1.
const char* const kDayCaptions[7] = {"Sun", "Mon", "Tue", "Wed", "Thur", "Fri", "Sat"};
// The engine's volume range, in hundredths of a decibel.
constexpr int kQuietest = -3000;
constexpr int kLoudest = 0;

// The whole number a box holds when it lies in [lo, hi]; none for anything else.
std::optional<int> wholeNumber(const QString& text, int lo, int hi) {
    if (!vb::isNumeric(text)) return std::nullopt;
    const double v = vb::toDouble(text);
    // Fractions and values out of range both give none: with [0, 23], "7" gives 7, while "7.5" and
    // the design text "24" give nothing.
    if (v != std::floor(v) || v < lo || v > hi) return std::nullopt;
    return int(v);
}

} // namespace

// File 1 is built from the boxes suffixed 3 (Text4, DTMFInfo3), file 2 from those suffixed 2, and
// file 3 from the unsuffixed ones, so an index k here means the same file in build, settings and
// the timers.
Form24::Form24(Suite& suite) : HostWindow(suite, "Form24") {
    struct Row {
        Ctl<TextBox>* file;
        std::array<Ctl<CheckBox>*, 7> days;
        Ctl<TextBox>*hour1, *mins1, *hour2, *mins2;
        Ctl<TextBox>* code;
    };
    const Row rows[3] = {
        {&Text4,
         {&Sun3, &Mon3, &Tue3, &Wed3, &Thur3, &Fri3, &Sat3},
         &Hour3,
         &Mins3,
         &Hour33,
         &Mins33,
         &DTMFInfo3},
        {&Text5,
         {&Sun2, &Mon2, &Tue2, &Wed2, &Thur2, &Fri2, &Sat2},
         &Hour2,
         &Mins2,
         &Hour22,
         &Mins22,
         &DTMFInfo2},
        {&Text7, {&Sun, &Mon, &Tue, &Wed, &Thur, &Fri, &Sat}, &Hour, &Mins, &Hour00, &Mins00, &DTMFInfo},
    };
    for (int k = 0; k < 3; ++k) {
        const Row& r = rows[k];
        NewsFile& f = files_[std::size_t(k)];
        f.file = r.file;
        f.days = r.days;
        f.hour1 = r.hour1;
        f.mins1 = r.mins1;
        f.code = r.code;
        // The schedule watches both times of the file. The NewsFile keeps only the first time's
        // boxes, because the one-minute warning is worked out from that time alone.
        f.schedule = std::make_unique<WeekdaySchedule>(
            r.days, std::vector<WeekdaySchedule::Time>{{r.hour1, r.mins1}, {r.hour2, r.mins2}},
            kStartSeconds);
    }
    // Each beacon counts down from its period box and shows the remaining seconds in its label;
    // its Use box decides whether it runs.
    beacons_[0] = std::make_unique<CountdownBeacon>(CountdownRows::FileBeacon, BeaconPeriod1, BeaconSeconds1,
                                                    &StopClock1, Beacon1);
    beacons_[1] = std::make_unique<CountdownBeacon>(CountdownRows::FileBeacon, BeaconPeriod2, BeaconSeconds2,
                                                    &StopClock2, Beacon2);
    beacons_[2] = std::make_unique<CountdownBeacon>(CountdownRows::FileBeacon, BeaconPeriod3, BeaconSeconds3,
                                                    &StopClock3, Beacon3);
}

Form24::~Form24() = default;

// ---- the window ------------------------------------------------------------------------------

void Form24::build() {
    setClientSize(9600, 8900);
    for (int k = 0; k < 3; ++k)
        buildFile(k, 60 + k * 2000);

    // Volume and status.
    auto& f4 = Frame4.make(120, 6060, 5400, 1260);
    Label1.make(120, 180, 900, 255, &f4).setCaption("Volume");
    auto& v1 = V1.make(120, 480, 3600, 315, &f4);
    v1.setRange(kQuietest, kLoudest);
    v1.setValue(0);
    v1.onChange = [this] { V1_Change(); };
    Label6.make(120, 840, 600, 255, &f4).setCaption("0%");
    Label7.make(1620, 840, 600, 255, &f4).setCaption("50%");
    Label5.make(3240, 840, 600, 255, &f4).setCaption("100%");
    auto& ptt = PTT.make(3960, 240, 1335, 375, &f4);
    ptt.setCaption(kPttOff);
    ptt.setAlignment(Qt::AlignCenter);
    auto& clock = ShowTime.make(3960, 720, 1335, 375, &f4);
    clock.setCaption("00:00:00");
    clock.setAlignment(Qt::AlignCenter);
    VolSet.make(5640, 6240, 975, 315).setText("Text1");

    // Options and the window's own buttons.
    auto& f5 = Frame5.make(120, 7380, 9360, 1440);
    f5.setCaption("Node Status");
    WarnCheck.make(120, 240, 5400, 255, &f5).setCaption("Warn 1 Minute Before Disconnecting for Local news");
    DisconnectAll.make(120, 600, 5400, 255, &f5).setCaption("Disconnect All Before Playing File");
    ListAsBusyCheck.make(120, 960, 5400, 255, &f5).setCaption("Set The Node Busy During File TX");
    auto& hide = SaveAndExit.make(6840, 840, 1095, 375, &f5);
    hide.setCaption("Hide");
    hide.onClick = [this] { Hide(); };
    auto& save = Command5.make(8040, 840, 1095, 375, &f5);
    save.setCaption("Save");
    save.onClick = [this] { SaveData(); };

    // The file beacons.
    struct BeaconRow {
        Ctl<Frame>* frame;
        Ctl<TextBox>* period;
        Ctl<Label>* seconds;
        Ctl<CheckBox>* use;
    };
    const BeaconRow beacons[3] = {{&Frame11, &BeaconPeriod1, &BeaconSeconds1, &StopClock1},
                                  {&Frame6, &BeaconPeriod2, &BeaconSeconds2, &StopClock2},
                                  {&Frame20, &BeaconPeriod3, &BeaconSeconds3, &StopClock3}};
    for (int k = 0; k < 3; ++k) {
        const BeaconRow& b = beacons[k];
        auto& frame = b.frame->make(7080, 60 + k * 2000, 2400, 1080);
        frame.setCaption(QStringLiteral("Audio File %1 Beacon").arg(k + 1));
        auto& period = b.period->make(120, 300, 600, 285, &frame);
        period.setText("15");
        // The flag records that the stored period reached the box through a change, which onLoad
        // checks after reading the settings.
        period.onChange = [this, k] {
            periodSet_[std::size_t(k)] = true;
            beacons_[std::size_t(k)]->periodChanged();
        };
        b.seconds->make(1200, 330, 1000, 255, &frame).setCaption("15");
        b.use->make(120, 720, 900, 255, &frame).setCaption("Use");
    }

    makeTimers({{&Timer2, 1000, [this] { Timer2_Timer(); }},
                {&Beacon1, 1000, [this] { beaconTurn(0); }},
                {&Beacon2, 1000, [this] { beaconTurn(1); }},
                {&Beacon3, 1000, [this] { beaconTurn(2); }}});
}

void Form24::buildFile(int k, int top) {
    struct Layout {
        Ctl<Frame>*frame, *time1, *time2, *buttons, *dtmf;
        Ctl<TextBox>*hour2, *mins2;
        Ctl<CommandButton>*file, *play, *stop;
    };
    const Layout layouts[3] = {
        {&Frame8, &Frame9, &Frame1, &Frame10, &Frame7, &Hour33, &Mins33, &Command3, &Command1, &Command4},
        {&Frame13, &Frame14, &Frame2, &Frame15, &Frame12, &Hour22, &Mins22, &Command6, &Command7, &Command8},
        {&Frame17, &Frame18, &Frame3, &Frame19, &Frame16, &Hour00, &Mins00, &Command12, &Command13,
         &Command9},
    };
    const Layout& l = layouts[k];
    NewsFile& f = files_[std::size_t(k)];

    auto& frame = l.frame->make(120, top + 660, 5400, 1260);
    frame.setCaption(QStringLiteral("Audio File %1   -  mp3  - mp2 -  wav - avi - mid").arg(k + 1));
    auto timeBoxes = [](Ctl<Frame>& group, int left, Control& in, Ctl<TextBox>& hour, Ctl<TextBox>& mins) {
        auto& g = group.make(left, 240, 1380, 900, &in);
        g.setCaption("Hour  1  Mins");
        // Both boxes of a time group are built alike: a two-character limit and a handler that
        // keeps digits only. The captured pointer is copied into the lambda because the loop's
        // binding ends with each pass.
        for (auto [box, design, offset] : {std::tuple{&hour, "24", 120}, std::tuple{&mins, "00", 780}}) {
            auto& b = box->make(offset, 360, 480, 315, &g);
            b.setText(design);
            b.setMaxLength(2);
            b.onChange = [box = box] { NumericBox::apply(*box); };
        }
        return &g;
    };
    timeBoxes(*l.time1, 120, frame, *f.hour1, *f.mins1);
    timeBoxes(*l.time2, 1620, frame, *l.hour2, *l.mins2)->setCaption("Hour  2  Mins");

    auto& buttons = l.buttons->make(3120, 240, 2160, 900, &frame);
    // File 1's "File" and "Play" sit on the window itself, beside its frame.
    Control* fileParent = k == 0 ? nullptr : &buttons;
    const int fileLeft = k == 0 ? 5640 : 120;
    const int fileTop = k == 0 ? top + 720 : 300;
    auto& fileButton = l.file->make(fileLeft, fileTop, 660, 375, fileParent);
    fileButton.setCaption("File");
    fileButton.onClick = [this, k] { AudioFilePicker::pick(*this, *files_[std::size_t(k)].file); };
    auto& play = l.play->make(k == 0 ? 5640 : 780, k == 0 ? top + 1140 : 300, 660, 375, fileParent);
    play.setCaption("Play");
    play.onClick = [this, k] { this->play(k); };
    auto& stop = l.stop->make(1440, 300, 660, 375, &buttons);
    stop.setCaption("Stop");
    stop.onClick = [this] { this->stop(); };

    // The path box sits above its frame, and the seven day boxes fill the row between them.
    f.file->make(120, top, 5400, 315);
    for (int d = 0; d < 7; ++d)
        f.days[std::size_t(d)]->make(120 + d * 760, top + 360, 740, 255).setCaption(kDayCaptions[d]);

    auto& dtmf = l.dtmf->make(5640, top, 1320, 600);
    dtmf.setCaption("DTMF");
    f.code->make(120, 240, 1080, 285, &dtmf).setText("AA");
}

std::vector<Setting> Form24::settings() {
    std::vector<Setting> t = {textSetting("BEACONPERIOD1", "15", BeaconPeriod1),
                              textSetting("BEACONPERIOD2", "15", BeaconPeriod2),
                              textSetting("BEACONPERIOD3", "15", BeaconPeriod3),
                              checkSetting("STOPCLOCK1", "0", StopClock1),
                              checkSetting("STOPCLOCK2", "0", StopClock2),
                              checkSetting("STOPCLOCK3", "0", StopClock3),
                              checkSetting("WARNCHECK", "1", WarnCheck),
                              checkSetting("DISCONNECTALL", "0", DisconnectAll),
                              checkSetting("LISTASBUSYCHECK", "0", ListAsBusyCheck)};
    struct Times {
        Ctl<TextBox>*hour2, *mins2;
        const char* codeKey;
        const char* codeDefault;
    };
    const Times times[3] = {{&Hour33, &Mins33, "DTMFInfo3", "AA"},
                            {&Hour22, &Mins22, "DTMFInfo2", "BB"},
                            {&Hour00, &Mins00, "DTMFInfo", "CC"}};
    for (int k = 0; k < 3; ++k) {
        NewsFile& f = files_[std::size_t(k)];
        // Each file's path is stored under its box name in capitals, so "Text4" becomes the key
        // "TEXT4".
        t.push_back(textSetting(f.file->name().toUpper(), "", *f.file));
        addWeekdaySettings(t, f.days, {{f.hour1, f.mins1}, {times[k].hour2, times[k].mins2}});
        Setting code = textSetting(times[k].codeKey, times[k].codeDefault, *f.code);
        // The code is read under its mixed-case key but written under the capitalised one. The
        // stored defaults differ per file (AA, BB, CC), while the design text is "AA" for every
        // file.
        code.writeKey = code.key.toUpper();
        t.push_back(code);
    }
    t.push_back(textSetting("VOLSET", "0", VolSet));
    t.push_back(leftSetting());
    t.push_back(topSetting());
    return t;
}

void Form24::onLoad() {
    createHostObject();
    setCaption(toolCaption(ownCallsign(), "   Brevisk"));
    PTT->setCaption(kPttOff);
    // Cleared before the read so that only a change made by this load counts; the loop below runs
    // the change handling for every box the read left untouched.
    periodSet_ = {};
    readSettings(kFile, settings());
    qq0zz = kNoRxToSkip;
    qq0zz2 = NewsState::Idle;
    // A stored period equal to the box's design text ran no change handling; it runs once now,
    // so that box, too, takes the digits-only style and its switched timer from the load on.
    for (std::size_t k = 0; k < 3; ++k)
        if (!periodSet_[k]) beacons_[k]->periodChanged();
}

void Form24::SaveData() {
    writeSettings(kFile, settings());
}

bool Form24::onCloseBox() {
    EchoLink->SetPtt(false);
    EchoLink->SetBusy(false);
    endProgram();
}

void Form24::EchoLink_Closing() {
    EchoLink->SetPtt(false);
    endProgram();
}

// ---- news bulletins ---------------------------------------------------------------------------

void Form24::NodeStatus() {
    // Runs before each scheduled or button start, so the state is set before the engine begins the
    // file. The busy flag and the disconnection each follow their own option box.
    qq0zz = kSkipOneRx;
    qq0zz2 = NewsState::Armed;
    if (ListAsBusyCheck->value() == 1) EchoLink->SetBusy(true);
    if (DisconnectAll->value() == 1) EchoLink->DisconnectAllStations();
}

// The path goes into the engine's file box before TXFile so that the engine plays that file. The
// volume is applied after it starts.
void Form24::startFile(const QString& path) {
    Form1& engine = suite().form1();
    engine.txtFile->setText(path);
    engine.TXFile();
    setEngineVolume();
}

void Form24::setEngineVolume() {
    // Only a hand-edited file holds anything but a slider value; what is no number leaves the
    // engine's volume as it is, and a number is brought into the engine's range.
    const QString text = VolSet->text();
    if (!vb::isNumeric(text)) return;
    suite().form1().V1->setValue(vb::sliderValue(text, kLoudest, kQuietest, kLoudest));
}

std::optional<QTime> Form24::warningTime(const NewsFile& f) {
    // An hour the clock never shows (such as the default "24") would announce a disconnection
    // that never comes, and a box that is empty or no number gives no time at all.
    const auto hour = wholeNumber((*f.hour1)->text(), 0, 23);
    const auto minutes = wholeNumber((*f.mins1)->text(), 0, 59);
    if (!hour || !minutes) return std::nullopt;
    // QTime wraps past midnight, so a first time of 00:00 gives a warning at 23:59 of the day
    // before.
    return QTime(*hour, *minutes).addSecs(-60);
}

void Form24::Timer2_Timer() {
    const Clock& clock = suite().clock();
    ShowTime->setCaption(clock.timeText());
    const int today = WeekdaySchedule::weekdayNumber(clock.now().date());

    // Each file's warning: its time text and the day whose box decides it. A warning before a
    // start at midnight belongs to the day of the start.
    std::array<std::optional<QString>, 3> warningText;
    std::array<int, 3> warningDay{};
    for (std::size_t k = 0; k < 3; ++k) {
        const auto at = warningTime(files_[k]);
        if (!at) continue;
        warningText[k] = clock.timeText(*at);
        // Only a start at 00:00 gives 23:59. With today = 7, 7 % 7 + 1 = 1, so the warning follows
        // the first day box, which is the day of the start and not the day of the warning.
        warningDay[k] = *at == QTime(23, 59) ? today % 7 + 1 : today;
    }

    // The warning texts and days are fixed before other events run, so every file in this tick is
    // measured against the same clock reading.
    suite().pumpEvents();

    for (std::size_t k = 0; k < 3; ++k) {
        NewsFile& f = files_[k];
        // The file's warning latch decides from the clock whether the warning second has come. A
        // file with no valid first time never matches.
        const bool warningDue = warningLatches_[k].fire(clock, [&](const QString& timeText, const QDate&) {
            return warningText[k] && timeText == *warningText[k];
        });
        // A warning goes out only when the start's day is ticked and both Disconnect All and Warn
        // are set. It sends the chat line and then plays the warning sound through the engine.
        if (warningDue && (*f.days[std::size_t(warningDay[k] - 1)])->value() == 1 &&
            DisconnectAll->value() == 1 && WarnCheck->value() == 1) {
            EchoLink->SendChatText(clock.timeText() + kWarningText);
            startFile(kWarnNewsFile);
        }
        // dueOnce gives the times that fell due on this tick; any entry marks the node, then plays
        // the file at its path.
        if (!f.schedule->dueOnce(clock).empty()) {
            NodeStatus();
            startFile((*f.file)->text());
        }
    }
}

// Each code is checked on its own, so two files with the same code both start, in order. These
// starts skip NodeStatus, unlike scheduled starts and Play.
void Form24::EchoLink_DTMFString(const QString& digits) {
    if (digits == DTMFInfo3->text()) startFile(Text4->text());
    if (digits == DTMFInfo2->text()) startFile(Text5->text());
    if (digits == DTMFInfo->text()) startFile(Text7->text());
}

// ---- buttons and slider -----------------------------------------------------------------------

void Form24::play(int k) {
    // Works like startFile, but calls NodeStatus after the path is set and before TXFile, so a
    // manual play also sets busy or disconnects all as the options say.
    Form1& engine = suite().form1();
    engine.txtFile->setText((*files_[std::size_t(k)].file)->text());
    NodeStatus();
    engine.TXFile();
    setEngineVolume();
}

// Busy is cleared whether or not a file was playing.
void Form24::stop() {
    suite().form1().StopFile();
    EchoLink->SetBusy(false);
}

void Form24::V1_Change() {
    const int v = V1->value();
    // Each step is guarded on its own, so VolSet still records the value when the engine's slider
    // cannot take it. VolSet is then saved and read back by setEngineVolume for later starts.
    skipFailing([&] { suite().form1().V1->setValue(v); });
    skipFailing([&] { VolSet->setText(vb::str(v)); });
}

// ---- file beacons -----------------------------------------------------------------------------

void Form24::beaconTurn(int k) {
    beacons_[std::size_t(k)]->tick([this, k] {
        // A busy channel costs the turn: the next one comes a whole period later.
        if (ChannelIdle(*EchoLink, *PTT)) startFile((*files_[std::size_t(k)].file)->text());
    });
}
