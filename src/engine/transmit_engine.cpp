/*
 * Plays one audio file at a time on the air and keys the transmitter around it through EchoLink.
 * "File" and "Play" lead to LoadFile, which renders the file and shows its length, and to TXFile,
 * which keys, runs the file and claims an armed news bulletin from Form24. The hidden labels
 * Label1, Label2 and Label3 hold the time left, the position and the length as text; Timer1 writes
 * them, and isIdle, Timer3 and paintIndicators read them. Timer1 also closes a playing bulletin
 * with the end announcement, Timer3 holds or drops the transmitter, and Beacon8 with Timer4 runs
 * the timed breaks in transmission.
 */
#include "engine/transmit_engine.h"

#include "engine/news_scheduler.h"
#include "players/dtmf_player.h"
#include "players/series_player.h"
#include "repeater/repeater_control.h"
#include "repeater/talking_clock.h"
#include "runtime/colors.h"
#include "runtime/failures.h"
#include "runtime/vb.h"

#include <QFileInfo>

#include <chrono>
#include <cmath>
#include <thread>

// The text before the bar is the caption and the text after it lists the semicolon-separated
// patterns; it is passed to the open dialog in LoadFile.
const QString Form1::kLoadFilter =
    QStringLiteral("*.wav, *.mp2, *.mp3, *.avi, *.mid|*.wav;*.mp2;*.mp3;*.avi;*.mid");
// This is a stored Windows path. Timer1 puts it in txtFile after a bulletin, and LoadFile maps it
// to a local path.
const QString Form1::kEndNewsFile = QStringLiteral("C:\\Program Files\\Tarvelo\\EndNews.wav");

namespace {

// The settings file is read in onLoad and written by SaveData.
const QString kFile = QStringLiteral("MP3_Player.ini");
const QString kPttOn = QStringLiteral("PTT ON");
const QString kPttOff = QStringLiteral("PTT OFF");
// It is compared for exact equality with the repeater window's RFUser text, so both spaces count.
const QString kReceivingRf = QStringLiteral("Receiving  RF");
// This is the fore colour of the PTT label while the transmitter is down; it is set on load and at
// each break.
constexpr uint32_t kIndicatorGreen = 0xC000;
// The largest length the progress bar can hold, in whole seconds.
constexpr long long kLongestFile = 32767;

// The state labels hold numbers as text, so this tests the number vb::val reads from the text, not
// the text itself.
bool isZero(const QString& text) {
    return vb::val(text) == 0;
}

} // namespace

// breaks_ counts down the break period from the "Every" box and the Beacon8 timer. By default,
// blockingPause sleeps the thread that calls it.
Form1::Form1(Suite& suite)
    : HostWindow(suite, "Form1"),
      breaks_(CountdownRows::TransmitBreak, BeaconPeriod8, BeaconSeconds8, &StopClock8, Beacon8) {
    blockingPause = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
}

Form1::~Form1() = default;

// ---- the window ------------------------------------------------------------------------------

