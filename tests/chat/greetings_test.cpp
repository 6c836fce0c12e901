// The greeting tool: what goes out when stations come and go.
#include "chat_fixture.h"

namespace {

// g() loads the greeting window on first use and clears the log, so sends from its load are never
// counted; later calls return it untouched.
struct Greetings : ChatFixture {
    Form10& g() {
        Form10& f = greeter();
        if (!f.isLoaded()) {
            f.ensureLoaded();
            clearLog();
        }
        return f;
    }
    void connect(const QString& call, const QString& name) { ts.node.linkStation(call, name); }
    // The greeting window logs its sends under the name Form10.
    QStringList lines() const { return sent("Form10"); }
    // Seconds of virtual time until the greeting goes out (0 when it never does within 15 s).
    int secondsUntilSent() {
        // Moves virtual time on one second at a time and returns the first second after which any
        // line has been sent, giving up after 15.
        for (int s = 1; s <= 15; ++s) {
            ts.advance(1000);
            if (!lines().isEmpty()) return s;
        }
        return 0;
    }
};

struct GreetingCase {
    const char* what;
    int option;    // 1..10
    int timeStamp; // TimeStamp
    QString name;
    QString line;
};
// Lets gtest print a case by its label.
void PrintTo(const GreetingCase& c, std::ostream* os) {
    *os << c.what;
}

class GreetingLine : public Greetings, public ::testing::WithParamInterface<GreetingCase> {};

} // namespace

TEST_P(GreetingLine, FollowsTheSelectedOption) {
    const GreetingCase& c = GetParam();
    Form10& f = g();
    f.TextTXMessage3->setText("");
    f.TimeStamp->setValue(c.timeStamp);
    f.Option1->setValue(true); // clears option 10
    (c.option == 10  ? f.Option10
     : c.option == 9 ? f.Option9
     : c.option == 3 ? f.Option3
                     : f.Option1)
        ->setValue(true);
    connect("K1ABC-R", c.name);
    // Three seconds covers the default delay of "3".
    ts.advance(3000);
    EXPECT_EQ(lines(), QStringList{c.line});
}

// Option 10 announces the call and the name; options 9 and 1 put the name into fixed texts; option
// 3 uses the text box emptied above and so leaves "Hello Bob " with its trailing blank. TimeStamp
// 1 adds "(09:05) " from the fixture's clock.
INSTANTIATE_TEST_SUITE_P(
    Options, GreetingLine,
    ::testing::Values(
        GreetingCase{"announcement stamped", 10, 1, "Bob", "(09:05) K1ABC-R Bob Connected"},
        GreetingCase{"announcement", 10, 0, "Bob", "K1ABC-R Bob Connected"},
        GreetingCase{
            "message 1", 1, 0, "Bob",
            "Hello Bob Welcome. If I don't answer then I might be away or busy. Please leave a short delay "
            "between Transmission's !"},
        GreetingCase{"message 9 stamped", 9, 1, "Bob", "(09:05) Hello Bob Has Joined The Conference"},
        GreetingCase{"empty name", 9, 0, "", "Hello  Has Joined The Conference"},
        GreetingCase{"empty message", 3, 0, "Bob", "Hello Bob "}),
    [](const auto& info) {
        // gtest test names may not contain blanks, so spaces become underscores.
        QString n = info.param.what;
        return n.replace(' ', '_').toStdString();
    });

TEST_F(Greetings, LoadsHiddenWithItsCaptionAndDefaults) {
    Form10& f = g();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.caption(), "Tarvelo    W1AW-L   v1.3      Text Box Greeting Message");
    EXPECT_TRUE(f.Option10->value());
    EXPECT_EQ(f.UseGreeting->value(), 1);
    EXPECT_EQ(f.TimeStamp->value(), 1);
    EXPECT_EQ(f.Check1->value(), 0);
    EXPECT_EQ(f.BeaconPeriodDelay->text(), "3");
    EXPECT_EQ(f.MaxRand->text(), "10");
    EXPECT_EQ(f.TextTXMessage4->text(), "Has Joined us");
}

