/*
 * Plays the numbered files of one folder through the transmit engine, one file per trigger, and
 * runs a CW ident, timed transmit breaks and a small file tester with its own player. qq0zz is the
 * single path by which a file goes on the air: the beacon, the fixed minutes, the weekday times
 * and the test button all call it, and it builds a path, advances FileNumber and calls the
 * engine's TXFile. The timers share FileNumber, EndNox, the PTT label and the tester's player_, so
 * their order matters. For example, Timer2 copies EndNo to EndNox and TimerPTT copies FileNumber
 * to Text4, which a save then stores.
 */
#include "players/series_player.h"

#include "audio/audio_system.h"
#include "engine/transmit_engine.h"
#include "host/channel_idle.h"
#include "runtime/colors.h"
#include "runtime/vb.h"

#include <QFileInfo>

namespace {
// The two greens are told apart on purpose: kIdleGreen means the engine is idle, and kOffGreen
// means the engine is busy but the transmitter is unkeyed.
const QString kPttOff = QStringLiteral("PTT OFF");
const QString kEnd = QStringLiteral("End");
constexpr uint32_t kIdleGreen = vbcolor::rgb(0, 192, 0);
constexpr uint32_t kOffGreen = vbcolor::rgb(0, 128, 0);
constexpr uint32_t kOnRed = vbcolor::rgb(255, 0, 0);
// The progress bar counts whole seconds in a 16-bit number.
constexpr long long kLongestFile = 32767;
} // namespace

SeriesPlayer::SeriesPlayer(Suite& suite, Instance instance)
    : HostWindow(suite, instance.name), instance_(std::move(instance)) {}

SeriesPlayer::~SeriesPlayer() = default;

// Form12's switch button shows Form11, and twin() maps each window to the other.
Form12::Form12(Suite& suite)
    : SeriesPlayer(suite, {"Form12", "seriesplayer.ini", "    Series Audio File Player 1", "Series Player 1",
                           "Serial Player 2"}) {}

Form11::Form11(Suite& suite)
    : SeriesPlayer(suite, {"Form11", "seriesplayer2.ini", "    Series Audio File Player 2", "Series Player 2",
                           "Serial Player 1"}) {}

// Chooses by window class name, so any name other than "Form12" is treated as Form11 and gets
// Form12 as its twin.
SeriesPlayer& SeriesPlayer::twin() {
    if (name() == "Form12") return suite().form11();
    return suite().form12();
}

// ---- the window ------------------------------------------------------------------------------

