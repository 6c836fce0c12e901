// Selecting a profile, linking and unlinking its conference, and logging on there.
#include "conference_fixture.h"

namespace {

// One row of the select-button test: the profile to press and how to set it up, then the host
// operations, status caption and admin text expected afterwards; `what` also becomes the test name
// once its spaces turn into underscores.
struct SelectCase {
    const char* what;
    // One-based: the test reads `f.profiles()` at index `profile - 1`, so 1 is the first entry and
    // 0 or a number past the last profile would index out of range.
    int profile;  // the select button's profile
    bool setB;    // press the button of set B rather than set A
    QString name; // that profile's name box
    // Stations linked through the fixture, in this order, before the click, so the click finds
    // them already connected.
    std::vector<QString> linked;
    QStringList actions; // acting host operations
    QString status;      // Frame6 and Label9 afterwards
    QString admin;       // Text36 afterwards
};
// Lets gtest print a failing row by its description rather than dumping the struct's bytes.
void PrintTo(const SelectCase& c, std::ostream* os) {
    *os << c.what;
}

// Joins the fixture with the parameter interface so each row passed to `INSTANTIATE_TEST_SUITE_P`
// runs as its own test on a fresh fixture.
class SelectButton : public ConferenceFixture, public ::testing::WithParamInterface<SelectCase> {};

} // namespace

// Seeds the listing, the reply and both status captions with marker text first, so each assertion
// can tell whether the click cleared, rewrote or left that field alone; a status still reading
// "before" means the click painted no status.
TEST_P(SelectButton, SelectsShowsAndTogglesTheLink) {
    const SelectCase& c = GetParam();
    Form6& f = loaded();
    adminEnabled();
    // The select button and name box used below come from this one profile entry.
    auto p = f.profiles()[size_t(c.profile - 1)];
    p.name->setText(c.name);
    f.Text35->setText("listing");
    f.Text2->setText("reply");
    f.Frame6->setCaption("before");
    f.Label9->setCaption("before");
    // The links go in before the click because the click's branch depends on them: in "unlink the
    // linked one" the profile's upper-cased name is already linked, so the click disconnects
    // instead of connecting.
    for (const auto& s : c.linked)
        link(s);
    (c.setB ? p.selectB : p.selectA)->click();

    // The whole list is compared, so order counts: `DisconnectAllStations` must come before
    // `ConnectStation`, and a row with an empty list expects no host operation at all.
    EXPECT_EQ(actions(), c.actions);
    // These hold for every row, including the unlink and empty-name rows where no connect happens.
    EXPECT_TRUE(p.option->value());
    EXPECT_TRUE(p.mirror->value());
    // Only the pressed profile's name box stays visible; streaming `q.number` tells which profile
    // failed.
    for (auto& q : f.profiles())
        EXPECT_EQ(q.name->visible(), q.number == c.profile) << q.number;
    // `Option1` is greyed only when profile 1 itself was pressed.
    EXPECT_EQ(f.Option1->enabled(), c.profile != 1);
    // Both boxes are emptied in every row, even where no host operation is made.
    EXPECT_EQ(f.Text35->text(), "");
    EXPECT_EQ(f.Text2->text(), "");
    EXPECT_EQ(f.Frame6->caption(), c.status);
    EXPECT_EQ(f.Label9->caption(), c.status);
    // The colour is checked only when a connect was started; rows whose status stays "before"
    // assert no colour.
    if (c.status.startsWith("Connecting")) {
        EXPECT_EQ(f.Frame6->foreColor(), vbcolor::Blue);
        EXPECT_EQ(f.Label9->foreColor(), vbcolor::Blue);
    }
    EXPECT_EQ(f.Text36->text(), c.admin);
    // The background follows the text: red for "Admin Disabled", light green for anything else, so
    // the unlink row expects red.
    EXPECT_EQ(f.Text36->backColor(), c.admin == "Admin Disabled" ? vbcolor::Red : vbcolor::LightGreen);
}

