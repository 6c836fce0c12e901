// DTMF commands keyed on the node's radio side.
#include "conference/conference_lines.h"
#include "conference_fixture.h"

namespace {

// One keyed sequence: an optional setup run after the shared rows are filled, the digits, the
// Check1 value, every line expected to go out in order, and what the send buffer holds afterwards.
struct DtmfCase {
    const char* what;
    std::function<void(Form6&)> setUp;
    QString digits;
    // The value put into Check1; with 1 the mute notice is expected to carry the "(09:05) "
    // prefix, with 0 it goes out bare.
    int stamp;
    QStringList lines;
    QString leftOver; // sTextSay afterwards
};
// Makes gtest print a failing case by its description.
void PrintTo(const DtmfCase& c, std::ostream* os) {
    *os << c.what;
}

// Each instance receives one DtmfCase through GetParam.
class Dtmf : public ConferenceFixture, public ::testing::WithParamInterface<DtmfCase> {};

// Built with the same helper the code under test is expected to use, so these checks follow the
// wording of the notice bodies.
const QString kMuteNotice = AdminNotice::body(NoticeBody::MuteByDtmf, "K1ABC");
const QString kUnmuteNotice = AdminNotice::body(NoticeBody::UnmuteByBot, "K1ABC");

} // namespace

// The shared setup gives prefix CCC, mute row 1 for K1ABC with codes 11 and 12, link row 1 for
// k2xyz with codes 21 and 22, unmute-all code 99 and code 00 in Text42; every code that matches
// the keyed digits acts, in the order the cases list.
TEST_P(Dtmf, ActsOnEveryMatchingCodeInOrder) {
    const DtmfCase& c = GetParam();
    Form6& f = loaded();
    f.Check1->setValue(c.stamp);
    f.Text3->setText("CCC");
    f.MuteRows[0]->setText("K1ABC"); // row 1 callsign
    f.MuteRows[5]->setText("11");    // row 1 mute code
    f.MuteRows[10]->setText("12");   // row 1 un-mute code
    f.LinkRows[0]->setText("k2xyz"); // link row 1
    f.LinkRows[5]->setText("21");    // disconnect code
    f.LinkRows[10]->setText("22");   // connect code
    f.Text19->setText("99");
    f.Text42->setText("00");
    // Runs after the defaults so a case can blank or replace any one of them.
    if (c.setUp) c.setUp(f);
    // Set so the last checks can show that DTMF handling leaves the sysop's half-typed chat line
    // alone.
    ts.suite->messages().TextTX->setText("typing");
    ts.node.dtmf(c.digits);
    EXPECT_EQ(sent(), c.lines);
    EXPECT_EQ(f.sTextSay, c.leftOver);
    EXPECT_EQ(ts.suite->messages().TextTX->text(), "typing");
    // No case may raise the authorization box, unlike the window buttons, so DTMF commands do not
    // pass through the admin gate.
    EXPECT_TRUE(boxTitles().isEmpty()) << "never gated";
}