void SeriesPlayer::build() {
    // The sizes and positions below are in the host's design units, and each control is placed
    // relative to the container it is passed.
    setClientSize(11640, 7560);
    setCaption(instance_.designCaption);
    int captions = 0;
    // CaptionLabel indexes count up in call order, so moving a caption() call renumbers every
    // caption after it. Group frames take explicit indexes instead.
    auto caption = [&](int left, int top, int width, Control* container, const QString& text) {
        CaptionLabel.make(captions++, left, top, width, 255, container).setCaption(text);
    };
    auto group = [&](int index, int left, int top, int width, int height, const QString& text,
                     Control* container = nullptr) -> ::Frame& {
        auto& f = Group.make(index, left, top, width, height, container);
        f.setCaption(text);
        return f;
    };
    auto check = [](Ctl<CheckBox>& box, int left, int top, int width, Control* container,
                    const QString& text) { box.make(left, top, width, 285, container).setCaption(text); };
    auto button = [](Ctl<CommandButton>& b, int left, int top, int width, Control* container,
                     const QString& text, std::function<void()> click) {
        auto& c = b.make(left, top, width, 375, container);
        c.setCaption(text);
        c.onClick = std::move(click);
    };

    // ---- the series ----
    auto& next = group(0, 120, 120, 1500, 660, "Next File");
    FileNumber.make(120, 300, 1260, 285, &next).setCaption("0");
    auto& playing = group(1, 1740, 120, 1500, 660, "Playing");
    Playing.make(120, 300, 1260, 285, &playing).setCaption("x");
    Label2.make(3360, 360, 1920, 285).setCaption("Files Ready");
    caption(120, 960, 600, nullptr, "Start");
    StartNo.make(720, 900, 720, 315).setText("0");
    caption(1560, 960, 480, nullptr, "End");
    EndNo.make(2040, 900, 720, 315).setText("2");
    EndNox.make(2880, 960, 480, 285).setCaption("X");
    // Resets the series by copying StartNo into FileNumber. This is also the only way out of the
    // "End" state apart from a reload or a looped restart.
    button(Command7, 3360, 870, 1920, nullptr, "Set Start File",
           [this] { FileNumber->setCaption(StartNo->text()); });
    MyDir.make(120, 1380, 3600, 315);
    mp3.make(3840, 1395, 660, 285).setCaption("mp3");
    wav.make(4560, 1395, 720, 285).setCaption("wav");
    check(LoopFiles, 120, 1800, 3000, nullptr, "Loop at the end of files");
    check(DisconnectAll, 3240, 1800, 2040, nullptr, "Disconnect All");
    check(ListAsBusyCheck, 3240, 2160, 2040, nullptr, "Show As Busy");
    Text4.make(3360, 2520, 900, 315).setText("Text4");

    // ---- triggers ----
    auto& beacon = group(2, 120, 2160, 3000, 700, "Audio File Beacon");
    check(StopClock1, 120, 300, 780, &beacon, "Use");
    auto& period1 = BeaconPeriod1.make(960, 270, 720, 315, &beacon);
    period1.setText("15");
    period1.onChange = [this] { fileBeacon_.periodChanged(); };
    BeaconSeconds1.make(1800, 300, 1080, 285, &beacon).setCaption("15");
    auto& fixed = group(3, 120, 3000, 5160, 660, "Say File   + 15 Seconds");
    check(InfoHourly, 120, 300, 1800, &fixed, "On The Hour");
    check(InfoQuarter, 2040, 300, 1380, &fixed, "Quarter");
    check(InfoHalf, 3540, 300, 1200, &fixed, "Half");
    auto& days = group(4, 120, 3780, 5160, 1560, "Playing Options and Times -- Plays 15 Seconds After Time");
    int left = 120;
    const std::pair<Ctl<CheckBox>*, const char*> dayBoxes[] = {{&Sun, "Sun"}, {&Mon, "Mon"},   {&Tue, "Tue"},
                                                               {&Wed, "Wed"}, {&Thur, "Thur"}, {&Fri, "Fri"},
                                                               {&Sat, "Sat"}};
    for (const auto& [box, text] : dayBoxes) {
        check(*box, left, 300, 700, &days, text);
        left += 700;
    }
    auto& times = group(5, 120, 660, 4920, 780, "Hour 1 Mins -- Hour 2 Mins", &days);
    Hour.make(120, 330, 600, 315, &times).setText("24");
    Mins.make(780, 330, 600, 315, &times).setText("00");
    Text11.make(2460, 330, 600, 315, &times).setText("24");
    Text12.make(3120, 330, 600, 315, &times).setText("00");

    // ---- display ----
    int top = 5460;
    for (auto [box, text] :
         {std::pair{&Text1, "Time Left :"}, {&Text2, "Time Used :"}, {&Text3, "Length :"}}) {
        caption(120, top + 30, 1140, nullptr, text);
        box->make(1320, top, 1200, 315).setText("00:00:00");
        top += 390;
    }
    ShowTime.make(2760, 5490, 1320, 285).setCaption("00:00:00");
    auto& ptt = PTT.make(2760, 5850, 1560, 375);
    ptt.setCaption(kPttOff);
    ptt.setAlignment(Qt::AlignCenter);

    // ---- buttons ----
    button(Command1, 120, 6690, 1080, nullptr, "Hide", [this] { Hide(); });
    // The caption comes from the instance table, so each twin's button names the other window.
    button(Command10, 1320, 6690, 1920, nullptr, instance_.switchCaption, [this] { twin().Show(); });
    button(Command6, 3360, 6690, 1920, nullptr, "Save Data", [this] { SaveData(); });
    button(Command8, 120, 7110, 3120, nullptr, "Test Play && File Rotation", [this] { qq0zz(); });
    // Stops the engine's file rather than the tester's. Busy is cleared only when "Show As Busy"
    // is ticked, the same condition under which qq0zz set it.
    button(Command9, 3360, 7110, 1920, nullptr, "Stop Play", [this] {
        suite().form1().StopFile();
        if (ListAsBusyCheck->value() == 1) EchoLink->SetBusy(false);
    });

    // ---- CW ident ----
    auto& ident = group(6, 5520, 120, 6000, 1200, "CW Ident Callsign");
    auto& call = CWCallsign.make(120, 300, 2160, 315, &ident);
    call.setToolTip("CW Ident Callsign");
    button(SendCW, 2400, 270, 1200, &ident, "Send ID", [this] { SendCW_Click(); });
    SendCW->setToolTip("Send the Ident in CW with PTT");
    check(StopClock7, 3720, 315, 900, &ident, "Use");
    StopClock7->setToolTip("Use CW Idents");
    caption(120, 780, 960, &ident, "ID Every");
    auto& period7 = BeaconPeriod7.make(1080, 750, 600, 315, &ident);
    period7.setText("15");
    period7.setToolTip("Beacon every xx Minutes");
    period7.onChange = [this] { ident_.periodChanged(); };
    BeaconSeconds7.make(1800, 780, 840, 285, &ident).setCaption("15");
    check(Check1, 2760, 780, 3120, &ident, "Only when File TXing");
    Check1->setToolTip("Use Only when the News file is Playing");

    // ---- breaks ----
    const QString breaksText = "Allow Breaks In Transmission. For Radios With Built In Time Out";
    auto& breaks = group(7, 5520, 1440, 6000, 1140, breaksText);
    check(StopClock8, 120, 330, 900, &breaks, "Use");
    StopClock8->setToolTip("Use " + breaksText);
    caption(4440, 330, 1440, &breaks, "Sec       M/Sec");
    caption(120, 750, 660, &breaks, "Every");
    auto& period8 = BeaconPeriod8.make(780, 720, 600, 315, &breaks);
    period8.setText("5");
    period8.setToolTip("Allow Brakes in Transmission Every xx Minutes");
    period8.onChange = [this] { breaks_.periodChanged(); };
    caption(1440, 750, 1080, &breaks, "Mins    For ");
    auto& length = Text6.make(2520, 720, 600, 315, &breaks);
    length.setText("100");
    length.setToolTip("No TX for xx Milliseconds");
    length.onChange = [this] { Text6_Change(); };
    caption(3180, 750, 1200, &breaks, "Milliseconds");
    BeaconSeconds8.make(4440, 750, 720, 285, &breaks).setCaption("10");
    Label18.make(5160, 750, 720, 285, &breaks).setCaption("100");

    // ---- file tester ----
    auto& progress = group(8, 5520, 2700, 6000, 900, "Progress");
    auto& h1 = H1.make(120, 270, 5760, 255, &progress);
    // The range stays 0 to 0 until LoadFile sets it to the file's length in whole seconds.
    h1.setRange(0, 0);
    // Only a drag by the user seeks; the progress tick's own updates must not.
    h1.onScroll = [this] { skipFailing([this] { graph().setCurrentPosition(H1->value()); }); };
    caption(120, 570, 600, &progress, "0%");
    caption(2760, 570, 600, &progress, "50%");
    caption(5280, 570, 600, &progress, "100%");
    auto& tester = group(9, 5520, 3720, 6000, 1260, "Audio File   -  mp3 -  wav      Tester  ");
    txtFile.make(120, 300, 5760, 315, &tester);
    button(Command4, 120, 750, 1200, &tester, "File", [this] {
        txtFile->setText(QString());
        LoadFile(true);
    });
    button(Command3, 1440, 750, 1200, &tester, "Play", [this] { Command3_Click(); });
    button(Command2, 2760, 750, 1200, &tester, "Stop", [this] { Command2_Click(); });
    button(Command5, 4080, 750, 1200, &tester, "Resume", [this] { Command5_Click(); });

    // Timer3 is the only timer given false, and BreakPause is handed Timer3 to time the end of a
    // break.
    makeTimers({{&Timer1, 10, [this] { Timer1_Timer(); }},
                {&Timer2, 1000, [this] { Timer2_Timer(); }},
                {&Timer3, 1, [this] { Timer3_Timer(); }, false},
                {&Timer4, 1000, [this] { Timer4_Timer(); }},
                {&TimerPTT, 100, [this] { TimerPTT_Timer(); }},
                {&Beacon1, 1000, [this] { Beacon1_Timer(); }},
                {&Beacon7, 1000, [this] { Beacon7_Timer(); }},
                {&Beacon8, 1000, [this] { Beacon8_Timer(); }}});
}

