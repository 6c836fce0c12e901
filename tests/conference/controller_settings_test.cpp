// The conference controller's settings file and its load: defaults, the round trip, the
// selected profile, and the log-on to a conference the node is already linked to.
#include "conference_fixture.h"

// With no wardulo.ini the defaults apply: Option1 is selected, with Option4 mirroring it. Every
// listed check is ticked, Check4 is not among them, Timer7 starts off, and the window's left edge
// is 300.
TEST_F(ConferenceFixture, WithoutSettingsFileTheDefaultsLoad) {
    Form6& f = loaded();
    EXPECT_TRUE(f.Option1->value());
    // Addresses of the box members let one list hold them; each is dereferenced to reach its
    // control.
    for (auto* o : {&f.Option2, &f.Option3, &f.Option9})
        EXPECT_FALSE((*o)->value());
    EXPECT_EQ(f.Conference3->text(), "Conference 3");
    EXPECT_EQ(f.ProfilePasswordBox4->text(), "QbjwdSozujvyz9");
    // The member's name() labels a failing check so the report says which box was wrong.
    for (auto* c : {&f.Check1, &f.Check2, &f.Check3, &f.Check5, &f.Check6, &f.Check7, &f.Check8})
        EXPECT_EQ((*c)->value(), 1) << (*c).name().toStdString();
    EXPECT_TRUE(f.Option7->value());
    EXPECT_FALSE(f.Option8->value());
    EXPECT_EQ(f.BeaconPeriod2->text(), "10");
    EXPECT_EQ(f.Text3->text(), "CCC");
    EXPECT_EQ(f.Text43->text(), "**##");
    EXPECT_EQ(f.Text44->text(), "*444*");
    EXPECT_EQ(f.MuteRows[0]->text(), "");
    EXPECT_EQ(f.Station4->text(), "ENTER_CALLSIGN");
    EXPECT_EQ(f.Hour00->text(), "24");
    EXPECT_EQ(f.Mins22->text(), "00");
    EXPECT_EQ(f.Thur->value(), 0);
    EXPECT_EQ(f.left(), 300);
    EXPECT_EQ(f.Text36->text(), "Admin Disabled");
    EXPECT_EQ(f.Text36->backColor(), vbcolor::Red);
    EXPECT_EQ(f.caption(), "Tarvelo    W1AW-L   v1.3.0             Conference Controller");
    EXPECT_EQ(f.SSTab1->tabs(), 3);
    EXPECT_EQ(f.SSTab1->tab(), 0);
    EXPECT_TRUE(f.Conference->visible());
    EXPECT_FALSE(f.Conference2->visible());
    EXPECT_TRUE(f.Option4->value()) << "the mirror follows the selection";
    EXPECT_TRUE(f.Timer1->enabled() && f.Timer4->enabled() && f.Timer8->enabled());
    EXPECT_FALSE(f.Timer7->enabled());
}

