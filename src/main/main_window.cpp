#include "main/main_window.h"

#include "bans/timed_bans.h"
#include "chat/chat_tool.h"
#include "chat/greetings.h"
#include "chat/preset_texts.h"
#include "conference/conference_controller.h"
#include "engine/news_download.h"
#include "engine/news_scheduler.h"
#include "engine/transmit_engine.h"
#include "main/about_window.h"
#include "main/call_history.h"
#include "main/daily_schedule.h"
#include "main/friends.h"
#include "main/internet_links.h"
#include "main/web_addresses.h"
#include "net/http.h"
#include "players/dtmf_player.h"
#include "players/series_player.h"
#include "repeater/audio_recorder.h"
#include "repeater/parrot_settings.h"
#include "repeater/repeater_control.h"
#include "repeater/talking_clock.h"
#include "runtime/shipped_files.h"
#include "runtime/vb.h"

#include <QApplication>
#include <QUrl>
#include <QWidget>

namespace {
const QString kFile = QStringLiteral("quobrin.ini");
} // namespace

Form5::Form5(Suite& suite) : HostWindow(suite, "Form5") {
    statsServer = qEnvironmentVariableIsSet("TARVELO_STATS_SERVER")
                      ? qEnvironmentVariable("TARVELO_STATS_SERVER")
                      : QStringLiteral(TARVELO_STATS_SERVER);
    // The tray module runs this once the icon's activation has returned.
    tray.onRestore = [this] { tray.TrayRestore(*this); };
    suite.failureListeners.push_back(
        [this](const QString& where, const QString& what) { showFailure(where, what); });
    Suite& s = suite;
    launcher_ = {
        {&Command1, "Horvick / Beacon", [&s]() -> ToolWindow& { return s.form20(); }},
        {&Command2, "News Downloads", [&s]() -> ToolWindow& { return s.form13(); }},
        {&Command3, "DTMF MP3 Player", [&s]() -> ToolWindow& { return s.form23(); }},
        {&Command4, "Player Utils", [&s]() -> ToolWindow& { return s.form1(); }},
        {&Command6, "About", [&s]() -> ToolWindow& { return s.form14(); }},
        {&Command8, "News Player", [&s]() -> ToolWindow& { return s.form24(); }},
        {&Command10, "Conference Controller", [&s]() -> ToolWindow& { return s.form6(); }},
        {&Command11, "Orvalys", [&s]() -> ToolWindow& { return s.form99(); }},
        {&Command13, "Call Connect History", [&s]() -> ToolWindow& { return s.form27(); }},
        {&Command14, "Courtesy Tones - Rep/Link", [&s]() -> ToolWindow& { return s.form22(); }},
        {&Command15, "Text Box Greetings", [&s]() -> ToolWindow& { return s.form10(); }},
        {&Command16, "Palvorin", [&s]() -> ToolWindow& { return s.form25(); }},
        {&Command17, "Text Box Chat", [&s]() -> ToolWindow& { return s.messages(); }},
        {&Command20, "Utils", [&s]() -> ToolWindow& { return s.form30(); }},
        {&Command21, "Serial Player", [&s]() -> ToolWindow& { return s.form12(); }},
        {&Command22, "Text Box Message", [&s]() -> ToolWindow& { return s.form116(); }},
        // Below the visible area.
        {&Command18, "Form1 show", [&s]() -> ToolWindow& { return s.form1(); }},
        {&Command19, "Command19", [&s]() -> ToolWindow& { return s.frmSettings_(); }},
    };
}

std::vector<ToolWindow*> Form5::toolWindows() {
    Suite& s = suite();
    return {&s.form1(),   &s.form6(),    &s.form99(),        &s.form10(),      &s.form11(),
            &s.form12(),  &s.form13(),   &s.form14(),        &s.form20(),      &s.form22(),
            &s.form23(),  &s.form24(),   &s.form25(),        &s.form27(),      &s.form30(),
            &s.form116(), &s.messages(), &s.audioRecorder(), &s.frmSettings_()};
}