void Form1::build() {
    setClientSize(9000, 7200);

    auto& f1 = Frame1.make(120, 60, 8760, 1560);
    f1.setCaption("Audio File 1   -  mp3  - mp2 -  wav - avi - mid");
    txtFile.make(120, 300, 8520, 315, &f1);
    auto& file = Command4.make(120, 780, 1215, 375, &f1);
    file.setCaption("File");
    // Clearing the path makes LoadFile ask for a file through the open dialog, and passing true
    // replaces any file already loaded.
    file.onClick = [this] {
        skipFailing([&] { txtFile->setText(QString()); });
        LoadFile(true);
    };
    auto& play = Command3.make(1455, 780, 1215, 375, &f1);
    play.setCaption("Play");
    // TXFile's volume steps read the hidden TempVolSet, so the slider's value is copied there
    // first.
    play.onClick = [this] {
        skipFailing([&] { TempVolSet->setText(VolSet->text()); });
        TXFile();
    };
    auto& stop = Command2.make(2790, 780, 1215, 375, &f1);
    stop.setCaption("Stop");
    stop.onClick = [this] { skipFailing([&] { graph().stop(); }); };
    auto& resume = Command5.make(4125, 780, 1215, 375, &f1);
    resume.setCaption("Resume");
    // Marking the file as run lets Timer3 keep the transmitter keyed while the resumed file plays.
    resume.onClick = [this] {
        skipFailing([&] {
            graph().run();
            runSinceLoad_ = true;
        });
    };
    auto& ptt = PTT.make(7200, 780, 1335, 375, &f1);
    ptt.setCaption(kPttOff);
    ptt.setAlignment(Qt::AlignCenter);

    auto& f2 = Frame2.make(120, 1680, 8760, 1800);
    f2.setCaption("Player Progress");
    int captions = 0;
    auto caption = [&](int left, int top, int width, Control& container, const QString& text) {
        CaptionLabel.make(captions++, left, top, width, 255, &container).setCaption(text);
    };
    auto& h1 = H1.make(120, 300, 8520, 255, &f2);
    caption(120, 540, 600, f2, "0%");
    caption(4200, 540, 600, f2, "50%");
    caption(8100, 540, 600, f2, "100%");
    // The range stays empty until LoadFile sets it to the file's length in whole seconds.
    h1.setRange(0, 0);
    // Only a drag by the user seeks; the engine's own progress updates must not.
    h1.onScroll = [this] { skipFailing([this] { graph().setCurrentPosition(H1->value()); }); };
    caption(120, 870, 1035, f2, "Time Left :");
    Text1.make(1200, 840, 1215, 315, &f2).setText("00:00:00");
    caption(2640, 870, 1035, f2, "Time Used :");
    Text2.make(3720, 840, 1215, 315, &f2).setText("00:00:00");
    caption(5160, 870, 1035, f2, "Length :");
    Text3.make(6240, 840, 1215, 315, &f2).setText("00:00:00");
    auto& stopPlayer = Command9.make(120, 1290, 1815, 375, &f2);
    stopPlayer.setCaption("Stop Player");
    stopPlayer.setToolTip("Stop transmitting the audio file");
    // StopFile zeroes the state labels and drops the transmitter. The busy flag is cleared as
    // well, because a bulletin's claimNews may have set it.
    stopPlayer.onClick = [this] {
        StopFile();
        skipFailing([&] { EchoLink->SetBusy(false); });
    };
    auto& ptt2 = PTT2.make(7200, 1290, 1335, 375, &f2);
    ptt2.setCaption("STOP");
    ptt2.setAlignment(Qt::AlignCenter);

    auto& f3 = Frame3.make(120, 3540, 4320, 900);
    f3.setCaption("Volume");
    auto& v1 = V1.make(120, 300, 3000, 255, &f3);
    caption(120, 570, 600, f3, "0%");
    caption(1380, 570, 600, f3, "50%");
    caption(2640, 570, 600, f3, "100%");
    // The slider's value goes unchanged to the player's setVolume; the stored default is -1540.
    v1.setRange(-3000, 0);
    v1.onChange = [this] { V1_Change(); };
    VolSet.make(3240, 270, 960, 315, &f3);
    auto& tempVol = TempVolSet.make(3240, 600, 960, 285, &f3);
    tempVol.setVisible(false);

    auto& f4 = Frame4.make(4560, 3540, 4320, 900);
    f4.setCaption("Speed");
    auto& v2 = V2.make(120, 300, 3000, 255, &f4);
    caption(120, 570, 600, f4, "<50%");
    caption(1380, 570, 600, f4, "100%");
    caption(2640, 570, 600, f4, "200%");
    // The speed is set in percent, and V2_Change divides it by 100, so 150 gives a rate of 1.5.
    v2.setRange(10, 200);
    v2.setValue(100);
    v2.onChange = [this] { V2_Change(); };
    SpeedSet.make(3240, 270, 960, 315, &f4).setText("100");

    auto& f5 = Frame5.make(120, 4500, 8760, 1560);
    f5.setCaption("Allow Breaks In Transmission. For Radios With Built In Time Out");
    auto& use = StopClock8.make(120, 360, 855, 255, &f5);
    use.setCaption("Use");
    use.setToolTip("Use Allow Breaks In Transmission. For Radios With Built In Time Out");
    use.onClick = [this] { StopClock8_Click(); };
    caption(1080, 360, 615, f5, "Every");
    caption(2400, 360, 1695, f5, "Mins    For ");
    caption(4920, 360, 1095, f5, "Milliseconds");
    caption(2460, 780, 2400, f5, "Sec       M/Sec");
    auto& period = BeaconPeriod8.make(1800, 330, 495, 315, &f5);
    period.setText("5");
    period.setToolTip("Allow Brakes in Transmission Every xx Minutes");
    period.onChange = [this] { breaks_.periodChanged(); };
    BeaconSeconds8.make(1800, 780, 615, 255, &f5).setCaption("10");
    auto& pauseBox = Text6.make(4200, 330, 615, 315, &f5);
    pauseBox.setText("100");
    pauseBox.setToolTip("No TX for xx Milliseconds");
    pauseBox.onChange = [this] { Text6_Change(); };
    Label19.make(4200, 780, 615, 255, &f5).setCaption("100");
    auto& delay = AddDelay.make(6600, 360, 1455, 255, &f5);
    delay.setCaption("Add Delay");
    auto& hide = Command10.make(6240, 1020, 975, 375, &f5);
    hide.setCaption("Hide");
    hide.setToolTip("Hide This Screen");
    hide.onClick = [this] { Hide(); };
    auto& save = Command11.make(7320, 1020, 1335, 375, &f5);
    save.setCaption("Save Settings");
    save.setToolTip("Save Your Changed Settings");
    save.onClick = [this] { SaveData(); };

    // These hidden labels are the engine's state: Label1 is the time left, Label2 the position and
    // Label3 the length, each starting at "0".
    int row = 0;
    for (Ctl<Label>* l : {&Label1, &Label2, &Label3}) {
        auto& label = l->make(120, 6240 + 300 * row++, 1200, 255);
        label.setVisible(false);
        label.setCaption("0");
    }

    // Timer1 and Timer3 fire every millisecond, Timer2 every 100 and Beacon8 every 1000; Timer4 is
    // made with its last flag false.
    makeTimers({{&Timer1, 1, [this] { Timer1_Timer(); }},
                {&Timer2, 100, [this] { Timer2_Timer(); }},
                {&Timer3, 1, [this] { Timer3_Timer(); }},
                {&Timer4, 1, [this] { Timer4_Timer(); }, false},
                {&Beacon8, 1000, [this] { Beacon8_Timer(); }}});
}

