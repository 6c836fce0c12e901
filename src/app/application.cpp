#include "app/application.h"

#include "app/display.h"
#include "app/logging.h"
#include "app/lost_display.h"
#include "app/node_panel.h"
#include "app/script_console.h"
#include "app/stop_signals.h"
#include "audio/audio_system.h"
#include "engine/program_files.h"
#include "host/sim_node.h"
#include "main/main_window.h"
#include "net/network.h"
#include "repeater/clock_voices.h"
#include "runtime/output_streams.h"
#include "runtime/suite.h"
#include "runtime/tool_window.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

// The options, read and checked before anything needs a display.
struct Options {
    bool script = false; // the script console on standard input, or the node panel
    QString callsign;
    QString settingsDir;
    QString dataDir;
    QString audioSink;
    QString audioSource;
    QString timeFormat;
    bool verbose = false;
    QByteArray platform;               // the Qt platform the windows go to, where the suite chose it
    std::shared_ptr<void> displayHeld; // let go once Qt has opened the display (see chooseDisplay)
};

// What the command line ends in: options to run with, or an exit code (the help, the version,
// an argument that cannot be used).
struct CommandLine {
    std::optional<Options> options;
    int exitCode = 0;
};

// Options that cannot be used end the program before anything starts, whatever the display.
constexpr int kUsageExitCode = 2;

