#pragma once
// The two twin series players: numbered audio files in turn, on schedules and at intervals.
#include "host/host_window.h"

class SeriesPlayer : public HostWindow {
public:
    SeriesPlayer(Suite& suite, const QString& name, QString settingsFile, QString captionSuffix)
        : HostWindow(suite, name), settingsFile_(std::move(settingsFile)),
          captionSuffix_(std::move(captionSuffix)) {}

    // "Time Left :", "Time Used :" and the file's length, as hh:mm:ss; the engine writes them.
    Ctl<TextBox> Text1{this, "Text1"};
    Ctl<TextBox> Text2{this, "Text2"};
    Ctl<TextBox> Text3{this, "Text3"};

    Ctl<Timer> Timer1{this, "Timer1"};
    Ctl<Timer> Timer2{this, "Timer2"};
    Ctl<Timer> Timer4{this, "Timer4"};
    Ctl<Timer> TimerPTT{this, "TimerPTT"};
    Ctl<Timer> Beacon1{this, "Beacon1"};
    Ctl<Timer> Beacon7{this, "Beacon7"};
    Ctl<Timer> Beacon8{this, "Beacon8"};

    void SaveData();

protected:
    void build() override;
    void onLoad() override;
    bool onCloseBox() override;
    void EchoLink_Closing() override;

private:
    std::vector<Setting> settings();
    const QString settingsFile_;
    const QString captionSuffix_;
};

class Form12 : public SeriesPlayer {
public:
    explicit Form12(Suite& suite)
        : SeriesPlayer(suite, "Form12", "seriesplayer.ini", "    Series Audio File Player 1") {}
};

class Form11 : public SeriesPlayer {
public:
    explicit Form11(Suite& suite)
        : SeriesPlayer(suite, "Form11", "seriesplayer2.ini", "    Series Audio File Player 2") {}
};