void Form5::build() {
    setClientSize(8730, 6300);

    auto& date = DateFrame.make(120, 0, 1800, 600);
    date.setCaption("Date");
    Label1.make(120, 240, 1560, 285, &date);
    auto& time = TimeFrame.make(2040, 0, 1800, 600);
    time.setCaption("Time");
    Label2.make(120, 240, 1560, 285, &time);
    auto& status = StatusFrame.make(3960, 0, 4650, 600);
    status.setCaption("Status");
    RFUser.make(120, 240, 1500, 285, &status).setCaption("RX  Standby");
    PTT1.make(1680, 240, 1380, 285, &status).setCaption("IP TX OFF");
    PTT.make(3120, 240, 1410, 285, &status).setCaption("PTT OFF");

    auto& talking = TalkingFrame.make(120, 660, 8490, 1020);
    talking.setCaption("Station Talking");
    Text37.make(120, 240, 1800, 285, &talking).setToolTip("The Last Station to Talk Shown Here");
    ArrowLabel.make(2040, 270, 300, 255, &talking).setCaption("->");
    Text1.make(2400, 240, 5970, 285, &talking);
    LastStationsLabel.make(120, 630, 1800, 255, &talking).setCaption(" Last stations to TX ");
    Text2.make(2040, 600, 1800, 285, &talking);
    Text3.make(3960, 600, 1800, 285, &talking);
    Text35.make(120, 1740, 5640, 1200, nullptr, TextBox::MultiLine).setLocked(true);

    auto& timeOut = TimeOutFrame.make(5880, 1740, 2730, 600);
    timeOut.setCaption("Time Out");
    TimeOutInLabel.make(120, 270, 960, 255, &timeOut).setCaption("Time Out In");
    BeaconPeriod2.make(1080, 240, 400, 285, &timeOut).setText("4");
    MinsLabel.make(1530, 270, 420, 255, &timeOut).setCaption("Mins");
    BeaconSeconds2.make(1980, 240, 690, 285, &timeOut).setForeColor(vbcolor::DarkGrey);
    auto& last = LastConnectedFrame.make(5880, 2340, 2730, 600);
    last.setCaption("Last Connected");
    Label4.make(120, 240, 2490, 285, &last);

    // The launcher: three columns of tools, the fourth for the help and the exits.
    for (int i = 0; i < int(launcher_.size()); ++i) {
        const Launch& l = launcher_[i];
        int left = 120 + (i % 3) * 2160, top = 3060 + (i / 3) * 420;
        if (i == 15) left = 6600, top = 3060;
        if (i >= 16) left = 120 + (i - 16) * 2160, top = 7020;
        auto& b = l.button->make(left, top, 2040, 375);
        b.setCaption(l.caption);
        b.onClick = [window = l.window] { window().Show(); };
    }
    auto& help = Command12.make(6600, 3480, 1980, 375);
    help.setCaption("Help");
    // The suite's own help page, installed with it; where nothing on the desktop opens it, the
    // sysop is told where it is, to open it by hand.
    help.onClick = [this] {
        const QString page = shipped::helpPage();
        if (!page.isEmpty() && suite().shell().open(QUrl::fromLocalFile(page).toString())) return;
        msgBox(page.isEmpty()
                   ? "The help page is not installed. It belongs at\r\n\r\n" + shipped::installedHelpPage()
                   : "The help page could not be opened here. Open it in a web browser:\r\n\r\n" + page,
               MsgButtons::Ok, MsgIcon::Information, "Help");
    };

    auto& tray = Check1.make(120, 5400, 3000, 285);
    tray.setCaption("Start Program  In System Tray");
    Callsign.make(120, 6600, 1000, 285).setText("Callsigb");
    Prog.make(1200, 6600, 1000, 285).setText("Prog");
    Ver.make(2400, 6600, 1000, 285).setText("Ver");
    auto& save = Command5.make(6600, 4740, 1980, 375);
    save.setCaption("Save / Exit");
    save.onClick = [this] { Command5_Click(); };
    auto& hide = Command7.make(6600, 3900, 1980, 375);
    hide.setCaption("Hide All Programs");
    hide.onClick = [this] { Command7_Click(); };
    auto& toTray = Command9.make(6600, 4320, 1980, 375);
    toTray.setCaption("Put Menu in System Tray");
    toTray.onClick = [this] { Command9_Click(); };
    Status.make(120, 5880, 8490, 285);

    makeTimers(
        {{&Timer1, 200, [this] { Timer1_Timer(); }}, {&Timer2, 1000, [this] { Timer2_Timer(); }, false}});
}

