/*
 * Keeps twenty preset chat lines in two frames of ten, saved to the ini file in kFile along with
 * the window position. The kUpper and kLower tables pair each row's text box with its Send button.
 * They drive both the layout in build and the lookup in boxOfButton. Pressing Send passes that
 * row's text through the chat tool's normal send path.
 */
#include "chat/preset_texts.h"

#include "chat/chat_tool.h"

namespace {
const QString kFile = QStringLiteral("textmessage.ini");

// The boxes of each frame's rows, top to bottom, and the button beside each.
struct Row {
    int box;
    int button;
};
// The upper frame's rows use matching numbers, except that rows 3 and 4 show box 4 and box 3. The
// numbers are 1-based, as in the control names.
const Row kUpper[10] = {{1, 1}, {2, 2}, {4, 4}, {3, 3}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}, {10, 10}};
// The lower frame lists boxes 20 down to 11, with buttons 22 down to 13. Buttons 11 and 12 are
// skipped because build uses them for Hide and Save.
const Row kLower[10] = {{20, 22}, {19, 21}, {17, 20}, {18, 19}, {16, 18},
                        {15, 17}, {14, 16}, {13, 15}, {12, 14}, {11, 13}};

// Only boxes 1 to 6 have default text, and every other box starts empty when the ini file has no
// value for it.
QString defaultText(int box) {
    switch (box) {
    case 1:
        return QStringLiteral("Im using Quobrinel here on the node");
    case 2:
        return QStringLiteral("Visit the makers of this program at http://www.tarvelo.org");
    case 3:
        return QStringLiteral("Please leave bigger gaps so others can join in");
    case 4:
        return QStringLiteral("73's thanks for the great QSO");
    case 5:
        return QStringLiteral("Im logged onto the *KELMORA* conference node number 4127");
    case 6:
        return QStringLiteral("I will be back just now was called away");
    default:
        return QString();
    }
}
} // namespace

// Searches both tables for the button number. For example, button 22 gives box 20, and button 11,
// which is Hide, matches no row and gives 0.
int Form116::boxOfButton(int button) {
    for (const auto* rows : {kUpper, kLower})
        for (int i = 0; i < 10; ++i)
            if (rows[i].button == button) return rows[i].box;
    return 0;
}

void Form116::build() {
    setClientSize(8415, 8400);
    auto& upper = Frame1.make(120, 120, 8175, 3855);
    upper.setCaption("Text Box Pre Set Messages  1");
    auto& lower = Frame2.make(120, 4080, 8175, 3855);
    lower.setCaption("Text Box Pre Set Messages  2");
    for (auto [rows, frame] : {std::pair{kUpper, &upper}, std::pair{kLower, &lower}}) {
        for (int i = 0; i < 10; ++i) {
            const Row row = rows[i];
            // Each row is 360 twips apart. The button starts 15 twips higher than its box and is
            // 30 twips taller, so it frames the box.
            Text[size_t(row.box - 1)].make(120, 240 + i * 360, 6840, 315, frame);
            auto& send = Command[size_t(row.button - 1)].make(7080, 225 + i * 360, 915, 345, frame);
            send.setCaption("Send");
            // The box number is captured by value, so each Send button keeps its own row after
            // build returns.
            send.onClick = [this, box = row.box] { sendPreset(box); };
        }
    }
    auto& hide = Command[10].make(6240, 7980, 975, 345);
    hide.setCaption("Hide");
    hide.onClick = [this] { Hide(); };
    auto& save = Command[11].make(7320, 7980, 975, 345);
    save.setCaption("Save");
    save.onClick = [this] { SaveData(); };
}

std::vector<Setting> Form116::settings() {
    std::vector<Setting> t;
    // Stored under TEXT1 to TEXT20 by box number, independent of where the box sits on screen.
    for (int i = 1; i <= 20; ++i)
        t.push_back(textSetting(QStringLiteral("TEXT%1").arg(i), defaultText(i), Text[size_t(i - 1)]));
    t.push_back(leftSetting());
    t.push_back(topSetting());
    return t;
}

void Form116::onLoad() {
    createHostObject();
    setCaption(toolCaption(ownCallsign(), "      Text Box Messages"));
    readSettings(kFile, settings());
}

void Form116::SaveData() {
    writeSettings(kFile, settings());
}

// The line goes through the chat tool's send path, which stamps and echoes it as it does the
// sysop's own lines; the chat window is shown so the sysop sees it.
void Form116::sendPreset(int box) {
    Messages& chat = suite().messages();
    // Passing the text through TextTX lets TXText send it, stamp and echo it, and then empty
    // TextTX. Any text the sysop had typed there is replaced.
    chat.TextTX->setText(Text[size_t(box - 1)]->text());
    chat.TXText();
    chat.Show();
}