// Each entry pairs a key of the settings file with its default and its control. onLoad reads the
// list and SaveData writes it.
std::vector<Setting> Form1::settings() {
    return {checkSetting("ADDDELAY", "1", AddDelay),          textSetting("VOLSET", "-1540", VolSet),
            textSetting("SPEEDSET", "100", SpeedSet),         textSetting("TXTFILE", "100", txtFile),
            textSetting("BEACONPERIOD8", "5", BeaconPeriod8), textSetting("TEXT6", "100", Text6),
            checkSetting("STOPCLOCK8", "0", StopClock8)};
}

// Starting with kOtherFile means no courtesy pause is owed. Setting TempDelay to 0 means no break
// holds Timer3 back.
void Form1::onLoad() {
    createHostObject();
    setCaption(toolCaption(ownCallsign()));
    Beacon8->setEnabled(false);
    PTT->setForeColor(kIndicatorGreen);
    PTT->setCaption(kPttOff);
    readSettings(kFile, settings());

    // The sliders take the saved values; a value that is no number, or one that the slider
    // cannot hold, gives the default or the nearest end of the slider.
    V1->setValue(vb::sliderValue(VolSet->text(), -1540, -3000, 0));
    V2->setValue(vb::sliderValue(SpeedSet->text(), 100, 10, 200));
    // The boxes show what the sliders took, so a stored value they could not take is neither
    // played with nor saved back. A slider that kept its value ran no change to say so.
    VolSet->setText(vb::str(V1->value()));
    SpeedSet->setText(vb::str(V2->value()));

    Label1->setCaption("0");
    Label2->setCaption("0");
    Label3->setCaption("0");
    qq0zz = kOtherFile;
    TempDelay = 0;
}

