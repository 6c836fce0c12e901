#pragma once
// The conference controller: profiles, log-on, dot commands, key-down limit, listings, schedule.
#include "host/host_window.h"

class Form6 : public HostWindow {
  public:
    explicit Form6(Suite& suite) : HostWindow(suite, "Form6") {}

    // Listing mode: 0, or 1 / 3 while a reply the sysop reads (1) or the station list (3) is awaited.
    int qq0zz = 0;

    Ctl<Frame> Frame5{this, "Frame5"};
    Ctl<TextBox> Text2{this, "Text2"};
    Ctl<TextBox> Text36{this, "Text36"};
    Ctl<CheckBox> Check1{this, "Check1"};
    Ctl<CheckBox> Check3{this, "Check3"};
    Ctl<TextBox> BeaconPeriod2{this, "BeaconPeriod2"};
    Ctl<Frame> Frame35{this, "Frame35"};
    Ctl<TextBox> Text35{this, "Text35"};

    Ctl<Timer> Timer1{this, "Timer1"};
    Ctl<Timer> Timer3{this, "Timer3"};
    Ctl<Timer> Timer4{this, "Timer4"};
    Ctl<Timer> Timer5{this, "Timer5"};
    Ctl<Timer> Timer6{this, "Timer6"};
    Ctl<Timer> Timer8{this, "Timer8"};

    void SaveData();
    void SelectConf() {}

  protected:
    void build() override;
    void onLoad() override;
    bool onCloseBox() override;
    void EchoLink_Closing() override;
    void EchoLink_StationTextReceived(const QString& text) override;

  private:
    std::vector<Setting> settings();
};
