// Start-up, "Save / Exit", the main window's close box and the host's closing.
#include "support/fixture.h"

#include "app/all_windows.h"

#include <QDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Fixture for the start-up tests: a suite for a callsign (by default "W1AW-L"), with every
// settings file the program writes recorded by name, in order, into `written`.
struct Startup : ::testing::Test {
    explicit Startup(const QString& callsign = "W1AW-L") : ts(callsign) {
        // Installed before start, so writes made during the load are also caught; a normal start
        // writes none.
        ts.suite->settingsWritten = [this](const QString& f) { written << f; };
    }
    TestSuite ts;
    QStringList written;

    // Runs the main window's load as the "startup" event. The result tells whether the program
    // ended during it: false for a normal start, true for a refused login or a second instance.
    bool start() {
        return ts.ends([&] { ts.suite->dispatch("startup", [&] { ts.suite->form5().ensureLoaded(); }); });
    }
    // Window names in the order they attached to the node, which is the order start-up loaded
    // them.
    QStringList attached() const {
        QStringList out;
        for (const auto& op : ts.node.log)
            if (op.op == "attach") out << op.window;
        return out;
    }
    // One window's node calls, other than attaching, that acted or that set a state, each written
    // as "op args", e.g. "SetPtt false".
    QStringList calls(const QString& window) const {
        QStringList out;
        for (const auto& op : ts.node.log)
            if (op.window == window && op.op != "attach" && (op.acted || op.op.startsWith("Set")))
                out << (QStringList{op.op} + op.args).join(' ');
        return out;
    }
};

// Same fixture with a callsign under which start-up is refused, as the login test below shows.
struct UserLogin : Startup {
    UserLogin() : Startup("N0CALL") {}
};

} // namespace

// Start-up attaches 18 windows, the main window first and "Messages" last; every tool window ends
// up loaded but hidden, two other windows stay unloaded, and the main window unkeys before
// clearing busy.
TEST_F(Startup, LoadsEveryToolWindowHiddenInOrderThenUnkeysAndClearsBusy) {
    ASSERT_FALSE(start());
    EXPECT_EQ(attached(), (QStringList{"Form5", "Form1", "Form6", "Form99", "Form10", "Form11", "Form12",
                                       "Form13", "Form14", "Form20", "Form22", "Form23", "Form24", "Form25",
                                       "Form27", "Form30", "Form116", "Messages"}));
    for (ToolWindow* w : ts.suite->form5().toolWindows()) {
        EXPECT_TRUE(w->isLoaded()) << w->name().toStdString();
        EXPECT_FALSE(w->isVisible()) << w->name().toStdString();
    }
    EXPECT_FALSE(ts.suite->form321().isLoaded());
    EXPECT_FALSE(ts.suite->form126().isLoaded());
    EXPECT_EQ(calls("Form5"), (QStringList{"SetPtt false", "SetBusy false"}));
    // The caption joins the program name, callsign and version with runs of blanks; the three
    // boxes below hold those parts on their own.
    EXPECT_EQ(ts.suite->form5().caption(), "Tarvelo    W1AW-L   v1.3.0");
    EXPECT_EQ(ts.suite->form5().Callsign->text(), "W1AW-L");
    EXPECT_EQ(ts.suite->form5().Prog->text(), "Tarvelo");
    EXPECT_EQ(ts.suite->form5().Ver->text(), "1.3.0");
    EXPECT_FALSE(ts.suite->form99().WebBrowser1->locationURL().isEmpty());
    // After start-up there are no pending waits and the flag is clear.
    EXPECT_EQ(ts.suite->oleWaits, (OleWaits{0, 0, false})) << "the news download window's load comes last";
    EXPECT_TRUE(written.isEmpty());
}

