#include "main/daily_schedule.h"

namespace {
const QString kFile = QStringLiteral("utils.ini");
}

void Form30::build() {
    setClientSize(6000, 5000);
    makeTimers({{&Timer1, 500}, {&Timer6, 1000}, {&Timer7, 100}});
}

void Form30::onLoad() {
    createHostObject();
    setCaption(toolCaption(ownCallsign(), "   Utils"));
    readSettings(kFile, settings());
}

void Form30::SaveData() {
    writeSettings(kFile, settings());
}