bool Form1::onCloseBox() {
    SaveData();
    endProgram();
}

void Form1::onUnload() {
    CleanUp();
}

void Form1::SaveData() {
    writeSettings(kFile, settings());
}

// ---- the player ------------------------------------------------------------------------------

AudioFilePlayer& Form1::graph() {
    // Without a player this throws, and every caller wraps the call in skipFailing, so with no
    // file loaded that step is skipped.
    if (!player_) throw AudioError("no file loaded");
    return *player_;
}

// pause_ is told the file is gone, so a break that ends later does not try to resume it.
void Form1::CleanUp() {
    player_.reset();
    pause_.fileReleased();
}

// While the box is open, the flag makes LoadFile return false to timer-driven callers. Reset
// clears the flag on every way out, a throw included.
MsgResult Form1::loadMessage(const QString& text, MsgIcon icon) {
    loadPromptOpen_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{loadPromptOpen_};
    return msgBox(text, MsgButtons::Ok, icon, "Error");
}

// Returns true only when a file was found, rendered and measured, which leaves H1, Text3 and
// Label3 holding its length.
bool Form1::LoadFile(bool reload) {
    // Automated callers may ask again while the user has not yet answered; one prompt at a time.
    if (loadPromptOpen_) return false;
    try {
        dialogFileName_ = txtFile->text();
        // When reload is false and a file is already loaded, nothing happens. TXFile clears
        // loadedPath_ first, so its own call always loads.
        if (!loadedPath_.isEmpty() && !reload) return false;
        if (txtFile->text().isEmpty()) {
            loadPromptOpen_ = true;
            struct Reset {
                bool& flag;
                ~Reset() { flag = false; }
            } reset{loadPromptOpen_};
            dialogFileName_ = suite().dialogs().openFile("Open", QString(), kLoadFilter);
        }
        QFileInfo info;
        // The box holds a stored Windows path, and the check is made on the local file that path
        // maps to. An empty, missing or hidden file gives the prompt below.
        if (!dialogFileName_.isEmpty()) info = QFileInfo(suite().paths().local(dialogFileName_));
        if (dialogFileName_.isEmpty() || !info.isFile() || info.isHidden()) {
            loadMessage("Please select a file", MsgIcon::Information);
            return false;
        }
        txtFile->setText(dialogFileName_);
        loadedPath_ = dialogFileName_;
        CleanUp();
        runSinceLoad_ = false;
        player_ = suite().audio().createPlayer();
        player_->renderFile(info.absoluteFilePath());
        const double length = player_->duration();
        // The length is rounded half to even, so 2.5 s gives a range of 2 and 3.5 s gives 4.
        // Anything above 32767 throws and is reported below as a render error.
        const long long whole = vb::roundHalfEven(length);
        if (whole > kLongestFile) throw AudioError("too long for the progress bar");
        H1->setRange(0, int(whole));
        Text3->setText(FormatPlayTime(length));
        Label3->setCaption(vb::str(length));
        return true;
    } catch (const ProgramEnded&) {
        throw;
    } catch (const std::exception&) {
        skipFailing([&] { loadMessage("Render error no rendering device found", MsgIcon::Exclamation); });
        CleanUp();
        // Nothing is left to send: the engine stands idle with the transmitter down, as after
        // StopFile, rather than reading busy (and holding the transmitter) on the old file's labels.
        skipFailing([&] { Label1->setCaption("0"); });
        skipFailing([&] { Label2->setCaption("0"); });
        skipFailing([&] { Label3->setCaption("0"); });
        skipFailing([&] { EchoLink->SetPtt(false); });
        return false;
    }
}

