#include "players/dtmf_player.h"

#include "engine/transmit_engine.h"
#include "host/audio_file_picker.h"
#include "runtime/vb.h"

#include <algorithm>
#include <cmath>

namespace {
const QString kFile = QStringLiteral("tonquilaidMP3.ini");

constexpr int kRowTop = 480, kRowStep = 330, kRowHeight = 300;
} // namespace

void Form23::build() {
    setClientSize(8400, 8400);
    Label15.make(120, 120, 900, 285).setCaption("DTMF");
    Label14.make(1140, 120, 2400, 285).setCaption("File Location ");
    PTT.make(6720, 120, 1560, 285).setCaption("PTT OFF");
    for (int i = 0; i < kSlots; ++i) {
        const int top = kRowTop + i * kRowStep;
        Code[i].make(120, top, 900, kRowHeight);
        File[i].make(1140, top, 5460, kRowHeight);
        auto& pick = Pick[i].make(6720, top, 900, kRowHeight);
        pick.setCaption("File");
        pick.onClick = [this, i] { AudioFilePicker::pick(*this, File[i]); };
        Play[i].make(7740, top, 540, kRowHeight).onClick = [this, i] { playSlot(i); };
    }
    const int below = kRowTop + kSlots * kRowStep + 120;
    auto& stop = Command1.make(120, below, 1500, 375);
    stop.setCaption("Stop Play");
    stop.onClick = [this] { suite().form1().StopFile(); };
    auto& save = Command5.make(1740, below, 1500, 375);
    save.setCaption("Save");
    save.onClick = [this] { SaveData(); };
    auto& hide = SaveAndExit.make(3360, below, 1500, 375);
    hide.setCaption("Hide");
    hide.onClick = [this] { Hide(); };
    Label6.make(5040, below - 60, 600, 255).setCaption("0%");
    Label7.make(6360, below - 60, 600, 255).setCaption("50%");
    Label5.make(7620, below - 60, 660, 255).setCaption("100%");
    auto& volume = V1.make(5040, below + 210, 3240, 315);
    volume.setRange(-3000, 0);
    volume.onChange = [this] { V1_Change(); };
    VolSet.make(120, 9000, 1000, 285).setText("0"); // below the visible area
}

// The slider's value goes to the engine at once, also for a file another window plays.
void Form23::V1_Change() {
    Steps steps(Steps::SkipEach);
    steps([this] { suite().form1().V1->setValue(V1->value()); });
    steps([this] { VolSet->setText(QString::number(V1->value())); });
}

std::vector<Setting> Form23::settings() {
    std::vector<Setting> table{textSetting("VOLSET", "0", VolSet)};
    for (auto& box : Code)
        table.push_back(textSetting(box.name().toUpper(), "", box));
    for (auto& box : File)
        table.push_back(textSetting(box.name().toUpper(), "", box));
    table.push_back(leftSetting());
    table.push_back(topSetting());
    return table;
}

void Form23::onLoad() {
    createHostObject();
    setCaption(toolCaption(ownCallsign(), "   Tonquel MP3/WAV Player"));
    EchoLink->SetPtt(false);
    readSettings(kFile, settings());
    // Only a file edited by hand holds a volume that is no whole number of the slider's range:
    // no number gives full volume, a number is rounded and brought into the range. Either way
    // the box then holds what the slider holds, so that is what plays and what is saved.
    V1->setValue(vb::sliderValue(VolSet->text(), 0, V1->min(), V1->max()));
    VolSet->setText(QString::number(V1->value()));
    Hide();
}

void Form23::SaveData() {
    writeSettings(kFile, settings());
}

void Form23::playSlot(int slot) {
    Form1& engine = suite().form1();
    engine.txtFile->setText(File[slot]->text());
    engine.TXFile();
    engine.V1->setValue(int(vb::toLong(VolSet->text())));
}

// Every slot whose code is exactly the digit string is handed over, in slot order, with no gate:
// when two slots share a code the later one's file plays on.
void Form23::EchoLink_DTMFString(const QString& digits) {
    for (int i = 0; i < kSlots; ++i)
        if (Code[i]->text() == digits) playSlot(i);
}

void Form23::EchoLink_Closing() {
    EchoLink->SetPtt(false);
    EchoLink->SetDtr(false);
    endProgram();
}
