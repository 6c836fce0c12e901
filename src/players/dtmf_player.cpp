#include "players/dtmf_player.h"

namespace {
const QString kFile = QStringLiteral("tonquilaidMP3.ini");
}

void Form23::build() {
    setClientSize(9000, 6500);
    PTT.make(7200, 120, 1200, 285).setCaption("PTT OFF");
}

std::vector<Setting> Form23::settings() {
    return {leftSetting(), topSetting()};
}

void Form23::onLoad() {
    createHostObject();
    EchoLink->SetPtt(false);
    setCaption(toolCaption(ownCallsign(), "   Tonquel MP3/WAV Player"));
    readSettings(kFile, settings());
    Hide();
}

void Form23::SaveData() {
    writeSettings(kFile, settings());
}

void Form23::EchoLink_Closing() {
    EchoLink->SetPtt(false);
    EchoLink->SetDtr(false);
    endProgram();
}