// For example, 3725.9 s is floored to 3725, giving 1 hour, 2 minutes and 5 seconds, shown as
// "01:02:05". Anything below one second, NaN included, shows as zeros.
QString Form1::FormatPlayTime(double seconds) {
    const double s = std::floor(seconds);
    if (!(s >= 1)) return QStringLiteral("00:00:00");
    const double hours = std::floor(s / 3600);
    // Whole days are shown as the longest time the field holds, like everything above them.
    if (hours >= 24) return QStringLiteral("24:59:59");
    const double minutes = std::floor((s - hours * 3600) / 60);
    const double secs = s - 60 * std::floor(s / 60);
    auto two = [](double v) { return QStringLiteral("%1").arg(qint64(v), 2, 10, QLatin1Char('0')); };
    return two(hours) + ":" + two(minutes) + ":" + two(secs);
}

// ---- the engine ------------------------------------------------------------------------------

bool Form1::isIdle() {
    // The engine is idle when the position text equals the length text. That holds when both are
    // "0" after StopFile or a failed load, or when they are the same number at a file's end.
    return Label2->caption() == Label3->caption();
}

// The order matters. The file is loaded, the transmitter keyed, and the file run, rewound and
// stopped so that it starts from 0. After the key-up pause it runs for good. Beacon8 is switched
// off and on at each start.
void Form1::TXFile() {
    loadedPath_.clear();
    if (LoadFile(false)) {
        // The volume comes from TempVolSet, not from the slider, and it is applied at three points
        // of the start.
        auto volume = [this] {
            skipFailing([&] { graph().setVolume(vb::toInt(vb::val(TempVolSet->text()))); });
        };
        volume();
        skipFailing([&] { EchoLink->SetPtt(true); });
        skipFailing([&] { Label1->setCaption("1"); });
        runSinceLoad_ = true;
        skipFailing([&] { graph().run(); });
        skipFailing([&] { graph().setCurrentPosition(0); });
        skipFailing([&] { graph().stop(); });
        skipFailing([&] { EchoLink->SetPtt(true); });
        skipFailing([&] { Label1->setCaption("1"); });
        volume();
        skipFailing([&] { Sleep(); });
        skipFailing([&] {
            Beacon8->setEnabled(false);
            Beacon8->setEnabled(true);
        });
        skipFailing([&] { graph().run(); });
        skipFailing([&] { claimNews(); });
        volume();
        return;
    }
    // When the load fails, an armed bulletin is still claimed. With Label1 reading 0, Timer1 then
    // closes it with the end announcement at once.
    skipFailing([&] { claimNews(); });
}

// Only an armed bulletin moves on. The end announcement's own TXFile finds the state Ended, so it
// is never claimed and never starts another end announcement.
void Form1::claimNews() {
    Form24& news = suite().form24();
    if (news.qq0zz2 == NewsState::Armed) {
        news.qq0zz2 = NewsState::Playing;
        EchoLink->SetBusy(true);
    }
}

// The zeroed labels make isIdle true, and Label1 reads zero. A bulletin still Playing is therefore
// closed with the end announcement on Timer1's next tick.
void Form1::StopFile() {
    skipFailing([&] { graph().stop(); });
    CleanUp();
    skipFailing([&] { Label1->setCaption("0"); });
    skipFailing([&] { Label2->setCaption("0"); });
    skipFailing([&] { Label3->setCaption("0"); });
    skipFailing([&] { EchoLink->SetPtt(false); });
}

// The pause happens only when "Add Delay" is ticked, and it blocks whichever caller asks for it,
// timers included.
void Form1::pause(int ms) {
    if (AddDelay->value() != 1) return;
    if (blockingPause) blockingPause(ms);
}

void Form1::Sleep() {
    pause(kKeyUpPauseMs);
}

void Form1::Sleep2() {
    pause(kCourtesyPause1Ms);
}

void Form1::Sleep3() {
    pause(kCourtesyPause2Ms);
}

// TempVolSet follows the slider, so the next volume step in TXFile uses the new value.
void Form1::V1_Change() {
    const int v = V1->value();
    skipFailing([&] { VolSet->setText(vb::str(v)); });
    skipFailing([&] { graph().setVolume(v); });
    skipFailing([&] { TempVolSet->setText(vb::str(v)); });
}

