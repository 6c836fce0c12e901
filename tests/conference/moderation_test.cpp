// The moderation buttons: what each sends, in which order, what it leaves in the send buffer,
// which windows it shows, and which timed slot it fills.
#include "conference/conference_lines.h"
#include "conference_fixture.h"

#include <optional>

namespace {

// The time prefix expected on notices when Check1 is ticked.
const QString kStamp = "(09:05) ";
using NB = NoticeBody;

// One moderation button press: the input-box answer if any, the box settings, the talker, then the
// lines, buffer, windows and timed slots expected afterwards.
struct ModerationCase {
    const char* what;
    const char* button;
    std::optional<QString> answer; // the input box's answer ("cancel"); unset: no input box
    // Check1: 1 puts kStamp before the notices, 0 leaves them bare.
    int check1 = 1;
    int timed = 1; // the button's timed box
    // Text1, the station the talker buttons act on.
    QString talker = "K1ABC";
    QStringList lines;
    QString leftOver; // sTextSay afterwards
    bool chatShown = false;
    bool bansShown = false;
    QString unmuteSlot; // Form321.Text4 with StopClock1 ticked ("" = slot 1 left free)
    QString unbanSlot;  // Form321.Text9 with StopClock4 ticked
};
void PrintTo(const ModerationCase& c, std::ostream* os) {
    *os << c.what;
}

// Each instance receives one ModerationCase through GetParam.
class Moderation : public ConferenceFixture, public ::testing::WithParamInterface<ModerationCase> {};

// The button's timed box.
Ctl<CheckBox>* timedBox(Form6& f, const QString& button) {
    // Only these four buttons have a timed box; for the rest nullptr tells the test to skip that
    // setting.
    if (button == "Command41") return &f.Check5;
    if (button == "Command47") return &f.Check6;
    if (button == "Command48") return &f.Check7;
    if (button == "Ban") return &f.Check8;
    return nullptr;
}

} // namespace

// Admin is enabled first so that every button passes the gate.
TEST_P(Moderation, SendsItsLinesInOrder) {
    const ModerationCase& c = GetParam();
    Form6& f = loaded();
    adminEnabled();
    f.Check1->setValue(c.check1);
    if (auto* box = timedBox(f, c.button)) (*box)->setValue(c.timed);
    f.Text1->setText(c.talker);
    ts.suite->messages().TextTX->setText("typing");
    // Queued before the click so that the button's input box takes it as its answer.
    if (c.answer) ts.dialogs.queue(*c.answer);
    // Buttons are looked up by control name, so a case names its button as a string.
    static_cast<CommandButton*>(f.findControl(c.button))->click();

    EXPECT_EQ(sent(), c.lines);
    EXPECT_EQ(f.sTextSay, c.leftOver);
    EXPECT_EQ(ts.suite->messages().isVisible(), c.chatShown);
    Form321& bans = ts.suite->form321();
    // A case that never loads the timed-bans window expects it not shown.
    EXPECT_EQ(bans.isLoaded() && bans.isVisible(), c.bansShown);
    // Cases with an answer expect exactly one input box, titled "Tarvelo"; the rest expect no
    // dialog at all.
    if (c.answer) {
        ASSERT_EQ(ts.dialogs.shown().size(), 1u);
        EXPECT_EQ(ts.dialogs.shown()[0].kind, ScriptedDialogs::Shown::Input);
        EXPECT_EQ(ts.dialogs.shown()[0].title, "Tarvelo");
    } else {
        EXPECT_TRUE(ts.dialogs.shown().empty());
    }
    // Slot 1 of the unmute slots and slot 1 of the unban slots are checked only once the window
    // exists; an empty expected call means the slot stays free.
    if (bans.isLoaded()) {
        EXPECT_EQ(bans.StopClock1->value(), c.unmuteSlot.isEmpty() ? 0 : 1);
        EXPECT_EQ(bans.Text4->text(), c.unmuteSlot);
        EXPECT_EQ(bans.StopClock4->value(), c.unbanSlot.isEmpty() ? 0 : 1);
        EXPECT_EQ(bans.Text9->text(), c.unbanSlot);
    }
    EXPECT_EQ(ts.suite->messages().TextTX->text(), "typing") << "the sysop's typing stays";
}

