/*
 * Builds and runs the chat window. build lays out the controls in twips and wires the buttons;
 * onLoad then works on those controls, reads the saved options and sets this node's callsign tags.
 * A typed line goes through TXText, which stamps and sends it, then TXText2 and AddLine, which
 * echo it into the chat box with its codes turned into pictures. A received line goes through
 * EchoLink_ChatTextReceived, a fixed order of guarded steps that answer commands, file sysop and
 * private messages, and only then filter and show the line. The callsign tags and the controller's
 * qq0zz listing mode are the state both paths share.
 */
#include "chat/chat_tool.h"

#include "chat/chat_icons.h"
#include "chat/greetings.h"
#include "chat/preset_texts.h"
#include "chat/sysop_messages.h"
#include "conference/conference_controller.h"

#include <QEvent>
#include <QLineEdit>

namespace {
// The settings file that onLoad reads and the Save button writes, using the keys from settings().
const QString kFile = QStringLiteral("messagebox.ini");
constexpr int kBuffer = 265;

// The chat box's two heights: covering the private panel, and leaving it open below.
constexpr int kChatBoxFull = 6135;
constexpr int kChatBoxShort = 2655;

// The button caption is the panel's only record of being open. togglePrivatePanel compares the
// caption with kHidePrivate.
const QString kShowPrivate = QStringLiteral("Show Private Message");
const QString kHidePrivate = QStringLiteral("Hide Private Message");

// What each icon button types, and the picture it shows.
struct IconKey {
    const char* literal;
    int picture;
};
// Button i shows kIconKeys[i].picture and types kIconKeys[i].literal; the rows do not follow
// picture order. The picture field sets only the button's face. What the typed code shows in the
// chat box is decided again by ChatIcons::render.
const IconKey kIconKeys[35] = {
    {" :) ", 0},     {" :D ", 1},     {" :( ", 2},     {" :O ", 3},         {" :? ", 4},      {" :B) ", 5},
    {" :xx ", 6},    {" :>) ", 7},    {" :-) ", 8},    {" :> ", 9},         {" :=) ", 10},    {" :* ", 11},
    {" :0/ ", 12},   {" :r)", 13},    {" :-H ", 14},   {" :-c ", 15},       {" :8-> ", 16},   {" :pp ", 17},
    {" :-L ", 18},   {" :8-x ", 19},  {" :~O) ", 20},  {" :gr) ", 31},      {" :ok ", 30},    {" :sp) ", 32},
    {" :wx) ", 33},  {" :hf) ", 34},  {" :pir) ", 35}, {" :dv) ", 38},      {" :drv) ", 37},  {" :alf) ", 39},
    {" :ali) ", 40}, {" :ang) ", 41}, {" :bir) ", 36}, {" :echolink ", 21}, {" :drink ", 22},
};

// Words never shown, whatever the sysop's filter says.
const QStringList kBuiltInFilter = {"fuck",    "Piss",   "wank", "cunt",     "shag",
                                    "bastard", "tosser", "shit", "bollocks", "pussy"};

// Defaults for the twelve filter boxes, in box order. filtered() passes over any box left empty.
const char* const kFilterDefaults[12] = {
    "timeout", "node", "Exceeded", "Connected", "Disconnected", "", "", "", "", "", "", ""};

// A word "found after the first character": the first occurrence lies beyond position 1.
bool foundAfterFirst(const QString& line, const QString& word) {
    // Position 0 counts as not found. In "node down", "node" gives 0 and false; in "a node" it
    // gives 2 and true; a missing word gives -1 and false.
    return line.indexOf(word) > 0;
}

// Gives the input line the focus whenever the chat window becomes the active window.
class FocusOnActivate : public QObject {
public:
    FocusOnActivate(QObject* parent, std::function<void()> fn) : QObject(parent), fn_(std::move(fn)) {}

protected:
    // Returns the base class's answer, so the activation event still goes on to the window. The
    // filter only adds the focus call.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::WindowActivate) fn_();
        return QObject::eventFilter(watched, e);
    }

private:
    std::function<void()> fn_;
};
} // namespace

// The stamp put in front of sent and received lines, for example "(14:05) ".
QString ChatTimeStamp(const Clock& clock) {
    return "(" + clock.now().time().toString("HH:mm") + ") ";
}