// When the conference window loads, it sends the admin log-on only if the configured conference
// matches the linked station (case differs here: conf-2 against CONF-2), auto-enter is on, a
// password is given and exactly one station is linked. The option buttons show whether the
// conference matched.
TEST_F(Startup, TheConferenceControllerLogsOnToALinkedConference) {
    struct Case {
        const char* file;
        int linked;
        QStringList sent;
        bool option1, option2;
    } cases[] = {
        {"[SETTINGS]\nCONFERENCE2=conf-2\nPASSWORD2=pw2\nAUTOENTER=1\n",
         1,
         {"SendChatText .admin pw2"},
         false,
         true},
        {"[SETTINGS]\nCONFERENCE2=conf-2\nAUTOENTER=0\n", 1, {}, false, true},
        {"[SETTINGS]\nCONFERENCE2=conf-2\nAUTOENTER=1\n", 2, {}, false, true}, // more than one station linked
        {"[SETTINGS]\nCONFERENCE2=other\nAUTOENTER=1\n", 1, {}, true, false},
    };
    for (const auto& c : cases) {
        // A fresh suite per case, so settings and linked stations do not carry over between cases.
        TestSuite t;
        t.writeSettings("wardulo.ini", c.file);
        t.node.stations.push_back({"CONF-2", ""});
        if (c.linked > 1) t.node.stations.push_back({"K1ABC", ""});
        auto& form6 = t.suite->form6();
        // Hide loads the window hidden, which runs the load-time log-on check.
        form6.Hide();
        EXPECT_EQ(t.node.actions("Form6"), c.sent) << c.file;
        EXPECT_EQ(form6.Option1->value(), c.option1) << c.file;
        EXPECT_EQ(form6.Option2->value(), c.option2) << c.file;
    }
}

// The prefix is the same in every caption, but the blanks and suffix differ per window, so the
// whole strings are compared.
TEST_F(Startup, EachWindowWritesItsCaption) {
    ASSERT_FALSE(start());
    const std::pair<ToolWindow*, const char*> cases[] = {
        {&ts.suite->form24(), "Tarvelo    W1AW-L   v1.3.0   Brevisk"},
        {&ts.suite->form13(), "Tarvelo    W1AW-L   v1.3.0   MP3 Downloader"},
        {&ts.suite->form6(), "Tarvelo    W1AW-L   v1.3.0             Conference Controller"},
        {&ts.suite->form23(), "Tarvelo    W1AW-L   v1.3.0   Tonquel MP3/WAV Player"},
        {&ts.suite->form12(), "Tarvelo    W1AW-L   v1.3.0    Series Audio File Player 1"},
        {&ts.suite->form11(), "Tarvelo    W1AW-L   v1.3.0    Series Audio File Player 2"},
        {&ts.suite->form22(), "Tarvelo    W1AW-L   v1.3.0   Kindrel"},
        {&ts.suite->form20(), "Tarvelo    W1AW-L   v1.3.0       Tolvane"},
        {&ts.suite->form25(), "Tarvelo  Palvoro  W1AW-L   v1.3.0   MP3 Downloader"},
        {&ts.suite->form30(), "Tarvelo    W1AW-L   v1.3.0   Utils"},
        {&ts.suite->form99(), "Tarvelo    W1AW-L   v1.3.0   Internet Option"},
        {&ts.suite->form27(), "Tarvelo W1AW-L   v1.3.0   Connect History"},
        {&ts.suite->form14(), "Tarvelo    W1AW-L   v1.3.0"},
    };
    for (auto [w, caption] : cases)
        EXPECT_EQ(w->caption(), caption);
    // Start-up leaves this window unloaded, so it is loaded here to read its caption.
    ts.suite->form321().ensureLoaded();
    EXPECT_EQ(ts.suite->form321().caption(), "Tarvelo    W1AW-L   v1.3.0       Timed Ban / Un-Ban");
}

// The refusal comes after the windows have loaded: one message, one page opened, one end, no
// settings written, and no unkeying, since the load was cut short first.
TEST_F(UserLogin, IsRefusedAfterTheWindowsLoadedAndSavesNothing) {
    EXPECT_TRUE(start());
    ASSERT_EQ(ts.messages().size(), 1);
    EXPECT_EQ(ts.messages()[0],
              "Tarvelo |                     This Program ONLY Runs in Sysop Mode\r\n\r\n Visit the "
              "Website for more information.  https://tarvelo.example.net/");
    EXPECT_EQ(ts.shell.opened.size(), 1);
    EXPECT_EQ(ts.end.count, 1);
    EXPECT_TRUE(ts.suite->messages().isLoaded()) << "the tool windows had loaded";
    EXPECT_TRUE(written.isEmpty());
    EXPECT_TRUE(calls("Form5").isEmpty()) << "not unkeyed: the load ended before";
}