// Check1 at 0 drops kStamp from notices, and Command44 leaves it off even at 1. Disconnect keeps
// the answer's leading space, giving two spaces. Command46 sends its unmute twice. A timed Ban
// sends its notice before ".disc" and ".ban add". Command44 and Mute_Message send only the notice.
// An empty Ban answer or "cancel" sends nothing, though the Command48 and Mute_Station windows
// still open.
INSTANTIATE_TEST_SUITE_P(
    Buttons, Moderation,
    ::testing::Values(
        ModerationCase{"Mute", "Mute", {}, 1, 1, "K1ABC", {".mute ."}, ".mute .", true},
        ModerationCase{"Command55", "Command55", {}, 1, 1, "K1ABC", {".disconnect ."}, ".disconnect .", true},
        ModerationCase{"Command56", "Command56", {}, 1, 1, "K1ABC", {".disconnect ."}, ".disconnect .", true},
        ModerationCase{"Command57", "Command57", {}, 1, 1, "K1ABC", {".disconnect ."}, ".disconnect .", true},
        ModerationCase{"Command42", "Command42", {}, 1, 1, "K1ABC", {".unmute -a"}, ".unmute -a", true},
        ModerationCase{"Unmute_All", "Unmute_All", {}, 1, 1, "K1ABC", {".unmute -a"}, ".unmute -a", true},
        ModerationCase{"Command29", "Command29", {}, 1, 1, "K1ABC", {".unmute -a"}, ".unmute -a"},
        ModerationCase{"Command1 unstamped box",
                       "Command1",
                       {},
                       0,
                       1,
                       "K1ABC",
                       {".mute . -p", AdminNotice::quoted(NB::PersistentMuteTalker, "K1ABC", kStamp)},
                       ""},
        ModerationCase{"Command41 untimed", "Command41", {}, 1, 0, "K1ABC", {".mute ."}, ".mute .", true},
        ModerationCase{"Command41 timed",
                       "Command41",
                       {},
                       0,
                       1,
                       "K1ABC",
                       {".mute K1ABC", AdminNotice::quoted(NB::TimedMuteTalker, "K1ABC", kStamp)},
                       "",
                       true,
                       true,
                       "K1ABC"},
        ModerationCase{"Command43", "Command43", "k1abc", 1, 1, "K1ABC", {".disconnect k1abc"}, "", true},
        ModerationCase{"Command43 cancelled", "Command43", "cancel", 1, 1, "K1ABC", {}, ""},
        ModerationCase{"Disconnect", "Disconnect", " K1ABC", 1, 1, "K1ABC", {".disconnect  K1ABC"}, ""},
        ModerationCase{"Connect", "Connect", "K2XYZ", 1, 1, "K1ABC", {".connect K2XYZ"}, ".connect K2XYZ"},
        ModerationCase{"Connect cancelled", "Connect", "cancel", 1, 1, "K1ABC", {}, ""},
        ModerationCase{"Ban_Remove", "Ban_Remove", "K2XYZ", 1, 1, "K1ABC", {".ban delete K2XYZ"}, ""},
        ModerationCase{"Command46",
                       "Command46",
                       "K2XYZ",
                       1,
                       1,
                       "K1ABC",
                       {".unmute K2XYZ", ".unmute K2XYZ"},
                       ".unmute K2XYZ"},
        ModerationCase{"Command45 stamped",
                       "Command45",
                       "K2XYZ",
                       1,
                       1,
                       "K1ABC",
                       {".unmute K2XYZ", kStamp + AdminNotice::body(NB::UnmuteTyped, "K2XYZ")},
                       "",
                       true},
        ModerationCase{"Command45 unstamped",
                       "Command45",
                       "K2XYZ",
                       0,
                       1,
                       "K1ABC",
                       {".unmute K2XYZ", "**** K2XYZ **** You have been UnMuted. <<Admin>>"},
                       "",
                       true},
        ModerationCase{"Unmute_Station",
                       "Unmute_Station",
                       "K2XYZ",
                       1,
                       1,
                       "K1ABC",
                       {".unmute K2XYZ -p", kStamp + AdminNotice::body(NB::UnmuteTyped, "K2XYZ")},
                       ""},
        ModerationCase{"Command47 timed",
                       "Command47",
                       "K2XYZ",
                       1,
                       1,
                       "K1ABC",
                       {".mute K2XYZ", kStamp + AdminNotice::body(NB::MuteTyped, "K2XYZ")},
                       "",
                       true,
                       true,
                       "K2XYZ"},
        ModerationCase{"Command47 untimed unstamped",
                       "Command47",
                       "K2XYZ",
                       0,
                       0,
                       "K1ABC",
                       {".mute K2XYZ", AdminNotice::body(NB::MuteTyped, "K2XYZ")},
                       "",
                       true,
                       true},
        ModerationCase{"Command47 cancelled", "Command47", "cancel", 1, 1, "K1ABC", {}, "", false, true},
        ModerationCase{"Command48 timed",
                       "Command48",
                       "K2XYZ",
                       1,
                       1,
                       "K1ABC",
                       {".mute K2XYZ"},
                       ".mute K2XYZ",
                       true,
                       true,
                       "K2XYZ"},
        ModerationCase{"Command48 cancelled", "Command48", "cancel", 1, 1, "K1ABC", {}, "", true, true},
        ModerationCase{"Mute_Station",
                       "Mute_Station",
                       "K2XYZ",
                       1,
                       1,
                       "K1ABC",
                       {".mute K2XYZ -p", kStamp + AdminNotice::body(NB::PersistentMuteTyped, "K2XYZ")},
                       "",
                       false,
                       true},
        ModerationCase{
            "Mute_Station cancelled", "Mute_Station", "cancel", 1, 1, "K1ABC", {}, "", false, true},
        ModerationCase{"Command44 never stamped",
                       "Command44",
                       "K2XYZ",
                       1,
                       1,
                       "K1ABC",
                       {AdminNotice::body(NB::MuteTyped, "K2XYZ")},
                       AdminNotice::body(NB::MuteTyped, "K2XYZ")},
        ModerationCase{"Mute_Message",
                       "Mute_Message",
                       "K2XYZ",
                       1,
                       1,
                       "K1ABC",
                       {AdminNotice::body(NB::MuteTyped, "K2XYZ")},
                       AdminNotice::body(NB::MuteTyped, "K2XYZ"),
                       true},
        ModerationCase{"Ban untimed", "Ban", "K2XYZ", 1, 0, "K1ABC", {".disc K2XYZ", ".ban add K2XYZ"}, ""},
        ModerationCase{"Ban timed unstamped box",
                       "Ban",
                       "K2XYZ",
                       0,
                       1,
                       "K1ABC",
                       {AdminNotice::quoted(NB::TimedBan, "K2XYZ", kStamp), ".disc K2XYZ", ".ban add K2XYZ"},
                       ".ban add K2XYZ",
                       false,
                       true,
                       "",
                       "K2XYZ"},
        ModerationCase{"Ban cancelled", "Ban", "", 1, 1, "K1ABC", {}, ""}),
    [](const auto& info) { return QString(info.param.what).replace(' ', '_').toStdString(); });

