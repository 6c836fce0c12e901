#include "engine/news_scheduler.h"

namespace {
const QString kFile = QStringLiteral("brevisk.ini");
}

void Form24::build() {
    setClientSize(9000, 6500);
    PTT.make(7200, 120, 1200, 285).setCaption("PTT OFF");
    WarnCheck.make(120, 600, 4500, 285).setCaption("Warn 1 Minute Before Disconnecting for Local news");
    DisconnectAll.make(120, 900, 4500, 285).setCaption("Disconnect All Before Playing File");
    ListAsBusyCheck.make(120, 1200, 4500, 285).setCaption("Set The Node Busy During File TX");
    makeTimers({{&Timer2, 1000}, {&Beacon1, 1000}, {&Beacon2, 1000}, {&Beacon3, 1000}});
}

std::vector<Setting> Form24::settings() {
    return {checkSetting("DISCONNECTALL", "0", DisconnectAll),
            checkSetting("LISTASBUSYCHECK", "0", ListAsBusyCheck), leftSetting(), topSetting()};
}

void Form24::onLoad() {
    createHostObject();
    setCaption(toolCaption(ownCallsign(), "   Brevisk"));
    readSettings(kFile, settings());
    qq0zz2 = 3;
}

void Form24::SaveData() {
    writeSettings(kFile, settings());
}

bool Form24::onCloseBox() {
    EchoLink->SetPtt(false);
    EchoLink->SetBusy(false);
    endProgram();
}

void Form24::EchoLink_Closing() {
    EchoLink->SetPtt(false);
    endProgram();
}