std::vector<Setting> Form5::settings() {
    return {checkSetting("CHECK1", "0", Check1),
            numberSetting("BeaconPeriod2", "4", BeaconPeriod2, 0, vb::kLargestExactCount / 60)};
}

void Form5::onLoad() {
    // 1. One copy of the program at a time. A refused start writes nothing, by whatever road it
    // ends (the box's OK, a stop signal or the node quitting while the box is up).
    if (suite().instanceLock().otherInstanceRunning()) {
        suite().refuseStart();
        msgBox("Program is already running.");
        endProgram(ExitStatus::Refused);
    }
    // 2-3. Own host object and caption.
    createHostObject();
    setCaption(toolCaption(ownCallsign()));
    // Known now, told below once the tool windows have loaded: their loads write nothing then.
    // An accepted start may begin its work beside their loads.
    const bool sysopNode = ownCallsign().contains('-');
    if (sysopNode)
        suite().acceptStart();
    else
        suite().refuseStart();

    // 4. Every tool window loaded hidden, each load run to its end before the next.
    for (ToolWindow* w : toolWindows())
        w->Hide();
    // The timed bans window loads on its first touch; weekly bans armed in its file must still
    // run after a restart, so it loads hidden here then, and nothing else about it changes.
    if (Form321::weeklyBanArmed(suite().paths())) suite().form321().Hide();

    // 5. Only a sysop node (a callsign such as N0CALL-L or N0CALL-R) is served.
    if (!sysopNode) {
        msgBox("                    This Program ONLY Runs in Sysop Mode\r\n\r\n Visit the Website for more "
               "information.  " +
               web::kProductPage);
        suite().shell().open(web::kMakerSite);
        endProgram(ExitStatus::Refused);
    }

    // 6. Own settings.
    readSettings(kFile, settings());
    if (vb::isNumeric(BeaconPeriod2->text()))
        BeaconSeconds2->setCaption(vb::str(vb::toDouble(BeaconPeriod2->text()) * 60));

    // 7. The tray, if so set.
    if (Check1->value() == 1) putInTray();

    // 8. A clean start on the air.
    EchoLink->SetPtt(false);
    EchoLink->SetBusy(false);

    // 9. The translator page in the links window.
    suite().form99().WebBrowser1->navigate(web::kTranslatorPage);

    // 10-11. The start-up statistic.
    Callsign->setText(ownCallsign());
    Prog->setText(Suite::kProductName);
    Ver->setText(Suite::version());
    SaveUserData();
}

void Form5::SaveData() {
    writeSettings(kFile, settings());
}

// The start-up statistic: one form post whose reply is read and dropped. It ends at most 5 s
// after it starts (the module's limit) and lets the loaded windows' timers and host events run
// while it waits.
void Form5::SaveUserData() {
    if (statsServer.isEmpty()) return;
    http::Module post(suite().network(), [this] { suite().pumpEvents(); });
    post.HttpOpenPost(statsServer, "/QB/stats.php");
    post.HttpAddField("Callsign", Callsign->text());
    post.HttpAddField("Program", Prog->text());
    post.HttpAddField("Ver", Ver->text());
    post.HttpSendPost();
}

namespace {
const QString kReceivingRf = QStringLiteral("Receiving  RF");
const QString kRxStandby = QStringLiteral("RX  Standby");
const QString kPttOn = QStringLiteral("PTT ON");
const QString kPttOff = QStringLiteral("PTT OFF");
} // namespace

void Form5::reloadTimeOut() {
    if (vb::isNumeric(BeaconPeriod2->text()))
        BeaconSeconds2->setCaption(vb::str(vb::toDouble(BeaconPeriod2->text()) * 60));
    BeaconSeconds2->setBackColor(vbcolor::ButtonFace);
    BeaconSeconds2->setForeColor(vbcolor::DarkGrey);
}

