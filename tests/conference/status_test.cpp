// The status timers (link status, clock and count, stay connected) and the station listing.
#include "conference_fixture.h"

namespace {

// `caption` "" means the captions must stay empty, and then `color` is not checked.
struct StatusCase {
    const char* what;
    int selected; // 0 = none
    std::vector<QString> linked;
    QString caption; // Frame6 and Label9 ("" = left alone)
    uint32_t color;
    QString admin; // Text36 afterwards
};
void PrintTo(const StatusCase& c, std::ostream* os) {
    *os << c.what;
}

class LinkStatus : public ConferenceFixture, public ::testing::WithParamInterface<StatusCase> {};

} // namespace

// Both captions are emptied just before a single 100 ms advance, so any caption seen afterwards
// was painted by that tick.
TEST_P(LinkStatus, PaintsTheSelectedProfileEveryTenthOfASecond) {
    const StatusCase& c = GetParam();
    Form6& f = loaded();
    f.Conference->setText("*one*");
    f.Conference2->setText("*Two*");
    f.Option1->setValue(false);
    if (c.selected) f.profiles()[size_t(c.selected - 1)].option->setValue(true);
    for (const auto& s : c.linked)
        link(s);
    adminEnabled();
    f.Frame6->setCaption("");
    f.Label9->setCaption("");
    ts.advance(100);
    EXPECT_EQ(f.Frame6->caption(), c.caption);
    EXPECT_EQ(f.Label9->caption(), c.caption);
    if (!c.caption.isEmpty()) {
        EXPECT_EQ(f.Frame6->foreColor(), c.color);
        EXPECT_EQ(f.Label9->foreColor(), c.color);
    }
    EXPECT_EQ(f.Text36->text(), c.admin);
    EXPECT_EQ(f.Text36->backColor(), c.admin == "Admin Disabled" ? vbcolor::Red : vbcolor::LightGreen);
}

// A linked caption uses the name as typed ("*Two*") followed by the profile number, in green
// 0x008000; the row with only "*ONE*" linked still expects profile 2 to paint as connected. With
// only K1ABC linked, the disconnected caption carries no name, starts with a blank, is red, and
// switches admin to disabled.
INSTANTIATE_TEST_SUITE_P(
    Ticks, LinkStatus,
    ::testing::Values(
        StatusCase{"selected linked", 2, {"*TWO*"}, "*Two*  Connected 2", 0x008000, "Admin Enabled"},
        StatusCase{"another profile linked", 2, {"*ONE*"}, "*Two*  Connected 2", 0x008000, "Admin Enabled"},
        StatusCase{"none linked", 3, {"K1ABC"}, " Disconnected 3", vbcolor::Red, "Admin Disabled"},
        StatusCase{"nothing selected", 0, {}, "", 0, "Admin Enabled"}),
    [](const auto& info) { return QString(info.param.what).replace(' ', '_').toStdString(); });

// Starting at 09:05:00, the clocks read 09:05:01 after 1.5 s of ticks. Each of profile 2's buttons
// carries its name as typed as its tooltip.
TEST_F(ConferenceFixture, WithNoStationTheBoxesEmptyAndTheTalkerBlanks) {
    Form6& f = loaded();
    f.Conference2->setText("*two*");
    ts.time.setNow(QDateTime(QDate(2026, 12, 14), QTime(9, 5, 0)));
    f.Text35->setText("listing");
    f.Text2->setText("reply");
    link("K1ABC");
    ts.advance(1000);
    EXPECT_EQ(f.HowmanyConnected->caption(), "1");
    EXPECT_EQ(f.Text35->text(), "listing");
    f.Text1->setText("K1ABC");
    ts.advance(500);
    EXPECT_EQ(f.Text1->text(), "K1ABC");
    EXPECT_EQ(f.ShowTime->caption(), "09:05:01");
    EXPECT_EQ(f.ShowTime2->caption(), "09:05:01");
    for (auto* b : {&f.Command18, &f.Command21, &f.Log_On_Conf2})
        EXPECT_EQ((*b)->toolTip(), "*two*") << "as typed";

    // Once no station is left, the count and both boxes are cleared within 500 ms, but the talker
    // box turns to " " only after a further 100 ms.
    ts.node.stations.clear();
    ts.advance(500);
    EXPECT_EQ(f.HowmanyConnected->caption(), "0");
    EXPECT_EQ(f.Text35->text(), "");
    EXPECT_EQ(f.Text2->text(), "");
    ts.advance(100);
    EXPECT_EQ(f.Text1->text(), " ");
}

// With the count and connected queries failing, the clock still advances, the tooltip keeps the
// default name, and the status paints as disconnected, while the suite records no failure.
TEST_F(ConferenceFixture, StatusTimersCarryOnPastFailingHostCalls) {
    Form6& f = loaded();
    f.Text35->setText("listing");
    ts.node.failing.insert("ConnectedCount");
    ts.node.failing.insert("IsStationConnected");
    ts.advance(1000);
    EXPECT_EQ(f.ShowTime->caption(), "09:05:01");
    EXPECT_EQ(f.Command17->toolTip(), "Conference 1");
    EXPECT_EQ(f.Frame6->caption(), " Disconnected 1");
    EXPECT_EQ(ts.suite->failureCount(), 0);
}