// The farewell goes out at once, with no delay, only while Option10 is selected and UseGreeting is
// 1; with option 3, or with UseGreeting 0, nothing is sent.
TEST_F(Greetings, FarewellOnlyInAnnouncementMode) {
    Form10& f = g();
    ts.node.unlinkStation("K1ABC-R");
    EXPECT_EQ(lines(), QStringList{"(09:05) K1ABC-R Disconnected 73's"});
    clearLog();
    f.Option3->setValue(true);
    ts.node.unlinkStation("K1ABC-R");
    EXPECT_TRUE(lines().isEmpty());
    f.Option10->setValue(true);
    f.UseGreeting->setValue(0);
    ts.node.unlinkStation("K1ABC-R");
    EXPECT_TRUE(lines().isEmpty());
}

TEST_F(Greetings, DelayCountsSeconds) {
    struct Case {
        QString delay;
        int seconds;
    } cases[] = {{"3", 3}, {"1", 1}, {"0", 2}, {"", 1}, {"x", 1}, {"5", 5}};
    for (const auto& c : cases) {
        Form10& f = g();
        f.BeaconPeriodDelay->setText(c.delay);
        clearLog();
        connect("K1ABC-R", "Bob");
        EXPECT_EQ(secondsUntilSent(), c.seconds) << "delay \"" << c.delay.toStdString() << "\"";
        // The delay timer is disabled again once the greeting has gone out.
        EXPECT_FALSE(f.Timer2Delay->enabled());
    }
    EXPECT_EQ(greeter().BeaconPeriodDelay->text(), "5");
}

TEST_F(Greetings, ZeroDelayBecomesOne) {
    Form10& f = g();
    f.BeaconPeriodDelay->setText("0");
    connect("K1ABC-R", "Bob");
    // Within two seconds the "0" is rewritten as "1" in both the text box and the seconds caption,
    // and one greeting is sent.
    ts.advance(2000);
    EXPECT_EQ(f.BeaconPeriodDelay->text(), "1");
    EXPECT_EQ(f.BeaconSecondsDelay->caption(), "1");
    EXPECT_EQ(lines().size(), 1);
}

// Each connect restarts the 3 s delay: Bob connects at 0 and Ann at 2, so nothing is out at 4,
// only Ann's line goes out at 5, and Bob is never greeted.
TEST_F(Greetings, ABurstOfConnectsGreetsOnlyTheLast) {
    g();
    connect("K1ABC-R", "Bob");
    ts.advance(2000);
    connect("K2DEF-L", "Ann");
    ts.advance(2000);
    EXPECT_TRUE(lines().isEmpty());
    ts.advance(1000);
    EXPECT_EQ(lines(), QStringList{"(09:05) K2DEF-L Ann Connected"});
    ts.advance(5000);
    EXPECT_EQ(lines().size(), 1);
}

// A call wrapped in asterisks forces Option10 at once, before the delay runs out. With Check1 on,
// the draw still runs afterwards: 0.15 × 10 = 1.5, whole part 1, plus 1 selects Option2.
TEST_F(Greetings, AConferenceSwitchesToAnnouncementsBeforeTheDraw) {
    Form10& f = g();
    f.Option2->setValue(true);
    connect("*KELMORA*", "Conference");
    EXPECT_TRUE(f.Option10->value());
    ts.advance(3000);
    EXPECT_EQ(lines(), QStringList{"(09:05) *KELMORA* Conference Connected"});

    clearLog();
    f.Check1->setValue(1);
    f.random = [] { return 0.15; };
    connect("*KELMORA*", "Conference");
    ts.advance(3000);
    EXPECT_TRUE(f.Option2->value()) << "the draw replaces the conference's option";
    EXPECT_EQ(lines().size(), 1);
    EXPECT_TRUE(lines().value(0).startsWith("(09:05) Hello Conference Enjoy"));
}

