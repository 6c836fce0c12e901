// The chat send path: what goes out, what is echoed, and the icons in the chat box.
#include "chat/chat_icons.h"
#include "chat_fixture.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

// QChar(0xFFFC) is the Unicode object replacement character; chatText() shows one of these
// wherever a picture was put into the chat box.
const QString kObj = QString(QChar(0xFFFC));

// One TXText run: the stamp box and controller mode set beforehand, then the exact line expected
// out, the chat box text afterwards, and whether the controller caption was set.
struct SendCase {
    const char* what;
    int stamp;     // Check1
    // Written straight into controller().qq0zz; the cases use 0, plus 1 for "reply awaited" and 3
    // for "listing awaited".
    int mode;      // Form6.qq0zz
    QString input; // TextTX
    QString sent;
    QString echoed; // the chat box afterwards ("" = nothing)
    // False means the caption must still read the "LOADING" the test puts there first.
    bool connected; // Form6.Frame5 reads "Connected"
};
// Makes gtest print only the case's name instead of dumping every field.
void PrintTo(const SendCase& c, std::ostream* os) {
    *os << c.what;
}

class SendPath : public ChatFixture, public ::testing::WithParamInterface<SendCase> {};

} // namespace

// The caption is set to "LOADING" before the send, so a "Connected" afterwards can only have come
// from TXText.
TEST_P(SendPath, TXTextSendsEchoesAndClears) {
    const SendCase& c = GetParam();
    Messages& m = loaded();
    m.Check1->setValue(c.stamp);
    controller().qq0zz = c.mode;
    controller().Frame5->setCaption("LOADING");
    m.TextTX->setText(c.input);
    m.TXText();
    // Exactly one line goes out per call; even an empty, unstamped input sends one empty line.
    EXPECT_EQ(sent(), QStringList{c.sent});
    EXPECT_EQ(chatText(), c.echoed);
    // The input box is emptied in every case, dot lines and awaited-listing sends included.
    EXPECT_EQ(m.TextTX->text(), "");
    EXPECT_EQ(controller().Frame5->caption(), c.connected ? "Connected" : "LOADING");
}

// Worked example: stamped "hi" goes out as "(09:05) >hi" and is echoed after "W1AW-L> : ". Dot
// lines go out as typed, with no stamp even when Check1 is 1, are not echoed and leave the caption
// alone. Mode 3 sends but echoes nothing, while mode 1 acts like mode 0.
INSTANTIATE_TEST_SUITE_P(
    Lines, SendPath,
    ::testing::Values(SendCase{"stamped", 1, 0, "hi", "(09:05) >hi", "W1AW-L> : (09:05) >hi\r\n", true},
                      SendCase{"unstamped", 0, 0, "hi", "hi", "W1AW-L> : hi\r\n", true},
                      SendCase{"dot line stamped", 1, 0, ".users", ".users", "", false},
                      SendCase{"dot line unstamped", 0, 0, ".ban add X", ".ban add X", "", false},
                      SendCase{"empty unstamped", 0, 0, "", "", "", true},
                      SendCase{"empty stamped", 1, 0, "", "(09:05) >", "W1AW-L> : (09:05) >\r\n", true},
                      SendCase{"listing awaited", 1, 3, "hi", "(09:05) >hi", "", false},
                      SendCase{"reply awaited", 0, 1, "hi", "hi", "W1AW-L> : hi\r\n", true}),
    [](const auto& info) {
        // Spaces in case names become underscores, since gtest accepts only letters, digits and
        // underscores in parameter names.
        QString n = info.param.what;
        return n.replace(' ', '_').toStdString();
    });

// Each round of the loop runs three sub-cases with the stamp off and on. The echo carries no stamp
// either way. An empty box echoes nothing yet still sets "Connected".
TEST_F(ChatFixture, TXText2EchoesWhatTextTXHoldsAndNeverSends) {
    Messages& m = loaded();
    for (int stamp : {0, 1}) {
        m.Check1->setValue(stamp);
        m.RTB->clear();
        controller().Frame5->setCaption("LOADING");
        m.TXText2();
        EXPECT_EQ(chatText(), "") << "nothing to echo";
        EXPECT_EQ(controller().Frame5->caption(), "Connected");

        m.TextTX->setText("sent elsewhere");
        m.TXText2();
        EXPECT_EQ(chatText(), "W1AW-L> : sent elsewhere\r\n") << "stamp " << stamp;
        EXPECT_EQ(m.TextTX->text(), "");

        m.RTB->clear();
        controller().Frame5->setCaption("LOADING");
        // A dot line is neither echoed nor cleared, and the caption keeps "LOADING".
        m.TextTX->setText(".quote notice");
        m.TXText2();
        EXPECT_EQ(chatText(), "");
        EXPECT_EQ(m.TextTX->text(), ".quote notice") << "dot lines stay for their owner";
        EXPECT_EQ(controller().Frame5->caption(), "LOADING");
        // Emptied so the next loop round starts from an empty box.
        m.TextTX->setText("");
    }

    // While a station listing is awaited the sysop's half-typed line stays where it is.
    m.RTB->clear();
    // Same mode as the "listing awaited" send case; here the box is not cleared and the caption is
    // not set.
    controller().qq0zz = 3;
    controller().Frame5->setCaption("LOADING");
    m.TextTX->setText("half typed");
    m.TXText2();
    EXPECT_EQ(m.TextTX->text(), "half typed");
    EXPECT_EQ(chatText(), "");
    EXPECT_EQ(controller().Frame5->caption(), "LOADING");
    // Checked once for the whole test, so no TXText2 call above sent anything.
    EXPECT_TRUE(sent().isEmpty());
}