// SaveData puts Conference2 and Station3 into capitals in the boxes themselves as well as in the
// file. The reload then proves each stored value comes back, except Check6, which is not written.
TEST_F(ConferenceFixture, SaveWritesEveryKeyInOrderAndTheNamesInCapitals) {
    Form6& f = loaded();
    f.Conference2->setText("*kelmora*");
    f.Station3->setText("k1abc");
    f.MuteRows[5]->setText("12#");
    f.Check1->setValue(0);
    f.Option3->setValue(true);
    f.Thur2->setValue(1);
    f.Check6->setValue(0);
    f.move(450, 600);
    f.SaveData();
    EXPECT_EQ(f.Conference2->text(), "*KELMORA*") << "the box shows the stored form at once";
    EXPECT_EQ(f.Station3->text(), "K1ABC");

    QStringList keys;
    // Blank lines are skipped, and the "[SETTINGS]" header has no '=' so it is not counted. Each
    // key is the text before the first '='.
    for (const QString& line : ts.settingsText("wardulo.ini").split('\n', Qt::SkipEmptyParts))
        if (line.contains('=')) keys << line.section('=', 0, 0);
    // The exact count guards the slices below: 86 keys, ending with LEFT and TOP at positions 84
    // and 85.
    ASSERT_EQ(keys.size(), 86);
    EXPECT_EQ(keys.mid(0, 8),
              (QStringList{"TEXT3", "TEXT43", "TEXT39", "TEXT40", "TEXT41", "TEXT44", "TEXT4", "TEXT5"}));
    EXPECT_EQ(keys.mid(37, 10), (QStringList{"TEXT42", "CHECK1", "CHECK2", "CHECK3", "CHECK5", "OPTION7",
                                             "OPTION8", "PASSWORD", "CONFERENCE", "PASSWORD2"}));
    EXPECT_EQ(keys.mid(52, 10), (QStringList{"STATION3", "STATION4", "STAYCON1", "AUTOENTER", "BEACONPERIOD2",
                                             "OPTION1", "OPTION2", "OPTION3", "OPTION9", "CHECK4"}));
    EXPECT_EQ(keys.mid(62, 12), (QStringList{"SUN2", "MON2", "TUE2", "WED2", "THUR2", "FRI2", "SAT2", "HOUR2",
                                             "MINS2", "HOUR22", "MINS22", "SUN"}));
    EXPECT_EQ(keys.mid(80), (QStringList{"HOUR", "MINS", "HOUR00", "MINS00", "LEFT", "TOP"}));
    const QString text = ts.settingsText("wardulo.ini");
    EXPECT_TRUE(text.contains("CONFERENCE2=*KELMORA*"));
    EXPECT_TRUE(text.contains("OPTION3=True"));
    EXPECT_TRUE(text.contains("OPTION1=False"));

    // Unloading and loading again reads every value back from the file just written.
    f.unload();
    f.ensureLoaded();
    EXPECT_EQ(f.Conference2->text(), "*KELMORA*");
    EXPECT_EQ(f.MuteRows[5]->text(), "12#");
    EXPECT_EQ(f.Check1->value(), 0);
    EXPECT_TRUE(f.Option3->value());
    EXPECT_FALSE(f.Option1->value());
    // Conference3 shows because Option3 is the stored selection, as Conference shows for Option1
    // by default.
    EXPECT_TRUE(f.Conference3->visible());
    EXPECT_EQ(f.Thur2->value(), 1);
    EXPECT_EQ(f.Check6->value(), 1) << "not stored: ticked at every load";
    EXPECT_EQ(f.left(), 450);
    EXPECT_EQ(f.top(), 600);
}

// The file is emptied between the two saves, so the second check can only pass if the tab double
// click itself wrote it.
TEST_F(ConferenceFixture, SaveButtonAndTabDoubleClickSave) {
    Form6& f = loaded();
    f.Command12->click();
    EXPECT_TRUE(ts.settingsText("wardulo.ini").contains("TEXT3=CCC"));
    ts.writeSettings("wardulo.ini", "");
    f.SSTab1->onDblClick();
    EXPECT_TRUE(ts.settingsText("wardulo.ini").contains("TEXT3=CCC"));
}

// Keys match in any case. A 300-character value is cut to 255. A present, empty key sets an empty
// box, while values that do not parse as numbers leave the defaults: Check4 stays 0 and left stays
// 300.
TEST_F(ConferenceFixture, StoredValuesLoadWhateverTheKeyCaseAndLength) {
    ts.writeSettings("wardulo.ini", "[SETTINGS]\nCheck1=0\ncheck3=0\nCONFERENCE=" + QString(300, 'A') +
                                        "\nTEXT19=\nCHECK4=x\nLEFT=abc\n");
    Form6& f = loaded();
    EXPECT_EQ(f.Check1->value(), 0);
    EXPECT_EQ(f.Check3->value(), 0);
    EXPECT_EQ(f.Conference->text(), QString(255, 'A'));
    EXPECT_EQ(f.Text19->text(), "") << "present and empty";
    EXPECT_EQ(f.Check4->value(), 0) << "a word where a number belongs leaves the default";
    EXPECT_EQ(f.left(), 300);
}