// Positions are in twips, relative to the window or to the frame passed as parent. At the starting
// size of 6990 by 8400, the filter column at left 6960 lies outside the client area, as does most
// of the icon frame at top 8040.
void Messages::build() {
    width_ = 6990;
    height_ = 8400;
    setClientSize(width_, height_);

    // The private panel lies under the chat box until it is opened.
    auto& panel = Frame3.make(240, 2760, 6495, 3375);
    panel.setCaption("Private Message    (Text Only)");
    Label1.make(120, 240, 3000, 255, &panel).setCaption("Enter Callsign To Send Message  To.");
    Text1.make(3240, 210, 1500, 285, &panel)
        .setToolTip("Enter the Callsogn you wish the Private Message to be sent to.");
    Label2.make(120, 600, 1500, 255, &panel).setCaption("Enter Message");
    auto& message = Text2.make(120, 870, 5040, 285, &panel);
    message.setToolTip("Enter private message");
    Command2.make(5280, 840, 1095, 345, &panel).setCaption("Send");
    Check4.make(120, 1230, 3600, 255, &panel).setCaption("Send a Red Box Message to Sysop");
    Text3.make(120, 1560, 5040, 1680, &panel, TextBox::MultiLine);
    Command4.make(5280, 2880, 1095, 345, &panel).setCaption("Clear");

    auto& chat = RTB.make(120, 120, 6675, kChatBoxFull);
    chat.setGeometryTwips(120, 120, 6675, kChatBoxFull);

    ClearRX.make(5760, 6240, 1035, 345).setCaption("Clear");
    Command3.make(2280, 6360, 2400, 345).setCaption(kShowPrivate);

    auto& typeFrame = Frame2.make(120, 6600, 6675, 690);
    typeFrame.setCaption("Type Message Click Send");
    auto& input = TextTX.make(120, 270, 5280, 285, &typeFrame);
    input.setToolTip("Entre your text here");
    Send.make(5520, 240, 1035, 345, &typeFrame).setCaption("Send");

    auto& options = Frame1.make(120, 7320, 4560, 900);
    Check1.make(120, 180, 3600, 255, &options).setCaption("Send Text With Time Stamp");
    Check2.make(120, 480, 3600, 255, &options).setCaption("Time Stamp Incoming");
    Exit.make(4800, 7440, 915, 345).setCaption("Hide");
    Command39.make(5760, 7440, 1095, 345).setCaption("Show Extra");

    auto& filter = Frame4.make(6960, 0, 1740, 6135);
    filter.setCaption("Text Filter");
    for (int i = 0; i < 12; ++i) {
        auto& box = FilterText[size_t(i)].make(120, 240 + i * 330, 1500, 285, &filter);
        box.setToolTip("Incoming Text Word Filter");
    }
    auto& caseBox = Check3.make(120, 4230, 1500, 255, &filter);
    caseBox.setCaption("Case Sensitive");
    caseBox.setToolTip("Case Sensitive letters used");
    Label3.make(120, 4560, 1500, 900, &filter).setCaption("Extra Message Call for Private Message");
    ExtraCall.make(120, 5520, 1500, 285, &filter)
        .setToolTip("If you are using a link you can put your own callsign in here");
    Command1.make(6960, 6240, 1740, 345).setCaption("Text Box Messages");
    auto& chatOptions = Frame6.make(6960, 6600, 1740, 780);
    chatOptions.setCaption("Chat Options");
    Option1.make(120, 210, 1500, 255, &chatOptions).setCaption("Use Chat");
    Option2.make(120, 480, 1500, 255, &chatOptions).setCaption("Stop Chat");
    SaveIt.make(6960, 7440, 1740, 345).setCaption("Save");

    auto& icons = Frame5.make(120, 8040, 8580, 1560);
    icons.setCaption("The Chat Icons");
    for (int i = 0; i < 35; ++i) {
        // Eighteen buttons a row, 465 twips apart. Button 20 is in column 2 and row 1, so it sits
        // at left 1050, top 705.
        auto& button = Image[size_t(i)].make(120 + (i % 18) * 465, 240 + (i / 18) * 465, 405, 405, &icons);
        button.setPicture(kIconKeys[i].picture);
        button.setToolTip(QString::fromLatin1(kIconKeys[i].literal).trimmed());
        const QString literal = QString::fromLatin1(kIconKeys[i].literal);
        // Adds the code after whatever is typed, puts the caret after it and gives the input line
        // back the focus, so typing carries on after a click.
        button.onClick = [this, literal] {
            TextTX->setText(TextTX->text() + literal);
            TextTX->setSelStart(int(TextTX->text().size()));
            if (TextTX->widget()) TextTX->widget()->setFocus();
        };
    }

    Send.peek()->onClick = [this] {
        if (TextTX->widget()) TextTX->widget()->setFocus();
        TXText();
    };
    // Enter sends the line instead of typing into it.
    if (auto* edit = qobject_cast<QLineEdit*>(input.widget()))
        QObject::connect(edit, &QLineEdit::returnPressed, edit,
                         [this] { dispatch("TextTX_KeyPress", [this] { TXText(); }); });
    if (auto* edit = qobject_cast<QLineEdit*>(message.widget()))
        QObject::connect(edit, &QLineEdit::returnPressed, edit,
                         [this] { dispatch("Text2_KeyPress", [this] { sendPrivate(); }); });
    if (QWidget* window = form())
        window->installEventFilter(new FocusOnActivate(window, [this] {
            if (QWidget* w = TextTX.peek() ? TextTX.peek()->widget() : nullptr) w->setFocus();
        }));
    Command2.peek()->onClick = [this] { sendPrivate(); };
    Command3.peek()->onClick = [this] { togglePrivatePanel(); };
    Command4.peek()->onClick = [this] { Text3->setText(""); };
    ClearRX.peek()->onClick = [this] { RTB->clear(); };
    Exit.peek()->onClick = [this] { Hide(); };
    Command39.peek()->onClick = [this] { toggleExtra(); };
    Command1.peek()->onClick = [this] { suite().form116().Show(); };
    SaveIt.peek()->onClick = [this] { SaveData(); };
}