// These defaults apply when the file has no value, and reading the settings at load replaces the
// build texts. With no stored values, StartNo and EndNo both become "1", not the "0" and "2" that
// build sets.
std::vector<Setting> SeriesPlayer::settings() {
    std::vector<Setting> t = {textSetting("TEXT4", "1", Text4),
                              textSetting("BEACONPERIOD1", "15", BeaconPeriod1),
                              checkSetting("STOPCLOCK1", "0", StopClock1),
                              textSetting("STARTNO", "1", StartNo),
                              textSetting("ENDNO", "1", EndNo),
                              textSetting("TXTFILE", "", txtFile),
                              checkSetting("INFOHOURLY", "0", InfoHourly),
                              checkSetting("INFOQUARTER", "0", InfoQuarter),
                              checkSetting("INFOHALF", "0", InfoHalf)};
    // The weekday boxes and the two hour/minute pairs are inserted in the middle of the list,
    // between the fixed-minute checks and the rest.
    addWeekdaySettings(t, {&Sun, &Mon, &Tue, &Wed, &Thur, &Fri, &Sat}, {{&Hour, &Mins}, {&Text11, &Text12}});
    const std::vector<Setting> rest = {checkSetting("DISCONNECTALL", "0", DisconnectAll),
                                       checkSetting("LISTASBUSYCHECK", "0", ListAsBusyCheck),
                                       checkSetting("LOOPFILES", "0", LoopFiles),
                                       textSetting("MYDIR", "C:\\", MyDir),
                                       textSetting("TEXT6", "100", Text6),
                                       textSetting("BEACONPERIOD8", "2.5", BeaconPeriod8),
                                       textSetting("CWCALLSIGN", "No Call", CWCallsign),
                                       textSetting("BEACONPERIOD7", "15", BeaconPeriod7),
                                       optionSetting("MP3", "1", mp3),
                                       optionSetting("WAV", "0", wav)};
    t.insert(t.end(), rest.begin(), rest.end());
    return t;
}

