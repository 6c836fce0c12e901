#include "main/friends.h"

namespace {
const QString kFile = QStringLiteral("palvoro.ini");
constexpr int kBuffer = 265;
} // namespace

void Form25::build() {
    setClientSize(6000, 5000);
    makeTimers({{&Timer1, 60000}});
}

void Form25::onLoad() {
    createHostObject();
    setCaption(toolCaption(ownCallsign(), "   MP3 Downloader", "  Palvoro  "));
    readSettings(kFile, settings(), kBuffer);
}

void Form25::SaveData() {
    writeSettings(kFile, settings());
}

bool Form25::onCloseBox() {
    if (!quitPrompt("Quit Palvroo - Are You Sure ? Remember To Save Any Changes  ")) return false;
    endProgram();
}