// One list serves both reading and writing, so each key is always paired with the same control and
// default. Filter box i is saved under FILTERTEXT(i+1), for example box 0 as FILTERTEXT1 with
// default "timeout".
std::vector<Setting> Messages::settings() {
    std::vector<Setting> t = {
        checkSetting("CHECK1", "1", Check1),    checkSetting("CHECK2", "1", Check2),
        checkSetting("CHECK3", "1", Check3),    optionSetting("OPTION1", "1", Option1),
        optionSetting("OPTION2", "0", Option2), textSetting("EXTRACALL", "", ExtraCall)};
    for (int i = 0; i < 12; ++i)
        t.push_back(textSetting(QStringLiteral("FILTERTEXT%1").arg(i + 1), kFilterDefaults[i],
                                FilterText[size_t(i)]));
    return t;
}

// With own callsign "X1", the tags become "X1> " and ":X1~". They are set before the settings are
// read. The size, the private button caption and the chat box height are reset after reading, so
// each load starts small with the private panel closed.
void Messages::onLoad() {
    createHostObject();
    const QString own = ownCallsign();
    setCaption(toolCaption(own));
    Callsign2 = own + "> ";
    PrivateTag = ":" + own + "~";
    LastStamped.clear();
    readSettings(kFile, settings(), kBuffer);
    resize(6990, 8400);
    Command3->setCaption(kShowPrivate);
    RTB->setHeight(kChatBoxFull);
}

void Messages::SaveData() {
    writeSettings(kFile, settings());
}

void Messages::EchoLink_Closing() {
    endProgram();
}

// toggleExtra's 8820 by 9700 takes in the filter column and the icon frame, which ends at 8040 +
// 1560 = 9600.
void Messages::resize(int width, int height) {
    width_ = width;
    height_ = height;
    setClientSize(width, height);
}

// ---- the send path -------------------------------------------------------------------------

void Messages::TXText() {
    const QString line = TextTX->text();
    QString outgoing = line;
    // Dot lines are commands for a conference server and must reach it exactly as typed.
    if (Check1->value() == 1 && !line.startsWith('.')) {
        // With Check1 on, "hello" at 14:05 goes out as "(14:05) >hello", and LastStamped keeps the
        // latest such line.
        outgoing = ChatTimeStamp(suite().clock()) + ">" + line;
        LastStamped = outgoing;
    }
    EchoLink->SendChatText(outgoing);
    // The echo shows what went out, stamp included.
    TextTX->setText(outgoing);
    // TXText2 reads the echo from the input line, so the line must hold outgoing at this point. It
    // is cleared only afterwards.
    TXText2();
    TextTX->setText("");
}