// The host object must exist before the first EchoLink call. Settings are read before Text4, the
// stored copy, is put back into FileNumber, so the series resumes at the saved number.
void SeriesPlayer::onLoad() {
    createHostObject();
    EchoLink->SetPtt(false);
    EchoLink->SetBusy(false);
    PTT->setCaption(kPttOff);
    setCaption(toolCaption(ownCallsign(), instance_.captionSuffix));
    readSettings(instance_.settingsFile, settings());
    FileNumber->setCaption(Text4->text());
    // The break timer stays off until a test play arms it with "Use" ticked.
    Beacon8->setEnabled(false);
    // A break period without a number keeps the label's count rather than stopping the load.
    skipFailing([this] { breaks_.reload(); });
}

void SeriesPlayer::SaveData() {
    writeSettings(instance_.settingsFile, settings());
}

// PTT is dropped before the program ends, so the transmitter is not left keyed.
bool SeriesPlayer::onCloseBox() {
    EchoLink->SetPtt(false);
    endProgram();
}

// Releases the tester's player and tells the break pause that no file is held.
void SeriesPlayer::onUnload() {
    CleanUp();
}

void SeriesPlayer::EchoLink_Closing() {
    EchoLink->SetPtt(false);
    EchoLink->SetBusy(false);
    endProgram();
}

// The engine counts as idle when its Label2 and Label3 show the same caption. Both the PTT paint
// and the break logic rely on this test.
bool SeriesPlayer::engineIdle() {
    Form1& engine = suite().form1();
    return engine.Label2->caption() == engine.Label3->caption();
}

void SeriesPlayer::paintPtt(const QString& caption, uint32_t colour) {
    PTT->setForeColor(colour);
    PTT->setCaption(caption);
}

// ---- the sequencer ---------------------------------------------------------------------------