// Without admin, every one of these buttons raises exactly one authorization box, sends nothing,
// and never loads the timed-bans window.
TEST_F(ConferenceFixture, ModerationButtonsAreGated) {
    Form6& f = loaded();
    const char* buttons[] = {"Mute",           "Command55", "Command56",  "Command57",    "Command42",
                             "Unmute_All",     "Command29", "Command1",   "Command41",    "Command43",
                             "Disconnect",     "Connect",   "Ban_Remove", "Command46",    "Command45",
                             "Unmute_Station", "Command47", "Command48",  "Mute_Station", "Command44",
                             "Mute_Message",   "Ban",       "Command49",  "Command50",    "Command51",
                             "Command52"};
    for (const char* name : buttons) {
        // Cleared for each button so the check sees only that button's box.
        ts.dialogs.clearShown();
        static_cast<CommandButton*>(f.findControl(name))->click();
        EXPECT_EQ(boxTitles(), QStringList{"Admin Authorization Required"}) << name;
    }
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_FALSE(ts.suite->form321().isLoaded());
}

// Command48 writes its call into the first of the three unmute slots whose StopClock is 0; a value
// of 2 counts as busy just like 1.
TEST_F(ConferenceFixture, HandOffTakesTheFirstFreeSlot) {
    Form6& f = loaded();
    adminEnabled();
    Form321& bans = ts.suite->form321();
    const struct {
        std::array<int, 3> busy; // StopClock1..3 before
        int taken;               // 1..3, 0 = none
    } cases[] = {{{0, 0, 0}, 1}, {{1, 0, 0}, 2}, {{2, 1, 0}, 3}, {{1, 2, 1}, 0}, {{0, 1, 1}, 1}};
    // With {1, 2, 1} no slot is free: the mute still goes out, but every "OLD" call stays.
    for (const auto& c : cases) {
        Ctl<CheckBox>* use[] = {&bans.StopClock1, &bans.StopClock2, &bans.StopClock3};
        Ctl<TextBox>* call[] = {&bans.Text4, &bans.Text6, &bans.Text8};
        // "OLD" in every call box shows which slot, if any, was overwritten.
        for (int i = 0; i < 3; ++i) {
            (*use[i])->setValue(c.busy[size_t(i)]);
            (*call[i])->setText("OLD");
        }
        ts.node.log.clear();
        ts.dialogs.queue("K2XYZ");
        f.Command48->click();
        // The mute goes out first; filling a slot does not decide whether it is sent.
        EXPECT_EQ(sent(), QStringList{".mute K2XYZ"}) << "sent whether or not a slot is free";
        for (int i = 0; i < 3; ++i) {
            const bool taken = c.taken == i + 1;
            EXPECT_EQ((*call[i])->text(), taken ? "K2XYZ" : "OLD") << i;
            EXPECT_EQ((*use[i])->value(), taken ? 1 : c.busy[size_t(i)]) << i;
        }
        EXPECT_TRUE(bans.isVisible());
    }

    // The two un-ban slots in the same way.
    bans.StopClock4->setValue(1);
    // Unban slot 1 is busy, so the first Ban takes slot 2 (Text5 and StopClock5); a second Ban
    // finds both busy and writes nothing.
    ts.dialogs.queue("K3DEF");
    f.Ban->click();
    EXPECT_EQ(bans.Text5->text(), "K3DEF");
    EXPECT_EQ(bans.StopClock5->value(), 1);
    ts.dialogs.queue("K4GHI");
    f.Ban->click();
    EXPECT_EQ(bans.Text5->text(), "K3DEF") << "both busy: nothing written";
}