// For "link another", profile 3 named "*kelmora*" with K1ABC linked sends a disconnect-all and
// then a connect with the name upper-cased to "*KELMORA*". An empty name sends nothing and leaves
// the status alone. A lone blank is not trimmed: it is sent as the name, which gives
// "ConnectStation   true" and the caption "Connecting  ". The name lambda turns each `what` into a
// gtest name, so every `what` has to stay unique and contain only letters and spaces.
INSTANTIATE_TEST_SUITE_P(
    Buttons, SelectButton,
    ::testing::Values(SelectCase{"link another",
                                 3,
                                 false,
                                 "*kelmora*",
                                 {"K1ABC"},
                                 {"DisconnectAllStations", "ConnectStation *KELMORA* true"},
                                 "Connecting *kelmora*",
                                 "Admin Enabled"},
                      SelectCase{"set B links too",
                                 2,
                                 true,
                                 "*ALPHA*",
                                 {},
                                 {"DisconnectAllStations", "ConnectStation *ALPHA* true"},
                                 "Connecting *ALPHA*",
                                 "Admin Enabled"},
                      SelectCase{"unlink the linked one",
                                 4,
                                 false,
                                 "*kelmora*",
                                 {"*KELMORA*", "K1ABC"},
                                 {"DisconnectStation *KELMORA*"},
                                 "before",
                                 "Admin Disabled"},
                      SelectCase{"profile one greys its option",
                                 1,
                                 false,
                                 "*ONE*",
                                 {},
                                 {"DisconnectAllStations", "ConnectStation *ONE* true"},
                                 "Connecting *ONE*",
                                 "Admin Enabled"},
                      SelectCase{"empty name", 2, false, "", {"K1ABC"}, {}, "before", "Admin Enabled"},
                      SelectCase{"blank name is a name",
                                 2,
                                 false,
                                 " ",
                                 {},
                                 {"DisconnectAllStations", "ConnectStation   true"},
                                 "Connecting  ",
                                 "Admin Enabled"}),
    [](const auto& info) { return QString(info.param.what).replace(' ', '_').toStdString(); });

// `Command17` still connects `Conference`'s name after `DisconnectAllStations` fails; the failed
// operation does not appear in `actions()`, and the suite records no failure.
TEST_F(ConferenceFixture, ConnectBranchCarriesOnPastFailures) {
    Form6& f = loaded();
    f.Conference->setText("*KEL*");
    ts.node.failing.insert("DisconnectAllStations");
    f.Command17->click();
    EXPECT_EQ(actions(), QStringList{"ConnectStation *KEL* true"});
    EXPECT_EQ(ts.suite->failureCount(), 0);
}

// Profile 2's two link buttons each toggle only that profile's station, upper-cased from "*alpha*"
// to "*ALPHA*", while K1ABC stays linked.
TEST_F(ConferenceFixture, LinkTogglesLeaveOtherLinksAndTheStatusAlone) {
    Form6& f = loaded();
    f.Conference2->setText("*alpha*");
    f.Option2->setValue(true);
    link("K1ABC");
    f.Text35->setText("listing");
    // The same connect-then-disconnect pair is run for each button; the log is cleared before
    // every click, so `actions()` holds just that click's operation.
    for (auto* button : {&f.Command13, &f.Log_On_Conf2}) {
        ts.node.log.clear();
        (*button)->click();
        // Timers run between the two clicks; the listing check after the loop shows that running
        // them did not clear `Text35`.
        ts.advance(600);
        EXPECT_EQ(actions(), QStringList{"ConnectStation *ALPHA* true"});
        ts.node.log.clear();
        (*button)->click();
        EXPECT_EQ(actions(), QStringList{"DisconnectStation *ALPHA*"});
        ts.advance(10);
    }
    EXPECT_EQ(f.Text35->text(), "listing");
    // Each button's connect and disconnect cancel out, leaving only K1ABC among the host's
    // stations.
    EXPECT_EQ(ts.node.stations.size(), 1u) << "K1ABC stays linked";

    // A link button acts on its own profile whatever is selected; with nothing selected the
    // selection's toggle does nothing.
    f.Option2->setValue(false);
    // Profile 3's name box is never set here, and its connect goes out as "CONFERENCE 3",
    // upper-cased like every `ConnectStation` name in this file.
    ts.node.log.clear();
    f.Command13->click();
    f.Log_On_Conf3->click();
    EXPECT_EQ(actions(), QStringList{"ConnectStation CONFERENCE 3 true"});
}

