/*
 * Greets each station that connects and announces departures, using the settings read from and
 * written to the ini file in kFile. A connect event stores the station and name, loads the delay
 * count and starts Timer2Delay. Each tick counts down, and at zero SendMessage picks the greeting
 * option and sends the text through the host object. Option10 switches from greeting to
 * announcing: a conference callsign sets it, and it also decides whether a disconnect is
 * announced. Timer1 only keeps the local-time caption current.
 */
#include "chat/greetings.h"

#include "chat/chat_tool.h"
#include "host/numeric_box.h"
#include "runtime/vb.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cmath>

namespace {
const QString kFile = QStringLiteral("salvenor.ini");
constexpr int kBuffer = 500;

// Default texts of the nine greeting boxes: entry k-1 belongs to box k, and it is used when the
// ini file has no value for that box.
const char* const kMessageDefaults[9] = {
    "Welcome. If I don't answer then I might be away or busy. Please leave a short delay between "
    "Transmission's !",
    "Enjoy the system. Please Calls CQ and leave good gaps between over's.",
    "Welcome",
    "Has Joined us",
    "How are you. Thanks for joining us. Please call CQ",
    "Welcome, The system is active. Please leave good gaps between over's.",
    "Great having you aboard",
    "Im not about at the moment. Call back later or call CQ",
    "Has Joined The Conference",
};
} // namespace

// Maps 1 to 10 onto Option1 to Option10. There is no bounds check, so k must stay in that range;
// draw clamps its result before calling here.
Ctl<OptionButton>& Form10::option(int k) {
    Ctl<OptionButton>* all[10] = {&Option1, &Option2, &Option3, &Option4, &Option5,
                                  &Option6, &Option7, &Option8, &Option9, &Option10};
    return *all[k - 1];
}

// Maps 1 to 9 onto the nine greeting boxes. Option 10 has no box of its own because it announces
// instead of greeting.
Ctl<TextBox>& Form10::message(int k) {
    Ctl<TextBox>* all[9] = {&TextTXMessage,  &TextTXMessage2, &TextTXMessage3,
                            &TextTXMessage4, &TextTXMessage5, &TextTXMessage6,
                            &TextTXMessage7, &TextTXMessage8, &TextTXMessage9};
    return *all[k - 1];
}