// A second instance shows one message and ends before any window attaches to the node.
TEST_F(Startup, ASecondInstanceEndsWithoutTouchingTheHost) {
    ts.instance.other = true;
    EXPECT_TRUE(start());
    EXPECT_EQ(ts.messages(), QStringList{"Tarvelo | Program is already running."});
    EXPECT_TRUE(attached().isEmpty());
}

// CHECK1=1 starts the program in the tray. BeaconPeriod2=3 minutes sets the count label to 3 × 60
// = 180.
TEST_F(Startup, StartsInTheTrayWhenSoSet) {
    ts.writeSettings("quobrin.ini", "[SETTINGS]\nCHECK1=1\nBeaconPeriod2=3\n");
    ts.suite->form5().tray.available = [] { return true; };
    ASSERT_FALSE(start());
    EXPECT_TRUE(ts.suite->form5().tray.iconShown());
    EXPECT_FALSE(ts.suite->form5().isVisible());
    EXPECT_EQ(ts.suite->form5().BeaconSeconds2->caption(), "180");
}

// If no tray is available, the start-in-tray setting gives way to a minimised but visible window,
// and Command9 does not hide it.
TEST_F(Startup, WithoutATrayTheMainWindowIsMinimizedNotLost) {
    ts.writeSettings("quobrin.ini", "[SETTINGS]\nCHECK1=1\n");
    ts.suite->form5().tray.available = [] { return false; };
    ASSERT_FALSE(start());
    EXPECT_FALSE(ts.suite->form5().startsInTray());
    EXPECT_TRUE(ts.suite->form5().isVisible());
    EXPECT_TRUE(ts.suite->form5().form()->isMinimized());
    ts.suite->form5().Command9->click();
    EXPECT_TRUE(ts.suite->form5().isVisible());
}

// Save / Exit writes 15 settings files in a fixed order, with the main window's last. It first
// unkeys, clears busy and sets the exit flag, and it removes the tray icon.
TEST_F(Startup, SaveExitSavesFifteenWindowsInOrderAndEnds) {
    ASSERT_FALSE(start());
    // Windows the user closed are loaded again by their saves.
    ToolWindow* closed[] = {&ts.suite->form30(), &ts.suite->form99(), &ts.suite->form13(),
                            &ts.suite->form23()};
    // These four close-box clicks unload the windows, as the next loop confirms.
    for (ToolWindow* w : closed)
        w->closeBox();
    for (ToolWindow* w : closed)
        EXPECT_FALSE(w->isLoaded()) << w->name().toStdString();
    written.clear(); // the links window saves as it closes
    // Cleared so that calls() sees only what Save / Exit does.
    ts.node.log.clear();
    EXPECT_TRUE(ts.ends([&] { ts.suite->form5().Command5->click(); }));
    EXPECT_EQ(written, (QStringList{"wardulo.ini", "orvalis2.ini", "salvenor.ini", "seriesplayer2.ini",
                                    "seriesplayer.ini", "breviskd.ini", "Tolvane.ini", "kindral.ini",
                                    "tonquilaidMP3.ini", "brevisk.ini", "palvoro.ini", "utils.ini",
                                    "textmessage.ini", "messagebox.ini", "quobrin.ini"}));
    QStringList form5 = calls("Form5");
    ASSERT_GE(form5.size(), 3);
    // Only the first three calls are pinned; later ones may follow.
    EXPECT_EQ(form5.mid(0, 3), (QStringList{"SetPtt false", "SetBusy false", "ExitFlag true"}));
    EXPECT_FALSE(ts.suite->form5().tray.iconShown());
    for (ToolWindow* w : closed)
        EXPECT_TRUE(w->isLoaded()) << w->name().toStdString();
    EXPECT_TRUE(ts.suite->form30().isLoaded()) << "the closed window was loaded again by its save";
}