void Messages::TXText2() {
    Form6& controller = suite().form6();
    // While the controller waits for a user list, the typed line is not echoed and the caption is
    // left alone. Dot commands are never echoed. The box still scrolls to the end in every case.
    if (controller.qq0zz != ListingMode::UserList && !TextTX->text().startsWith('.')) {
        const QString text = TextTX->text();
        if (!text.isEmpty()) {
            AddLine(ownCallsign() + "> ", text);
            TextTX->setText("");
        }
        controller.Frame5->setCaption("Connected");
    }
    RTB->scrollToEnd();
}

void Messages::AddLine(const QString& name, const QString& text) {
    // The pictures go straight into the box: the clipboard belongs to the sysop.
    RichTextBox& box = *RTB;
    std::vector<RichTextBox::Run> line;
    // Only this node's own echo has a name equal to Callsign2, such as "X1> ", and shows red. A
    // received name such as "Y2>" has no trailing space and shows blue. For "hi :)", render gives
    // "hi ", picture 0 and "\r\n", each a plain black run after the bold name.
    line.push_back({name + ": ", true, name == Callsign2 ? vbcolor::Red : vbcolor::Blue, -1});
    // Codes become pictures only in the new text: a sender's name always stays as it was sent.
    for (auto& piece : ChatIcons::render(text + "\r\n"))
        line.push_back({std::move(piece.text), false, vbcolor::Black, piece.picture});
    // The whole line in one edit: its cost grows with its length, whatever it holds.
    box.append(line);
    box.scrollToEnd();
}

// ---- the window around it ------------------------------------------------------------------

void Messages::sendPrivate() {
    Text1->setText(Text1->text().toUpper());
    const QString target = Text1->text();
    const QString message = Text2->text();
    Text3->append("Message Sent To -> " + target + " " + suite().clock().now().time().toString("HH:mm") +
                  " > " + message + "\r\n");
    // The form "**X1**text" is what fileMessageForSysop looks for in a received line. ":X1~text"
    // is what catchPrivateMessage looks for through PrivateTag.
    if (Check4->value() == 1)
        TextTX->setText("**" + target + "**" + message);
    else
        TextTX->setText(":" + target + "~" + message);
    // Goes out by the typed-line path, so Check1's time stamp applies here too.
    TXText();
    Text2->setText("");
    if (Text2->widget()) Text2->widget()->setFocus();
}

void Messages::openPrivatePanel() {
    Command3->setCaption(kHidePrivate);
    ClearRX->setVisible(false);
    // The open panel is shown by shortening the chat box, so the box no longer covers the panel.
    RTB->setHeight(kChatBoxShort);
}

void Messages::togglePrivatePanel() {
    if (Command3->caption() == kHidePrivate) {
        Command3->setCaption(kShowPrivate);
        ClearRX->setVisible(true);
        RTB->setHeight(kChatBoxFull);
    } else {
        openPrivatePanel();
    }
}

void Messages::toggleExtra() {
    if (Command39->caption() == "Show Extra") {
        Command39->setCaption("Hide Extra");
        resize(8820, 9700);
    } else {
        Command39->setCaption("Show Extra");
        resize(6990, 8400);
    }
}

// ---- received lines ------------------------------------------------------------------------

QString Messages::extraCallsign(const QString& own) {
    // A box with fewer than three characters counts as empty: "" or "AB" gives the own callsign,
    // uppercased.
    QString extra = ExtraCall->text();
    if (extra.size() < 3) extra = own;
    return extra.toUpper();
}

// The first matching word stops the line. Case Sensitive applies only to the boxes; the built-in
// words are always compared in upper case.
bool Messages::filtered(const QString& line) {
    const QString upper = line.toUpper();
    const bool caseSensitive = Check3->value() == 1;
    for (auto& box : FilterText) {
        const QString word = box->text();
        if (word.isEmpty()) continue;
        if (caseSensitive ? foundAfterFirst(line, word) : foundAfterFirst(upper, word.toUpper())) return true;
    }
    for (const QString& word : kBuiltInFilter)
        if (foundAfterFirst(upper, word.toUpper())) return true;
    return false;
}

