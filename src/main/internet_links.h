#pragma once
// Internet links, the callsign look-up and the translator.
#include "host/host_window.h"

class Form99 : public HostWindow {
public:
    explicit Form99(Suite& suite) : HostWindow(suite, "Form99") {}
    Ctl<WebBrowser> WebBrowser1{this, "WebBrowser1"};
    void SaveData2();

protected:
    void build() override;
    void onLoad() override;
    bool onCloseBox() override;
    void EchoLink_Closing() override;

private:
    std::vector<Setting> settings() { return {}; }
};
