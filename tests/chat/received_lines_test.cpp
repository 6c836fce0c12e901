// Lines received from the chat: replies, filing, routing and display.
#include "chat_fixture.h"

namespace {

// An empty filed means Form126 must stay unloaded; an empty privateLog means Text3 stays empty.
struct Received {
    const char* what;
    QString line;
    QStringList sent;   // by the chat tool
    QString shown;      // the chat box afterwards
    QString filed;      // Form126's text ("" = not loaded)
    QString privateLog; // Text3
};
void PrintTo(const Received& c, std::ostream* os) {
    *os << c.what;
}

class ReceivedLine : public ChatFixture, public ::testing::WithParamInterface<Received> {};

// The fixture's clock as the incoming stamp and as the filing date, and the reply sent to a line
// addressed to the node's sysop.
const QString kStamp = "(09:05) ";
const QString kFiled = "14/12/2026 at 09:05:00 ";
const QString kRedBoxReply = " Message has been received and left for the W1AW-L's Sysop";

} // namespace

TEST_P(ReceivedLine, IsAnsweredFiledAndShown) {
    const Received& c = GetParam();
    // loaded() clears the log, so sent holds only the replies to this one line.
    loaded();
    ts.node.chat(c.line);
    EXPECT_EQ(sent(), c.sent);
    EXPECT_EQ(chatText(), c.shown);
    Form126& box = ts.suite->form126();
    if (c.filed.isEmpty()) {
        EXPECT_FALSE(box.isLoaded());
    } else {
        EXPECT_EQ(box.Text1->text(), c.filed);
        EXPECT_TRUE(box.isVisible());
        EXPECT_EQ(box.caption(), "Messages for sysop's attention");
    }
    EXPECT_EQ(chat().Text3->text(), c.privateLog);
}

