#include "players/series_player.h"

void SeriesPlayer::build() {
    setClientSize(9000, 6500);
    int top = 120;
    for (auto* box : {&Text1, &Text2, &Text3}) {
        box->make(1500, top, 1200, 285).setText("00:00:00");
        top += 360;
    }
    // The schedule and break timers renew the program's automation waits on every tick.
    auto renewWaits = [this] { suite().setOleWaitSettings(); };
    makeTimers({{&Timer1, 10},
                {&Timer2, 1000},
                {&Timer4, 1000, renewWaits},
                {&TimerPTT, 100},
                {&Beacon1, 1000},
                {&Beacon7, 1000},
                {&Beacon8, 1000, renewWaits}});
}

std::vector<Setting> SeriesPlayer::settings() {
    return {};
}

void SeriesPlayer::onLoad() {
    createHostObject();
    EchoLink->SetPtt(false);
    EchoLink->SetBusy(false);
    setCaption(toolCaption(ownCallsign(), captionSuffix_));
    readSettings(settingsFile_, settings());
    Beacon8->setEnabled(false);
}

void SeriesPlayer::SaveData() {
    writeSettings(settingsFile_, settings());
}

bool SeriesPlayer::onCloseBox() {
    EchoLink->SetPtt(false);
    endProgram();
}

void SeriesPlayer::EchoLink_Closing() {
    EchoLink->SetPtt(false);
    EchoLink->SetBusy(false);
    endProgram();
}
