// The friends tool: its gate, the "Con/Disc" buttons, the minute tick and palvoro.ini.
#include "support/fixture.h"

#include "app/all_windows.h"

#include <gtest/gtest.h>

namespace {

// The fixture hides the friends window, stops the engine timers and the conference controller's
// one-second clear, opens the gate, puts text in the listing and empties the log, so each test
// sees only the actions it causes itself.
struct Friends : ::testing::Test {
    Friends() {
        friends.Hide();
        // The engine's labels are set by hand here: its own timers would rewrite them.
        Form1& engine = ts.suite->form1();
        for (auto* t : {&engine.Timer1, &engine.Timer2, &engine.Timer3, &engine.Timer4, &engine.Beacon8})
            (*t)->setEnabled(false);
        // The conference controller empties its listing each second while no station is
        // connected; here only the friends tool may empty it.
        ts.suite->form6().Timer3->setEnabled(false);
        // Tests start with the gate open; a test that needs it shut calls open again.
        open(true, true);
        ts.suite->form6().Text35->setText("listing");
        ts.node.log.clear();
    }
    // The gate has two inputs: the busy box on Form24, and the engine being idle. Idle is modelled
    // by Label2 matching Label3 at "12.5"; with "3" the two differ.
    void open(bool busyCheck, bool engineIdle) {
        ts.suite->form24().ListAsBusyCheck->setValue(busyCheck ? 1 : 0);
        ts.suite->form1().Label2->setCaption(engineIdle ? "12.5" : "3");
        ts.suite->form1().Label3->setCaption("12.5");
    }
    // Rows are 1-based here and 0-based in the arrays. Stay is the check value, where 2 is greyed.
    void row(int n, const QString& call, int stay) {
        friends.Text[n - 1]->setText(call);
        friends.Check[n - 1]->setValue(stay);
    }
    // The listing is the conference controller's Text35, which the friends tool empties each time
    // it acts.
    QString listing() { return ts.suite->form6().Text35->text(); }
    TestSuite ts;
    Form25& friends = ts.suite->form25();
};

TEST_F(Friends, ClicksAndTicksActOnlyWithTheBusyBoxTickedAndTheEngineIdle) {
    struct Case {
        bool busyCheck, engineIdle, acts;
    } cases[] = {{false, true, false}, {false, false, false}, {true, false, false}, {true, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.busyCheck << c.engineIdle);
        open(c.busyCheck, c.engineIdle);
        row(1, "K1ABC-R", 1);
        ts.suite->form6().Text35->setText("listing");
        ts.node.log.clear();
        friends.Command[0]->click();
        EXPECT_EQ(ts.node.actions("Form25"),
                  c.acts ? QStringList{"ConnectStation K1ABC-R true"} : QStringList{});
        EXPECT_EQ(listing(), c.acts ? "" : "listing");

        // The tick: a closed gate forgets it; the next open tick acts.
        ts.advance(1000); // the station linked by the click
        // Unlinking again lets the minute tick find row 1 unlinked and connect it.
        ts.node.stations.clear();
        ts.suite->form6().Text35->setText("listing");
        ts.node.log.clear();
        // That makes 61 s since the fixture loaded the window, past its first minute tick.
        ts.advance(60000);
        EXPECT_EQ(ts.node.actions("Form25"),
                  c.acts ? QStringList{"ConnectStation K1ABC-R true"} : QStringList{});
        EXPECT_EQ(listing(), c.acts ? "" : "listing");
        ts.node.stations.clear();
    }
}

TEST_F(Friends, ConDiscConnectsOrDisconnectsTheRowsStation) {
    struct Case {
        const char* call;
        bool linked;
        const char* failing;
        QStringList actions;
        const char* listing;
        bool reported;
    } cases[] = {
        {"", false, "", {}, "listing", false},
        {"K1ABC-R", true, "", {"DisconnectStation K1ABC-R"}, "", false},
        {"K1ABC-R", false, "", {"ConnectStation K1ABC-R true"}, "", false},
        {" k1abc ", false, "", {"ConnectStation  k1abc  true"}, "", false}, // untrimmed, as written
        {"K1ABC-R", false, "ConnectStation", {}, "", false},                // a failed connect is ignored
        {"K1ABC-R", false, "IsStationConnected", {}, "", true},
        {"K1ABC-R", true, "DisconnectStation", {}, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.call) + "/" + c.failing);
        // Each case gets a fresh suite, so failing sets and logs do not carry over. Only the busy
        // box is set, and the expected actions show the gate open with the engine labels as the
        // suite starts them.
        TestSuite t;
        t.suite->form24().ListAsBusyCheck->setValue(1);
        Form25& f = t.suite->form25();
        // Index 4 is row 5; Command[4] is that row's Con/Disc button.
        f.Text[4]->setText(c.call);
        t.suite->form6().Text35->setText("listing");
        if (c.linked) t.node.stations.push_back({c.call, ""});
        // An empty string means no operation fails.
        if (*c.failing) t.node.failing.insert(c.failing);
        t.node.log.clear();
        f.Command[4]->click();
        // A failing IsStationConnected or DisconnectStation is reported, but a failing
        // ConnectStation is not. The listing is emptied in every case except the blank callsign.
        EXPECT_EQ(t.node.actions("Form25"), c.actions);
        EXPECT_EQ(t.suite->form6().Text35->text(), c.listing);
        EXPECT_EQ(t.suite->failureCount() > 0, c.reported);
    }
}

