#include "conference/conference_controller.h"

#include "host/numeric_box.h"

namespace {
const QString kFile = QStringLiteral("wardulo.ini");
}

std::vector<Form6::Profile> Form6::profiles() {
    return {{Conference, ProfilePasswordBox, Option1},
            {Conference2, ProfilePasswordBox2, Option2},
            {Conference3, ProfilePasswordBox3, Option3},
            {Conference4, ProfilePasswordBox4, Option9}};
}

void Form6::build() {
    setClientSize(5940, 9060);
    auto& frame2 = Frame2.make(120, 3000, 5700, 2400);
    frame2.setCaption("Conference Select");
    int top = 240;
    int n = 1;
    for (auto& p : profiles()) {
        auto& name = p.name.make(480, top, 2400, 285, &frame2);
        name.setText(QString("Conference %1").arg(n));
        name.setToolTip(QString("Enter *CONFERENCE* %1").arg(n));
        auto& password = p.password.make(3000, top, 2400, 285, &frame2);
        password.setToolTip(QString("Enter Passcode %1").arg(n));
        password.setPasswordChar(true);
        p.option.make(120, top, 300, 285, &frame2);
        top += 480;
        ++n;
    }
    Conference.peek()->onChange = [this] { CallsignBox::apply(Conference); };
    Conference4.peek()->onChange = [this] { CallsignBox::apply(Conference4); };
    AutoEnter.make(120, 5500, 4000, 285).setCaption("Auto Enter Admin  Password on Reconnect");

    Frame5.make(6000, 120, 5000, 2400).setCaption("Connected");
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
    minutes.onChange = [this] { NumericBox::apply(BeaconPeriod2); };
    Frame35.make(120, 2700, 5000, 2400).setCaption("Window For Station  Listings");
    Text35.make(120, 240, 4700, 2000, Frame35.peek(), TextBox::MultiLine);

    makeTimers({{&Timer1, 60000, [this] { suite().setOleWaitSettings(); }},
                {&Timer3, 1000},
                {&Timer4, 10},
                {&Timer5, 1000},
                {&Timer6, 100},
                {&Timer8, 1000}});
}

std::vector<Setting> Form6::settings() {
    return {textSetting("CONFERENCE", "Conference 1", Conference),
            textSetting("PASSWORD", "YlmgbGlhpfthg", ProfilePasswordBox),
            optionSetting("OPTION1", "1", Option1),
            textSetting("CONFERENCE2", "Conference 2", Conference2),
            textSetting("PASSWORD2", "FmnveLueansgo6", ProfilePasswordBox2),
            optionSetting("OPTION2", "0", Option2),
            textSetting("CONFERENCE3", "Conference 3", Conference3),
            textSetting("PASSWORD3", "RszspAcalwdpb0", ProfilePasswordBox3),
            optionSetting("OPTION3", "0", Option3),
            textSetting("CONFERENCE4", "Conference 4", Conference4),
            textSetting("PASSWORD4", "QbjwdSozujvyz9", ProfilePasswordBox4),
            optionSetting("OPTION9", "0", Option9),
            checkSetting("AUTOENTER", "0", AutoEnter),
            checkSetting("CHECK3", "1", Check3),
            textSetting("BEACONPERIOD2", "10", BeaconPeriod2),
            leftSetting(),
            topSetting()};
}

void Form6::onLoad() {
    createHostObject();
    setCaption(toolCaption(ownCallsign(), "             Conference Controller"));
    readSettings(kFile, settings());
    qq0zz = 0;
    Text2->setLocked(true);
    suite().setOleWaitSettings();
    // A conference the node is already linked to becomes the selected profile, and with the
    // automatic log-on ticked the sysop is logged on there as admin.
    for (auto& p : profiles()) {
        if (!EchoLink->IsStationConnected(p.name->text().toUpper())) continue;
        p.option->setValue(true);
        if (AutoEnter->value() == 1 && EchoLink->ConnectedCount() <= 1)
            EchoLink->SendChatText(".admin " + p.password->text());
    }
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
