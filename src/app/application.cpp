#include "app/application.h"

#include "app/logging.h"
#include "app/node_panel.h"
#include "app/script_console.h"
#include "audio/audio_system.h"
#include "engine/program_files.h"
#include "host/sim_node.h"
#include "main/main_window.h"
#include "net/network.h"
#include "repeater/clock_voices.h"
#include "runtime/suite.h"
#include "runtime/tool_window.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QIcon>
#include <cstdio>

namespace {

// The script console's shell: addresses are reported, not opened.
class PrintingShell : public Shell {
public:
    explicit PrintingShell(std::function<void(const QString&)> print) : print_(std::move(print)) {}
    bool open(const QString& address) override {
        print_("open " + ScriptConsole::escape(address));
        return true;
    }

private:
    std::function<void(const QString&)> print_;
};

// The sound files of an installed copy lie in ../share/tarvelo/sounds from the program's
// folder; a copy run from its build folder takes them from there.
QString installedSounds() {
    if (!qEnvironmentVariableIsEmpty("TARVELO_ASSET_DIR")) return QString();
    QDir dir(QCoreApplication::applicationDirPath() + "/../share/tarvelo/sounds");
    return dir.exists() ? dir.absolutePath() : QString();
}

void printLine(const QString& line) {
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

int runTarvelo(int argc, char** argv) {
    bool headless = false;
    for (int i = 1; i < argc; ++i) {
        QString a = argv[i];
        if ((a == "--node" && i + 1 < argc && QString(argv[i + 1]) == "script") || a == "--node=script" ||
            a == "--help" || a == "-h" || a == "--version" || a == "-v")
            headless = true;
    }
    // The script console, the help and the version need no display.
    if (headless && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");

    // Before any library starts: some read their switches only once.
    if (!verboseLoggingAsked(argc, argv)) quietLibraryChatter();

    // The web views share one GL context; this must be said before the application object.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName("tarvelo");
    QApplication::setApplicationVersion(Suite::version());
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(QIcon(":/tarvelo/tarvelo.svg"));
    QGuiApplication::setDesktopFileName("tarvelo");

    QCommandLineParser parser;
    parser.setApplicationDescription("Tarvelo: sysop tools for an EchoLink node.");
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption node("node", "The node to drive: sim (a node panel) or script (standard input).",
                            "sim|script", "sim");
    QCommandLineOption callsign("callsign", "The simulated node's own callsign.", "CALL", "N0CALL-L");
    Paths standard = Paths::standard();
    QCommandLineOption settingsDir("settings-dir", "Folder of the settings files.", "DIR",
                                   standard.settingsDir());
    QCommandLineOption dataDir("data-dir", "Folder of the data files (the drive C:\\ is its drive_c).", "DIR",
                               standard.dataDir());
    QCommandLineOption audioSink("audio-sink", "GStreamer audio sink (such as autoaudiosink or fakesink).",
                                 "NAME", "");
    QCommandLineOption timeFormat("time-format", "The system time format (Qt style).", "FMT", "HH:mm:ss");
    QCommandLineOption audioSource("audio-source",
                                   "What the parrot records from: a GStreamer source (such as autoaudiosrc, "
                                   "pulsesrc, alsasrc or audiotestsrc) or a WAV file.",
                                   "NAME|FILE.wav", "");
    QCommandLineOption verbose(
        "verbose", "Show the libraries' messages on standard error too (or set TARVELO_VERBOSE=1).");
    parser.addOptions({node, callsign, settingsDir, dataDir, audioSink, audioSource, timeFormat, verbose});
    parser.process(app);

    const QString mode = parser.value(node);
    if (mode != "sim" && mode != "script") {
        std::fprintf(stderr, "tarvelo: --node must be sim or script\n");
        return 2;
    }
    const bool script = mode == "script";

    SystemClock clock;
    clock.timeFormat = parser.value(timeFormat);
    QtTimerService timers;
    SimNode sim(timers, parser.value(callsign));
    sim.keepLog = false;
    HostHub hub(sim);
    sim.setHub(&hub);

    QtDialogs realDialogs;
    ScriptedDialogs scriptedDialogs;
    DesktopShell desktop;
    PrintingShell printing(printLine);
    ProcessEnd programEnd;
    if (script) programEnd.beforeExit = [] { printLine("ended"); };
    FileInstanceLock instance(parser.value(settingsDir));
    MapRegistry registry;
    auto audio = createAudioSystem(parser.value(audioSink));
    audio->recordingSource = parser.value(audioSource);
    CurlNetwork network;

    Services services;
    services.clock = &clock;
    services.timers = &timers;
    services.dialogs = script ? static_cast<Dialogs*>(&scriptedDialogs) : &realDialogs;
    services.shell = script ? static_cast<Shell*>(&printing) : &desktop;
    services.programEnd = &programEnd;
    services.instance = &instance;
    services.registry = &registry;
    services.hub = &hub;
    services.audio = audio.get();
    services.network = &network;
    services.paths = Paths(parser.value(settingsDir), parser.value(dataDir));
    Suite suite(services);

    // The console reports what the suite does on standard output; the desktop shows it in the
    // node panel's log.
    if (script)
        sim.onOperation = [](const SimNode::Operation& op) {
            if (op.acted)
                printLine("op " + op.window + " " + op.op + (op.args.isEmpty() ? "" : " ") +
                          ScriptConsole::escape(op.args.join(' ')));
        };
    scriptedDialogs.onShown = [](const ScriptedDialogs::Shown& s) {
        switch (s.kind) {
        case ScriptedDialogs::Shown::Message:
            printLine("msgbox " + ScriptConsole::escape(s.title) + " | " + ScriptConsole::escape(s.text));
            break;
        case ScriptedDialogs::Shown::Input:
            printLine("inputbox " + ScriptConsole::escape(s.title) + " | " + ScriptConsole::escape(s.text));
            break;
        case ScriptedDialogs::Shown::File:
            printLine("filedialog " + ScriptConsole::escape(s.title) + " | " + ScriptConsole::escape(s.text));
            break;
        }
    };
    if (script)
        suite.failureListeners.push_back([](const QString& where, const QString& what) {
            printLine("failed " + where + " " + ScriptConsole::escape(what));
        });

    // A settings folder that cannot be used ends the program here, before anything is touched.
    suite.dispatch("startup", [&] { suite.claimInstanceLock(); });

    // A fresh machine has no program folder yet: the suite's own sound files go there first.
    ProgramFiles::install(services.paths, installedSounds());
    ClockVoices::install(services.paths,
                         installedSounds().isEmpty() ? QString() : installedSounds() + "/voices");

    // The node panel logs from the start-up's first operation on.
    std::unique_ptr<NodePanel> panel;
    if (!script) panel = std::make_unique<NodePanel>(sim);

    // The start-up window: its load runs the start-up, then it is shown unless it went to the tray.
    suite.dispatch("startup", [&] { suite.form5().ensureLoaded(); });
    if (!suite.form5().startsInTray()) suite.form5().Show();

    ScriptConsole console(suite, sim, scriptedDialogs, printLine);
    if (script)
        console.startReadingStdin();
    else
        panel->show();
    return app.exec();
}
