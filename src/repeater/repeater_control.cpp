#include "repeater/repeater_control.h"

namespace {
const QString kFile = QStringLiteral("kindral.ini");
}

void Form22::build() {
    setClientSize(9000, 6500);
    auto& ptt = PTT.make(7200, 120, 1200, 285);
    ptt.setCaption("PTT OFF");
    auto& ip = PTT1.make(4800, 120, 1200, 285);
    ip.setText("IP  TX  OFF");
    ip.setLocked(true);
    auto& rf = RFUser.make(3480, 120, 1200, 285);
    rf.setText("RX  Standby");
    rf.setLocked(true);
    Stopclock.make(120, 600, 1800, 285).setCaption("Parrot");

    DelayFrame.make(120, 1000, 2400, 1200).setCaption("Delay");
    Option3.make(120, 240, 2000, 285, DelayFrame.peek()).setCaption("Delay 1");
    Option4.make(120, 540, 2000, 285, DelayFrame.peek()).setCaption("Delay 2");
    Option5.make(120, 840, 2000, 285, DelayFrame.peek()).setCaption("None");
    ModeFrame.make(2640, 1000, 2400, 900).setCaption("Mode");
    Option6.make(120, 240, 2000, 285, ModeFrame.peek()).setCaption("Repeater");
    Option7.make(120, 540, 2000, 285, ModeFrame.peek()).setCaption("Link");
    Option7.peek()->setValue(true);

    makeTimers({{&Timer1, 100},
                {&Timer2, 100},
                {&Timer3, 1, [this] { Timer3_Timer(); }},
                {&Timer4, 10},
                {&Timer5, 1},
                {&Timer6, 10},
                {&Timer8, 1000},
                {&Timer9, 1000},
                {&Timer10, 1},
                {&Beacon, 1000},
                {&Beacon7, 1000},
                {&Beacon11, 1000},
                {&TimeOutTimer, 1000}});
}

std::vector<Setting> Form22::settings() {
    return {optionSetting("OPTION3", "0", Option3),
            optionSetting("OPTION4", "0", Option4),
            optionSetting("OPTION5", "1", Option5),
            optionSetting("OPTION6", "0", Option6),
            optionSetting("OPTION7", "1", Option7),
            leftSetting(),
            topSetting()};
}

void Form22::onLoad() {
    createHostObject();
    setCaption(toolCaption(ownCallsign(), "   Kindrel"));
    readSettings(kFile, settings());
}

void Form22::SaveData() {
    writeSettings(kFile, settings());
}

// The window's record of the local carrier, kept current for the time-outs, idents, parrot,
// the engine and the main window's mirror.
void Form22::Timer3_Timer() {
    if (EchoLink->IsCarrierDetected()) {
        RFUser->setBackColor(vbcolor::Green);
        RFUser->setText("Receiving  RF");
    } else {
        RFUser->setBackColor(vbcolor::ButtonFace);
        RFUser->setText("RX  Standby");
    }
}

void Form22::EchoLink_RX(bool on) {
    if (on) {
        PTT1->setBackColor(vbcolor::Red);
        PTT1->setText("IP  TX  ON");
    } else {
        PTT1->setBackColor(vbcolor::ButtonFace);
        PTT1->setText("IP  TX  OFF");
    }
}

bool Form22::onCloseBox() {
    endProgram();
}

void Form22::EchoLink_Closing() {
    EchoLink->SetPtt(false);
    SaveData();
    endProgram();
}