// The console's reports, through the writer that never holds the window thread.
void printLine(const QString& line) {
    const QByteArray bytes = line.toUtf8();
    OutputStreams::standardOutput().writeLine(std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

CommandLine usageError(const QString& why) {
    std::fprintf(stderr, "tarvelo: %s\nUsage: tarvelo [options] (tarvelo --help lists them)\n",
                 why.toLocal8Bit().constData());
    return {std::nullopt, kUsageExitCode};
}

// An option named as it was typed ("-platform", "--bogus=1" as "--bogus"), not as the parser
// split or stripped it.
QString optionAsGiven(const QStringList& arguments, const QString& name) {
    for (const QString& argument : arguments.mid(1)) {
        if (argument == "--") break;
        if (!argument.startsWith('-')) continue;
        const QString given = argument.section('=', 0, 0);
        if (given.mid(given.startsWith("--") ? 2 : 1) == name) return given;
    }
    return "--" + name;
}

// Bytes that are not UTF-8 text, shown as escapes so that the terminal prints what was given.
QString escapedBytes(const QByteArray& bytes) {
    QString shown;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        shown += byte >= 0x20 && byte < 0x7f ? QString(QChar(byte)) : QString::asprintf("\\x%02X", byte);
    }
    return shown;
}

CommandLine readCommandLine(int argc, char** argv) {
    QCommandLineParser parser;
    parser.setApplicationDescription("Tarvelo: sysop tools for an EchoLink node.");
    // A word after one dash is one option ("-platform"), not a run of one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Our own help and version options: Qt's would also offer its own options, which it is never
    // given (see makeApplication).
    QCommandLineOption help({"h", "help"}, "Shows these options.");
    QCommandLineOption version({"v", "version"}, "Shows the version.");
    QCommandLineOption node("node", "The node to drive: sim (a node panel) or script (standard input).",
                            "sim|script", "sim");
    QCommandLineOption callsign("callsign", "The simulated node's own callsign.", "CALL", "N0CALL-L");
    const Paths standard = Paths::standard();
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
    parser.addOptions(
        {help, version, node, callsign, settingsDir, dataDir, audioSink, audioSource, timeFormat, verbose});

    // The arguments are the bytes the system gave, decoded as Qt decodes file names (UTF-8,
    // whatever the locale). Bytes that are not UTF-8 have no such name: each is kept beside
    // what it decoded to, so that a path made of them is refused rather than taken as another.
    QStringList arguments;
    QList<std::pair<QString, QByteArray>> notUtf8;
    for (int i = 0; i < argc; ++i) {
        const QByteArray bytes(argv[i]);
        arguments << QFile::decodeName(bytes);
        if (QFile::encodeName(arguments.last()) != bytes) notUtf8.push_back({arguments.last(), bytes});
    }
    if (!parser.parse(arguments)) {
        if (!parser.unknownOptionNames().isEmpty())
            return usageError("Unknown option '" +
                              optionAsGiven(arguments, parser.unknownOptionNames().first()) + "'.");
        return usageError(parser.errorText());
    }
    if (parser.isSet(help)) {
        // The usage line names the program as it was started.
        QString text = parser.helpText();
        text.replace("<executable_name>", arguments.value(0, "tarvelo"));
        std::fputs(text.toLocal8Bit().constData(), stdout);
        return {std::nullopt, 0};
    }
    if (parser.isSet(version)) {
        std::printf("tarvelo %s\n", Suite::version().toLatin1().constData());
        return {std::nullopt, 0};
    }
    if (!parser.positionalArguments().isEmpty())
        return usageError("Unexpected argument '" + parser.positionalArguments().first() + "'.");
    const QString mode = parser.value(node);
    if (mode != "sim" && mode != "script") return usageError("--node must be sim or script.");

    // A path given empty names nothing (it would be taken as the working folder, or fail as a
    // file later); a path whose bytes are not UTF-8 cannot be opened by its name.
    const std::pair<const QCommandLineOption*, bool> paths[] = {
        {&settingsDir, true}, {&dataDir, true}, {&audioSource, false}};
    for (const auto& [option, folder] : paths) {
        if (!parser.isSet(*option)) continue;
        const QString flag = "--" + option->names().first();
        const QString value = parser.value(*option);
        if (folder && value.isEmpty()) return usageError(flag + " names no folder: its value is empty.");
        for (const auto& [decoded, bytes] : notUtf8) {
            if (decoded != value && !decoded.endsWith('=' + value)) continue;
            const QByteArray given = decoded == value ? bytes : bytes.mid(bytes.indexOf('=') + 1);
            return usageError(flag + " names '" + escapedBytes(given) +
                              "', whose bytes are not UTF-8: the suite opens files by their UTF-8 names "
                              "only. Rename it, or name another.");
        }
    }

    Options options;
    options.script = mode == "script";
    options.callsign = parser.value(callsign);
    options.settingsDir = parser.value(settingsDir);
    options.dataDir = parser.value(dataDir);
    options.audioSink = parser.value(audioSink);
    options.audioSource = parser.value(audioSource);
    options.timeFormat = parser.value(timeFormat);
    options.verbose = parser.isSet(verbose);
    return {options, 0};
}

// Without a usable display the node panel cannot be shown, and Qt would abort: the script
// console runs on the terminal instead, after one line that says which display could not be
// used. A platform named in QT_QPA_PLATFORM is the user's own choice and is kept. The console
// never needs a display: it runs on Qt's offscreen platform, so that no window appears on a
// desktop either.
void settleTheDisplay(Options& options) {
    const bool platformChosen = !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    if (!options.script) {
        const DisplayChoice display = chooseDisplay();
        options.platform = display.platform;
        options.displayHeld = display.xHeld;
        if (!display.unusable.isEmpty()) {
            std::fprintf(stderr,
                         "tarvelo: %s: running the script console on this terminal; type help for its "
                         "commands, quit to end.\n",
                         display.unusable.toLocal8Bit().constData());
            options.script = true;
        }
    }
    if (options.script && !platformChosen) qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Qt is given none of the arguments: they are all ours, and were checked above. The platform the
// suite chose goes to Qt as its own argument rather than in the environment, which the programs
// the suite starts (the desktop's browser for a page) would inherit.
std::unique_ptr<QApplication> makeApplication(char** argv, const QByteArray& platform) {
    static QByteArray platformName;
    static char platformOption[] = "-platform";
    static char* qtArgv[] = {argv[0], nullptr, nullptr, nullptr};
    static int qtArgc = 1;
    if (!platform.isEmpty()) {
        platformName = platform;
        qtArgv[1] = platformOption;
        qtArgv[2] = platformName.data();
        qtArgc = 3;
    }
    // The web views share one GL context; this must be said before the application object.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    auto app = std::make_unique<QApplication>(qtArgc, qtArgv);
    QApplication::setApplicationName("tarvelo");
    QApplication::setApplicationVersion(Suite::version());
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(QIcon(":/tarvelo/tarvelo.svg"));
    QGuiApplication::setDesktopFileName("tarvelo");
    return app;
}

// The script console's shell: addresses are reported, not opened.
class PrintingShell : public Shell {
public:
    bool open(const QString& address) override {
        printLine("open " + ScriptConsole::escape(address));
        return true;
    }
};

// The services the suite runs on: the desktop's dialogs and shell, or on the console their
// scripted and printing stand-ins.
struct Platform {
    explicit Platform(const Options& options)
        : sim(timers, options.callsign), hub(sim), instance(options.settingsDir),
          audio(createAudioSystem(options.audioSink)), script(options.script),
          paths(options.settingsDir, options.dataDir) {
        clock.timeFormat = options.timeFormat;
        sim.keepLog = false;
        sim.setHub(&hub);
        audio->recordingSource = options.audioSource;
        if (script) programEnd.beforeExit = [] { printLine("ended"); };
    }

    Services services() {
        Services s;
        s.clock = &clock;
        s.timers = &timers;
        s.dialogs = script ? static_cast<Dialogs*>(&scriptedDialogs) : &realDialogs;
        s.shell = script ? static_cast<Shell*>(&printing) : &desktop;
        s.programEnd = &programEnd;
        s.instance = &instance;
        s.registry = &registry;
        s.hub = &hub;
        s.audio = audio.get();
        s.network = &network;
        s.paths = paths;
        return s;
    }

    SystemClock clock;
    QtTimerService timers;
    SimNode sim;
    HostHub hub;
    QtDialogs realDialogs;
    ScriptedDialogs scriptedDialogs;
    DesktopShell desktop;
    PrintingShell printing;
    ProcessEnd programEnd;
    FileInstanceLock instance;
    MapRegistry registry;
    std::unique_ptr<AudioSystem> audio;
    CurlNetwork network;
    bool script;
    Paths paths;
};

// The console reports what the suite does on standard output, one fact a line; the desktop
// shows the node's operations in the node panel's log instead.
void reportOnTheConsole(Platform& platform, Suite& suite) {
    // A reader of the reports that went away (the output piped into a program that has ended)
    // must not end the suite before its release: the write fails instead.
    std::signal(SIGPIPE, SIG_IGN);
    platform.sim.onOperation = [](const SimNode::Operation& op) {
        if (op.acted)
            printLine("op " + op.window + " " + op.op + (op.args.isEmpty() ? "" : " ") +
                      ScriptConsole::escape(op.args.join(' ')));
    };
    platform.scriptedDialogs.onShown = [](const ScriptedDialogs::Shown& s) {
        static const char* const kinds[] = {"msgbox ", "inputbox ", "filedialog "};
        printLine(kinds[s.kind] + ScriptConsole::escape(s.title) + " | " + ScriptConsole::escape(s.text));
    };
    suite.failureListeners.push_back([](const QString& where, const QString& what) {
        printLine("failed " + where + " " + ScriptConsole::escape(what));
    });
}

// Ends the suite as the node program quitting does: every window hears it (the main window
// unkeys and saves its settings), then the lock goes. No one is there to answer a question, and
// the end may be cut short (a later signal, the display's own end): the lines are released
// first of all. The status is what the end tells whoever started the program, whichever window
// ends it.
void endAsTheNodeQuits(Suite& suite, HostHub& hub, const char* road, ExitStatus status) {
    suite.endAs(status);
    suite.askNoMore();
    suite.releaseLines();
    suite.dispatch(road, [&] { hub.raise(HostEvent{HostEvent::Closing}); });
    if (!suite.ended()) suite.endProgram(status);
}

// A display that went away is a road to the end like a stop signal, and a failure: the suite
// did not end because it was asked to. It says so last (told by the check below), once the lines
// are released, the settings saved and the lock gone.
void endAsTheDisplayWentAway(Suite& suite, HostHub& hub, QString& toldByItsEnd, const QString& what) {
    toldByItsEnd = what;
    endAsTheNodeQuits(suite, hub, "display gone", ExitStatus::Failed);
}

// Every end asks last whether the display went away, and the answer is the same whichever road
// the end took: one line, and a failure. Qt tells of a display's end from threads of its own, a
// moment after it has happened, so another end (a stop signal, the console's input ending, a
// close box) may have begun by then, or hold the window thread while Qt would tell it; that end
// goes on as it began, and the display found gone is told all the same.
ExitStatus tellADisplayGone(const QString& toldByItsEnd, ExitStatus status) {
    const QString what = toldByItsEnd.isEmpty() ? LostDisplayWatch::goneAlready() : toldByItsEnd;
    if (what.isEmpty()) return status;
    qWarning().noquote() << "tarvelo: the display went away (" + what + "): the lines are released" +
                                (toldByItsEnd.isEmpty() ? "." : " and the main window's settings saved.");
    return status == ExitStatus::Clean ? ExitStatus::Failed : status;
}

// The sound files of an installed copy lie in ../share/tarvelo/sounds from the program's
// folder; a copy run from its build folder takes them from there.
QString installedSounds() {
    if (!qEnvironmentVariableIsEmpty("TARVELO_ASSET_DIR")) return QString();
    QDir dir(QCoreApplication::applicationDirPath() + "/../share/tarvelo/sounds");
    return dir.exists() ? dir.absolutePath() : QString();
}

// A fresh machine has no program folder yet: the suite's own sound files go there first, on a
// thread of their own while the tool windows load (which open no file), once the start is
// accepted (a refused start writes nothing). They are all in place, synced and named, before the
// first command or click can want one.
std::unique_ptr<ProgramFiles::Placing> placeSoundFiles(const Paths& paths) {
    const QString installed = installedSounds();
    std::vector<ProgramFiles::Placement> soundFiles = ProgramFiles::placements(installed);
    for (auto& p : ClockVoices::toPlace(installed.isEmpty() ? QString() : installed + "/voices"))
        soundFiles.push_back(std::move(p));
    return std::make_unique<ProgramFiles::Placing>(paths, std::move(soundFiles),
                                                   ProgramFiles::Sync::AtTheEnd);
}

// How long an end waits for the placing to stop. Stopping finishes the copy under way in each
// folder (a file of at most some hundred kilobytes) and removes the copies not yet named; only a
// sync that a slow disk holds up takes longer, and the end does not wait for that past this.
constexpr std::chrono::seconds kPlacingStopBound{2};

// The start-up window: its load runs the start-up, then it is shown unless it went to the tray.
void startTheSuite(Suite& suite) {
    suite.dispatch("startup", [&] { suite.form5().ensureLoaded(); });
    if (!suite.form5().startsInTray()) suite.form5().Show();
}

// A folder that could not be filled (a full disk) is told once; the suite runs all the same.
void tellUnfilledFolders(Suite& suite, const ProgramFiles::Placed& placed) {
    if (placed.folders.isEmpty()) return;
    suite.dispatch("startup", [&] {
        suite.dialogs().messageBox(placed.message(), Suite::kProductName, MsgButtons::Ok,
                                   MsgIcon::Exclamation, 1);
    });
}

} // namespace

LostDisplayWatch watchTheDisplay(Suite& suite, HostHub& hub, ProcessEnd& programEnd) {
    // What the display's own end tells, kept for the process's life as the end never returns.
    auto toldByItsEnd = std::make_shared<QString>();
    programEnd.finalStatus = [toldByItsEnd](ExitStatus status) {
        return tellADisplayGone(*toldByItsEnd, status);
    };
    // Cut short, the end still ends as one: the lines (released first of all by then), the lock
    // given up, the failure told.
    return LostDisplayWatch(
        [&suite, &hub, toldByItsEnd](const QString& what) {
            endAsTheDisplayWentAway(suite, hub, *toldByItsEnd, what);
        },
        [&suite] { suite.endProgram(ExitStatus::Failed); });
}

int runTarvelo(int argc, char** argv) {
    const CommandLine commandLine = readCommandLine(argc, argv);
    if (!commandLine.options) return commandLine.exitCode;
    Options options = *commandLine.options;
    settleTheDisplay(options);
    // Before any library starts: some read their switches only once. From here on nothing the
    // program or a library prints through the C library or Qt waits for a reader.
    OutputStreams::takeCStreams();
    logToStandardError();
    if (!verboseLoggingAsked(options.verbose)) quietLibraryChatter();
    const std::unique_ptr<QApplication> app = makeApplication(argv, options.platform);
    options.displayHeld.reset();

    // Before the platform, whose end stops it.
    std::unique_ptr<ProgramFiles::Placing> placing;
    Platform platform(options);
    Suite suite(platform.services());
    if (options.script) reportOnTheConsole(platform, suite);
    const StopSignals stopSignals(
        [&] { endAsTheNodeQuits(suite, platform.hub, "stop signal", ExitStatus::Clean); });
    suite.linesReleased = &StopSignals::linesReleased;
    const LostDisplayWatch lostDisplay = watchTheDisplay(suite, platform.hub, platform.programEnd);

    // A settings folder that cannot be used ends the program here, before anything is touched.
    suite.dispatch("startup", [&] { suite.claimInstanceLock(); });
    suite.startAccepted = [&] { placing = placeSoundFiles(suite.paths()); };
    // Whatever ends the program while the files are being placed leaves none half-written. The
    // start-up waits for them before the event loop runs, but its statistics post lets events run
    // while they are placed: a stop signal or a lost display may end the program there.
    platform.programEnd.stopWorkFirst.push_back([&] {
        if (placing) placing->stop(kPlacingStopBound);
    });
    // The node panel logs from the start-up's first operation on.
    std::unique_ptr<NodePanel> panel;
    if (!options.script) panel = std::make_unique<NodePanel>(platform.sim);
    startTheSuite(suite);
    // A start-up whose load failed before it could accept the start still leaves a suite that runs.
    if (!suite.startRefused()) suite.acceptStart();
    if (placing) tellUnfilledFolders(suite, placing->result());

    ScriptConsole console(suite, platform.sim, platform.scriptedDialogs, printLine);
    console.terminalGone = &StopSignals::hangUp;
    if (options.script)
        console.startReadingStdin();
    else
        panel->show();
    const int exitCode = app->exec();
    OutputStreams::drain(OutputStreams::kEndWait);
    return exitCode;
}
