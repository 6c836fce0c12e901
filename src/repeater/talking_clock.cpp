#include "repeater/talking_clock.h"

namespace {
const QString kFile = QStringLiteral("Tolvane.ini");
}

void Form20::build() {
    setClientSize(9000, 6500);
    PTT.make(7200, 120, 1200, 285).setCaption("PTT OFF");
    makeTimers({{&Timer1, 10},
                {&Timer3, 1000},
                {&Timer5, 100},
                {&Timer6, 100},
                {&Timer7, 1000, [this] { suite().setOleWaitSettings(); }},
                {&Timer8, 1},
                {&Timer9, 100},
                {&Timer10, 1},
                {&Beacon8, 1000}});
}

std::vector<Setting> Form20::settings() {
    return {leftSetting(), topSetting()};
}

void Form20::onLoad() {
    createHostObject();
    setCaption(toolCaption(ownCallsign(), "       Tolvane"));
    readSettings(kFile, settings());
    Hide();
}

void Form20::SaveData() {
    writeSettings(kFile, settings());
}

bool Form20::onCloseBox() {
    if (!quitPrompt("Quit Program - Are You Sure ? Remember To Save Any Changes  ")) return false;
    EchoLink->SetPtt(false);
    endProgram();
}

void Form20::EchoLink_Closing() {
    EchoLink->SetPtt(false);
    EchoLink->SetDtr(false);
    endProgram();
}