// A folder named like one settings file makes that single write fail. The other 14 are still
// written, the main window's last, and the status line names the window whose save failed.
TEST_F(Startup, OneFailingSaveDoesNotCostTheOthers) {
    ASSERT_FALSE(start());
    QDir(ts.settingsDir.path()).mkdir("kindral.ini"); // a folder where the file should go
    EXPECT_TRUE(ts.ends([&] { ts.suite->form5().Command5->click(); }));
    EXPECT_FALSE(written.contains("kindral.ini"));
    EXPECT_EQ(written.size(), 14);
    EXPECT_EQ(written.last(), "quobrin.ini");
    EXPECT_TRUE(ts.suite->statusLine().contains("Form22")) << ts.suite->statusLine().toStdString();
}

// The main close box asks first: No leaves the program running; Yes ends it after saving only the
// main window's settings.
TEST_F(Startup, CloseBoxAsksAndOnYesSavesOnlyTheMainWindow) {
    ASSERT_FALSE(start());
    ts.dialogs.queue("no");
    EXPECT_FALSE(ts.ends([&] { ts.suite->form5().closeBox(); }));
    EXPECT_TRUE(ts.suite->form5().isLoaded());
    // The question text is compared exactly, including its trailing blank.
    EXPECT_EQ(ts.messages().last(), "Exit Program | Quit - Remember to save your settings - Are You Sure ? ");

    ts.dialogs.queue("yes");
    EXPECT_TRUE(ts.ends([&] { ts.suite->form5().closeBox(); }));
    EXPECT_EQ(written, QStringList{"quobrin.ini"});
}

// With the main window loaded, the host's closing reaches it first. A failing SetPtt does not stop
// it: the program ends and only the main settings are written.
TEST_F(Startup, HostClosingReachesTheMainWindowFirst) {
    ASSERT_FALSE(start());
    ts.node.ptt = true;
    ts.node.failing.insert("SetPtt"); // the main window's handler skips a failing step
    EXPECT_TRUE(ts.ends([&] { ts.node.closing(); }));
    EXPECT_EQ(written, QStringList{"quobrin.ini"});
}

// Command7 hides the tool windows and loads again one that was closed; Command9 saves the main
// settings and moves to the tray.
TEST_F(Startup, HideAllAndTrayHideTheToolsAndReloadClosedOnes) {
    ts.suite->form5().tray.available = [] { return true; };
    ASSERT_FALSE(start());
    ts.suite->form22().Show();
    ts.suite->form30().closeBox();
    ts.suite->form5().Command7->click();
    EXPECT_FALSE(ts.suite->form22().isVisible());
    EXPECT_TRUE(ts.suite->form30().isLoaded());
    ts.suite->form5().Command9->click();
    EXPECT_EQ(written, QStringList{"quobrin.ini"});
    EXPECT_TRUE(ts.suite->form5().tray.iconShown());
}

// The stored volume is loaded into both volume controls and shown as text in VolSet.
TEST_F(Startup, TheDtmfPlayersStoredVolumeBecomesTheEngines) {
    ts.writeSettings("tonquilaidMP3.ini", "[SETTINGS]\nVOLSET=-1540\n");
    ASSERT_FALSE(start());
    EXPECT_EQ(ts.suite->form23().V1->value(), -1540);
    EXPECT_EQ(ts.suite->form1().V1->value(), -1540);
    EXPECT_EQ(ts.suite->form23().VolSet->text(), "-1540");
}

namespace {

// One window on its own, loaded hidden; the node's log and the files written start empty.
struct LoneWindow {
    // Loads only the named window, hidden, with no start-up. Clearing the log afterwards leaves
    // only calls made by the action under test.
    explicit LoneWindow(const char* name) {
        ts.suite->settingsWritten = [this](const QString& f) { written << f; };
        window = ts.suite->windowByName(name);
        window->Hide();
        ts.node.log.clear();
    }
    // Unlike Startup::calls this does not filter by window, since only one window is loaded.
    QStringList calls() const {
        QStringList out;
        for (const auto& op : ts.node.log)
            if (op.acted || op.op.startsWith("Set")) out << (QStringList{op.op} + op.args).join(' ');
        return out;
    }
    TestSuite ts;
    ToolWindow* window = nullptr;
    QStringList written;
};

} // namespace

