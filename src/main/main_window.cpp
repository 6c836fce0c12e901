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
#include "players/dtmf_player.h"
#include "players/series_player.h"
#include "repeater/audio_recorder.h"
#include "repeater/parrot_settings.h"
#include "repeater/repeater_control.h"
#include "repeater/talking_clock.h"
#include "runtime/vb.h"

namespace {
const QString kFile = QStringLiteral("quobrin.ini");
} // namespace

Form5::Form5(Suite& suite) : HostWindow(suite, "Form5") {
    tray.onRestore = [this] {
        tray.TrayIconRemove();
        Show();
    };
    suite.failureListeners.push_back(
        [this](const QString& where, const QString& what) { showFailure(where, what); });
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
    auto& tray = Check1.make(120, 5400, 3000, 285);
    tray.setCaption("Start Program  In System Tray");
    BeaconPeriod2.make(5400, 3600, 500, 285).setText("4");
    BeaconSeconds2.make(6000, 3600, 700, 285);
    Callsign.make(120, 6600, 1000, 285).setText("Callsigb");
    Prog.make(1200, 6600, 1000, 285).setText("Prog");
    Ver.make(2400, 6600, 1000, 285).setText("Ver");
    auto& save = Command5.make(6600, 5280, 1980, 375);
    save.setCaption("Save / Exit");
    save.onClick = [this] { Command5_Click(); };
    auto& hide = Command7.make(6600, 4440, 1980, 375);
    hide.setCaption("Hide All Programs");
    hide.onClick = [this] { Command7_Click(); };
    auto& toTray = Command9.make(6600, 4860, 1980, 375);
    toTray.setCaption("Put Menu in System Tray");
    toTray.onClick = [this] { Command9_Click(); };
    Status.make(120, 5880, 8490, 285);
}

std::vector<Setting> Form5::settings() {
    return {checkSetting("CHECK1", "0", Check1), textSetting("BeaconPeriod2", "4", BeaconPeriod2)};
}

void Form5::onLoad() {
    // 1. One copy of the program at a time.
    if (suite().instanceLock().otherInstanceRunning()) {
        msgBox("Program is already running.");
        endProgram();
    }
    // 2-3. Own host object and caption.
    createHostObject();
    setCaption(toolCaption(ownCallsign()));

    // 4. Every tool window loaded hidden, each load run to its end before the next.
    for (ToolWindow* w : toolWindows())
        w->Hide();

    // 5. Only a sysop node (a callsign such as N0CALL-L or N0CALL-R) is served.
    if (!ownCallsign().contains('-')) {
        msgBox("                    This Program ONLY Runs in Sysop Mode\r\n\r\n Visit the Website for more "
               "information.  " +
               web::kProductPage);
        suite().shell().open(web::kMakerSite);
        endProgram();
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

// The start-up statistics post is not sent yet.
void Form5::SaveUserData() {}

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
