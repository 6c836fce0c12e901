// Every road out of the program, after a window has keyed the node: the transmitter is unkeyed
// before the end and nothing keys it again.
#include "support/fixture.h"

#include "support/script_run.h"

#include "app/all_windows.h"
#include "app/script_console.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// The transmitter calls that acted, in order, as "Window true|false".
QStringList keying(const SimNode& node) {
    QStringList out;
    // Only calls marked as having acted count; the window name and the joined arguments give
    // entries such as "Form20 false".
    for (const auto& op : node.log)
        if (op.op == "SetPtt" && op.acted) out << op.window + " " + op.args.join(' ');
    return out;
}

// The program on its console with standard input left open, as a service or a terminal keeps
// it: the script runs, and once the line `when` is reported the signal is sent.
struct Signalled {
    QStringList lines;
    // Set once the signal has gone, so the caller can tell a run that never reached `when`.
    bool sent = false;
    int exitCode = -1;
    // Defaults to CrashExit, so a run that never finished normally fails the NormalExit check.
    QProcess::ExitStatus exit = QProcess::CrashExit;
    QString transcript() const { return lines.join('\n'); }
};

// Unlike the other runs, standard input is never closed, so end of input cannot end the program;
// only the signal can.
Signalled signalWhen(const QString& script, const QString& when, int signal, const QString& settings) {
    // The data folder is a fresh temporary one for each run and goes when this function returns.
    QTemporaryDir data;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(TARVELO_BINARY, {"--node", "script", "--callsign", "W1AW-L", "--audio-sink", "fakesink",
                             "--settings-dir", settings, "--data-dir", data.path()});
    Signalled run;
    if (!p.waitForStarted(10000)) return run;
    p.write(script.toUtf8());
    QElapsedTimer clock;
    clock.start();
    QByteArray pending;
    // Polls in 50 ms steps until the process ends or 60 seconds have passed.
    while (p.state() != QProcess::NotRunning && clock.elapsed() < 60000) {
        p.waitForReadyRead(50);
        pending += p.readAllStandardOutput();
        // Moves each complete line out of pending and leaves a partial one to wait for more
        // output; pending "ab\ncd" gives the line "ab" and keeps "cd".
        for (qsizetype nl; (nl = pending.indexOf('\n')) >= 0; pending.remove(0, nl + 1))
            run.lines << QString::fromUtf8(pending.left(nl));
        // The signal is sent at most once, as soon as the awaited line has been printed.
        if (!run.sent && run.lines.contains(when)) {
            run.sent = true;
            ::kill(pid_t(p.processId()), signal);
        }
    }
    // A process still running after the time limit is killed, so its results show a crash.
    if (p.state() != QProcess::NotRunning) p.kill();
    p.waitForFinished(5000);
    run.exitCode = p.exitCode();
    run.exit = p.exitStatus();
    return run;
}

} // namespace