void Messages::EchoLink_ChatTextReceived(const QString& line) {
    // Any station can send these lines, so no step's failure may cost the sysop the program or
    // the steps after it.
    const Steps step(Steps::SkipEach);
    // Commands, sysop messages, the admin reply and private messages act on every line before Use
    // Chat and the filter are looked at. So a line that is never shown can still be answered.
    obeySlashCommands(step, line);
    fileMessageForSysop(step, line);
    takeAdminLogOnReply(step, line);
    letWaitingEventsRun(step);
    refreshPrivateAddresses(step);
    catchPrivateMessage(step, line);
    if (stoppedByUseChatOrFilter(step, line)) return;
    // A user-list reply goes to the controller's station listing instead of the chat box.
    const SenderAndText received = splitAtSender(line);
    const int mode = listingMode(step);
    if (routedToStationListing(step, mode, received.text)) return;
    showInChatBox(step, received, mode);
}

void Messages::obeySlashCommands(const Steps& step, const QString& line) {
    // The version is read once, outside the steps, and both replies use it.
    const QString version = Suite::version();
    step([&] {
        if (line.contains("/chat/")) EchoLink->SendChatText("Chat-QB v" + version);
    });
    step([&] {
        if (line.contains("/ver/")) EchoLink->SendChatText(Suite::kProductName + "  v" + version);
    });
    step([&] {
        if (line.contains("/greeting/")) suite().form10().Option10->setValue(true);
    });

    // Remote switches of the conference controller's key-down limit, for this node only.
    const std::pair<const char*, int> timeouts[] = {{"/TIMEOUT OFF/ ", 0}, {"/TIMEOUT ON/ ", 1}};
    for (const auto& timeout : timeouts) {
        // Plain names rather than a structured binding: clang's lambdas cannot capture those.
        const char* tag = timeout.first;
        const int value = timeout.second;
        bool asked = false;
        // For own callsign "X1", the uppercased line must contain "/TIMEOUT OFF/ X1". If this step
        // fails, asked stays false and nothing is switched.
        step([&] { asked = line.toUpper().contains(QString::fromLatin1(tag) + ownCallsign()); });
        if (!asked) continue;
        step([&] { suite().form6().Check3->setValue(value); });
        step([&] { EchoLink->SendChatText(value ? " OK ON" : " OK OFF"); });
    }
    step([&] {
        if (line.contains("/timeout4/")) suite().form6().BeaconPeriod2->setText("4");
    });
}

// A message left for this node's sysop is filed for them and acknowledged; the line goes on.
void Messages::fileMessageForSysop(const Steps& step, const QString& line) {
    bool redBox = false;
    step([&] {
        const QString own = ownCallsign();
        const QString upper = line.toUpper();
        // Dropping "-R" and "-L" turns "X1-R" into "X1", so a message is caught whether it names
        // the full callsign or the bare one, with or without spaces inside the stars.
        const QString shortCall = QString(own).remove("-R").remove("-L");
        const QStringList patterns = {"** " + own + " **", "**" + own + "**", "** " + shortCall + " **",
                                      "**" + shortCall + "**", "**" + extraCallsign(own) + "**"};
        for (const auto& p : patterns)
            if (upper.contains(p)) redBox = true;
    });
    // If the matching step fails, redBox stays false, and the line is neither filed nor
    // acknowledged.
    if (!redBox) return;
    step([&] {
        Clock& clock = suite().clock();
        auto& box = suite().form126().Text1;
        box->append(clock.dateText() + " at " + clock.timeText() + " " + line + "\r\n\r\n");
    });
    step([&] { suite().form126().Show(); });
    step([&] {
        EchoLink->SendChatText(" Message has been received and left for the " + ownCallsign() + "'s Sysop");
    });
}

// A conference server's reply to the admin log-on, from whichever sender.
void Messages::takeAdminLogOnReply(const Steps& step, const QString& line) {
    step([&] {
        if (line.contains("Your wish is my command") || line.contains("By your command")) {
            Form6& controller = suite().form6();
            controller.Text36->setBackColor(vbcolor::LightGreen);
            controller.Text36->setText("Admin Enabled");
        }
    });
}

// What is due runs now: a line that arrives meanwhile is handled, and shown, before this one.
void Messages::letWaitingEventsRun(const Steps& step) {
    step([&] { suite().setOleWaitSettings(); });
    step([&] { suite().pumpEvents(); });
}

