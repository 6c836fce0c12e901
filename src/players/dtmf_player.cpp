#include "players/dtmf_player.h"

#include "engine/transmit_engine.h"
#include "runtime/vb.h"

namespace {
const QString kFile = QStringLiteral("tonquilaidMP3.ini");
}

void Form23::build() {
    setClientSize(9000, 6500);
    PTT.make(7200, 120, 1200, 285).setCaption("PTT OFF");
    auto& volume = V1.make(1200, 5400, 4000, 255);
    volume.setRange(-3000, 0);
    volume.onChange = [this] { V1_Change(); };
    VolSet.make(1200, 7000, 1000, 285).setText("0"); // below the visible area
}

// The slider's value goes to the engine at once, also for a file another window plays.
void Form23::V1_Change() {
    Steps steps(Steps::SkipEach);
    steps([this] { suite().form1().V1->setValue(V1->value()); });
    steps([this] { VolSet->setText(QString::number(V1->value())); });
}

std::vector<Setting> Form23::settings() {
    return {textSetting("VOLSET", "0", VolSet), leftSetting(), topSetting()};
}

void Form23::onLoad() {
    createHostObject();
    EchoLink->SetPtt(false);
    setCaption(toolCaption(ownCallsign(), "   Tonquel MP3/WAV Player"));
    readSettings(kFile, settings());
    // A stored volume that is no whole number of the slider's range leaves the slider as it is.
    if (vb::isNumeric(VolSet->text())) {
        long long v = vb::toLong(VolSet->text());
        if (v >= V1->min() && v <= V1->max()) V1->setValue(int(v));
    }
    Hide();
}

void Form23::SaveData() {
    writeSettings(kFile, settings());
}

void Form23::EchoLink_Closing() {
    EchoLink->SetPtt(false);
    EchoLink->SetDtr(false);
    endProgram();
}