namespace {

// The stored OPTION lines, and the expected state of Option1, Option2, Option3 and Option9 after
// loading them.
struct OptionCase {
    const char* what;
    QString stored; // OPTION1..OPTION9 lines
    std::array<bool, 4> selected;
};
void PrintTo(const OptionCase& c, std::ostream* os) {
    *os << c.what;
}

class OptionLoad : public ConferenceFixture, public ::testing::WithParamInterface<OptionCase> {};

} // namespace

// Option4, Option5, Option6 and Option10 must mirror the four selection options one for one.
TEST_P(OptionLoad, SelectsTheLastSetProfile) {
    ts.writeSettings("wardulo.ini", "[SETTINGS]\n" + GetParam().stored);
    Form6& f = loaded();
    const std::array<bool, 4> got{f.Option1->value(), f.Option2->value(), f.Option3->value(),
                                  f.Option9->value()};
    EXPECT_EQ(got, GetParam().selected);
    const std::array<bool, 4> mirror{f.Option4->value(), f.Option5->value(), f.Option6->value(),
                                     f.Option10->value()};
    EXPECT_EQ(mirror, GetParam().selected);
}

// 1, True and -1 select; 0, False and "maybe" do not. The later set key wins, so "two set" ends on
// Option3. When none is set, nothing is selected: Option1's default is not restored.
INSTANTIATE_TEST_SUITE_P(
    Values, OptionLoad,
    ::testing::Values(
        OptionCase{"numbers", "OPTION1=0\nOPTION3=1\n", {false, false, true, false}},
        OptionCase{"words", "OPTION1=False\nOPTION9=True\n", {false, false, false, true}},
        OptionCase{"two set", "OPTION1=False\nOPTION2=True\nOPTION3=-1\n", {false, false, true, false}},
        OptionCase{"none set", "OPTION1=False\n", {false, false, false, false}},
        OptionCase{"not a truth value", "OPTION1=maybe\n", {false, false, false, false}}),
    [](const auto& info) { return QString(info.param.what).replace(' ', '_').toStdString(); });

namespace {

// selected maps 1, 2, 3 and 4 to Option1, Option2, Option3 and Option9.
struct LoadLogOn {
    const char* what;
    std::vector<QString> linked; // stations linked before the load
    int autoEnter;
    QStringList sent;
    int selected; // 1..4, 0 = none
};
void PrintTo(const LoadLogOn& c, std::ostream* os) {
    *os << c.what;
}

class LoadLogOnTest : public ConferenceFixture, public ::testing::WithParamInterface<LoadLogOn> {};

} // namespace

// Stations are linked before the load so the load sees them. The profiles hold *ALPHA*, *kelmora*
// in small letters and *KELMORA*. Nothing may be left in sTextSay, and the Messages window must
// stay hidden.
TEST_P(LoadLogOnTest, SelectsTheLinkedProfileAndLogsOnOnce) {
    const LoadLogOn& c = GetParam();
    ts.writeSettings("wardulo.ini",
                     QString("[SETTINGS]\nCONFERENCE2=*ALPHA*\nCONFERENCE3=*kelmora*\nCONFERENCE4=*KELMORA*\n"
                             "AUTOENTER=%1\n")
                         .arg(c.autoEnter));
    for (const auto& s : c.linked)
        link(s);
    form().ensureLoaded();
    EXPECT_EQ(sent(), c.sent);
    EXPECT_EQ(form().sTextSay, "");
    const std::array<bool, 4> got{form().Option1->value(), form().Option2->value(), form().Option3->value(),
                                  form().Option9->value()};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(got[size_t(i)], c.selected == i + 1) << i + 1;
    EXPECT_EQ(ts.suite->messages().isVisible(), false);
}