void SeriesPlayer::qq0zz() {
    // A Linux folder gets its own separator; a stored Windows folder keeps the backslash.
    const QString dir = MyDir->text();
    // For example, "/home/audio" becomes "/home/audio/", while "C:\Audio" becomes "C:\Audio\".
    const QString separator = dir.startsWith('/') ? QStringLiteral("/") : QStringLiteral("\\");
    if (!dir.endsWith(separator)) MyDir->setText(dir + separator);
    // Once the series has ended, every trigger does nothing until FileNumber is set again.
    if (FileNumber->caption() == kEnd) return;

    // Every number is read before anything changes, so a box without one hands nothing over and
    // leaves the series where it stood.
    const double end = vb::toDouble(EndNox->caption());
    // With Start 1 and End 3, files 1, 2 and 3 go out and FileNumber becomes 4. With looping on, 4
    // equals end + 1, so 1 is restored and played. Without looping, the check below shows "NO MORE
    // FILES". EndNox is used instead of EndNo, so an edit to End counts only after Timer2's next
    // copy.
    if (LoopFiles->value() == 1 && vb::toDouble(FileNumber->caption()) == end + 1) {
        vb::toDouble(StartNo->text());
        FileNumber->setCaption(StartNo->text());
    }
    const double number = vb::toDouble(FileNumber->caption());
    if (number == end + 1) {
        Label2->setCaption("NO MORE FILES");
        FileNumber->setCaption(kEnd);
        return;
    }
    Form1& engine = suite().form1();
    // If both options read as set, the wav line runs last and its path wins. For example,
    // "C:\Audio\" with number 3 and mp3 gives "C:\Audio\3.mp3".
    if (mp3->value()) engine.txtFile->setText(MyDir->text() + FileNumber->caption() + ".mp3");
    if (wav->value()) engine.txtFile->setText(MyDir->text() + FileNumber->caption() + ".wav");
    Playing->setCaption(FileNumber->caption());
    // The number advances before the engine plays, so a play that fails still moves the series on
    // by one.
    FileNumber->setCaption(vb::str(number + 1));
    if (DisconnectAll->value() == 1) EchoLink->DisconnectAllStations();
    if (ListAsBusyCheck->value() == 1) EchoLink->SetBusy(true);
    // A failure inside the engine is skipped here, so no trigger that calls qq0zz is stopped by
    // it.
    skipFailing([&] { engine.TXFile(); });
}

// ---- triggers --------------------------------------------------------------------------------

void SeriesPlayer::Beacon1_Timer() {
    // The beacon acts only when ChannelIdle reports the channel free, judged from the host and
    // this window's PTT label.
    fileBeacon_.tick([this] {
        if (ChannelIdle(*EchoLink, *PTT)) qq0zz();
    });
}

void SeriesPlayer::Timer2_Timer() {
    Clock& clock = suite().clock();
    ShowTime->setCaption(clock.timeText());
    // This is the only place EndNox is refreshed, once a second.
    EndNox->setCaption(EndNo->text());
    // The fixed minutes, each 15 seconds past its minute; the time is read anew for each test. A
    // tick that falls twice into one matching second plays once.
    auto at = [&](SecondLatch& latch, std::initializer_list<const char*> endings, Ctl<CheckBox>& use) {
        return latch.fire(clock, [&](const QString& timeText, const QDate&) {
            // right(5) takes minutes and seconds from the time text, so "14:45:15" gives "45:15",
            // which only the quarter latch matches.
            const QString ending = timeText.right(5);
            for (const char* e : endings)
                if (ending == QLatin1String(e)) return use->value() == 1;
            return false;
        });
    };
    if (at(fixedMinutes_[0], {"00:15"}, InfoHourly)) qq0zz();
    if (at(fixedMinutes_[1], {"45:15", "15:15"}, InfoQuarter)) qq0zz();
    if (at(fixedMinutes_[2], {"30:15"}, InfoHalf)) qq0zz();
    // An idle engine resets the display and disarms the breaks. It also reloads the break count,
    // so the next play starts a full period.
    if (engineIdle()) {
        paintPtt(kPttOff, kIdleGreen);
        Beacon8->setEnabled(false);
        skipFailing([this] { breaks_.reload(); });
        EchoLink->SetBusy(false);
    }
}

void SeriesPlayer::Timer4_Timer() {
    suite().pumpEvents();
    suite().setOleWaitSettings();
    std::vector<int> due;
    // A failure in the schedule leaves due empty, and that tick plays nothing.
    skipFailing([&] { due = schedule_.dueOnce(suite().clock()); });
    // Each due time plays one file of its own, so two times due in one tick advance the series by
    // two.
    for (size_t i = 0; i < due.size(); ++i)
        skipFailing([this] { qq0zz(); });
}