// The settings are written before the form loads, so the first hand-off loads the timed-bans
// window, which reads TEXT1 and starts Timer1 before the slot is filled.
TEST_F(ConferenceFixture, FirstHandOffLoadsTheTimedBansWindowFirst) {
    ts.writeSettings("ban.ini", "[SETTINGS]\nTEXT1=K9ZZZ\n");
    Form6& f = loaded();
    adminEnabled();
    EXPECT_FALSE(ts.suite->form321().isLoaded());
    ts.dialogs.queue("K2XYZ");
    // Loads the timed-bans window as a side effect of the hand-off.
    f.Command48->click();
    Form321& bans = ts.suite->form321();
    EXPECT_EQ(bans.Text1->text(), "K9ZZZ");
    EXPECT_EQ(bans.Text4->text(), "K2XYZ");
    EXPECT_TRUE(bans.Timer1->enabled());
}

// With Text1 empty or only spaces, Command1 and Command41, timed or not, send nothing, show one
// "No station is talking." message, leave the send buffer empty and take no timed slot.
TEST_F(ConferenceFixture, ButtonsOnTheTalkerTellTheSysopWhenNoStationIsTalking) {
    struct Case {
        const char* button;
        int timed; // Command41's timed box
    };
    const Case buttons[] = {{"Command1", 0}, {"Command1", 1}, {"Command41", 0}, {"Command41", 1}};
    Form6& f = loaded();
    adminEnabled();
    Form321& bans = ts.suite->form321();
    // Empty, one space and three spaces all count as no talker.
    for (const QString& talker : {QString(), QString(" "), QString("   ")}) {
        for (const Case& c : buttons) {
            SCOPED_TRACE(c.button +
                         QString(" timed %1, talker \"%2\"").arg(c.timed).arg(talker).toStdString());
            // Only Command41 reads Check5; for Command1 the two rows differ in nothing else.
            f.Check5->setValue(c.timed);
            f.Text1->setText(talker);
            ts.node.log.clear();
            ts.dialogs.clearShown();
            static_cast<CommandButton*>(f.findControl(c.button))->click();
            // Nothing goes to the node, so the "." target is never sent for a blank talker.
            EXPECT_TRUE(sent().isEmpty());
            EXPECT_EQ(ts.messages(), QStringList({"Tarvelo | No station is talking."}));
            EXPECT_EQ(f.sTextSay, "");
            if (bans.isLoaded()) {
                for (auto* slot : {&bans.StopClock1, &bans.StopClock2, &bans.StopClock3})
                    EXPECT_EQ((*slot)->value(), 0);
                EXPECT_FALSE(bans.isVisible());
            }
        }
    }
    // A talker named: the buttons act again, and no message is shown.
    f.Text1->setText("K1ABC");
    // Once a talker is named, Command1 sends its persistent mute and shows no message.
    ts.dialogs.clearShown();
    f.Command1->click();
    EXPECT_TRUE(ts.messages().isEmpty());
    EXPECT_EQ(sent().value(0), ".mute . -p");
}