// The host closing with a single window loaded: each window either ends the program or not, makes
// its own state calls and writes its own file, if any.
TEST(ToolWindowShells, EachClosingHandlerRunsItsStepsAndEndsTheProgram) {
    struct Case {
        const char* window;
        bool ends;
        QStringList calls;
        QStringList written;
    };
    const Case cases[] = {
        {"Form22", true, {"SetPtt false"}, {"kindral.ini"}},
        {"Form99", true, {}, {"orvalis2.ini"}},
        {"Form12", true, {"SetPtt false", "SetBusy false"}, {}},
        {"Form11", true, {"SetPtt false", "SetBusy false"}, {}},
        {"Form23", true, {"SetPtt false", "SetDtr false"}, {}},
        {"Form20", true, {"SetPtt false", "SetDtr false"}, {}},
        {"Form24", true, {"SetPtt false"}, {}},
        {"Form13", true, {"SetPtt false"}, {}},
        {"Form6", true, {}, {}},
        {"Form25", true, {}, {}},
        {"Form27", true, {}, {}},
        {"Form14", false, {}, {}},
        {"Form30", false, {}, {}},
        {"Form321", false, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        // A fresh suite per window, so one case's log and writes cannot reach the next.
        LoneWindow w(c.window);
        EXPECT_EQ(w.ts.ends([&] { w.ts.node.closing(); }), c.ends);
        EXPECT_EQ(w.calls(), c.calls);
        EXPECT_EQ(w.written, c.written);
    }
}

// Close box per window: three ask first and end on Yes, some end at once, and the rest unload
// without ending; only the links window writes a file.
TEST(ToolWindowShells, EachCloseBoxEndsAsksOrUnloads) {
    struct Case {
        const char* window;
        const char* question; // "" when the close box asks nothing
        bool ends;            // after Yes where it asks
        QStringList calls;
        QStringList written;
    };
    const Case cases[] = {
        {"Form6", "Quit Conference Controller - Are You Sure ? Remember To Save Any Changes  ", true, {}, {}},
        {"Form25", "Quit Palvroo - Are You Sure ? Remember To Save Any Changes  ", true, {}, {}},
        {"Form20",
         "Quit Program - Are You Sure ? Remember To Save Any Changes  ",
         true,
         {"SetPtt false"},
         {}},
        {"Form24", "", true, {"SetPtt false", "SetBusy false"}, {}},
        {"Form12", "", true, {"SetPtt false"}, {}},
        {"Form11", "", true, {"SetPtt false"}, {}},
        {"Form22", "", true, {"SetPtt false"}, {}},
        {"Form99", "", false, {}, {"orvalis2.ini"}},
        {"Form13", "", false, {}, {}},
        {"Form14", "", false, {}, {}},
        {"Form23", "", false, {}, {}},
        {"Form27", "", false, {}, {}},
        {"Form30", "", false, {}, {}},
        {"Form321", "", false, {}, {}},
        {"AudioRecorder", "", false, {}, {}},
        {"frmSettings", "", false, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        // An empty question marks a close box that must show no dialog.
        const bool asks = *c.question != '\0';
        if (asks) {
            // No keeps the window and does nothing else.
            LoneWindow w(c.window);
            // The answer is queued before the click, since the dialog takes its reply from the
            // queue.
            w.ts.dialogs.queue("no");
            EXPECT_FALSE(w.ts.ends([&] { w.window->closeBox(); }));
            EXPECT_EQ(w.ts.messages(), QStringList{QString("Exit Program | ") + c.question});
            EXPECT_TRUE(w.window->isLoaded());
            EXPECT_TRUE(w.calls().isEmpty());
        }
        // A second, fresh instance for the Yes (or no-question) path, so nothing from the No run
        // carries over.
        LoneWindow w(c.window);
        if (asks) w.ts.dialogs.queue("yes");
        EXPECT_EQ(w.ts.ends([&] { w.window->closeBox(); }), c.ends);
        EXPECT_EQ(w.calls(), c.calls);
        EXPECT_EQ(w.written, c.written);
        // A close box that does not end the program must unload its window.
        if (!c.ends) {
            EXPECT_FALSE(w.window->isLoaded());
        }
        if (!asks) {
            EXPECT_TRUE(w.ts.messages().isEmpty());
        }
    }
}

// Loaded alone, the links window opens the home page; after a full start-up it points at the
// translator page instead.
TEST(ToolWindowShells, TheLinksWindowOpensTheHomePageAndTheStartUpThenTheTranslator) {
    LoneWindow links("Form99");
    EXPECT_EQ(links.ts.suite->form99().WebBrowser1->locationURL(), "https://tarvelo.example.net/");

    TestSuite ts;
    ts.suite->dispatch("startup", [&] { ts.suite->form5().ensureLoaded(); });
    EXPECT_EQ(ts.suite->form99().WebBrowser1->locationURL(), "https://translate.google.com/");
}

// After start-up, each listed timer runs at its given interval in ms, and the listed stopped ones
// are disabled.
TEST_F(Startup, EachLoadLeavesItsTimersRunning) {
    ASSERT_FALSE(start());
    struct Case {
        const char* window;
        QList<std::pair<const char*, int>> running;
        QStringList stopped;
    };
    const Case cases[] = {
        {"Form1", {{"Timer1", 1}, {"Timer2", 100}, {"Timer3", 1}}, {"Beacon8"}},
        {"Form6",
         {{"Timer1", 60000},
          {"Timer3", 1000},
          {"Timer4", 10},
          {"Timer5", 1000},
          {"Timer6", 100},
          {"Timer8", 1000}},
         {}},
        {"Form10", {{"Timer1", 1000}}, {}},
        {"Form11",
         {{"Timer1", 10},
          {"Timer2", 1000},
          {"Timer4", 1000},
          {"TimerPTT", 100},
          {"Beacon1", 1000},
          {"Beacon7", 1000}},
         {"Beacon8"}},
        {"Form12",
         {{"Timer1", 10},
          {"Timer2", 1000},
          {"Timer4", 1000},
          {"TimerPTT", 100},
          {"Beacon1", 1000},
          {"Beacon7", 1000}},
         {"Beacon8"}},
        {"Form13", {{"Beacon4", 1000}, {"tmrSpeedTest", 1000}}, {}},
        {"Form20",
         {{"Timer1", 10},
          {"Timer3", 1000},
          {"Timer5", 100},
          {"Timer6", 100},
          {"Timer7", 1000},
          {"Timer8", 1},
          {"Timer9", 100},
          {"Timer10", 1},
          {"Beacon8", 1000}},
         {}},
        {"Form22",
         {{"Timer1", 100},
          {"Timer2", 100},
          {"Timer3", 1},
          {"Timer4", 10},
          {"Timer5", 1},
          {"Timer6", 10},
          {"Timer8", 1000},
          {"Timer9", 1000},
          {"Timer10", 1},
          {"Beacon", 1000},
          {"Beacon7", 1000},
          {"Beacon11", 1000},
          {"TimeOutTimer", 1000}},
         {}},
        {"Form24", {{"Timer2", 1000}, {"Beacon1", 1000}, {"Beacon2", 1000}, {"Beacon3", 1000}}, {}},
        {"Form25", {{"Timer1", 60000}}, {}},
        {"Form30", {{"Timer1", 500}, {"Timer6", 1000}, {"Timer7", 100}}, {}},
        {"AudioRecorder", {{"Timer2", 200}}, {}},
    };
    for (const auto& c : cases) {
        ToolWindow* w = ts.suite->windowByName(c.window);
        for (auto [name, ms] : c.running) {
            SCOPED_TRACE(QString("%1.%2").arg(c.window, name).toStdString());
            // The cast yields null when the control is missing or is not a Timer; the assertion
            // then stops this case.
            auto* t = dynamic_cast<Timer*>(w->findControl(name));
            ASSERT_NE(t, nullptr);
            EXPECT_TRUE(t->enabled());
            EXPECT_EQ(t->interval(), ms);
        }
        for (const QString& name : c.stopped) {
            auto* t = dynamic_cast<Timer*>(w->findControl(name));
            ASSERT_NE(t, nullptr) << c.window << "." << name.toStdString();
            EXPECT_FALSE(t->enabled()) << c.window << "." << name.toStdString();
        }
    }
}

// With the tray icon shown, Save / Exit removes it after writing textmessage.ini and before
// writing messagebox.ini; each write is tagged " +" or " -" for whether the icon was shown at that
// moment.
TEST_F(Startup, SaveExitRemovesTheTrayIconBetweenThePresetTextsAndTheChatTool) {
    ts.writeSettings("quobrin.ini", "[SETTINGS]\nCHECK1=1\n");
    Form5& main = ts.suite->form5();
    main.tray.available = [] { return true; };
    ASSERT_FALSE(start());
    QStringList iconAtWrite;
    // Replaces the fixture's hook after start-up, so only Save / Exit's writes are tagged.
    ts.suite->settingsWritten = [&](const QString& f) {
        iconAtWrite << f + (main.tray.iconShown() ? " +" : " -");
    };
    EXPECT_TRUE(ts.ends([&] { main.Command5->click(); }));
    ASSERT_EQ(iconAtWrite.size(), 15);
    // The last three of the 15 writes, starting at index 12.
    EXPECT_EQ(iconAtWrite.mid(12), (QStringList{"textmessage.ini +", "messagebox.ini -", "quobrin.ini -"}));
}

// A weekly ban entry in ban.ini loads the ban window hidden at start-up only when it has both a
// non-blank callsign and its own day box set to 1. Save / Exit never rewrites ban.ini.
TEST(StartupTimedBans, AWeeklyBanArmedInBanIniLoadsTheWindowHidden) {
    struct Run : Startup {
        // Giving TestBody a body lets the Startup fixture be built directly here, once per case.
        void TestBody() override {}
    };
    struct Case {
        const char* what;
        const char* banIni; // "" for no file
        const char* line;   // the line its weekly entry sends at 09:05:30 on Monday; "" when not loaded
    };
    const Case cases[] = {
        {"no file", "", ""},
        {"entry 1 armed", "[SETTINGS]\nTEXT1=K3DEF\nMON=1\nHOUR=09\nMINS=05\n",
         "SendChatText .ban add K3DEF"},
        {"entry 2 armed", "[SETTINGS]\ntext2=K4GHI\nMON2=1\nHOUR22=09\nMINS22=05\n",
         "SendChatText .ban delete K4GHI"},
        {"a callsign, no day", "[SETTINGS]\nTEXT1=K3DEF\nHOUR=09\nMINS=05\n", ""},
        {"a day, no callsign", "[SETTINGS]\nTEXT1=\nMON=1\n", ""},
        {"blanks are no callsign", "[SETTINGS]\nTEXT1=   \nMON=1\n", ""},
        {"the other entry's day", "[SETTINGS]\nTEXT1=K3DEF\nMON2=1\n", ""},
        {"a greyed day box", "[SETTINGS]\nTEXT2=K4GHI\nMON2=2\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool loads = *c.line;
        Run s;
        if (*c.banIni) s.ts.writeSettings("ban.ini", c.banIni);
        // Text before start-up, compared after Save / Exit to show the file is untouched.
        const QString before = s.ts.settingsText("ban.ini");
        ASSERT_FALSE(s.start());
        EXPECT_EQ(s.ts.suite->form321().isLoaded(), loads);
        EXPECT_FALSE(s.ts.suite->form321().isVisible());
        if (!loads) continue;
        // Its weekly entry runs, on Monday 14 December 2026 in second 30 of the set minute.
        s.ts.time.setNow(QDateTime(QDate(2026, 12, 14), QTime(9, 5, 25)));
        // Ten seconds from 25 s into the minute pass second 30, when the weekly entry fires.
        s.ts.advance(10000);
        EXPECT_TRUE(s.ts.node.actions("Messages").contains(c.line))
            << s.ts.node.actions().join('\n').toStdString();
        // "Save / Exit" still leaves ban.ini as it was.
        EXPECT_TRUE(s.ts.ends([&] { s.ts.suite->form5().Command5->click(); }));
        // ban.ini is not among the files Save / Exit writes.
        EXPECT_FALSE(s.written.contains("ban.ini"));
        EXPECT_EQ(s.ts.settingsText("ban.ini"), before);
    }
}