// Slash commands match only in the case shown, though /TIMEOUT OFF/ works in either case; in small
// letters it is answered but not shown. Red-box addresses accept blanks and the call with or
// without -L, but not a longer call. Private addresses count only after the first character, and
// an acknowledgement gets no reply. A filter word is hidden only past the first character and, by
// default, only in its own case.
INSTANTIATE_TEST_SUITE_P(
    Lines, ReceivedLine,
    ::testing::Values(
        Received{"ordinary", "K1XYZ>hello", {}, "K1XYZ>: " + kStamp + "hello\r\n"},
        Received{"no sender", "hello all", {}, ": " + kStamp + "hello all\r\n"},
        Received{"line breaks", "K1XYZ>a\rb", {}, "K1XYZ>: " + kStamp + "a\r\nb\r\n"},
        Received{"chat and version",
                 "K1XYZ>/chat/ /ver/",
                 {"Chat-QB v1.3.0", "Tarvelo  v1.3.0"},
                 "K1XYZ>: " + kStamp + "/chat/ /ver/\r\n"},
        Received{"slash command in other case",
                 "K1XYZ>/Chat/ /VER/",
                 {},
                 "K1XYZ>: " + kStamp + "/Chat/ /VER/\r\n"},
        Received{"timeout off in small letters", "K1XYZ>/timeout off/ w1aw-l", {" OK OFF"}, ""},
        Received{"timeout off",
                 "K1XYZ>/TIMEOUT OFF/ W1AW-L",
                 {" OK OFF"},
                 "K1XYZ>: " + kStamp + "/TIMEOUT OFF/ W1AW-L\r\n"},
        Received{"timeout on without the blank",
                 "K1XYZ>/TIMEOUT ON/W1AW-L",
                 {},
                 "K1XYZ>: " + kStamp + "/TIMEOUT ON/W1AW-L\r\n"},
        Received{"timeout on for another node",
                 "K1XYZ>/TIMEOUT ON/ K9ZZZ-R",
                 {},
                 "K1XYZ>: " + kStamp + "/TIMEOUT ON/ K9ZZZ-R\r\n"},
        Received{"red box",
                 "K1XYZ>**W1AW-L**call me",
                 {kRedBoxReply},
                 "K1XYZ>: " + kStamp + "**W1AW-L**call me\r\n",
                 kFiled + "K1XYZ>**W1AW-L**call me\r\n\r\n"},
        Received{"red box with blanks in small letters",
                 "K1XYZ>** w1aw-l **hi",
                 {kRedBoxReply},
                 "K1XYZ>: " + kStamp + "** w1aw-l **hi\r\n",
                 kFiled + "K1XYZ>** w1aw-l **hi\r\n\r\n"},
        Received{"red box short callsign",
                 "K1XYZ>**W1AW**hi",
                 {kRedBoxReply},
                 "K1XYZ>: " + kStamp + "**W1AW**hi\r\n",
                 kFiled + "K1XYZ>**W1AW**hi\r\n\r\n"},
        Received{"red box short callsign with blanks",
                 "K1XYZ>** W1AW **hi",
                 {kRedBoxReply},
                 "K1XYZ>: " + kStamp + "** W1AW **hi\r\n",
                 kFiled + "K1XYZ>** W1AW **hi\r\n\r\n"},
        Received{
            "red box for another node", "K1XYZ>**W1AWX**hi", {}, "K1XYZ>: " + kStamp + "**W1AWX**hi\r\n"},
        Received{"private",
                 "K1XYZ>:W1AW-L~see you",
                 {":K1XYZ~ Message Received~"},
                 "K1XYZ>: " + kStamp + ":W1AW-L~see you\r\n",
                 "",
                 "Message From <- K1XYZ> see you\r\n"},
        Received{"private acknowledgement",
                 "K1XYZ>:W1AW-L~ Message Received~",
                 {},
                 "K1XYZ>: " + kStamp + ":W1AW-L~ Message Received~\r\n",
                 "",
                 "Message From <- K1XYZ>  Message Received~\r\n"},
        Received{"private stamped by its sender",
                 "K1XYZ>(09:05) >:W1AW-L~hi",
                 {":K1XYZ~ Message Received~"},
                 "K1XYZ>: " + kStamp + "(09:05) >:W1AW-L~hi\r\n",
                 "",
                 "Message From <- K1XYZ>(09:05) > hi\r\n"},
        Received{"private without a sender",
                 "x :W1AW-L~hi",
                 {":~ Message Received~"},
                 ": " + kStamp + "x :W1AW-L~hi\r\n",
                 "",
                 "Message From <- x  hi\r\n"},
        Received{"address at the very start", ":W1AW-L~hi", {}, ": " + kStamp + ":W1AW-L~hi\r\n"},
        Received{"filter word after the first character", "K1XYZ>Connected", {}, ""},
        Received{
            "filter word in other case", "K1XYZ>is connected", {}, "K1XYZ>: " + kStamp + "is connected\r\n"},
        Received{"filter word only at the start", "Connected>x", {}, "Connected>: " + kStamp + "x\r\n"},
        Received{"built-in word in any case", "K1XYZ>ShIt happens", {}, ""},
        Received{"sender's name keeps its codes", "K:)>:)", {}, "K:)>: " + kStamp + QChar(0xFFFC) + "\r\n"}),
    [](const auto& info) {
        // Labels may also hold hyphens and apostrophes, which are replaced too.
        QString n = info.param.what;
        return n.replace(' ', '_').replace('-', '_').replace('\'', '_').toStdString();
    });

// /greeting/ moves the greeter to Option10; timeout off and on switch Check3 in any case and
// answer "OK"; /TIMEOUT4/ sets BeaconPeriod2 to "10" while /timeout4/ sets it to "4"; the
// conference's line enables admin.
TEST_F(ChatFixture, SlashCommandsDriveTheOtherTools) {
    loaded();
    greeter().Option1->setValue(true);
    ts.node.chat("K1XYZ>/greeting/");
    EXPECT_TRUE(greeter().Option10->value());
    EXPECT_FALSE(greeter().Option1->value());

    ASSERT_EQ(controller().Check3->value(), 1);
    ts.node.chat("K1XYZ>/timeout off/ W1AW-L");
    EXPECT_EQ(controller().Check3->value(), 0);
    ts.node.chat("K1XYZ>/Timeout On/ W1AW-L");
    EXPECT_EQ(controller().Check3->value(), 1);
    EXPECT_EQ(sent(), (QStringList{" OK OFF", " OK ON"}));

    ts.node.chat("K1XYZ>/TIMEOUT4/");
    EXPECT_EQ(controller().BeaconPeriod2->text(), "10");
    ts.node.chat("K1XYZ>/timeout4/");
    EXPECT_EQ(controller().BeaconPeriod2->text(), "4");

    ts.node.chat("*CONF*>Your wish is my command");
    EXPECT_EQ(controller().Text36->text(), "Admin Enabled");
    EXPECT_EQ(controller().Text36->backColor(), vbcolor::LightGreen);
    EXPECT_EQ(ts.suite->oleWaits, (OleWaits{900000, 900000, false}));
}

