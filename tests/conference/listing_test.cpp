// The listing commands, the window buttons and the gate in front of them.
#include "conference_fixture.h"

namespace {

// One listing button: how to press it, whether the admin gate covers it, what it sends, the mode
// qq0zz ends in, what stays in the send buffer, and whether the chat window is shown.
struct ListingCase {
    const char* what;
    std::function<void(Form6&)> press;
    bool gated;
    QStringList sent;
    int mode;         // qq0zz afterwards (starting from 0)
    QString leftOver; // sTextSay afterwards
    bool chatShown;
};
void PrintTo(const ListingCase& c, std::ostream* os) {
    *os << c.what;
}

// The bool says whether admin is enabled; Combine runs every listing both ways.
class Listing : public ConferenceFixture,
                public ::testing::WithParamInterface<std::tuple<ListingCase, bool>> {};

// Only Stats passes without admin. The ban and muted lists leave the mode at 0, Attributes leaves
// the send buffer empty, and List Users alone enters mode 3 without showing chat.
const ListingCase kListings[] = {
    {"Users", [](Form6& f) { f.Users->click(); }, true, {".users"}, 1, ".users", true},
    {"Admins", [](Form6& f) { f.Admins->click(); }, true, {".admins"}, 1, ".admins", true},
    {"Stats", [](Form6& f) { f.Stats->click(); }, false, {".stats"}, 1, ".stats", true},
    {"Band_List", [](Form6& f) { f.Band_List->click(); }, true, {".ban list"}, 0, ".ban list", true},
    {"Who_Is_Muted", [](Form6& f) { f.Who_Is_Muted->click(); }, true, {".Mute"}, 0, ".Mute", true},
    {"Attributes", [](Form6& f) { f.Command54->click(); }, true, {".users ?"}, 1, "", true},
    {"List_Users", [](Form6& f) { f.Command9->click(); }, true, {".users"}, 3, ".users", false},
};

} // namespace

TEST_P(Listing, AsksTheServerAndSaysWhereTheAnswerGoes) {
    const auto& [c, enabled] = GetParam();
    Form6& f = loaded();
    // Without admin, the listing form is left as loaded.
    if (enabled) adminEnabled();
    ts.suite->messages().TextTX->setText("typing");
    c.press(f);
    // A gated button with admin disabled sends nothing, shows one exclamation box with fixed text,
    // and leaves the mode at 0.
    if (c.gated && !enabled) {
        EXPECT_TRUE(sent().isEmpty());
        EXPECT_EQ(boxTitles(), QStringList{"Admin Authorization Required"});
        EXPECT_EQ(ts.dialogs.shown()[0].text,
                  "Sorry, You are not Authorized to use this admin function. \r\n"
                  "Please log on as Admin or Sysop for your conference and try again.");
        EXPECT_EQ(ts.dialogs.shown()[0].icon, MsgIcon::Exclamation);
        EXPECT_EQ(f.qq0zz, 0);
        return;
    }
    EXPECT_TRUE(boxTitles().isEmpty());
    EXPECT_EQ(sent(), c.sent);
    EXPECT_EQ(f.qq0zz, c.mode);
    EXPECT_EQ(f.sTextSay, c.leftOver);
    EXPECT_EQ(ts.suite->messages().isVisible(), c.chatShown);
    // The frame reads "LOADING" only while a listing is expected into Text2, which is mode 3.
    EXPECT_EQ(f.Frame5->caption(), c.mode == 3 ? "LOADING" : "Connected");
    EXPECT_EQ(ts.suite->messages().TextTX->text(), "typing");
}

// Names join the button's description with "_enabled" or "_disabled".
INSTANTIATE_TEST_SUITE_P(Buttons, Listing,
                         ::testing::Combine(::testing::ValuesIn(kListings), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).what) +
                                    (std::get<1>(info.param) ? "_enabled" : "_disabled");
                         });

// The gate blocks only on the exact text "Admin Disabled"; a trailing space, lower case or an
// empty box all let ".users" through.
TEST_F(ConferenceFixture, GateStopsOnlyOnExactlyAdminDisabled) {
    Form6& f = loaded();
    for (const char* state : {"Admin Disabled ", "admin disabled", ""}) {
        f.Text36->setText(state);
        ts.node.log.clear();
        f.Users->click();
        EXPECT_EQ(sent(), QStringList{".users"}) << state;
    }
    EXPECT_TRUE(boxTitles().isEmpty());
}