void SeriesPlayer::TimerPTT_Timer() {
    suite().pumpEvents();
    const bool keyed = EchoLink->IsPttOn();
    // An idle engine paints over the transmitter's state; the label gets only the last of the two
    // paints, not a flicker between two greens every tick.
    if (engineIdle()) {
        paintPtt(kPttOff, kIdleGreen);
        EchoLink->SetBusy(false);
    } else if (keyed) {
        paintPtt(kPttOnText, kOnRed);
    } else {
        paintPtt(kPttOff, kOffGreen);
    }
    // Keeps Text4 in step with FileNumber every 100 ms, so a save stores the current next number.
    Text4->setText(FileNumber->caption());
}

// ---- CW ident --------------------------------------------------------------------------------

void SeriesPlayer::Beacon7_Timer() {
    suite().pumpEvents();
    // correctZeroPeriod runs before the count, on every tick.
    ident_.correctZeroPeriod();
    const bool use = StopClock7->value() == 1;
    // With "Only when File TXing" ticked, the ident counts down only while the label shows PTT on,
    // so idle time does not bring the ident nearer.
    if (use && (Check1->value() == 0 || PTT->caption() == kPttOnText)) ident_.countDown();
    if (!ident_.ranOut()) return;
    // The count is reloaded whenever it runs out, whether "Use" is ticked or not.
    ident_.reload();
    // An unticked "Use" never sends; a carrier at that moment drops this period's ident.
    if (use && !EchoLink->IsCarrierDetected()) EchoLink->SendMorse(0, CWCallsign->text());
}

void SeriesPlayer::SendCW_Click() {
    // An empty callsign is replaced by a single space before it is sent.
    if (CWCallsign->text().isEmpty()) CWCallsign->setText(" ");
    EchoLink->SendMorse(0, CWCallsign->text());
}

// ---- breaks ----------------------------------------------------------------------------------

void SeriesPlayer::Beacon8_Timer() {
    suite().setOleWaitSettings();
    suite().pumpEvents();
    breaks_.correctZeroPeriod();
    breaks_.countDown();
    Steps steps;
    const bool use = StopClock8->value() == 1;
    // Only a ticked "Use" starts a break; a label standing at "0" otherwise waits for it.
    if (use && breaks_.ranOut()) {
        // The pause is told whether the tester holds a file, because only a held file can be put
        // back when the break ends.
        pause_.begin(player_ != nullptr);
        Beacon8->setEnabled(false);
        steps.carryOn();
        // The break steps run in order: stop the tester, show PTT off, unkey, then start a new
        // break period.
        steps([this] {
            if (player_) graph().stop();
        });
        steps([this] { paintPtt(kPttOff, kIdleGreen); });
        steps([this] { EchoLink->SetPtt(false); });
        steps([this] { breaks_.reload(); });
    }
    // This runs on every tick, so an engine that goes idle during the breaks is unkeyed within a
    // second.
    steps([this] {
        if (!engineIdle()) return;
        paintPtt(kPttOff, kIdleGreen);
        EchoLink->SetPtt(false);
    });
}

void SeriesPlayer::Timer3_Timer() {
    suite().pumpEvents();
    // tick returns None while the break lasts. At its end it returns Resume when a file is to be
    // put back, or another value when none is.
    const BreakPause::End end = pause_.tick();
    if (end == BreakPause::End::None) return;
    Steps steps(Steps::SkipEach);
    // Resuming replays the tester's file and rekeys the transmitter.
    if (end == BreakPause::End::Resume) {
        steps([this] { graph().run(); });
        steps([this] { paintPtt(kPttOnText, kOnRed); });
        steps([this] { EchoLink->SetPtt(true); });
    }
    // Every end of a break, with or without a file, re-enables the break countdown.
    steps([this] { Beacon8->setEnabled(true); });
}

void SeriesPlayer::Text6_Change() {
    // Tells the pause that the break length in Text6 has been edited.
    pause_.lengthChanged();
}

// ---- file tester -----------------------------------------------------------------------------

AudioFilePlayer& SeriesPlayer::graph() {
    // Every tester action goes through here and throws when no file is loaded. The Steps and
    // skipFailing wrappers around the tester calls absorb that throw. For example, Stop with no
    // file still unkeys and clears busy.
    if (!player_) throw AudioError("no file loaded");
    return *player_;
}

void SeriesPlayer::CleanUp() {
    player_.reset();
    pause_.fileReleased();
}