// Every SendChatText fails, yet the line still switches the greeter, files the red box and logs
// its private part, with no failure counted and no end of the program.
TEST_F(ChatFixture, AFailingReplyIsSkippedAndTheLineStillActs) {
    loaded();
    ts.node.failing.insert("SendChatText");
    greeter().Option1->setValue(true);
    ASSERT_FALSE(ts.ends([&] { ts.node.chat("K1XYZ>/chat/ /ver/ /greeting/ **W1AW-L** :W1AW-L~hi"); }));
    EXPECT_TRUE(greeter().Option10->value());
    EXPECT_TRUE(ts.suite->form126().isLoaded());
    // Everything before ":W1AW-L~" is logged as the sender's part, replies and commands included.
    EXPECT_EQ(chat().Text3->text(), "Message From <- K1XYZ>/chat/ /ver/ /greeting/ **W1AW-L**  hi\r\n");
    EXPECT_TRUE(chatText().startsWith("K1XYZ>: "));
    EXPECT_EQ(ts.suite->failureCount(), 0);
}

// When Form10 cannot attach, /greeting/ is passed over, while the red-box reply and the display go
// on.
TEST_F(ChatFixture, AWindowThatCannotLoadIsPassedOver) {
    loaded();
    ts.node.failingFor.insert("Form10.attach");
    ASSERT_FALSE(ts.ends([&] { ts.node.chat("K1XYZ>/greeting/ **W1AW-L** hi"); }));
    EXPECT_EQ(sent(), QStringList{kRedBoxReply});
    EXPECT_EQ(chatText(), "K1XYZ>: (09:05) /greeting/ **W1AW-L** hi\r\n");
}

TEST_F(ChatFixture, PrivateMessageOpensThePanelAndEmptiesTheTarget) {
    Messages& m = loaded();
    m.Text1->setText("K9ZZZ");
    ts.node.chat("K1XYZ>:W1AW-L~see you");
    EXPECT_TRUE(m.isVisible());
    EXPECT_EQ(m.Text1->text(), "");
    EXPECT_EQ(m.Command3->caption(), "Hide Private Message");
    EXPECT_FALSE(m.ClearRX->visible());
    // Opening the private panel relabels Command3, hides ClearRX and shortens the chat box.
    EXPECT_EQ(m.RTB->height(), 2655);
}

// ExtraCall starts empty and takes the node's call on the first line; a value typed in is
// capitalised and then answers both red-box and private addressing.
TEST_F(ChatFixture, ExtraCallsignIsFilledCapitalisedAndAddressable) {
    Messages& m = loaded();
    ts.node.chat("K1XYZ>hi");
    EXPECT_EQ(m.ExtraCall->text(), "W1AW-L") << "an empty box takes the node's callsign";

    m.ExtraCall->setText("n0ext");
    ts.node.chat("K1XYZ>**N0EXT**note");
    EXPECT_EQ(m.ExtraCall->text(), "N0EXT");
    EXPECT_TRUE(ts.suite->form126().Text1->text().contains("**N0EXT**note"));
    ts.node.chat("K1XYZ>:N0EXT~private");
    EXPECT_TRUE(m.Text3->text().endsWith("Message From <- K1XYZ>:N0EXT~private\r\n"));
    EXPECT_EQ(sent().last(), ":K1XYZ~ Message Received~");
}

// Check3 at 0 makes the filter ignore case, FilterText[5] adds a word, and Option2 stops chat.
TEST_F(ChatFixture, FilterFollowsCaseSensitivityAndStopChat) {
    Messages& m = loaded();
    m.Check3->setValue(0);
    ts.node.chat("K1XYZ>is connected");
    EXPECT_EQ(chatText(), "") << "any case matches when not case sensitive";
    m.FilterText[5]->setText("rude");
    ts.node.chat("K1XYZ>so RUDE");
    EXPECT_EQ(chatText(), "");

    m.Option2->setValue(true);
    ts.node.chat("K1XYZ>/chat/ plain");
    EXPECT_EQ(chatText(), "") << "stop chat shows nothing";
    EXPECT_EQ(sent(), QStringList{"Chat-QB v1.3.0"}) << "but slash commands still act";
}