void Form10::build() {
    setClientSize(9600, 6600);
    // The top frame holds the delay: a one-digit period box, the count caption that delayTick runs
    // down, and a local-time display.
    auto& delay = Frame3.make(120, 60, 9360, 615);
    delay.setCaption("Delay Before Sending Connect Message");
    Label4.make(120, 270, 1500, 255, &delay).setCaption("Set Delay Seconds");
    auto& period = BeaconPeriodDelay.make(1680, 240, 375, 285, &delay);
    period.setText("3");
    period.setMaxLength(1);
    period.onChange = [this] { NumericBox::apply(BeaconPeriodDelay); };
    Label2.make(2400, 270, 1500, 255, &delay).setCaption("Message Sent In ");
    // Starts equal to the period box's default. EchoLink_connected reloads it before every count.
    BeaconSecondsDelay.make(3960, 270, 375, 255, &delay).setCaption("3");
    Label3.make(4440, 270, 900, 255, &delay).setCaption("Seconds");
    Label15.make(6240, 270, 1200, 255, &delay).setCaption("Local Time :");
    ShowTime.make(7500, 270, 1200, 255, &delay).setCaption("00:00:00");

    auto& settingsFrame = Frame1.make(120, 720, 9360, 5280);
    settingsFrame.setCaption("Text Box Greeting Message ");
    TimeStamp.make(120, 240, 2400, 255, &settingsFrame).setCaption("Time Stamp Greeting");
    UseGreeting.make(2640, 240, 1800, 255, &settingsFrame).setCaption("Use Greeting");
    Check1.make(4560, 240, 2000, 255, &settingsFrame).setCaption("Randomise  Greeting");
    Label14.make(6600, 270, 900, 255, &settingsFrame).setCaption("From 1 to");
    auto& maxRand = MaxRand.make(7560, 240, 450, 285, &settingsFrame);
    maxRand.setText("10");
    maxRand.setMaxLength(2);
    maxRand.onChange = [this] { NumericBox::apply(MaxRand); };

    auto& messages = Frame2.make(120, 600, 9120, 4560, &settingsFrame);
    messages.setCaption("Greeting Message  ----    ( Max 160 Characters )");
    for (int k = 1; k <= 10; ++k) {
        // Rows sit 420 twips apart. For example, row 3 has top 240 + 2 * 420 = 1080, and its
        // option, box and caption all share that top.
        const int top = 240 + (k - 1) * 420;
        option(k).make(120, top, 600, 285, &messages).setCaption(QString::number(k));
        // Row 10 has no text box. Its line is built from the callsign and name in SendMessage.
        if (k <= 9) {
            auto& box = message(k).make(2040, top, 6960, 285, &messages);
            box.setMaxLength(160);
        }
    }
    // The row captions only explain the rows; nothing reads them.
    for (int k = 1; k <= 10; ++k) {
        // These labels are created by name and index rather than declared as members. Row 10's
        // caption is wider because it spells out the announce format.
        auto* caption = &adopt<Label>(QStringLiteral("RowLabel"), k);
        caption->setContainer(&messages);
        placeOnForm(*caption);
        caption->place(780, 270 + (k - 1) * 420, k == 10 ? 8200 : 1200, 255);
        caption->setCaption(k <= 8   ? "Hello \"Name\""
                            : k == 9 ? "Call - \"Name\""
                                     : "Announces: (09:05) W1ABC-R Bob Connected    and on leaving: W1ABC-R "
                                       "Disconnected 73's");
    }

    Command1.make(6960, 6120, 1200, 375).setCaption("Hide");
    Command2.make(8280, 6120, 1200, 375).setCaption("Save Settings");
    Command1.peek()->onClick = [this] { Hide(); };
    Command2.peek()->onClick = [this] { SaveData(); };

    // Timer1 ticks every second and starts running. Timer2Delay also ticks every second but starts
    // disabled; only EchoLink_connected enables it, and delayTick turns it off again.
    makeTimers({{&Timer1, 1000, [this] { ShowTime->setCaption(suite().clock().timeText()); }},
                {&Timer2Delay, 1000, [this] { delayTick(); }, false}});
}

std::vector<Setting> Form10::settings() {
    std::vector<Setting> t;
    // The first box is stored under the bare key, and boxes 2 to 9 under the key with their number
    // appended.
    t.push_back(textSetting("TEXTTXMESSAGE", kMessageDefaults[0], TextTXMessage));
    for (int k = 2; k <= 9; ++k)
        t.push_back(
            textSetting(QStringLiteral("TEXTTXMESSAGE%1").arg(k), kMessageDefaults[k - 1], message(k)));
    t.push_back(checkSetting("USEGREETING", "1", UseGreeting));
    t.push_back(checkSetting("TIMESTAMP", "1", TimeStamp));
    t.push_back(textSetting("BEACONPERIODDELAY", "3", BeaconPeriodDelay));
    for (int k = 1; k <= 10; ++k)
        t.push_back(optionSetting(QStringLiteral("OPTION%1").arg(k), k == 10 ? "1" : "0", option(k)));
    t.push_back(checkSetting("CHECK1", "0", Check1));
    return t;
}

void Form10::onLoad() {
    createHostObject();
    setCaption(toolCaption(ownCallsign(), "      Text Box Greeting Message", "    ",
                           QStringLiteral("%1.%2").arg(Suite::kMajor).arg(Suite::kMinor)));
    // The settings are applied before the window is hidden, so the values are in place even though
    // the window starts out of sight.
    readSettings(kFile, settings(), kBuffer);
    Hide();
}

void Form10::SaveData() {
    writeSettings(kFile, settings());
}

