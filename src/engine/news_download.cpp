#include "engine/news_download.h"

namespace {
const QString kFile = QStringLiteral("breviskd.ini");
}

void Form13::build() {
    setClientSize(9000, 6500);
    makeTimers({{&Beacon4, 1000}, {&tmrSpeedTest, 1000}});
}

void Form13::onLoad() {
    createHostObject();
    setCaption(toolCaption(ownCallsign(), "   MP3 Downloader"));
    readSettings(kFile, settings());
    suite().oleWaits = {0, 0, false};
}

void Form13::SaveData() {
    writeSettings(kFile, settings());
}

void Form13::EchoLink_Closing() {
    EchoLink->SetPtt(false);
    endProgram();
}