// An unknown station leaves Option1 with nothing sent. *ALPHA* alone selects Option2, and sends
// one .admin line only when AUTOENTER is 1; with two stations linked it is still selected but
// nothing is sent. *KELMORA* sends two .admin lines in this order, the second matching
// ProfilePasswordBox4's default, and ends on the fourth profile.
INSTANTIATE_TEST_SUITE_P(
    Profiles, LoadLogOnTest,
    ::testing::Values(LoadLogOn{"none linked", {"K1ABC"}, 1, {}, 1},
                      LoadLogOn{"one linked one station", {"*ALPHA*"}, 1, {".admin FmnveLueansgo6"}, 2},
                      LoadLogOn{"auto log on off", {"*ALPHA*"}, 0, {}, 2},
                      LoadLogOn{"two stations", {"*ALPHA*", "K1ABC"}, 1, {}, 2},
                      LoadLogOn{"same conference twice",
                                {"*KELMORA*"},
                                1,
                                {".admin RszspAcalwdpb0", ".admin QbjwdSozujvyz9"},
                                4}),
    [](const auto& info) { return QString(info.param.what).replace(' ', '_').toStdString(); });

// A ConnectedCount that fails is counted once as a failure; the load still finishes with Option2
// selected and its name box shown.
TEST_F(ConferenceFixture, LoadReportsAProfileItCannotAskAboutAndGoesOn) {
    ts.writeSettings("wardulo.ini", "[SETTINGS]\nCONFERENCE2=*ALPHA*\nAUTOENTER=1\n");
    link("*ALPHA*");
    ts.node.failing.insert("ConnectedCount");
    form().ensureLoaded();
    EXPECT_TRUE(form().isLoaded());
    EXPECT_TRUE(form().Option2->value());
    EXPECT_EQ(ts.suite->failureCount(), 1);
    EXPECT_TRUE(form().Conference2->visible()) << "the selected profile is still shown";
}

TEST_F(ConferenceFixture, CloseBoxAsksAndClosingEndsAtOnce) {
    Form6& f = loaded();
    ts.dialogs.queue("No");
    EXPECT_FALSE(ts.ends([&] { f.closeBox(); }));
    EXPECT_TRUE(f.isLoaded());
    ASSERT_EQ(ts.dialogs.shown().size(), 1u);
    EXPECT_EQ(ts.dialogs.shown()[0].text,
              "Quit Conference Controller - Are You Sure ? Remember To Save Any Changes  ");
    ts.dialogs.queue("Yes");
    EXPECT_TRUE(ts.ends([&] { f.closeBox(); }));
    EXPECT_EQ(ts.settingsText("wardulo.ini"), "");
}

// When the host closes, the program ends with no question box shown.
TEST_F(ConferenceFixture, HostClosingEndsWithoutAsking) {
    loaded();
    EXPECT_TRUE(ts.ends([&] { ts.node.closing(); }));
    EXPECT_TRUE(ts.dialogs.shown().empty());
}

// userEdit puts the text in capitals only for Conference and Conference4; Conference2 and
// Conference3 keep small letters.
TEST_F(ConferenceFixture, NameBoxesOfTheFirstAndLastProfileTakeCapitals) {
    Form6& f = loaded();
    for (auto* box : {&f.Conference, &f.Conference2, &f.Conference3, &f.Conference4}) {
        (*box)->setText("x");
        (*box)->userEdit("*kel*");
    }
    EXPECT_EQ(f.Conference->text(), "*KEL*");
    EXPECT_EQ(f.Conference2->text(), "*kel*");
    EXPECT_EQ(f.Conference3->text(), "*kel*");
    EXPECT_EQ(f.Conference4->text(), "*KEL*");
}