bool Form10::onCloseBox() {
    // Saving happens only after the sysop confirms. Declining the prompt keeps the window and the
    // program running.
    if (!quitPrompt("Quit - Remember to save your settings - Are You Sure ? ")) return false;
    SaveData();
    endProgram();
}

void Form10::EchoLink_Closing() {
    // When the host closes, the transmitter is released first, then the settings are saved and the
    // program ends, all without a prompt.
    EchoLink->SetPtt(false);
    SaveData();
    endProgram();
}

void Form10::EchoLink_connected(const QString& callsign, const QString& name, const QString& extra) {
    // A conference is announced, not greeted, and so is everyone after it.
    if (callsign.endsWith('*')) Option10->setValue(true);
    sCallConnectedx = callsign;
    sNamex = name;
    // A delay box left empty (or holding no number) counts as one second: the count needs a number.
    const QString delay = BeaconPeriodDelay->text();
    // The period box allows only one character, so the count starts between 0 and 9 seconds. For
    // example, a period of "5" makes the greeting go out on about the fifth tick.
    BeaconSecondsDelay->setCaption(vb::isNumeric(delay) ? delay : QStringLiteral("1"));
    Timer2Delay->setEnabled(true);
}

void Form10::delayTick() {
    suite().pumpEvents();
    // The count is delegated to delay_, which is built on the same period box, count caption and
    // timer.
    delay_.countDown();
    // A period of 0 is raised to 1 on every tick, both in the box and in the running count, so the
    // count can never start at zero.
    if (BeaconPeriodDelay->text() == "0") {
        BeaconPeriodDelay->setText("1");
        BeaconSecondsDelay->setCaption("1");
    }
    // The count caption reaching "0" fires the greeting once. The caption is refilled from the
    // period box and the timer stops before sending, so a slow send cannot cause a second firing.
    if (BeaconSecondsDelay->caption() == "0") {
        BeaconSecondsDelay->setCaption(BeaconPeriodDelay->text());
        Timer2Delay->setEnabled(false);
        SendMessage();
    }
}

QString Form10::prefix() {
    // With TimeStamp ticked, every greeting, announcement and farewell begins with the "(HH:MM) "
    // stamp; otherwise the prefix is empty.
    return TimeStamp->value() == 1 ? ChatTimeStamp(suite().clock()) : QString();
}

void Form10::draw() {
    // An empty box or 0 becomes 1, and anything above 10 becomes 10. This happens before the draw,
    // so the range the sysop sees matches the draw.
    if (MaxRand->text().isEmpty() || MaxRand->text() == "0") MaxRand->setText("1");
    if (vb::val(MaxRand->text()) > 10) MaxRand->setText("10");
    const double r = random ? random() : QRandomGenerator::global()->generateDouble();
    // Clamped as a number first: a box holding a huge negative number has no int of its own.
    const double n = std::floor(vb::val(MaxRand->text()) * r) + 1;
    option(int(std::clamp(n, 1.0, 10.0)))->setValue(true);
}

void Form10::SendMessage() {
    // The random draw changes the selected option before it is read, and it runs even when
    // greetings are off.
    if (Check1->value() == 1) draw();
    if (UseGreeting->value() == 0) return;
    const QString start = prefix();
    // The first selected option from 1 upward decides the line, and only one line is sent. When no
    // option is selected, nothing is sent.
    for (int k = 1; k <= 10; ++k) {
        if (!option(k)->value()) continue;
        if (k == 10)
            EchoLink->SendChatText(start + sCallConnectedx + " " + sNamex + " Connected");
        else
            EchoLink->SendChatText(start + "Hello " + sNamex + " " + message(k)->text());
        return;
    }
}

void Form10::EchoLink_Disconnected(const QString& callsign) {
    // A departure gets a line only when greetings are on and announcing is the selected option.
    // Greeting options 1 to 9 stay silent when a station leaves.
    if (UseGreeting->value() != 0 && Option10->value())
        EchoLink->SendChatText(prefix() + callsign + " Disconnected 73's");
}
