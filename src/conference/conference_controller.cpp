#include "conference/conference_controller.h"

namespace {
const QString kFile = QStringLiteral("wardulo.ini");
}

void Form6::build() {
    setClientSize(10500, 7500);
    Frame5.make(120, 120, 5000, 2400).setCaption("Connected");
    Text2.make(120, 240, 4700, 2000, Frame5.peek(), TextBox::MultiLine);
    auto& admin = Text36.make(5400, 120, 1800, 285);
    admin.setText("Admin Disabled");
    Check1.make(5400, 480, 3000, 285).setCaption("Time Stamp");
    auto& limit = Check3.make(5400, 840, 4800, 285);
    limit.setCaption("Use Mute / Disc             Minutes With 1 Minute Warning");
    limit.setToolTip("Auto Mute enable");
    limit.setValue(1);
    auto& minutes = BeaconPeriod2.make(5400, 1200, 600, 285);
    minutes.setText("10");
    minutes.setToolTip("How many minutes before Mute of interfering station");
    minutes.setDigitsOnly(true);
    Frame35.make(120, 2700, 5000, 2400).setCaption("Window For Station  Listings");
    Text35.make(120, 240, 4700, 2000, Frame35.peek(), TextBox::MultiLine);

    const std::pair<Ctl<Timer>*, int> timers[] = {
        {&Timer1, 60000}, {&Timer3, 1000}, {&Timer4, 10}, {&Timer5, 1000}, {&Timer6, 100}, {&Timer8, 1000},
    };
    for (auto [timer, ms] : timers) {
        auto& t = timer->make(0, 0, 0, 0);
        t.setInterval(ms);
        t.setEnabled(true);
    }
    // Renews the program's automation waits once a minute.
    Timer1.peek()->onTimer = [this] { suite().setOleWaitSettings(); };
}

std::vector<Setting> Form6::settings() {
    return {checkSetting("CHECK3", "1", Check3), textSetting("BEACONPERIOD2", "10", BeaconPeriod2),
            leftSetting(), topSetting()};
}

void Form6::onLoad() {
    createHostObject();
    setCaption(toolCaption(ownCallsign(), "             Conference Controller"));
    readSettings(kFile, settings());
    qq0zz = 0;
    Text2->setLocked(true);
    suite().setOleWaitSettings();
    SelectConf();
}

void Form6::SaveData() {
    writeSettings(kFile, settings());
}

bool Form6::onCloseBox() {
    if (!quitPrompt("Quit Conference Controller - Are You Sure ? Remember To Save Any Changes  "))
        return false;
    endProgram();
}

void Form6::EchoLink_Closing() {
    endProgram();
}

void Form6::EchoLink_StationTextReceived(const QString& text) {
    Text35->setText(QString(text).replace("\r", "\r\n") + "\r\n");
}