void Form1::V2_Change() {
    const int v = V2->value();
    skipFailing([&] { graph().setRate(v / 100.0); });
    skipFailing([&] { SpeedSet->setText(vb::str(v)); });
}

// It updates the progress and pumps events first; then, if a bulletin has ended, it sends the end
// announcement.
void Form1::Timer1_Timer() {
    // Without a file each of these steps fails at once and changes nothing: skipped, not thrown
    // sixty times a second.
    if (player_) {
        skipFailing([&] { Label1->setCaption(vb::str(graph().duration() - graph().currentPosition())); });
        skipFailing([&] { Label2->setCaption(vb::str(graph().currentPosition())); });
        skipFailing([&] { H1->setValue(int(vb::roundHalfEven(graph().currentPosition()))); });
        skipFailing([&] {
            Text1->setText(FormatPlayTime(graph().duration() - graph().currentPosition()));
            Text2->setText(FormatPlayTime(graph().currentPosition()));
        });
    }
    suite().pumpEvents();
    skipFailing([&] {
        // Label1 reads zero at a file's end or when no file is loaded. The state is set to Ended
        // before TXFile, so this branch runs once for each bulletin.
        if (!isZero(Label1->caption())) return;
        Form24& news = suite().form24();
        if (news.qq0zz2 != NewsState::Playing) return;
        skipFailing([&] { EchoLink->SetBusy(false); });
        news.qq0zz2 = NewsState::Ended;
        skipFailing([&] { txtFile->setText(kEndNewsFile); });
        TXFile();
        // Afterwards the slider goes back to the saved volume; a slider already at that value runs
        // no change.
        skipFailing([&] { V1->setValue(vb::toInt(vb::val(VolSet->text()))); });
    });
}

// The times are mirrored to two other windows. Beacon8 is stopped whenever the engine is idle, so
// breaks are counted only while a file plays.
void Form1::Timer2_Timer() {
    skipFailing([&] { suite().form11().Text1->setText(Text1->text()); });
    skipFailing([&] { suite().form11().Text2->setText(Text2->text()); });
    skipFailing([&] { suite().form11().Text3->setText(Text3->text()); });
    skipFailing([&] { suite().form12().Text1->setText(Text1->text()); });
    skipFailing([&] { suite().form12().Text2->setText(Text2->text()); });
    skipFailing([&] { suite().form12().Text3->setText(Text3->text()); });
    skipFailing([&] {
        if (isIdle()) Beacon8->setEnabled(false);
    });
}

// Nothing is done while the parrot's clock is ticked or a break holds the file (TempDelay is 1).
// The indicators are still painted after that.
void Form1::Timer3_Timer() {
    bool parrot = false;
    skipFailing([&] { parrot = suite().form22().Stopclock->value() == 1; });
    if (parrot || TempDelay == 1) return;

    skipFailing([&] {
        // The transmitter is left alone while the other window has it keyed.
        if (suite().form20().PTT->caption() == kPttOn) return;
        // A file loaded with "File" but never run has nothing on the air: the engine keys only
        // for a file that has been run since it was loaded.
        if (!isZero(Label1->caption())) {
            EchoLink->SetPtt(runSinceLoad_);
            return;
        }
        Form22& repeater = suite().form22();
        bool delay1 = false, delay2 = false;
        skipFailing([&] { delay1 = repeater.Option3->value(); });
        if (!delay1) skipFailing([&] { delay2 = repeater.Option4->value(); });
        // After a courtesy file, Option3 chooses the first pause and Option4 the second. Resetting
        // qq0zz means the pause comes only once for each courtesy file.
        if ((delay1 || delay2) && qq0zz == kCourtesyFile) {
            skipFailing([&] { delay1 ? Sleep2() : Sleep3(); });
            skipFailing([&] { EchoLink->SetPtt(false); });
            qq0zz = kOtherFile;
        } else {
            EchoLink->SetPtt(false);
        }
    });
    paintIndicators();
}

