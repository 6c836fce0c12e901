#pragma once
// The two twin series players: numbered audio files in turn, on schedules and at intervals.
#include "host/host_window.h"

class SeriesPlayer : public HostWindow {
  public:
    SeriesPlayer(Suite& suite, const QString& name, QString settingsFile, QString captionSuffix)
        : HostWindow(suite, name), settingsFile_(std::move(settingsFile)),
          captionSuffix_(std::move(captionSuffix)) {}

  protected:
    void build() override;
    void onLoad() override;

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