// This relies on profile 1 being selected after `loaded()`. Reset reconnects "*KEL*" even though
// it is already linked and `DisconnectAllStations` fails. Unlike the select button it empties only
// `Text35` and keeps `Text2`. Once `Option1` is cleared nothing is selected, and `ResetListing`
// makes no host call.
TEST_F(ConferenceFixture, ResetDropsEveryLinkAndLinksTheSelectedConferenceAgain) {
    Form6& f = loaded();
    f.Conference->setText("*kel*");
    link("*KEL*");
    f.Text35->setText("listing");
    f.Text2->setText("reply");
    ts.node.failing.insert("DisconnectAllStations");
    f.Command40->click();
    EXPECT_EQ(actions(), QStringList{"ConnectStation *KEL* true"});
    EXPECT_EQ(f.Text35->text(), "");
    EXPECT_EQ(f.Text2->text(), "reply");
    f.Option1->setValue(false);
    ts.node.log.clear();
    f.ResetListing();
    EXPECT_TRUE(actions().isEmpty());
}

namespace {

// One log-on row: the profile to select (1-based), the `Check1` value, the button to press, and
// the lines sent plus `Text2` and `sTextSay` expected afterwards.
struct LogOnCase {
    const char* what;
    int selected; // 0 = none
    int stamp;    // Check1
    std::function<void(Form6&)> press;
    QStringList sent;
    QString reply;    // Text2 afterwards
    QString leftOver; // sTextSay afterwards
};
void PrintTo(const LogOnCase& c, std::ostream* os) {
    *os << c.what;
}

class LogOn : public ConferenceFixture, public ::testing::WithParamInterface<LogOnCase> {};

} // namespace

// Every row must also leave the messages window alone: no message box is raised, the text typed in
// `TextTX` survives, `RTB` stays empty and the window stays hidden.
TEST_P(LogOn, SendsTheLineStraightThroughTheHost) {
    const LogOnCase& c = GetParam();
    Form6& f = loaded();
    // With this box empty, the rows that press `Log_On_Admin3` and `Log_On3` expect a bare ".admin
    // " and ".sysop ".
    f.ProfilePasswordBox3->setText("");
    // Clears the default selection of profile 1, so a row with `selected` 0 really has nothing
    // selected.
    f.Option1->setValue(false);
    if (c.selected) f.profiles()[size_t(c.selected - 1)].option->setValue(true);
    f.Check1->setValue(c.stamp);
    f.Text2->setText("reply");
    ts.suite->messages().TextTX->setText("typing");
    c.press(f);
    EXPECT_EQ(sent(), c.sent);
    EXPECT_EQ(f.Text2->text(), c.reply);
    EXPECT_EQ(f.sTextSay, c.leftOver);
    EXPECT_TRUE(boxTitles().isEmpty()) << "never gated";
    EXPECT_EQ(ts.suite->messages().TextTX->text(), "typing");
    EXPECT_EQ(ts.suite->messages().RTB->text(), "");
    EXPECT_FALSE(ts.suite->messages().isVisible());
}

