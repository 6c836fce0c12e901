// The whole program driven from outside through the script console.
#include "support/fixture.h"
#include "support/qt_printers.h"
#include "support/script_run.h"

#include "app/all_windows.h"
#include "app/script_console.h"
#include "runtime/services.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(ScriptConsole, PrintsTheMainWindowCaptionAndEnds) {
    // The script quits explicitly; the caption line shows the main window's title for this
    // callsign.
    ScriptRun r = runScript("caption Form5\nquit\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.lines.contains("caption Form5 Tarvelo    W1AW-L   v1.3.0"))
        << r.lines.join('\n').toStdString();
    ASSERT_FALSE(r.lines.isEmpty());
    EXPECT_EQ(r.lines.last(), "ended");
}

TEST(ScriptConsole, RefusesANodeThatIsNotInSysopMode) {
    ScriptRun r = runScript("quit\n", {"--callsign", "N0CALL"});
    EXPECT_EQ(r.exitCode, int(ExitStatus::Refused));
    ASSERT_GE(r.lines.size(), 3) << r.lines.join('\n').toStdString();
    int box = -1;
    for (int i = 0; i < r.lines.size() && box < 0; ++i)
        if (r.lines[i].startsWith("msgbox Tarvelo | ")) box = i;
    ASSERT_GE(box, 0) << r.lines.join('\n').toStdString();
    // The console prints line breaks inside a message as the escaped text \r\n, which is what this
    // expectation matches.
    EXPECT_TRUE(r.lines[box].contains("This Program ONLY Runs in Sysop Mode\\r\\n\\r\\n Visit the Website"));
    EXPECT_TRUE(r.lines[box + 1].startsWith("open "));
    EXPECT_EQ(r.lines.last(), "ended");
}

TEST(ScriptConsole, SaveExitUnkeysSetsTheExitFlagAndSaves) {
    QTemporaryDir settings;
    // There is no quit: the Save / Exit click alone must end the program.
    ScriptRun r = runScript("click Form5.Command5\n", {"--callsign", "W1AW-L"}, settings.path());
    EXPECT_EQ(r.exitCode, 0);
    // A cast of -1 when the line is missing, which fails the check below.
    int exitFlag = int(r.lines.indexOf("op Form5 ExitFlag true"));
    EXPECT_GE(exitFlag, 0) << r.lines.join('\n').toStdString();
    // The node's transmitter state is unknown until the suite first sets it, so that call shows.
    int firstUnkey = -1;
    for (int i = 0; i < r.lines.size() && firstUnkey < 0; ++i)
        if (r.lines[i].startsWith("op ") && r.lines[i].endsWith(" SetPtt false")) firstUnkey = i;
    EXPECT_GE(firstUnkey, 0);
    EXPECT_LT(firstUnkey, exitFlag);
    EXPECT_EQ(r.lines.last(), "ended");
    QFile f(settings.path() + "/quobrin.ini");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains("CHECK1=0"));
    // The saved file must hold these values, BeaconPeriod2 being the 4 the controls listing also
    // shows.
    EXPECT_TRUE(text.contains("BeaconPeriod2=4"));
}

TEST(ScriptConsole, DrivesControlsAndReportsBadCommands) {
    ScriptRun r =
        runScript("set Form22.Option6 True\nget Form22.Option6\nget Form22.Option7\nget Form6.Nothing\n"
                  "click Nowhere.Command1\nset Form6.Check3 9\nbogus\ncaption Form22\n");
    EXPECT_EQ(r.exitCode, 0);
    QStringList expected = {"value Form22.Option6 true", "value Form22.Option7 false"};
    for (const auto& e : expected)
        EXPECT_TRUE(r.lines.contains(e)) << e.toStdString();
    // Of the eight script lines, the set, both gets on Form22 and the caption succeed; the
    // remaining four each give exactly one error line.
    EXPECT_EQ(r.lines.filter(QRegularExpression("^error ")).size(), 4) << r.lines.join('\n').toStdString();
    EXPECT_TRUE(r.lines.contains("caption Form22 Tarvelo    W1AW-L   v1.3.0   Kindrel"));
    EXPECT_EQ(r.lines.last(), "ended");
}

TEST(ScriptConsole, HostEventsReachTheWindowsAndWaitLetsTimersRun) {
    ScriptRun r =
        runScript("carrier on\nwait 300\nget Form22.RFUser\ncarrier off\nwait 300\nget Form22.RFUser\n"
                  "stationtext a\\rb\nget Form6.Text35\n");
    // The waits let the window's timers run, so the RFUser label follows the carrier going on and
    // then off.
    EXPECT_TRUE(r.lines.contains("value Form22.RFUser Receiving  RF")) << r.lines.join('\n').toStdString();
    EXPECT_TRUE(r.lines.contains("value Form22.RFUser RX  Standby"));
    // The script's "a\rb" turns into the escaped lines a and b, each ending in \r\n.
    EXPECT_TRUE(r.lines.contains("value Form6.Text35 a\\r\\nb\\r\\n"));
}