// With reload false, a held file is kept and false is returned without loading again. TXFile
// clears loadedPath_ first so that its own load always goes ahead.
bool SeriesPlayer::LoadFile(bool reload) {
    try {
        QString chosen = txtFile->text();
        if (!loadedPath_.isEmpty() && !reload) return false;
        // An empty box opens the file dialog. The "File" button clears the box first, so it always
        // opens the dialog.
        if (chosen.isEmpty()) chosen = suite().dialogs().openFile("Open", QString(), Form1::kLoadFilter);
        QFileInfo info;
        if (!chosen.isEmpty()) info = QFileInfo(suite().paths().local(chosen));
        // A cancelled dialog, a missing path, a folder and a hidden file all get the same message.
        if (chosen.isEmpty() || !info.isFile() || info.isHidden()) {
            msgBox("Please select a file", MsgButtons::Ok, MsgIcon::Information, "Error");
            return false;
        }
        txtFile->setText(chosen);
        // loadedPath_ is set before rendering, and the catch below leaves it set. A later
        // LoadFile(false) after a failed render therefore returns false and does not retry.
        loadedPath_ = chosen;
        CleanUp();
        player_ = suite().audio().createPlayer();
        player_->renderFile(info.absoluteFilePath());
        const double length = player_->duration();
        // Rounding is half to even. For example, 32767.4 seconds rounds to 32767 and loads, but
        // 32767.6 rounds to 32768 and throws into the catch below.
        const long long whole = vb::roundHalfEven(length);
        if (whole > kLongestFile) throw AudioError("too long for the progress bar");
        H1->setRange(0, int(whole));
        Text3->setText(Form1::FormatPlayTime(length));
        return true;
    } catch (const ProgramEnded&) {
        // The program's end is passed on and not reported as a render error.
        throw;
    } catch (const std::exception&) {
        // The message box is wrapped in skipFailing, so its own failure cannot escape the handler.
        // The player is released and false is returned either way.
        skipFailing([this] {
            msgBox("Render error no rendering device found", MsgButtons::Ok, MsgIcon::Exclamation, "Error");
        });
        CleanUp();
        return false;
    }
}

// A test play goes on past every failure: after a failed load it keys, arms the breaks and runs
// whatever the tester still holds.
void SeriesPlayer::TXFile() {
    Steps steps(Steps::SkipEach);
    steps([this] { loadedPath_.clear(); });
    steps([this] { LoadFile(false); });
    // The used time is cleared before the play starts.
    steps([this] { Text2->setText("00:00:00"); });
    steps([this] { PTT->setCaption(kPttOnText); });
    steps([this] { EchoLink->SetPtt(true); });
    steps([this] {
        // Breaks are armed only with "Use" ticked. Their period starts when the file starts.
        if (StopClock8->value() != 1) return;
        breaks_.reload();
        Beacon8->setEnabled(true);
    });
    steps([this] { graph().run(); });
    // The file is rewound to the start after run is called.
    steps([this] { graph().setCurrentPosition(0); });
}

void SeriesPlayer::Command3_Click() {
    // Follows the same order as qq0zz: disconnect and busy first, then the play.
    if (DisconnectAll->value() == 1) EchoLink->DisconnectAllStations();
    if (ListAsBusyCheck->value() == 1) EchoLink->SetBusy(true);
    TXFile();
}

void SeriesPlayer::Command2_Click() {
    Steps steps(Steps::SkipEach);
    steps([this] { graph().stop(); });
    steps([this] { EchoLink->SetPtt(false); });
    steps([this] { EchoLink->SetBusy(false); });
}

void SeriesPlayer::Command5_Click() {
    Steps steps(Steps::SkipEach);
    // Resume keys and sets busy before running, and sets busy even when "Show As Busy" is
    // unticked.
    steps([this] { EchoLink->SetPtt(true); });
    steps([this] { EchoLink->SetBusy(true); });
    steps([this] { graph().run(); });
}

void SeriesPlayer::Timer1_Timer() {
    // Without a file every step would fail and change nothing.
    if (!player_) return;
    Steps steps(Steps::SkipEach);
    steps([this] { H1->setValue(int(vb::roundHalfEven(graph().currentPosition()))); });
    // Time left is the duration minus the position. For example, 300.0 - 120.4 = 179.6 seconds,
    // which FormatPlayTime turns into text.
    steps([this] { Text1->setText(Form1::FormatPlayTime(graph().duration() - graph().currentPosition())); });
    steps([this] { Text2->setText(Form1::FormatPlayTime(graph().currentPosition())); });
}