namespace {

// One stay-connected row: `stay` is `StayCon1`'s value, `linked` says whether the upper-cased name
// is already connected, and `playing` makes `Form1`'s `Label2` differ from `Label3` ("12" against
// "30").
struct StayCase {
    const char* what;
    int stay;
    QString name;
    bool linked;
    int disconnectAll; // Form24
    bool playing;      // Form1's labels differ
    QStringList actions;
};
void PrintTo(const StayCase& c, std::ostream* os) {
    *os << c.what;
}

class StayConnected : public ConferenceFixture, public ::testing::WithParamInterface<StayCase> {};

} // namespace

// Only operations containing "Station" are compared; 60000 ms covers one minute tick, and the log
// is cleared beforehand so the set-up links don't count.
TEST_P(StayConnected, RelinksOnTheMinuteTick) {
    const StayCase& c = GetParam();
    Form6& f = loaded();
    f.Conference->setText(c.name);
    f.StayCon1->setValue(c.stay);
    if (c.linked) link(c.name.toUpper());
    link("K1ABC");
    ts.suite->form24().DisconnectAll->setValue(c.disconnectAll);
    ts.suite->form1().Label2->setCaption(c.playing ? "12" : "30");
    ts.suite->form1().Label3->setCaption("30");
    ts.node.log.clear();
    ts.advance(60000);
    EXPECT_EQ(actions().filter("Station"), c.actions);
}

// A relink needs `stay` set, a non-empty name and the name not already linked. The only extra
// block is playing together with `DisconnectAll` at 1; either one alone still relinks.
INSTANTIATE_TEST_SUITE_P(
    Minutes, StayConnected,
    ::testing::Values(
        StayCase{"dropped", 1, "*kel*", false, 0, false, {"ConnectStation *KEL* true"}},
        StayCase{"still linked", 1, "*kel*", true, 0, false, {}},
        StayCase{"not asked to stay", 0, "*kel*", false, 0, false, {}},
        StayCase{"empty name", 1, "", false, 0, false, {}},
        StayCase{"news playing for a disconnect all", 1, "*kel*", false, 1, true, {}},
        StayCase{"news idle", 1, "*kel*", false, 1, false, {"ConnectStation *KEL* true"}},
        StayCase{
            "playing without disconnect all", 1, "*kel*", false, 0, true, {"ConnectStation *KEL* true"}}),
    [](const auto& info) { return QString(info.param.what).replace(' ', '_').toStdString(); });

// Each "\r" in the station text becomes "\r\n" in the listing, and one more "\r\n" is added at the
// end. The call after "->" becomes the talker. Text with no "->" line sets the talker to " " and
// puts back the form's fixed caption.
TEST_F(ConferenceFixture, StationTextFillsTheListingAndTheTalker) {
    Form6& f = loaded();
    ts.node.stationText("Conf news\r->K1ABC Ann, Town\rK2XYZ Bob\r");
    EXPECT_EQ(f.Text35->text(), "Conf news\r\n->K1ABC Ann, Town\r\nK2XYZ Bob\r\n\r\n");
    EXPECT_EQ(f.Text1->text(), "K1ABC");
    f.setCaption("changed");
    ts.node.stationText("Conf news\rK2XYZ Bob\r");
    EXPECT_EQ(f.Text1->text(), " ");
    EXPECT_EQ(f.caption(), "Tarvelo    W1AW-L   v1.3.0             Conference Controller");
}

// The main window's fields are looked up by name; `ASSERT_NE` stops the test at the first missing
// one, before any `scriptValue` call on a null control.
TEST_F(ConferenceFixture, StationTextKeepsTheMainWindowsTalkerHistory) {
    Form5& main = ts.suite->form5();
    for (const char* name : {"Text37", "Text2", "Text3", "Text1", "Text35"})
        ASSERT_NE(main.findControl(name), nullptr) << "the main window has no talker field " << name;
    loaded();
    auto text = [&](const char* name) { return main.findControl(name)->scriptValue(); };
    const struct {
        QString stationText;
        QString talker, latest, before, line;
    } steps[] = {
        {"Conf\r->K2XYZ Bob\r", "K2XYZ", "K2XYZ", "", " K2XYZ Bob"},
        {"Conf\r->K1ABC Ann, Town\rK2XYZ Bob\r", "K1ABC", "K1ABC", "K2XYZ", " K1ABC Ann, Town"},
        {"Conf\r->K1ABC Ann\r", "K1ABC", "K1ABC", "K2XYZ", " K1ABC Ann"},
        {"Conf\rK1ABC Ann\r", "K1ABC", "K1ABC", "K2XYZ", " "},
    };
    // The steps depend on each other. `Text3` keeps the previous different talker, so it stays
    // "K2XYZ" while K1ABC repeats. `Text1` is a blank plus the "->" line, or just " " when no such
    // line exists. Meanwhile `Text37` and `Text2` keep the last talker.
    for (const auto& s : steps) {
        ts.node.stationText(s.stationText);
        EXPECT_EQ(text("Text37"), s.talker) << s.stationText.toStdString();
        EXPECT_EQ(text("Text2"), s.latest) << s.stationText.toStdString();
        EXPECT_EQ(text("Text3"), s.before) << s.stationText.toStdString();
        EXPECT_EQ(text("Text1"), s.line) << s.stationText.toStdString();
        EXPECT_EQ(text("Text35"), QString(s.stationText).replace("\r", "\r\n") + "\r\n");
    }
}