// The echo is written as two runs: the node's name in bold red, then the text with the line end in
// plain black.
TEST_F(ChatFixture, EchoPaintsTheNodesNameRedAndTheTextBlack) {
    Messages& m = loaded();
    m.Check1->setValue(0);
    m.TextTX->setText("hello");
    m.TXText();
    const auto& runs = m.RTB->runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].text, "W1AW-L> : ");
    EXPECT_TRUE(runs[0].bold);
    EXPECT_EQ(runs[0].color, vbcolor::Red);
    EXPECT_EQ(runs[1].text, "hello\r\n");
    EXPECT_FALSE(runs[1].bold);
    EXPECT_EQ(runs[1].color, vbcolor::Black);
}

// The send throws before any echo or clearing, so on failure the typed line survives and the chat
// box stays empty.
TEST_F(ChatFixture, AFailingSendKeepsTheLineAndEchoesNothing) {
    Messages& m = loaded();
    ts.node.failing.insert("SendChatText");
    m.TextTX->setText("hello");
    EXPECT_THROW(m.TXText(), HostError);
    EXPECT_EQ(m.TextTX->text(), "hello");
    EXPECT_EQ(chatText(), "");
}

// A Piece with empty text and a number is a picture index; otherwise it is plain text. Adjacent
// codes give adjacent pictures with no empty text piece between them, as in ":):)". ":Drink" gives
// picture 1 and then plain "rink". ":d :o" in small letters stays one text piece.
TEST(ChatIcons, CodesBecomePicturesInIndexOrder) {
    using P = ChatIcons::Piece;
    struct Case {
        QString text;
        std::vector<P> pieces;
    } cases[] = {
        {"a :) b :-) c", {{"a "}, {"", 0}, {" b "}, {"", 8}, {" c"}}},
        {":):)", {{"", 0}, {"", 0}}},
        {":>) and :>", {{"", 7}, {" and "}, {"", 9}}},
        {":Drink", {{"", 1}, {"rink"}}},
        {" :drink ", {{" :"}, {"", 22}, {" "}}},
        {":d :o", {{":d :o"}}},
        {"plain", {{"plain"}}},
        {":echolink", {{"", 21}}},
    };
    // Each case's whole piece list is compared, so text splits and picture numbers must both
    // match.
    for (const auto& c : cases)
        EXPECT_EQ(ChatIcons::render(c.text), c.pieces) << c.text.toStdString();
}

// The clipboard is filled before the send and must hold the same text afterwards, so pictures
// reach the chat box without passing through it. pictures() lists the indices in order of
// appearance.
TEST_F(ChatFixture, IconsGoIntoTheChatBoxAndTheClipboardIsLeftAlone) {
    QGuiApplication::clipboard()->setText("the sysop's copy");
    Messages& m = loaded();
    m.Check1->setValue(0);
    m.TextTX->setText(":) and :-)");
    m.TXText();
    EXPECT_EQ(chatText(), "W1AW-L> : " + kObj + " and " + kObj + "\r\n");
    EXPECT_EQ(m.RTB->pictures(), (std::vector<int>{0, 8}));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "the sysop's copy");
}

// Buttons differ in the blanks they add: Image[13] types " :r)" with no trailing blank, while each
// Image[0] click types " :) ". Two such clicks give 8 characters, and the caret ends at 8. Nothing
// is sent by typing.
TEST_F(ChatFixture, IconButtonsTypeTheirCodes) {
    Messages& m = loaded();
    m.Image[13]->click();
    EXPECT_EQ(m.TextTX->text(), " :r)");
    m.TextTX->setText("");
    m.Image[0]->click();
    m.Image[0]->click();
    EXPECT_EQ(m.TextTX->text(), " :)  :) ");
    EXPECT_EQ(m.TextTX->selStart(), 8);
    m.Image[34]->click();
    EXPECT_TRUE(m.TextTX->text().endsWith(" :drink "));
    EXPECT_TRUE(sent().isEmpty());
}

