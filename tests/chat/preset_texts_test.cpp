// Preset texts: each Send button says its own box through the chat tool.
#include "chat_fixture.h"

namespace {
// p() returns the suite's Form116; tests load it themselves when they need it loaded first.
struct Presets : ChatFixture {
    Form116& p() { return ts.suite->form116(); }
};
} // namespace

TEST_F(Presets, EachButtonSendsTheBoxOnItsRow) {
    Form116& f = p();
    f.ensureLoaded();
    chat().ensureLoaded();
    // With Check1 at 0 the lines go out bare, without the "(09:05) >" prefix the other tests
    // expect.
    chat().Check1->setValue(0);
    for (int box = 1; box <= 20; ++box)
        f.Text[size_t(box - 1)]->setText(QStringLiteral("preset %1").arg(box));
    // Buttons and boxes are numbered differently: there are no buttons 11 and 12, buttons 13..18
    // send boxes 11..16, and buttons 19 and 20 send boxes 18 and 17, crossed.
    const std::pair<int, int> rows[] = {{1, 1},   {2, 2},   {3, 3},   {4, 4},   {5, 5},   {6, 6},   {7, 7},
                                        {8, 8},   {9, 9},   {10, 10}, {13, 11}, {14, 12}, {15, 13}, {16, 14},
                                        {17, 15}, {18, 16}, {19, 18}, {20, 17}, {21, 19}, {22, 20}};
    for (auto [button, box] : rows) {
        clearLog();
        f.Command[size_t(button - 1)]->click();
        EXPECT_EQ(sent(), QStringList{QStringLiteral("preset %1").arg(box)}) << "Command" << button;
        EXPECT_EQ(f.Text[size_t(box - 1)]->text(), QStringLiteral("preset %1").arg(box));
    }
    EXPECT_TRUE(chat().isVisible());
    // Each sent line is echoed into the chat box after the node's call and "> : ".
    EXPECT_TRUE(chatText().endsWith("W1AW-L> : preset 20\r\n"));
}

TEST_F(Presets, DotPresetsGoOutUnechoedAndEmptyOnesSendEmptyLines) {
    Form116& f = p();
    f.Text[0]->setText(".users");
    f.Text[1]->setText("");
    f.Command[0]->click();
    f.Command[1]->click();
    // A preset starting with a dot goes out bare and is not echoed; an empty one still sends the
    // stamp prefix and is echoed.
    EXPECT_EQ(sent(), (QStringList{".users", "(09:05) >"}));
    EXPECT_EQ(chatText(), "W1AW-L> : (09:05) >\r\n");
}

TEST_F(Presets, DefaultsCaptionAndPosition) {
    Form116& f = p();
    f.ensureLoaded();
    EXPECT_EQ(f.caption(), "Tarvelo    W1AW-L   v1.3.0      Text Box Messages");
    EXPECT_EQ(f.Text[0]->text(), "Im using Quobrinel here on the node");
    EXPECT_EQ(f.Text[3]->text(), "73's thanks for the great QSO");
    EXPECT_TRUE(f.Text[4]->text().startsWith("Im logged onto the *KELMORA* conference node number "));
    EXPECT_EQ(f.Text[6]->text(), "");
    EXPECT_EQ(f.left(), 300);
    EXPECT_EQ(f.top(), 300);
}

TEST_F(Presets, CloseBoxDropsUnsavedEdits) {
    Form116& f = p();
    f.Text[2]->setText("saved");
    f.SaveData();
    f.Text[2]->setText("edited");
    // Closing drops "edited", so SaveData after the close writes the earlier "saved" value and the
    // default position.
    f.closeBox();
    EXPECT_FALSE(f.isLoaded());
    f.SaveData();
    EXPECT_TRUE(ts.settingsText("textmessage.ini").contains("TEXT3=saved\n"));
    EXPECT_TRUE(ts.settingsText("textmessage.ini").endsWith("LEFT=300\nTOP=300\n"));
}

TEST_F(Presets, SendLoadsAClosedChatWindow) {
    Form116& f = p();
    chat().ensureLoaded();
    chat().closeBox();
    ASSERT_FALSE(chat().isLoaded());
    f.Text[5]->setText("back soon");
    // Sending while the chat window is closed loads and shows it, and the line goes out stamped.
    f.Command[5]->click();
    EXPECT_TRUE(chat().isVisible());
    EXPECT_EQ(sent(), QStringList{"(09:05) >back soon"});
}
