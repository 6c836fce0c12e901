#pragma once
// The text chat tool and the shared chat send path.
#include "chat/chat_box.h"
#include "host/host_window.h"

#include <memory>
#include <vector>

class Clock;
class Steps;

// "(HH:MM) ": the prefix of greetings, notices and stamped chat lines.
QString ChatTimeStamp(const Clock& clock);

class Messages : public HostWindow {
public:
    explicit Messages(Suite& suite) : HostWindow(suite, "Messages") {}

    // The node's callsign & "> ": the name the node's own lines are echoed under.
    QString Callsign2;

    Ctl<RichTextBox> RTB{this, "RTB"};

    Ctl<Frame> Frame3{this, "Frame3"};
    Ctl<Label> Label1{this, "Label1"};
    Ctl<TextBox> Text1{this, "Text1"};
    Ctl<Label> Label2{this, "Label2"};
    Ctl<TextBox> Text2{this, "Text2"};
    Ctl<CommandButton> Command2{this, "Command2"};
    Ctl<CheckBox> Check4{this, "Check4"};
    Ctl<TextBox> Text3{this, "Text3"};
    Ctl<CommandButton> Command4{this, "Command4"};
    Ctl<CommandButton> ClearRX{this, "ClearRX"};
    Ctl<CommandButton> Command3{this, "Command3"};

    Ctl<Frame> Frame2{this, "Frame2"};
    Ctl<TextBox> TextTX{this, "TextTX"};
    Ctl<CommandButton> Send{this, "Send"};
    Ctl<Frame> Frame1{this, "Frame1"};
    Ctl<CheckBox> Check1{this, "Check1"};
    Ctl<CheckBox> Check2{this, "Check2"};
    Ctl<CommandButton> Exit{this, "Exit"};
    Ctl<CommandButton> Command39{this, "Command39"};

    Ctl<Frame> Frame4{this, "Frame4"};
    // FilterText1 ... FilterText12 (FilterText[0] is FilterText1).
    CtlRow<TextBox, 12> FilterText = makeCtlRow<TextBox, 12>(this, "FilterText");
    Ctl<CheckBox> Check3{this, "Check3"};
    Ctl<Label> Label3{this, "Label3"};
    Ctl<TextBox> ExtraCall{this, "ExtraCall"};
    Ctl<CommandButton> Command1{this, "Command1"};
    Ctl<Frame> Frame6{this, "Frame6"};
    Ctl<OptionButton> Option1{this, "Option1"};
    Ctl<OptionButton> Option2{this, "Option2"};
    Ctl<CommandButton> SaveIt{this, "SaveIt"};

    Ctl<Frame> Frame5{this, "Frame5"};
    // Image1 ... Image35 (Image[0] is Image1).
    CtlRow<IconButton, 35> Image = makeCtlRow<IconButton, 35>(this, "Image");

    // Sends the text of TextTX as one chat line, echoes it and empties TextTX.
    void TXText();
    // Echoes and empties TextTX without sending it.
    void TXText2();
    void SaveData();

    // The window's size in twips (it grows with "Show Extra").
    int widthTwips() const { return width_; }
    int heightTwips() const { return height_; }

protected:
    void build() override;
    void onLoad() override;
    void EchoLink_Closing() override;
    void EchoLink_ChatTextReceived(const QString& line) override;

private:
    std::vector<Setting> settings();
    void AddLine(const QString& name, const QString& text);
    void sendPrivate();
    void openPrivatePanel();
    void togglePrivatePanel();
    void toggleExtra();
    void resize(int width, int height);
    // The extra callsign as the received-line tests use it: the box in capitals, or the node's
    // own callsign while the box holds fewer than 3 characters.
    QString extraCallsign(const QString& own);
    bool filtered(const QString& line);

    // The steps of a received line, in the order EchoLink_ChatTextReceived runs them.
    void obeySlashCommands(const Steps& step, const QString& line);
    void fileMessageForSysop(const Steps& step, const QString& line);
    void takeAdminLogOnReply(const Steps& step, const QString& line);
    void letWaitingEventsRun(const Steps& step);
    void refreshPrivateAddresses(const Steps& step);
    void catchPrivateMessage(const Steps& step, const QString& line);
    // True when "Stop Chat" is chosen or a filter word matches: the line goes no further.
    bool stoppedByUseChatOrFilter(const Steps& step, const QString& line);
    int listingMode(const Steps& step);
    // A received line cut at its first ">": the sender's name with the ">", and the text after
    // it with each CR made a line break.
    struct SenderAndText {
        QString name;
        QString text;
    };
    static SenderAndText splitAtSender(const QString& line);
    // True when the conference controller awaits a station listing: the line went there instead.
    bool routedToStationListing(const Steps& step, int mode, const QString& text);
    void showInChatBox(const Steps& step, const SenderAndText& received, int mode);

    QString PrivateTag;
    QString PrivateTag2;
    QString LastStamped;
    int width_ = 6990, height_ = 8400;
};