// The addresses a private message to this node may carry, as the boxes hold them now.
void Messages::refreshPrivateAddresses(const Steps& step) {
    step([&] {
        // mid(1, size - 2) strips the leading ":" and the trailing "~", so ":X1~" gives "X1".
        if (ExtraCall->text().size() < 3) ExtraCall->setText(PrivateTag.mid(1, PrivateTag.size() - 2));
    });
    step([&] { ExtraCall->setText(ExtraCall->text().toUpper()); });
    step([&] { PrivateTag2 = ":" + ownCallsign() + ">:" + Text1->text().toUpper() + "~"; });
}

// A private message to this node goes into the private log, opened, and is acknowledged; the
// line goes on as received.
void Messages::catchPrivateMessage(const Steps& step, const QString& line) {
    bool isPrivate = false;
    step([&] {
        isPrivate = foundAfterFirst(line, ":" + ExtraCall->text() + "~") ||
                    (!PrivateTag.isEmpty() && foundAfterFirst(line, PrivateTag)) ||
                    (!PrivateTag2.isEmpty() && foundAfterFirst(line, PrivateTag2));
    });
    if (!isPrivate) return;
    // Every tag checked holds "~", so cut is never -1. "Y2>:X1~hello" splits into head "Y2>:X1~"
    // and body "hello". The log then reads "Message From <- Y2> hello".
    const int cut = line.indexOf('~');
    const QString head = line.left(cut + 1);
    const QString body = line.mid(cut + 1);
    step([&] { Text1->setText(""); });
    step([&] { Text3->append("Message From <- " + QString(head).replace(PrivateTag, " ") + body + "\r\n"); });
    step([&] { Show(); });
    step([&] { openPrivatePanel(); });
    // An acknowledgement ends with "~" and is never acknowledged itself.
    step([&] {
        if (!body.endsWith('~')) {
            const int gt = line.indexOf('>');
            // For "Y2>:X1~hello", the sender is "Y2" and the reply is ":Y2~ Message Received~". A
            // line with no ">" gives an empty sender.
            const QString sender = gt < 0 ? QString() : line.left(gt);
            EchoLink->SendChatText(":" + sender + "~" + " Message Received~");
        }
    });
    step([&] { openPrivatePanel(); });
    step([&] { Text3->setSelStart(int(Text3->text().size())); });
}

bool Messages::stoppedByUseChatOrFilter(const Steps& step, const QString& line) {
    bool stopped = false;
    // With Use Chat off, the filter is not consulted. If a step fails, stopped stays false and the
    // line goes on.
    step([&] { stopped = !Option1->value(); });
    if (stopped) return true;
    step([&] { stopped = filtered(line); });
    return stopped;
}

int Messages::listingMode(const Steps& step) {
    int mode = ListingMode::None;
    // If reading the controller fails, the mode stays None and the line goes to the chat box.
    step([&] { mode = suite().form6().qq0zz; });
    return mode;
}

Messages::SenderAndText Messages::splitAtSender(const QString& line) {
    // "Y2>hi\r" gives name "Y2>" and text "hi\r\n". A line with no ">" keeps all its text and gets
    // an empty name.
    const int gt = line.indexOf('>');
    return {gt < 0 ? QString() : line.left(gt + 1),
            QString(gt < 0 ? line : line.mid(gt + 1)).replace("\r", "\r\n")};
}

bool Messages::routedToStationListing(const Steps& step, int mode, const QString& text) {
    // Only one line becomes the listing. The mode goes back to None right after, so the next line
    // shows in the chat box.
    if (mode != ListingMode::UserList) return false;
    step([&] {
        suite().form6().Text2->setText("Updated " + suite().clock().timeText() + "\r\n" + text + "\r\n");
    });
    step([&] { suite().form6().qq0zz = ListingMode::None; });
    step([&] { suite().form6().Frame5->setCaption("Connected"); });
    step([&] { suite().form6().Text2->setSelStart(250); });
    return true;
}

void Messages::showInChatBox(const Steps& step, const SenderAndText& received, int mode) {
    QString stamped;
    step([&] { stamped = ChatTimeStamp(suite().clock()) + received.text; });
    step([&] { AddLine(received.name, Check2->value() != 0 ? stamped : received.text); });
    // The reply the sysop asked for has come.
    if (mode == ListingMode::Reply) step([&] { suite().form6().qq0zz = ListingMode::None; });
    step([&] { RTB->scrollToEnd(); });
}
