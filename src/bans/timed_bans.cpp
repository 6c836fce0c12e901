#include "bans/timed_bans.h"

namespace {
const QString kFile = QStringLiteral("ban.ini");
}

void Form321::build() {
    setClientSize(9000, 6500);
}

void Form321::onLoad() {
    createHostObject();
    setCaption(toolCaption(ownCallsign(), "       Timed Ban / Un-Ban"));
    readSettings(kFile, settings());
}

void Form321::SaveData() {
    writeSettings(kFile, settings());
}