TEST_F(Greetings, RandomDrawStaysInItsRange) {
    Form10& f = g();
    f.Check1->setValue(1);
    struct Case {
        QString maxRand;
        double r;
        int option;
        QString after;
    } cases[] = {{"10", 0.95, 10, "10"}, {"1", 0.99, 1, "1"},   {"0", 0.5, 1, "1"},
                 {"", 0.7, 1, "1"},      {"25", 0.45, 5, "10"}, {"4", 0.5, 3, "4"}};
    for (const auto& c : cases) {
        f.MaxRand->setText(c.maxRand);
        f.random = [r = c.r] { return r; };
        // UseGreeting is cleared before each SendMessage, so the draw selects an option but no
        // line is logged.
        f.UseGreeting->setValue(0);
        f.SendMessage();
        // The ten options indexed so the expected one can be checked by number.
        Ctl<OptionButton>* all[] = {&f.Option1, &f.Option2, &f.Option3, &f.Option4, &f.Option5,
                                    &f.Option6, &f.Option7, &f.Option8, &f.Option9, &f.Option10};
        EXPECT_TRUE((*all[c.option - 1])->value()) << c.maxRand.toStdString() << " " << c.r;
        EXPECT_EQ(f.MaxRand->text(), c.after);
    }
    EXPECT_TRUE(lines().isEmpty()) << "no greeting while unticked, though the draw runs";
}

TEST_F(Greetings, SavesTwentyThreeKeysAndReadsThemBack) {
    Form10& f = g();
    f.Option7->setValue(true);
    f.TimeStamp->setValue(0);
    f.BeaconPeriodDelay->setText("5");
    f.MaxRand->setText("4");
    f.Command2->click();
    // Command2 saves a [SETTINGS] header and 23 keys in a fixed order, which the indexes below
    // rely on.
    const QStringList keys = ts.settingsText("salvenor.ini").split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(keys.size(), 24);
    EXPECT_EQ(keys[0], "[SETTINGS]");
    EXPECT_EQ(keys[10], "USEGREETING=1");
    EXPECT_EQ(keys[11], "TIMESTAMP=0");
    EXPECT_EQ(keys[12], "BEACONPERIODDELAY=5");
    EXPECT_EQ(keys[19], "OPTION7=True");
    EXPECT_EQ(keys[22], "OPTION10=False");
    EXPECT_EQ(keys[23], "CHECK1=0");

    // After unload the saved option, time stamp and delay read back, but MaxRand is back at its
    // default of 10.
    f.unload();
    EXPECT_TRUE(f.Option7->value());
    EXPECT_FALSE(f.Option10->value());
    EXPECT_EQ(f.BeaconPeriodDelay->text(), "5");
    EXPECT_EQ(f.MaxRand->text(), "10");
}

TEST_F(Greetings, LaterTrueOptionInTheFileWins) {
    // The options exclude one another, so when several are True the one read last is selected.
    ts.writeSettings("salvenor.ini", "[SETTINGS]\nOPTION2=True\nOPTION5=True\nOPTION10=False\n");
    Form10& f = g();
    EXPECT_TRUE(f.Option5->value());
    EXPECT_FALSE(f.Option2->value());
}

TEST_F(Greetings, CloseBoxAsksAndClosingUnkeysAndSaves) {
    Form10& f = g();
    // Answering no keeps the window loaded and writes no settings; answering yes ends the program
    // and leaves a saved file.
    ts.dialogs.queue("no");
    f.closeBox();
    EXPECT_TRUE(f.isLoaded());
    EXPECT_EQ(ts.messages(),
              QStringList{"Exit Program | Quit - Remember to save your settings - Are You Sure ? "});
    EXPECT_EQ(ts.settingsText("salvenor.ini"), "");
    ts.dialogs.queue("yes");
    EXPECT_TRUE(ts.ends([&] { f.closeBox(); }));
    EXPECT_FALSE(ts.settingsText("salvenor.ini").isEmpty());
}

TEST_F(Greetings, HostClosingUnkeysSavesAndEnds) {
    g();
    // SetPtt from Form10 must be the first logged operation when the host closes.
    EXPECT_TRUE(ts.ends([&] { ts.node.closing(); }));
    EXPECT_EQ(ts.node.log.front().op, "SetPtt");
    EXPECT_EQ(ts.node.log.front().window, "Form10");
    EXPECT_FALSE(ts.settingsText("salvenor.ini").isEmpty());
}

TEST_F(Greetings, ClockShowsTheTime) {
    Form10& f = g();
    // One second after the 09:05:00 start, the clock shows hours, minutes and seconds.
    ts.advance(1000);
    EXPECT_EQ(f.ShowTime->caption(), "09:05:01");
}