TEST(ProgramEnd, AStopSignalEndsAsTheNodeQuittingDoes) {
    struct Keying {
        const char* name;
        const char* script;
        const char* keyed;    // the report after which the signal goes
        const char* released; // the report of its release
    };
    const Keying keyings[] = {
        {"the talking clock keyed", "dtmf 123\n", "op Form20 SetPtt true", "op Form20 SetPtt false"},
        {"the repeater raised RTS", "click Form22.Option6\ncarrier on\n", "op Form22 SetRts true",
         "op Form22 SetRts false"},
    };
    const std::pair<const char*, int> stopSignals[] = {
        {"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};
    // Each keying runs with each of the three signals, six runs in all, each in its own temporary
    // folder.
    for (const Keying& k : keyings)
        for (const auto& [signalName, signal] : stopSignals) {
            SCOPED_TRACE(std::string(k.name) + ", " + signalName);
            QTemporaryDir dir;
            const QString settings = dir.filePath("settings");
            const Signalled r = signalWhen(k.script, k.keyed, signal, settings);
            // Without the signal the remaining checks would test nothing, so the case stops here.
            ASSERT_TRUE(r.sent) << r.transcript().toStdString();
            EXPECT_EQ(r.exit, QProcess::NormalExit);
            EXPECT_EQ(r.exitCode, 0) << r.transcript().toStdString();
            // The release comes after the keying, and each line the suite drives ends low.
            EXPECT_GT(r.lines.lastIndexOf(k.released), r.lines.indexOf(k.keyed))
                << r.transcript().toStdString();
            // For each line operation that shows up at all, its last call must set the line low.
            for (const QString op : {" SetPtt ", " SetRts ", " SetDtr "}) {
                const QStringList calls = r.lines.filter(op);
                if (!calls.isEmpty()) {
                    EXPECT_TRUE(calls.last().endsWith(" false")) << r.transcript().toStdString();
                }
            }
            EXPECT_EQ(r.lines.value(r.lines.size() - 1), "ended");
            // The node program quitting saves the main window's settings; the lock goes.
            EXPECT_TRUE(QFileInfo::exists(settings + "/quobrin.ini"));
            EXPECT_FALSE(QFileInfo::exists(settings + "/tarvelo.lock"));
        }
}

TEST(ProgramEnd, EveryRoadUnkeysATransmitterThatAWindowKeyed) {
    struct Road {
        const char* name;
        const char* answer; // the answer to the road's question, "" when it asks none
        std::function<void(TestSuite&, ScriptConsole&)> take;
    };
    const Road roads[] = {
        {"conference controller close box", "yes",
         [](TestSuite& ts, ScriptConsole&) { ts.suite->form6().closeBox(); }},
        {"friends close box", "yes", [](TestSuite& ts, ScriptConsole&) { ts.suite->form25().closeBox(); }},
        {"main window close box", "yes", [](TestSuite& ts, ScriptConsole&) { ts.suite->form5().closeBox(); }},
        {"Save / Exit", "", [](TestSuite& ts, ScriptConsole&) { ts.suite->form5().Command5->click(); }},
        {"host closing", "", [](TestSuite& ts, ScriptConsole&) { ts.node.closing(); }},
        {"console quit", "", [](TestSuite&, ScriptConsole& console) { console.feed("quit"); }},
        {"console end of input", "", [](TestSuite&, ScriptConsole& console) { console.feedEnd(); }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        TestSuite ts;
        // The console's output is discarded; only the two console roads use the console at all.
        ScriptConsole console(*ts.suite, ts.node, ts.dialogs, [](const QString&) {});
        ts.suite->dispatch("startup", [&] { ts.suite->form5().ensureLoaded(); });
        // The talking clock keys the node for its announcement.
        ts.suite->form20().EchoLink->SetPtt(true);
        ASSERT_TRUE(ts.node.ptt);
        // An answer is queued only for roads that ask a question; the others take an empty answer
        // and queue nothing.
        if (*road.answer) ts.dialogs.queue(road.answer);
        // The end is caught by ts.ends, so the checks after it still run in this process.
        ts.ends([&] { road.take(ts, console); });
        ASSERT_TRUE(ts.suite->ended());
        EXPECT_FALSE(ts.node.ptt);
        const QStringList calls = keying(ts.node);
        ASSERT_FALSE(calls.isEmpty());
        EXPECT_TRUE(calls.last().endsWith(" false")) << calls.join(", ").toStdString();
        // Whatever still runs before the process is gone keys nothing.
        ts.suite->form20().EchoLink->SetPtt(true);
        ts.suite->form1().EchoLink->SetPtt(true);
        EXPECT_FALSE(ts.node.ptt);
    }
}

TEST(ProgramEnd, TheReleaseUnkeysInTheNameOfTheWindowThatKeyedAndOnlyThen) {
    struct Case {
        const char* name;
        std::function<void(TestSuite&)> before;
        QStringList release; // the transmitter calls the release makes
    };
    const Case cases[] = {
        {"keyed by the clock",
         [](TestSuite& ts) { ts.suite->form20().EchoLink->SetPtt(true); },
         {"Form20 false"}},
        {"keyed, then unkeyed by another window",
         [](TestSuite& ts) {
             ts.suite->form20().EchoLink->SetPtt(true);
             ts.suite->form22().EchoLink->SetPtt(false);
         },
         {}},
        {"keyed by a window since unloaded",
         [](TestSuite& ts) {
             ts.suite->form23().EchoLink->SetPtt(true);
             ts.suite->form23().unload();
         },
         {"Form23 false"}},
        {"never keyed", [](TestSuite&) {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSuite ts;
        // The three windows are loaded first so each case's setup can key or unkey through them.
        for (ToolWindow* w :
             {static_cast<ToolWindow*>(&ts.suite->form20()), static_cast<ToolWindow*>(&ts.suite->form22()),
              static_cast<ToolWindow*>(&ts.suite->form23())})
            w->ensureLoaded();
        c.before(ts);
        // The calls made so far are kept, so that mid(before.size()) leaves only the calls the
        // release itself made.
        const QStringList before = keying(ts.node);
        // Here ts.ends gives true: the end raised by endProgram reaches it.
        EXPECT_TRUE(ts.ends([&] { ts.suite->endProgram(); }));
        EXPECT_EQ(keying(ts.node).mid(before.size()), c.release);
        EXPECT_FALSE(ts.node.ptt);
    }
}

TEST(ProgramEnd, TheConsolesEndOfInputWhileTheClockSpeaksUnkeysLast) {
    // There is no quit: input ends after the last wait while the clock still speaks, and the
    // clock's unkey must still be the last SetPtt.
    ScriptRun r = runScript("wait 1200\ndtmf 123\nwait 300\n");
    const QStringList keying = r.lines.filter(" SetPtt ");
    ASSERT_TRUE(keying.contains("op Form20 SetPtt true")) << r.transcript().toStdString();
    EXPECT_EQ(keying.last(), "op Form20 SetPtt false") << r.transcript().toStdString();
    EXPECT_EQ(r.lines.last(), "ended");
}

TEST(ProgramEnd, ACleanEndRemovesItsLockAndTheExitCodeTellsARefusalOrFailure) {
    struct Case {
        const char* name;
        const char* script;
        const char* callsign;
        std::function<void(const QString& settings)> prepare;
        ExitStatus status;
    };
    const Case cases[] = {
        {"quit", "quit\n", "W1AW-L", {}, ExitStatus::Clean},
        {"end of input", "caption Form5\n", "W1AW-L", {}, ExitStatus::Clean},
        {"Save / Exit", "click Form5.Command5\n", "W1AW-L", {}, ExitStatus::Clean},
        {"not a sysop node", "quit\n", "N0CALL", {}, ExitStatus::Refused},
        {"a settings file that cannot be written at Save / Exit", "click Form5.Command5\n", "W1AW-L",
         [](const QString& settings) { QDir().mkpath(settings + "/quobrin.ini"); }, ExitStatus::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString settings = dir.filePath("settings");
        if (c.prepare) c.prepare(settings);
        ScriptRun r = runScript(c.script, {"--callsign", c.callsign}, settings);
        EXPECT_EQ(r.exitCode, int(c.status)) << r.transcript().toStdString();
        EXPECT_EQ(r.lines.value(r.lines.size() - 1), "ended");
        // The lock is gone whatever the status, refusals and failures included.
        EXPECT_FALSE(QFileInfo::exists(settings + "/tarvelo.lock"));
    }
}

TEST(ProgramEnd, OnceNoOneIsThereToAnswerADialogTakesItsDefaultUnseen) {
    struct Road {
        const char* name;
        std::function<void(TestSuite&)> prepare;
        std::function<void(TestSuite&)> take;
        ExitStatus status;
    };
    const Road roads[] = {
        {"main window close box", {}, [](TestSuite& ts) { ts.suite->form5().closeBox(); }, ExitStatus::Clean},
        {"talking clock close box",
         {},
         [](TestSuite& ts) { ts.suite->form20().closeBox(); },
         ExitStatus::Clean},
        {"Save / Exit with a settings file that cannot be written",
         [](TestSuite& ts) { QDir().mkpath(ts.settingsPath("quobrin.ini")); },
         [](TestSuite& ts) { ts.suite->form5().Command5->click(); }, ExitStatus::Failed},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        TestSuite ts;
        // Preparation comes before start-up, so the main window starts with the unwritable
        // settings file already in place.
        if (road.prepare) road.prepare(ts);
        ts.suite->dispatch("startup", [&] { ts.suite->form5().ensureLoaded(); });
        ts.suite->form20().ensureLoaded();
        // Dialogs from start-up are forgotten before askNoMore, so the empty messages check covers
        // only what the road itself raises.
        ts.dialogs.clearShown();
        ts.suite->askNoMore();
        EXPECT_TRUE(ts.ends([&] { road.take(ts); }));
        EXPECT_EQ(ts.messages(), QStringList{});
        EXPECT_EQ(ts.end.status, road.status);
    }
}

TEST(ProgramEnd, ARefusedStartWritesNothingByWhateverRoadItEnds) {
    struct Road {
        const char* name;
        // What happens while the start-up's box is up (nothing: its OK ends the start).
        std::function<void(TestSuite&, ScriptConsole&)> whileTheBoxIsUp;
    };
    const Road roads[] = {
        {"the box's OK", {}},
        {"the node program quits", [](TestSuite& ts, ScriptConsole&) { ts.node.closing(); }},
        {"the console's input ends", [](TestSuite&, ScriptConsole& console) { console.feedEnd(); }},
    };
    // Stored with CR LF line ends; the file is compared exactly, so even a rewrite with the same
    // values would fail.
    const QString stored = "[Form5]\r\nBeaconPeriod2=7\r\nCHECK1=0\r\n";
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        // This callsign is refused at start-up, the same "not a sysop node" case as in the next
        // test.
        TestSuite ts("W1AW");
        ScriptConsole console(*ts.suite, ts.node, ts.dialogs, [](const QString&) {});
        ts.writeSettings("quobrin.ini", stored);
        // The hook runs while the start-up box is open; a road without one leaves the box to its
        // OK.
        if (road.whileTheBoxIsUp) ts.dialogs.whileOpen = [&] { road.whileTheBoxIsUp(ts, console); };
        EXPECT_TRUE(
            ts.ends([&] { ts.suite->dispatch("startup", [&] { ts.suite->form5().ensureLoaded(); }); }));
        EXPECT_EQ(ts.end.status, ExitStatus::Refused);
        EXPECT_EQ(ts.settingsText("quobrin.ini"), stored);
        // Only the stored file remains in the settings folder: no lock and no other file is left
        // behind.
        EXPECT_EQ(QDir(ts.settingsDir.path()).entryList(QDir::Files), QStringList{"quobrin.ini"});
    }
}

// A refused start only tells why and ends. While its box waits no window's timer runs (the main
// window's, without its host object, would report failures that are not real), and what an
// accepted start begins before the tool windows load (the sound files' placing) never begins.
TEST(ProgramEnd, ARefusedStartRunsNoTimerAndBeginsNothingWhileItsBoxIsUp) {
    struct Case {
        const char* name;
        const char* callsign;
        bool anotherCopyRuns;
        bool accepted;
    };
    const Case cases[] = {
        {"another copy runs", "W1AW-L", true, false},
        {"not a sysop node", "W1AW", false, false},
        {"a sysop node", "W1AW-L", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSuite ts(c.callsign);
        // Makes the instance check report another live copy without starting one.
        ts.instance.other = c.anotherCopyRuns;
        int accepted = 0;
        QStringList loadedBefore;
        // At acceptance, records which tool windows other than Form5 are already loaded; the list
        // must stay empty.
        ts.suite->startAccepted = [&] {
            ++accepted;
            for (ToolWindow* w : ts.suite->createdWindows())
                if (w->isLoaded() && w->name() != "Form5") loadedBefore << w->name();
        };
        QString timeShown;
        // While the refusal box is up, three seconds of fake time pass and the main window's time
        // label is read.
        ts.dialogs.whileOpen = [&] {
            ts.advance(3000);
            timeShown = ts.suite->form5().Label2->caption();
        };
        const bool ended =
            ts.ends([&] { ts.suite->dispatch("startup", [&] { ts.suite->form5().ensureLoaded(); }); });
        // An accepted start shows no box, so the same three seconds pass after start-up instead.
        if (c.accepted) {
            ts.advance(3000);
            timeShown = ts.suite->form5().Label2->caption();
        }
        EXPECT_EQ(ended, !c.accepted);
        EXPECT_EQ(ts.suite->failureCount(), 0) << ts.suite->statusLine().toStdString();
        // The label shows the current time only if the main window's timer ran: true for the
        // accepted start, false for both refusals.
        EXPECT_EQ(timeShown == ts.time.timeText(), c.accepted) << timeShown.toStdString();
        EXPECT_EQ(accepted, c.accepted ? 1 : 0);
        EXPECT_EQ(loadedBefore, QStringList{}) << "the tool windows load after the start is accepted";
    }
}