// With the Check4 password option on for a selected profile, List Users first logs on with
// ".admin" and its password in mode 1; the ".users" request follows one second later.
TEST_F(ConferenceFixture, ListUsersWithPasswordLogsOnThenAsksASecondLater) {
    Form6& f = loaded();
    ts.suite->messages().Option1->setValue(true); // "Use Chat"
    link("CONFERENCE 3");
    adminEnabled();
    f.Option1->setValue(false);
    f.Option3->setValue(true);
    f.Check4->setValue(1);
    f.Command9->click();
    EXPECT_EQ(sent(), QStringList{".admin RszspAcalwdpb0"});
    EXPECT_EQ(f.qq0zz, 1);
    EXPECT_EQ(f.sTextSay, "");
    EXPECT_EQ(f.Frame5->caption(), "Connected");
    EXPECT_FALSE(ts.suite->messages().isVisible());

    // Another sender in between does not disturb the request.
    f.sTextSay = "something else";
    // Timer7 fires once: it sends ".users", enters mode 3, shows "LOADING" and disables itself, so
    // three more seconds bring no second request.
    ts.advance(1000);
    EXPECT_EQ(sent(), (QStringList{".admin RszspAcalwdpb0", ".users"}));
    EXPECT_EQ(f.qq0zz, 3);
    EXPECT_EQ(f.Frame5->caption(), "LOADING");
    EXPECT_FALSE(f.Timer7->enabled());
    ts.advance(3000);
    EXPECT_EQ(sent().size(), 2) << "one request only";

    // The answer lands in the listing box.
    ts.node.chat("*KEL*>K1ABC K2XYZ");
    // The reply after the conference prefix lands in Text2 under an "Updated" time line, with CRLF
    // endings, and the mode returns to 0.
    EXPECT_EQ(f.Text2->text(), "Updated 09:05:04\r\nK1ABC K2XYZ\r\n");
    EXPECT_EQ(f.Frame5->caption(), "Connected");
    EXPECT_EQ(f.qq0zz, 0);

    // With no profile selected it uses the password it took last time.
    f.Option3->setValue(false);
    // With no profile option set, the password taken on the previous press is sent again.
    ts.node.log.clear();
    f.Command9->click();
    EXPECT_EQ(sent(), QStringList{".admin RszspAcalwdpb0"});
}

// Command2 opens the timed-bans window only with admin enabled; Command7 hides this form but keeps
// it loaded; Command6 clears Text2.
TEST_F(ConferenceFixture, WindowButtonsShowTheirWindows) {
    Form6& f = loaded();
    f.Command3->click();
    EXPECT_TRUE(ts.suite->messages().isVisible());
    f.Command58->click();
    EXPECT_TRUE(ts.suite->form116().isVisible());
    f.Command8->click();
    EXPECT_TRUE(ts.suite->form99().isVisible());
    f.Command2->click();
    EXPECT_FALSE(ts.suite->form321().isLoaded()) << "gated";
    adminEnabled();
    f.Command2->click();
    EXPECT_TRUE(ts.suite->form321().isVisible());

    f.Show();
    f.Command7->click();
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(f.isLoaded());
    f.Text2->setText("reply");
    f.Command6->click();
    EXPECT_EQ(f.Text2->text(), "");
}

// The form is 6010 twips wide and grows to 10155 with the extra panel, the caption following the
// state.
TEST_F(ConferenceFixture, ShowExtraWidensAndNarrows) {
    Form6& f = loaded();
    EXPECT_EQ(f.widthTwips(), 6010);
    f.Command39->click();
    EXPECT_EQ(f.Command39->caption(), "Hide Extra");
    EXPECT_EQ(f.widthTwips(), 10155);
    f.Command39->click();
    EXPECT_EQ(f.Command39->caption(), "Show Extra");
    EXPECT_EQ(f.widthTwips(), 6010);
}

// refreshChat never alters the chat line being typed and always clears RTB; it resets the frame to
// "Connected" only when the typed text is not ".users" and the mode is not 3.
TEST_F(ConferenceFixture, RefreshLeavesTheSysopsTypingAlone) {
    Form6& f = loaded();
    Messages& chat = ts.suite->messages();
    const struct {
        QString typing;
        int mode;
        bool connected;
    } cases[] = {{"half a line", 0, true}, {"", 0, true}, {".users", 0, false}, {"half a line", 3, false}};
    for (const auto& c : cases) {
        chat.TextTX->setText(c.typing);
        f.qq0zz = c.mode;
        f.Frame5->setCaption("LOADING");
        // The frame is set to "LOADING" beforehand so each case shows whether the refresh reset
        // it.
        f.refreshChat();
        EXPECT_EQ(chat.TextTX->text(), c.typing);
        EXPECT_EQ(chat.RTB->text(), "");
        EXPECT_EQ(f.Frame5->caption(), c.connected ? "Connected" : "LOADING") << c.typing.toStdString();
    }
    // A refresh sends nothing from the chat window.
    EXPECT_TRUE(sent("Messages").isEmpty());
}