// The key state is read only once. If it cannot be read, the PTT labels keep what they showed.
// PTT2 shows PLAY only when all three state labels are nonzero.
void Form1::paintIndicators() {
    bool keyed = false;
    bool known = false;
    skipFailing([&] {
        keyed = EchoLink->IsPttOn();
        known = true;
    });
    const uint32_t back = keyed ? vbcolor::Red : vbcolor::ButtonFace;
    const QString text = keyed ? kPttOn : kPttOff;
    auto paint = [&](Label& label, uint32_t colour, const QString& caption) {
        label.setBackColor(colour);
        label.setCaption(caption);
    };
    if (known) {
        skipFailing([&] { paint(*PTT, back, text); });
        skipFailing([&] { paint(*suite().form23().PTT, back, text); });
        skipFailing([&] { paint(*suite().form24().PTT, back, text); });
    }
    if (known)
        skipFailing([&] {
            Form22& repeater = suite().form22();
            QString caption = text;
            // With Option6 ticked, the repeater's label also reads PTT ON while RF is being
            // received, even though this engine has not keyed.
            if (!keyed && repeater.Option6->value() && repeater.RFUser->text() == kReceivingRf)
                caption = kPttOn;
            paint(*repeater.PTT, back, caption);
        });
    skipFailing([&] {
        const bool playing =
            !isZero(Label1->caption()) && !isZero(Label2->caption()) && !isZero(Label3->caption());
        paint(*PTT2, playing ? vbcolor::LightGreen : vbcolor::Red, playing ? "PLAY" : "STOP");
    });
}

// ---- transmission breaks ---------------------------------------------------------------------

void Form1::Beacon8_Timer() {
    suite().setOleWaitSettings();
    suite().pumpEvents();
    Steps steps;
    breaks_.correctZeroPeriod();
    breaks_.countDown();
    if (breaks_.ranOut()) {
        pause_.begin(player_ != nullptr);
        Beacon8->setEnabled(false);
        if (StopClock8->value() == 1) {
            steps.carryOn();
            TempDelay = 1;
            steps([&] { graph().stop(); });
        }
        steps([&] {
            PTT->setForeColor(kIndicatorGreen);
            PTT->setCaption(kPttOff);
        });
        steps([&] { EchoLink->SetPtt(false); });
        steps([&] { breaks_.reload(); });
    }
    // At every tick, an idle engine has its transmitter down, whether or not the period ran out.
    steps([&] {
        if (!isIdle()) return;
        PTT->setForeColor(kIndicatorGreen);
        PTT->setCaption(kPttOff);
        EchoLink->SetPtt(false);
    });
}

// Timer4 only acts once pause_ reports an end. The break ends only if "Use" is ticked, and Beacon8
// counts again in both cases.
void Form1::Timer4_Timer() {
    suite().pumpEvents();
    const BreakPause::End end = pause_.tick();
    if (end == BreakPause::End::None) return;
    if (StopClock8->value() == 1) endPause(end);
    skipFailing([&] { Beacon8->setEnabled(true); });
}

// Clearing TempDelay hands the transmitter back to Timer3. Only an end of Resume runs the file
// again.
void Form1::endPause(BreakPause::End end) {
    TempDelay = 0;
    skipFailing([&] { Beacon8->setEnabled(true); });
    if (end != BreakPause::End::Resume) return;
    // Resuming is a run: from here the engine keeps the transmitter keyed while the file plays,
    // as after "Play", even for a file that was loaded with "File" and never played before.
    skipFailing([&] {
        graph().run();
        runSinceLoad_ = true;
    });
    skipFailing([&] {
        PTT->setForeColor(vbcolor::Red);
        PTT->setCaption(kPttOn);
    });
    skipFailing([&] { EchoLink->SetPtt(true); });
}

void Form1::StopClock8_Click() {
    // Unticking "Use" while a break holds the file ends the break at once, so the file cannot be
    // left paused with the engine's hold and release suspended for good.
    if (StopClock8->value() != 0 || TempDelay != 1) return;
    endPause(pause_.endNow());
}

// The box holds the break's length in milliseconds, and pause_ picks it up from there.
void Form1::Text6_Change() {
    pause_.lengthChanged();
}