// `Command14` follows the selection: with nothing selected it sends nothing. When stamped it sets
// `Text2` to ".Admin XXXX" and empties `sTextSay`. Unstamped, profiles 1 and 2 still set `Text2`,
// but profile 4 leaves "reply" and keeps the sent line in `sTextSay`. The per-profile buttons
// ignore the selection (the "profile admin" row sends with nothing selected) and never touch
// `Text2`.
INSTANTIATE_TEST_SUITE_P(
    Buttons, LogOn,
    ::testing::Values(
        LogOnCase{"admin button",
                  2,
                  1,
                  [](Form6& f) { f.Command14->click(); },
                  {".admin FmnveLueansgo6"},
                  ".Admin XXXX",
                  ""},
        LogOnCase{"admin button unstamped",
                  1,
                  0,
                  [](Form6& f) { f.Command14->click(); },
                  {".admin YlmgbGlhpfthg"},
                  ".Admin XXXX",
                  ""},
        LogOnCase{"admin button profile 4 unstamped",
                  4,
                  0,
                  [](Form6& f) { f.Command14->click(); },
                  {".admin QbjwdSozujvyz9"},
                  "reply",
                  ".admin QbjwdSozujvyz9"},
        LogOnCase{"admin button profile 4 stamped",
                  4,
                  1,
                  [](Form6& f) { f.Command14->click(); },
                  {".admin QbjwdSozujvyz9"},
                  ".Admin XXXX",
                  ""},
        LogOnCase{
            "admin button nothing selected", 0, 1, [](Form6& f) { f.Command14->click(); }, {}, "reply", ""},
        LogOnCase{"profile admin",
                  0,
                  1,
                  [](Form6& f) { f.Log_On_Admin2->click(); },
                  {".admin FmnveLueansgo6"},
                  "reply",
                  ""},
        LogOnCase{
            "empty password", 1, 1, [](Form6& f) { f.Log_On_Admin3->click(); }, {".admin "}, "reply", ""},
        LogOnCase{"profile sysop",
                  1,
                  1,
                  [](Form6& f) { f.Log_On4->click(); },
                  {".sysop QbjwdSozujvyz9"},
                  "reply",
                  ""},
        LogOnCase{
            "sysop empty password", 1, 1, [](Form6& f) { f.Log_On3->click(); }, {".sysop "}, "reply", ""}),
    [](const auto& info) { return QString(info.param.what).replace(' ', '_').toStdString(); });

namespace {

// One row for the connected event: profile 2's name and selection, the `AutoEnter` value, the
// callsign the event reports, and the lines expected to be sent.
struct ConnectedCase {
    const char* what;
    QString name;  // profile 2's name box
    bool selected; // profile 2 selected
    int autoEnter;
    QString callsign; // from the connected event
    QStringList sent;
};
void PrintTo(const ConnectedCase& c, std::ostream* os) {
    *os << c.what;
}

class AutoLogOn : public ConferenceFixture, public ::testing::WithParamInterface<ConnectedCase> {};

} // namespace

// Two unrelated stations are linked first, so the event comes with other links present. `sTextSay`
// must stay empty even in rows that send a line.
TEST_P(AutoLogOn, LogsOnWhenTheSelectedConferenceConnects) {
    const ConnectedCase& c = GetParam();
    Form6& f = loaded();
    f.Conference2->setText(c.name);
    if (c.selected) f.Option2->setValue(true);
    f.AutoEnter->setValue(c.autoEnter);
    link("K1ABC");
    link("K2XYZ");
    ts.node.linkStation(c.callsign);
    EXPECT_EQ(sent(), c.sent);
    EXPECT_EQ(f.sTextSay, "");
}

// The name match ignores letter case ("*alpha*" matches "*ALPHA*") but not a trailing blank.
// Sending also needs profile 2 selected, `AutoEnter` set to 1 and the event to report that
// profile's callsign rather than another station's.
INSTANTIATE_TEST_SUITE_P(
    Events, AutoLogOn,
    ::testing::Values(ConnectedCase{"same", "*ALPHA*", true, 1, "*ALPHA*", {".admin FmnveLueansgo6"}},
                      ConnectedCase{
                          "other letter case", "*alpha*", true, 1, "*ALPHA*", {".admin FmnveLueansgo6"}},
                      ConnectedCase{"trailing blank", "*ALPHA* ", true, 1, "*ALPHA*", {}},
                      ConnectedCase{"not selected", "*ALPHA*", false, 1, "*ALPHA*", {}},
                      ConnectedCase{"auto log on off", "*ALPHA*", true, 0, "*ALPHA*", {}},
                      ConnectedCase{"another station", "*ALPHA*", true, 1, "K3DEF", {}}),
    [](const auto& info) { return QString(info.param.what).replace(' ', '_').toStdString(); });