// ---- the console's own names, in process --------------------------------------------------------

namespace {

struct ConsoleNames : ::testing::Test {
    TestSuite ts;
    QStringList out;
    // console is declared after ts and out, so both exist before the console can call the lambda
    // that appends to out.
    ScriptConsole console{*ts.suite, ts.node, ts.dialogs, [this](const QString& line) { out << line; }};

    ConsoleNames() {
        // Start-up runs on construction, so each test begins with the main window loaded.
        ts.suite->dispatch("startup", [&] { ts.suite->form5().ensureLoaded(); });
    }
    QStringList run(const QString& line) {
        // out is cleared first, so run returns only the lines this one input produced.
        out.clear();
        console.feed(line);
        return out;
    }
};

} // namespace

TEST_F(ConsoleNames, HelpNamesEveryCommandOnceAndEachIsKnown) {
    const QStringList lines = run("help");
    // There is exactly one help line for each command the console knows.
    ASSERT_EQ(lines.size(), int(ScriptConsole::commands().size()));
    QStringList names;
    for (const QString& l : lines) {
        EXPECT_TRUE(l.startsWith("help ") && l.contains(" | ")) << l.toStdString();
        names << l.section(' ', 1, 1);
    }
    // removeDuplicates gives the number it removed, so 0 means no name is listed twice.
    EXPECT_EQ(names.removeDuplicates(), 0);
    for (const char* name : {"help", "windows", "controls", "chat", "click", "quit"})
        EXPECT_TRUE(names.contains(name)) << name;
    // Every command the list names is one the console knows (those that end the program aside).
    for (const QString& name : names) {
        // quit and closing are skipped because running them would end the program in the middle of
        // the test.
        if (name == "quit" || name == "closing") continue;
        EXPECT_FALSE(run(name).contains("error unknown command " + name)) << name.toStdString();
    }
}

TEST_F(ConsoleNames, WindowsGivesCaptionsAndLaunchersAndLoadsNothing) {
    const QStringList lines = run("windows");
    // There is one line for each window name the suite has.
    EXPECT_EQ(lines.size(), Suite::windowNames().size());
    for (const QString& expected :
         {QString("window Form5 | Tarvelo    W1AW-L   v1.3.0 |"),
          QString("window Form24 | Tarvelo    W1AW-L   v1.3.0   Brevisk | Form5.Command8 News Player"),
          QString("window Form1 | Tarvelo    W1AW-L   v1.3.0 | Form5.Command4 Player Utils"),
          QString("window Form321 | (not loaded yet) |")})
        EXPECT_TRUE(lines.contains(expected)) << expected.toStdString() << "\n"
                                              << lines.join('\n').toStdString();
    // Listing must load nothing: these windows stay unloaded, and the placeholder above stands for
    // Form321.
    EXPECT_FALSE(ts.suite->form321().isLoaded());
    EXPECT_FALSE(ts.suite->form126().isLoaded());
}

TEST_F(ConsoleNames, ControlsListsNameKindAndTextAndRunsNoHandler) {
    QStringList written;
    ts.suite->settingsWritten = [&](const QString& f) { written << f; };
    // The node's log size is kept to show that listing performs no node operation.
    const size_t operations = ts.node.log.size();
    const QStringList lines = run("controls Form5");
    for (const QString& expected : {QString("control Form5.Command5 CommandButton Save / Exit"),
                                    QString("control Form5.Check1 CheckBox Start Program  In System Tray"),
                                    QString("control Form5.BeaconPeriod2 TextBox 4"),
                                    QString("control Form5.Timer1 Timer 200 ms, enabled")})
        EXPECT_TRUE(lines.contains(expected)) << expected.toStdString() << "\n"
                                              << lines.join('\n').toStdString();
    // There is exactly one line for each control of the main window.
    EXPECT_EQ(lines.size(), int(ts.suite->form5().controls().size()));
    EXPECT_FALSE(ts.suite->ended());
    EXPECT_TRUE(written.isEmpty());
    EXPECT_TRUE(ts.dialogs.shown().empty());
    EXPECT_EQ(ts.node.log.size(), operations);

    // A window not loaded yet loads, as any touch of its controls does; arrays show their index.
    EXPECT_TRUE(run("controls form321").contains("control Form321.Command5 CommandButton Save"));
    // Array members appear as the name followed by an index in parentheses, such as Name(0).
    EXPECT_TRUE(run("controls Form22").filter(QRegularExpression(R"(^control Form22\.\w+\(\d+\) )")).size() >
                0);
    // An unknown window gives a single error line and nothing else.
    EXPECT_EQ(run("controls Nowhere"), QStringList{"error no window Nowhere"});
}
