// The order of a received line's steps: each step before the display acts on every line,
// whether or not the line is shown, and the replies go out in the order of their steps.
#include "chat_fixture.h"

namespace {

struct StepsCase {
    const char* what;
    QString extraCall; // ExtraCall as the sysop typed it
    QString target;    // Text1, the private panel's target
    bool stopChat;
    QString line;
    QStringList sent;
    bool filed; // in Form126
    bool admin;
    QString privateLog;
    QString shown;
};
void PrintTo(const StepsCase& c, std::ostream* os) {
    *os << c.what;
}

class ReceivedLineSteps : public ChatFixture, public ::testing::WithParamInterface<StepsCase> {};

const QString kRedBoxReply = " Message has been received and left for the W1AW-L's Sysop";
const QString kAck = ":K1XYZ~ Message Received~";

} // namespace

TEST_P(ReceivedLineSteps, RunInOrderBeforeTheLineIsStopped) {
    const StepsCase& c = GetParam();
    Messages& m = loaded();
    m.ExtraCall->setText(c.extraCall);
    m.Text1->setText(c.target);
    m.Option2->setValue(c.stopChat);
    ts.node.chat(c.line);
    EXPECT_EQ(sent(), c.sent);
    EXPECT_EQ(ts.suite->form126().isLoaded(), c.filed);
    EXPECT_EQ(controller().Text36->text() == "Admin Enabled", c.admin);
    EXPECT_EQ(m.Text3->text(), c.privateLog);
    EXPECT_EQ(chatText(), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ReceivedLineSteps,
    ::testing::Values(
        // The extra callsign is put in capitals before the private test, and the built-in word
        // stops only the display.
        StepsCase{"filtered",
                  "n0ext",
                  "",
                  false,
                  "K1XYZ>/chat/ **W1AW-L** By your command :N0EXT~shit",
                  {"Chat-QB v1.3.0", kRedBoxReply, kAck},
                  true,
                  true,
                  "Message From <- K1XYZ>/chat/ **W1AW-L** By your command :N0EXT~shit\r\n",
                  ""},
        StepsCase{"chat stopped",
                  "n0ext",
                  "",
                  true,
                  "K1XYZ>/chat/ **W1AW-L** By your command :N0EXT~bye",
                  {"Chat-QB v1.3.0", kRedBoxReply, kAck},
                  true,
                  true,
                  "Message From <- K1XYZ>/chat/ **W1AW-L** By your command :N0EXT~bye\r\n",
                  ""},
        // The address built from the target box is rebuilt for the line before the private test.
        StepsCase{"addressed through the target box",
                  "",
                  "k9zzz",
                  false,
                  "*CONF*>:W1AW-L>:K9ZZZ~hi",
                  {":*CONF*~ Message Received~"},
                  false,
                  false,
                  "Message From <- *CONF*>:W1AW-L>:K9ZZZ~hi\r\n",
                  "*CONF*>: (09:05) :W1AW-L>:K9ZZZ~hi\r\n"}),
    [](const auto& info) {
        QString n = info.param.what;
        return n.replace(' ', '_').toStdString();
    });