TEST_F(Friends, TheMinuteTickConnectsStayConRowsInOrderAndNeverDisconnects) {
    row(1, "K1AAA-R", 1); // not linked: connected
    row(2, "K2BBB-R", 1); // linked: nothing asked of it
    row(3, "K3CCC-R", 0); // not staying
    row(4, "", 1);        // no callsign
    row(5, "K5EEE-R", 2); // greyed counts as unticked
    row(7, "K7GGG-R", 1);
    ts.node.stations.push_back({"K2BBB-R", ""});
    // 59999 ms then 1 ms puts the first tick at exactly 60000 ms after load.
    ts.advance(59999);
    EXPECT_TRUE(ts.node.actions("Form25").isEmpty()) << "the first tick comes a minute after the load";
    ts.advance(1);
    // Only rows 1 and 7 connect. Row 2 is linked, row 3 unticked, row 4 blank and row 5 greyed;
    // row 6 is left empty by the fixture.
    EXPECT_EQ(ts.node.actions("Form25"),
              (QStringList{"ConnectStation K1AAA-R true", "ConnectStation K7GGG-R true"}));
    EXPECT_EQ(listing(), "");

    // Failing steps are passed over row by row; a station that cannot be asked is not connected.
    ts.node.stations.clear();
    ts.node.log.clear();
    // With no station linked, rows 1, 2 and 7 are each asked before the connect. Each failing
    // connect is skipped without a report, and the next row is still tried.
    ts.node.failing.insert("ConnectStation");
    ts.advance(60000);
    EXPECT_EQ(ts.suite->failureCount(), 0);
    int asked = 0;
    for (const auto& op : ts.node.log)
        asked += op.window == "Form25" && op.op == "IsStationConnected";
    EXPECT_EQ(asked, 3);
    // Assigning replaces the set, so only IsStationConnected fails now; no connect follows a
    // failed ask.
    ts.node.failing = {"IsStationConnected"};
    ts.node.log.clear();
    ts.advance(60000);
    EXPECT_TRUE(ts.node.actions("Form25").isEmpty());
    EXPECT_EQ(ts.suite->failureCount(), 0);
}

TEST(FriendsSettings, KeysMatchInAnyLetterCaseAndAreWrittenInCapitals) {
    TestSuite ts;
    // The keys are written in lower and mixed case, and Check10 holds 7, a value outside the check
    // box's range.
    ts.writeSettings("palvoro.ini", "[SETTINGS]\ntext1=k1abc\ncheck1=1\nTEXT10=K0XYZ\nCheck10=7\n");
    Form25& f = ts.suite->form25();
    EXPECT_EQ(f.Text[0]->text(), "k1abc") << "text the program writes stands as written";
    EXPECT_EQ(f.Check[0]->value(), 1);
    EXPECT_EQ(f.Text[9]->text(), "K0XYZ");
    EXPECT_EQ(f.Check[9]->value(), 0) << "a value a check box cannot hold leaves it unticked";
    EXPECT_EQ(f.Text[1]->text(), "") << "never the design text";
    f.SaveIt->click();
    const QString saved = ts.settingsText("palvoro.ini");
    EXPECT_TRUE(saved.contains("TEXT1=k1abc")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("CHECK1=1"));
    EXPECT_TRUE(saved.contains("CHECK10=0"));
    // Exactly twenty key lines are written, CHECK10=0 among them for the row read with 7.
    EXPECT_EQ(saved.count('='), 20);
}

TEST(FriendsSettings, WithoutAFileTheRowsAreEmptyAndUnticked) {
    TestSuite ts;
    Form25& f = ts.suite->form25();
    for (int i = 0; i < Form25::kRows; ++i) {
        EXPECT_EQ(f.Text[i]->text(), "");
        EXPECT_EQ(f.Check[i]->value(), 0);
        EXPECT_EQ(f.Command[i]->caption(), "Con/Disc");
        EXPECT_EQ(f.Check[i]->caption(), "Stay Con");
    }
    EXPECT_TRUE(f.Text[0]->upperCase()) << "typed letters appear as capitals";
    f.Show();
    // EndAndSave only hides the window: the timer keeps running and no file is written.
    f.EndAndSave->click();
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(f.Timer1->enabled()) << "hidden, the tick runs on";
    EXPECT_TRUE(ts.settingsText("palvoro.ini").isEmpty()) << "Hide saves nothing";
}

} // namespace