INSTANTIATE_TEST_SUITE_P(
    Codes, Dtmf,
    ::testing::Values(
        DtmfCase{"prefix and node", {}, "CCC12345", 1, {".connect 12345"}, ".connect 12345"},
        DtmfCase{"prefix alone", {}, "CCC", 1, {".connect "}, ".connect "},
        DtmfCase{"shorter than the prefix", {}, "CC", 1, {}, ""},
        DtmfCase{"mute row stamped", {}, "11", 1, {".mute K1ABC", "(09:05) " + kMuteNotice}, ""},
        DtmfCase{"mute row unstamped", {}, "11", 0, {".mute K1ABC", kMuteNotice}, ""},
        DtmfCase{"unmute row", {}, "12", 0, {".unmute K1ABC", kUnmuteNotice}, ""},
        DtmfCase{"mute row without callsign", [](Form6& f) { f.MuteRows[0]->setText(""); }, "11", 1, {}, ""},
        DtmfCase{"same code mutes then unmutes",
                 [](Form6& f) { f.MuteRows[10]->setText("11"); },
                 "11",
                 0,
                 {".mute K1ABC", kMuteNotice, ".unmute K1ABC", kUnmuteNotice},
                 ""},
        DtmfCase{"unmute all", {}, "99", 1, {".unmute -a"}, ".unmute -a"},
        DtmfCase{"disconnect row", {}, "21", 1, {".disconnect k2xyz"}, ""},
        DtmfCase{"connect row in capitals", {}, "22", 1, {".connect K2XYZ"}, ".connect K2XYZ"},
        DtmfCase{"connect row without callsign",
                 [](Form6& f) { f.LinkRows[0]->setText(""); },
                 "22",
                 1,
                 {".connect "},
                 ".connect "},
        DtmfCase{"talker twice", {}, "00", 1, {".disconnect .", ".disconnect ."}, ""},
        DtmfCase{"prefix that is also a code",
                 [](Form6& f) { f.Text19->setText("CCC9"); },
                 "CCC9",
                 1,
                 {".connect 9", ".unmute -a"},
                 ".unmute -a"},
        DtmfCase{"codes compare letter case", [](Form6& f) { f.Text19->setText("a1"); }, "A1", 1, {}, ""},
        DtmfCase{"empty prefix never matches", [](Form6& f) { f.Text3->setText(""); }, "12345", 1, {}, ""},
        DtmfCase{"empty digits do nothing",
                 [](Form6& f) {
                     f.Text3->setText("");
                     f.Text19->setText("");
                 },
                 "",
                 1,
                 {},
                 ""},
        DtmfCase{"profile code, then the rest compare xx",
                 [](Form6& f) {
                     // Once "*222*" is taken as a profile code, the remaining codes are compared
                     // against "xx", so Text19 set to "xx" fires unmute-all.
                     f.Text19->setText("xx");
                     f.Conference2->setText("");
                 },
                 "*222*",
                 1,
                 {".unmute -a"},
                 ".unmute -a"}),
    [](const auto& info) {
        // gtest test names accept only letters, digits and underscores, so spaces and commas are
        // replaced.
        return QString(info.param.what).replace(' ', '_').replace(',', '_').toStdString();
    });

// "*333*" is expected to pick profile 3: Option3 and Option6 set, Conference3 shown in place of
// Conference, the listing box cleared, and all stations dropped before relinking to that profile's
// conference.
TEST_F(ConferenceFixture, DtmfProfileCodeSelectsAndRelinks) {
    Form6& f = loaded();
    f.Conference3->setText("*kel*");
    link("K1ABC");
    f.Text35->setText("listing");
    ts.node.dtmf("*333*");
    EXPECT_TRUE(f.Option3->value());
    EXPECT_TRUE(f.Option6->value());
    EXPECT_TRUE(f.Conference3->visible());
    EXPECT_FALSE(f.Conference->visible());
    EXPECT_TRUE(f.Option1->enabled());
    EXPECT_EQ(f.Text35->text(), "");
    // Conference3 holds "*kel*", yet the connect action names "*KEL*", so the name is upper-cased
    // on the way out.
    EXPECT_EQ(actions(), (QStringList{"DisconnectAllStations", "ConnectStation *KEL* true"}));
    ts.node.dtmf("*111*");
    EXPECT_FALSE(f.Option1->enabled());
}

TEST_F(ConferenceFixture, DtmfTogglesStayConnected) {
    Form6& f = loaded();
    // Each pair is StayCon1 before and after keying "**##": 1 turns into 0, while 0 and 2 both
    // turn into 1.
    for (auto [before, after] : {std::pair{0, 1}, std::pair{1, 0}, std::pair{2, 1}}) {
        f.StayCon1->setValue(before);
        ts.node.dtmf("**##");
        EXPECT_EQ(f.StayCon1->value(), after);
    }
    // The toggle changes only the form; no command goes to the node.
    EXPECT_TRUE(sent().isEmpty());
}

// Pending events run before the digits are matched, and the matching then works on its own copy of
// the digits.
TEST_F(ConferenceFixture, DtmfWorksOnItsOwnCopyAfterTheEventsDue) {
    Form6& f = loaded();
    f.Text19->setText("99");
    f.Text42->setText("00");
    // A line queued before the digits arrive runs first and does not change what was keyed.
    ts.time.singleShot(0, [&] { f.Text19->setText("98"); });
    // The queued change of Text19 to "98" has already run, so the keyed "99" matches no code.
    ts.node.dtmf("99");
    EXPECT_TRUE(sent().isEmpty()) << "the code changed in the pump";
    // Queued before keying "98", so "00" is handled first.
    ts.time.singleShot(0, [&] { ts.node.dtmf("00"); });
    ts.node.dtmf("98");
    // The two ".disconnect ." lines come from the queued "00" and precede ".unmute -a", which
    // shows the keyed "98" was matched after the pump had run.
    EXPECT_EQ(sent(), (QStringList{".disconnect .", ".disconnect .", ".unmute -a"}));
}