// Command2 puts the target in capitals back into Text1, empties Text2 and logs the line to Text3.
// With Check4 at 0 the line goes out as ":CALL~text"; with Check4 at 1 it goes out as
// "**CALL**text". Both lines are checked together, in order, at the end.
TEST_F(ChatFixture, PrivateSendAddressesTheTargetInCapitals) {
    Messages& m = loaded();
    m.Check1->setValue(0);
    m.Text1->setText("k1abc-r");
    m.Text2->setText("see you");
    m.Command2->click();
    EXPECT_EQ(m.Text1->text(), "K1ABC-R");
    EXPECT_EQ(m.Text2->text(), "");
    EXPECT_EQ(m.Text3->text(), "Message Sent To -> K1ABC-R 09:05 > see you\r\n");
    m.Check4->setValue(1);
    m.Text2->setText("call me");
    m.Command2->click();
    EXPECT_EQ(sent(), (QStringList{":K1ABC-R~see you", "**K1ABC-R**call me"}));
    EXPECT_TRUE(m.Text3->text().endsWith("Message Sent To -> K1ABC-R 09:05 > call me\r\n"));
}

// Sizes are in twips. Command3 toggles the private panel: its caption flips, ClearRX hides, and
// RTB shrinks from 6135 to 2655 and back. Command39 toggles between 6990x8400 and 8820x9700.
TEST_F(ChatFixture, LoadDefaultsTogglesAndSave) {
    Messages& m = loaded();
    EXPECT_EQ(m.caption(), "Tarvelo    W1AW-L   v1.3.0");
    EXPECT_EQ(m.Callsign2, "W1AW-L> ");
    EXPECT_EQ(m.Check1->value(), 1);
    EXPECT_EQ(m.Check2->value(), 1);
    EXPECT_EQ(m.Check3->value(), 1);
    EXPECT_TRUE(m.Option1->value());
    EXPECT_FALSE(m.Option2->value());
    EXPECT_EQ(m.ExtraCall->text(), "");
    QStringList filters;
    for (auto& f : m.FilterText)
        filters << f->text();
    EXPECT_EQ(filters, (QStringList{"timeout", "node", "Exceeded", "Connected", "Disconnected", "", "", "",
                                    "", "", "", ""}));
    EXPECT_EQ(m.widthTwips(), 6990);
    EXPECT_EQ(m.heightTwips(), 8400);
    EXPECT_EQ(m.RTB->height(), 6135);

    m.Command3->click();
    EXPECT_EQ(m.Command3->caption(), "Hide Private Message");
    EXPECT_FALSE(m.ClearRX->visible());
    EXPECT_EQ(m.RTB->height(), 2655);
    m.Command3->click();
    EXPECT_EQ(m.Command3->caption(), "Show Private Message");
    EXPECT_TRUE(m.ClearRX->visible());
    EXPECT_EQ(m.RTB->height(), 6135);
    m.Command39->click();
    EXPECT_EQ(m.widthTwips(), 8820);
    EXPECT_EQ(m.heightTwips(), 9700);
    m.Command39->click();
    EXPECT_EQ(m.widthTwips(), 6990);

    m.Check2->setValue(0);
    m.SaveIt->click();
    // The whole file is compared. It must contain every key in this order, the empty filter slots,
    // and True/False spelled out for the options.
    EXPECT_EQ(
        ts.settingsText("messagebox.ini"),
        "[SETTINGS]\nCHECK1=1\nCHECK2=0\nCHECK3=1\nOPTION1=True\nOPTION2=False\nEXTRACALL=\n"
        "FILTERTEXT1=timeout\nFILTERTEXT2=node\nFILTERTEXT3=Exceeded\nFILTERTEXT4=Connected\n"
        "FILTERTEXT5=Disconnected\nFILTERTEXT6=\nFILTERTEXT7=\nFILTERTEXT8=\nFILTERTEXT9=\nFILTERTEXT10=\n"
        "FILTERTEXT11=\nFILTERTEXT12=\n");
}

// Hiding keeps the chat text. closeBox unloads the window, and the next use of m reloads it.
// Check1 was set to 0 but never saved, so it comes back as the default 1.
TEST_F(ChatFixture, CloseBoxLosesTheChatAndTheNextTouchReloadsFromTheFile) {
    Messages& m = loaded();
    m.Check1->setValue(0);
    m.TextTX->setText("hello");
    m.TXText();
    m.Hide();
    EXPECT_EQ(chatText(), "W1AW-L> : hello\r\n") << "hiding keeps the chat";
    m.closeBox();
    EXPECT_FALSE(m.isLoaded());
    EXPECT_EQ(chatText(), "");
    EXPECT_EQ(m.Check1->value(), 1) << "settings read again";
}
