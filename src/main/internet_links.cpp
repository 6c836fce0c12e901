#include "main/internet_links.h"

#include "main/web_addresses.h"

namespace {
const QString kFile = QStringLiteral("orvalis2.ini");
constexpr int kBuffer = 265;
} // namespace

void Form99::build() {
    setClientSize(9000, 7000);
    WebBrowser1.make(120, 600, 8700, 6200);
}

void Form99::onLoad() {
    createHostObject();
    setCaption(toolCaption(ownCallsign(), "   Internet Option"));
    readSettings(kFile, settings(), kBuffer);
    suite().setOleWaitSettings();
    WebBrowser1->navigate(web::kProductPage);
}

void Form99::SaveData2() {
    writeSettings(kFile, settings());
}

bool Form99::onCloseBox() {
    SaveData2();
    return true;
}

void Form99::EchoLink_Closing() {
    SaveData2();
    endProgram();
}