TEST_F(ChatFixture, IncomingStampCanBeSwitchedOff) {
    Messages& m = loaded();
    m.Check2->setValue(0);
    ts.node.chat("K1XYZ>hello");
    EXPECT_EQ(chatText(), "K1XYZ>: hello\r\n");
    // With the stamp off a line is two runs: the bold blue sender and the message.
    ASSERT_EQ(m.RTB->runs().size(), 2u);
    EXPECT_EQ(m.RTB->runs()[0].color, vbcolor::Blue);
    EXPECT_TRUE(m.RTB->runs()[0].bold);
    ts.node.chat("W1AW-L>my own line");
    EXPECT_EQ(m.RTB->runs()[2].color, vbcolor::Blue) << "only echoes are red";
}

TEST_F(ChatFixture, ListingModesRouteTheNextShownLine) {
    loaded();
    // qq0zz at 3 waits for a listing: the next shown conference line goes to Text2 after an
    // "Updated" header, with CR turned into CR LF, and nothing appears in chat.
    controller().qq0zz = 3;
    controller().Frame5->setCaption("LOADING");
    ts.node.chat("K1XYZ>Connected");
    EXPECT_EQ(controller().qq0zz, 3) << "a filtered line leaves the listing awaited";
    ts.node.chat("*CONF*>a\rb");
    EXPECT_EQ(controller().Text2->text(), "Updated 09:05:00\r\na\r\nb\r\n");
    // The text is 16 + 2 + 3 + 3 = 24 characters, so the caret sits at its end.
    EXPECT_EQ(controller().Text2->selStart(), 24) << "250, within the text";
    EXPECT_EQ(controller().qq0zz, 0);
    EXPECT_EQ(controller().Frame5->caption(), "Connected");
    EXPECT_EQ(chatText(), "");
    ts.node.chat("K1XYZ>next");
    EXPECT_EQ(chatText(), "K1XYZ>: (09:05) next\r\n");

    // qq0zz at 1 lets the conference's reply show in chat and resets the mode to 0.
    controller().qq0zz = 1;
    ts.node.chat("*CONF*>reply");
    EXPECT_TRUE(chatText().endsWith("*CONF*>: (09:05) reply\r\n"));
    EXPECT_EQ(controller().qq0zz, 0);

    chat().Option2->setValue(true);
    controller().qq0zz = 3;
    ts.node.chat("*CONF*>list");
    EXPECT_EQ(controller().qq0zz, 3) << "with chat stopped the listing never arrives";
}

TEST_F(ChatFixture, HostClosingEndsTheProgramWithoutSaving) {
    loaded();
    // The chat tool writes no settings when the host closes.
    EXPECT_TRUE(ts.ends([&] { ts.node.closing(); }));
    EXPECT_EQ(ts.settingsText("messagebox.ini"), "");
}

TEST_F(ChatFixture, ALineArrivingWhileOneWaitsIsShownFirst) {
    Messages& m = loaded();
    m.Check2->setValue(0);
    // The zero-delay timer fires while A's line is being handled, and B's line is expected to be
    // shown ahead of A's.
    ts.time.singleShot(0, [this] { ts.node.chat("B>second"); });
    ts.node.chat("A>first");
    EXPECT_EQ(chatText(), "B>: second\r\nA>: first\r\n");
}

TEST_F(ChatFixture, AClosedChatWindowReloadsForTheNextLine) {
    Messages& m = loaded();
    // A closed chat window does not stop received lines: the next one reloads it, answers /ver/
    // and shows the line.
    m.closeBox();
    ASSERT_FALSE(m.isLoaded());
    ts.node.chat("K1XYZ>/ver/ still here");
    EXPECT_TRUE(m.isLoaded());
    EXPECT_EQ(sent(), QStringList{"Tarvelo  v1.3.0"});
    EXPECT_EQ(chatText(), "K1XYZ>: (09:05) /ver/ still here\r\n");
}
