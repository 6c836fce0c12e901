/*
 * Runs the friends window: ten rows of callsign box, Con/Disc button and "Stay Con" box. Con/Disc
 * toggles its row's station; Timer1, once a minute, connects every "Stay Con" station found
 * disconnected. Both act only while gateOpen() holds, which reads controls of two other windows.
 * The rows are stored in an INI file, text keys first, then check keys.
 */
#include "main/friends.h"

#include "conference/conference_controller.h"
#include "engine/news_scheduler.h"
#include "engine/transmit_engine.h"
#include "host/numeric_box.h"

#include <optional>

namespace {
const QString kFile = QStringLiteral("palvoro.ini");
constexpr int kBuffer = 265;
} // namespace

void Form25::build() {
    setClientSize(5400, 5160);
    auto& frame = Frame1.make(120, 0, 5160, 4500);
    frame.setCaption("Palvoro");
    // Rows are 410 apart from 300, so the tenth row's top is 3990, inside the 4500-high frame.
    for (int i = 0; i < kRows; ++i) {
        const int top = 300 + i * 410;
        const QString number = QString::number(i + 1);
        auto& box = Text[i].make(120, top, 2400, 315, &frame);
        box.setText("Text" + number);
        // The row index is captured by value, so each handler keeps to its own row.
        box.onChange = [this, i] { CallsignBox::apply(Text[i]); };
        auto& button = Command[i].make(2640, top, 1100, 315, &frame);
        button.setCaption("Con/Disc");
        button.onClick = [this, i] { conDisc(i); };
        Check[i].make(3860, top, 1200, 315, &frame).setCaption("Stay Con");
    }
    auto& save = SaveIt.make(1440, 4620, 1200, 375);
    save.setCaption("Save");
    save.onClick = [this] { SaveData(); };
    auto& hide = EndAndSave.make(2760, 4620, 1200, 375);
    hide.setCaption("Hide");
    hide.onClick = [this] { Hide(); };
    makeTimers({{&Timer1, 60000, [this] { Timer1_Timer(); }}});
}

// Read as "Text1".."Text10", written as "TEXT1".."TEXT10": keys match in any letter case.
std::vector<Setting> Form25::settings() {
    std::vector<Setting> t;
    for (int i = 0; i < kRows; ++i) {
        Setting s = textSetting(QStringLiteral("Text%1").arg(i + 1), "", Text[i]);
        // Written under an upper-case key while read under the mixed-case one.
        s.writeKey = QStringLiteral("TEXT%1").arg(i + 1);
        t.push_back(s);
    }
    for (int i = 0; i < kRows; ++i)
        t.push_back(checkSetting(QStringLiteral("CHECK%1").arg(i + 1), "0", Check[i]));
    return t;
}

void Form25::onLoad() {
    createHostObject();
    setCaption(toolCaption(ownCallsign(), "   MP3 Downloader", "  Palvoro  "));
    readSettings(kFile, settings(), kBuffer);
}

void Form25::SaveData() {
    writeSettings(kFile, settings());
}

// Both must hold: the busy-check box on Form24 holds 1, and Form1's Label3 caption equals its
// Label2 caption, compared as text.
bool Form25::gateOpen() {
    Suite& s = suite();
    const bool busyCheck = s.form24().ListAsBusyCheck->value() == 1;
    const QString position = s.form1().Label2->caption();
    const QString length = s.form1().Label3->caption();
    return busyCheck && length == position;
}

// A closed gate or an empty callsign does nothing; otherwise a connected station is disconnected
// and any other is connected through skipFailing. Form6's Text35 is cleared first in either case.
void Form25::conDisc(int row) {
    if (!gateOpen()) return;
    const QString call = Text[row]->text();
    if (call.isEmpty()) return;
    Form6& conference = suite().form6();
    conference.Text35->setText("");
    if (EchoLink->IsStationConnected(call)) {
        EchoLink->DisconnectStation(call);
    } else {
        if (row == 8) conference.Text35->setText("");
        skipFailing([&] { EchoLink->ConnectStation(call, true); });
    }
}

// Keeps the "Stay Con" stations connected. It never disconnects, and one row's failure does not
// cost the rows after it; a station whose state cannot be asked is not connected blindly.
void Form25::Timer1_Timer() {
    if (!gateOpen()) return;
    for (int i = 0; i < kRows; ++i) {
        QString call;
        bool stay = false;
        // Reading the row's controls through skipFailing lets a failing row leave call empty, so
        // the loop moves on to the next row.
        skipFailing([&] {
            call = Text[i]->text();
            stay = Check[i]->value() == 1;
        });
        if (call.isEmpty() || !stay) continue;
        skipFailing([&] { suite().form6().Text35->setText(""); });
        std::optional<bool> connected;
        // If the question fails, connected stays empty; an empty optional never compares equal to
        // false, so no connect is tried.
        skipFailing([&] { connected = EchoLink->IsStationConnected(call); });
        if (connected == false) skipFailing([&] { EchoLink->ConnectStation(call, true); });
    }
}

bool Form25::onCloseBox() {
    // Declining the prompt returns false, so the window stays open.
    if (!quitPrompt("Quit Palvroo - Are You Sure ? Remember To Save Any Changes  ")) return false;
    endProgram();
}