// The status at a glance: the clock, the repeater window's indicators, and the talk time-out
// counting while the channel is in use.
void Form5::Timer1_Timer() {
    const Clock& clock = suite().clock();
    Label1->setCaption(clock.dateText());
    Label2->setCaption(clock.timeText());
    Form22& repeater = suite().form22();
    PTT->setCaption(repeater.PTT->caption());
    PTT->setBackColor(repeater.PTT->backColor());
    PTT1->setCaption(repeater.PTT1->text());
    PTT1->setBackColor(repeater.PTT1->backColor());
    PTT1->setForeColor(PTT1->backColor() == vbcolor::Red ? vbcolor::White : vbcolor::ButtonText);
    RFUser->setCaption(repeater.RFUser->text());
    RFUser->setBackColor(repeater.RFUser->backColor());
    if (RFUser->caption() == kReceivingRf || PTT->caption() == kPttOn) {
        Timer2->setEnabled(true);
    } else {
        Timer2->setEnabled(false);
        reloadTimeOut();
    }
    if (EchoLink->ConnectedCount() == 0) {
        for (auto* box : {&Text1, &Text35, &Text37, &Text2, &Text3})
            (*box)->setText("");
    }
}

// One second of an over. The display only informs: nothing is muted or cut.
void Form5::Timer2_Timer() {
    if (BeaconPeriod2->text() == "0") BeaconPeriod2->setText("1");
    Steps steps(Steps::SkipEach);
    bool quiet = false;
    steps([&] { quiet = PTT->caption() == kPttOff && RFUser->caption() == kRxStandby; });
    if (quiet) {
        steps([&] { reloadTimeOut(); });
        return;
    }
    steps([&] { BeaconSeconds2->setCaption(vb::str(vb::toDouble(BeaconSeconds2->caption()) - 1)); });
    steps([&] {
        if (vb::toDouble(BeaconSeconds2->caption()) <= 60) BeaconSeconds2->setForeColor(vbcolor::Red);
    });
    steps([&] {
        const QString left = BeaconSeconds2->caption();
        if (vb::isNumeric(left) && vb::toDouble(left) > 1) return;
        BeaconSeconds2->setForeColor(vbcolor::DarkGrey);
        BeaconSeconds2->setBackColor(vbcolor::Red);
        BeaconSeconds2->setCaption("Time Out");
        Timer2->setEnabled(false);
    });
}

void Form5::putInTray() {
    tray.TrayIconAdd(caption(), *this);
}

// "Save / Exit": every tool saves, then the program ends. Each window's save is guarded on its
// own, so one unwritable file cannot cost the sysop the settings of the windows after it.
void Form5::Command5_Click() {
    EchoLink->SetPtt(false);
    EchoLink->SetBusy(false);
    EchoLink->ExitFlag(true);
    Suite& s = suite();
    auto save = [&s](const QString& window, const std::function<void()>& fn) {
        s.dispatch(window + ".SaveData", fn);
    };
    save("Form6", [&s] { s.form6().SaveData(); });
    save("Form99", [&s] { s.form99().SaveData2(); });
    save("Form10", [&s] { s.form10().SaveData(); });
    save("Form11", [&s] { s.form11().SaveData(); });
    save("Form12", [&s] { s.form12().SaveData(); });
    save("Form13", [&s] { s.form13().SaveData(); });
    save("Form20", [&s] { s.form20().SaveData(); });
    save("Form22", [&s] { s.form22().SaveData(); });
    save("Form23", [&s] { s.form23().SaveData(); });
    save("Form24", [&s] { s.form24().SaveData(); });
    save("Form25", [&s] { s.form25().SaveData(); });
    save("Form30", [&s] { s.form30().SaveData(); });
    save("Form116", [&s] { s.form116().SaveData(); });
    tray.TrayIconRemove();
    save("Messages", [&s] { s.messages().SaveData(); });
    save("Form5", [this] { SaveData(); });
    endProgram();
}

void Form5::Command7_Click() {
    for (ToolWindow* w : toolWindows())
        w->Hide();
}

void Form5::Command9_Click() {
    for (ToolWindow* w : toolWindows())
        w->Hide();
    SaveData();
    putInTray();
}

bool Form5::onCloseBox() {
    if (!quitPrompt("Quit - Remember to save your settings - Are You Sure ? ")) return false;
    tray.TrayIconRemove();
    EchoLink->SetPtt(false);
    EchoLink->SetBusy(false);
    SaveData();
    endProgram();
}

void Form5::EchoLink_Closing() {
    Steps steps(Steps::SkipEach);
    steps([this] { EchoLink->SetPtt(false); });
    steps([this] { SaveData(); });
    endProgram();
}

// A failed handler shows in the status line (no message box, so repeats cannot pile up).
void Form5::showFailure(const QString& where, const QString& what) {
    if (Status.peek()) Status.peek()->setCaption(where + ": " + what);
}
