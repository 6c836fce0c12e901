#pragma once
// The suite holds the platform services its owner passes in (the program's Platform, or the
// tests' TestSuite, owns them) and owns the tool windows. A window is created on its first
// reference (suite.form24()) and reaches the others only through the suite. Tests build a fresh
// suite per test with test services; nothing here is process-wide.
#include "runtime/clock.h"
#include "runtime/dialogs.h"
#include "runtime/failures.h"
#include "runtime/services.h"
#include "runtime/timers.h"

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

class ToolWindow;
class HostHub;
class AudioSystem;
class Network;

// Every window of the suite (defined with their subsystems).
class Form1;
class Form5;
class Form6;
class Form10;
class Form11;
class Form12;
class Form13;
class Form14;
class Form20;
class Form22;
class Form23;
class Form24;
class Form25;
class Form27;
class Form30;
class Form99;
class Form116;
class Form126;
class Form321;
class Messages;
class AudioRecorder;
class frmSettings;

struct Services {
    Clock* clock = nullptr;
    TimerService* timers = nullptr;
    Dialogs* dialogs = nullptr;
    Shell* shell = nullptr;
    ProgramEnd* programEnd = nullptr;
    InstanceLock* instance = nullptr;
    Registry* registry = nullptr;
    HostHub* hub = nullptr;
    AudioSystem* audio = nullptr;
    Network* network = nullptr;
    Paths paths;
};

// The name of a handler ("Form1.Timer1_Timer"), as a failure report gives it. Most handlers never
// fail, and timers run hundreds of them a second, so the text is put together only when a
// failure is reported. A name refers to what it was made from: pass it on, never keep it.
class HandlerName {
public:
    HandlerName(const QString& text) : build_(&fromQString), source_(&text) {}
    HandlerName(const char* text) : build_(&fromUtf8), source_(text) {}
    // A name built by fn() when it is asked for.
    template <class Fn> static HandlerName lazy(const Fn& fn) {
        return HandlerName(
            +[](const void* f) -> QString { return (*static_cast<const Fn*>(f))(); }, &fn);
    }
    QString text() const { return build_(source_); }

private:
    using Build = QString (*)(const void*);
    HandlerName(Build build, const void* source) : build_(build), source_(source) {}
    static QString fromQString(const void* s) { return *static_cast<const QString*>(s); }
    static QString fromUtf8(const void* s) { return QString::fromUtf8(static_cast<const char*>(s)); }
    Build build_;
    const void* source_;
};

// The automation layer's wait settings (server-busy and request-pending time-outs in ms and
// whether server-busy errors are raised): kept as state that handlers set and tests read.
struct OleWaits {
    int serverBusyTimeout = 10000;
    int requestPendingTimeout = 5000;
    bool serverBusyErrors = true;
    bool operator==(const OleWaits&) const = default;
};

class Suite {
public:
    static inline const QString kProductName = QStringLiteral("Tarvelo");
    static constexpr int kMajor = 1, kMinor = 3, kRevision = 0;
    static QString version() { return QStringLiteral("1.3.0"); }

    explicit Suite(Services services);
    ~Suite();
    Suite(const Suite&) = delete;
    Suite& operator=(const Suite&) = delete;

    Clock& clock() const { return *s_.clock; }
    TimerService& timers() const { return *s_.timers; }
    Dialogs& dialogs() const { return unasked_ ? *unasked_ : *s_.dialogs; }
    Shell& shell() const { return *s_.shell; }
    InstanceLock& instanceLock() const { return *s_.instance; }
    Registry& registry() const { return *s_.registry; }
    HostHub& hub() const { return *s_.hub; }
    AudioSystem& audio() const { return *s_.audio; }
    Network& network() const { return *s_.network; }
    const Paths& paths() const { return s_.paths; }

    // The single instance of a window class, created on first reference.
    template <class W> W& window() {
        auto it = windows_.find(std::type_index(typeid(W)));
        if (it != windows_.end()) return static_cast<W&>(*it->second);
        auto w = std::make_unique<W>(*this);
        W& ref = *w;
        windows_.emplace(std::type_index(typeid(W)), w.get());
        created_.push_back(std::move(w));
        return ref;
    }
    // Windows created so far, in creation order.
    std::vector<ToolWindow*> createdWindows() const;

    Form1& form1();
    Form5& form5();
    Form6& form6();
    Form10& form10();
    Form11& form11();
    Form12& form12();
    Form13& form13();
    Form14& form14();
    Form20& form20();
    Form22& form22();
    Form23& form23();
    Form24& form24();
    Form25& form25();
    Form27& form27();
    Form30& form30();
    Form99& form99();
    Form116& form116();
    Form126& form126();
    Form321& form321();
    Messages& messages();
    AudioRecorder& audioRecorder();
    frmSettings& frmSettings_();
    // A window by its class name ("Form24", "Messages"), created if needed; nullptr if unknown.
    ToolWindow* windowByName(const QString& name);
    static const QStringList& windowNames();

    // Takes the single-instance lock before anything is touched. A lock that cannot be taken for
    // any reason but another running copy is told as what it is, in one message box titled with
    // the product name and on standard error, and the program ends: refused (exit 3, nothing
    // written) for a lock file in the way, failed for a settings folder that cannot be used.
    // Another running copy is the start-up window's own test, which comes next.
    void claimInstanceLock();

    // Runs an entry point (a timer tick, a control event, a host event). A failure is reported
    // and abandons the handler; the program keeps running. After the program has ended nothing
    // runs.
    void dispatch(HandlerName where, const std::function<void()>& handler);
    // Ends the program at once: no later event, tick, close or unload handler runs. A refusal to
    // run or a failure says so in the exit status; so does an end that loses settings.
    [[noreturn]] void endProgram(ExitStatus status = ExitStatus::Clean);
    bool ended() const { return ended_; }
    // The road out is itself a failure (the display went away, a settings folder that cannot be
    // used): whichever handler then ends the program (the main window's closing ends it as
    // clean), and whatever road out comes after it (a stop signal ends as clean), the exit status
    // says so.
    void endAs(ExitStatus status) {
        if (endAs_ == ExitStatus::Clean) endAs_ = status;
    }

    // A step that must run once as the program ends, by whatever road (a window lowering a serial
    // line it raised). Registering a name again replaces its step. Each step's failure is
    // reported and passed over.
    void addReleaseStep(const QString& name, std::function<void()> step);
    // Runs the release steps now, once; the end runs them itself when nothing has. An end that
    // may be cut short (a stop signal's) releases the lines before anything else.
    void releaseLines();
    // Told once every release step has run.
    std::function<void()> linesReleased;

    // From now on no dialog is shown: no one is there to answer (a stop signal's end). A message
    // box takes its default button, an input box gives "" and a file dialog its initial name;
    // each is written to the log instead.
    void askNoMore();

    // The start is refused (another copy runs, or the node is not in sysop mode): from now on no
    // settings file is written, no window's timer ticks (the box that tells why lets the event
    // loop run, and the windows' work is for a start that is not going on), and every road out of
    // the program ends with ExitStatus::Refused.
    void refuseStart() { startRefused_ = true; }
    bool startRefused() const { return startRefused_; }
    // The start is accepted (one copy, a sysop node), as the start-up window learns before the
    // tool windows load: startAccepted begins what a refused start must not (the program folder's
    // files being placed), once.
    void acceptStart() {
        if (auto accepted = std::exchange(startAccepted, nullptr)) accepted();
    }
    std::function<void()> startAccepted;

    // One nested pass of the event loop.
    void pumpEvents() { s_.timers->pumpEvents(); }

    // Failures reported by dispatch: the log and the status line.
    void reportFailure(const QString& where, const QString& what);
    const QString& statusLine() const { return status_; }
    int failureCount() const { return failures_; }
    // Told of every reported failure (the script console's output, the main window's status line).
    std::vector<std::function<void(const QString& where, const QString& what)>> failureListeners;

    // Told of every settings file a window writes (its bare name), in the order they are written.
    std::function<void(const QString& bareName)> settingsWritten;

    // Settings files that could not be written. A window's save that fails records its file here
    // (and fails its handler, as any failure does), so that the sysop learns of it, not only the
    // log: once the outermost handler that ran the save has ended, one message box titled with
    // the product name lists every such file and why; where the program ends first (as "Save /
    // Exit" does after saving every window, each save on its own), that box comes before the
    // end, and its OK ends the program. A later good save of the same file takes it off the list.
    void settingsNotWritten(const QString& path, const QString& why);
    void settingsSaved(const QString& path);
    // Settings files a window's load could not read whole, and why: that window stands at its
    // defaults, and its save would write them over the sysop's own values. Each save of such a
    // file is refused, however the file reads by then, until a load of its window reads it.
    // An empty whyNotRead is a file read (or not there yet).
    void settingsRead(const QString& path, const QString& whyNotRead);
    QString whyNotRead(const QString& path) const;

    OleWaits oleWaits;
    // The program-wide automation waits: 900000 ms, 900000 ms, server-busy errors off.
    void setOleWaitSettings() { oleWaits = {900000, 900000, false}; }

    // Releases objects that must outlive the handler that let them go (a window's timers when
    // it unloads inside one of their ticks).
    void releaseLater(std::shared_ptr<void> object);

private:
    Services s_;
    std::map<std::type_index, ToolWindow*> windows_;
    std::vector<std::unique_ptr<ToolWindow>> created_;
    std::vector<std::shared_ptr<void>> graveyard_;
    void tellSettingsNotWritten(bool ending);

    bool ended_ = false;
    ExitStatus endAs_ = ExitStatus::Clean;
    int dispatchDepth_ = 0;
    std::vector<std::pair<QString, QString>> notWritten_; // path, why; in the order they failed
    std::map<QString, QString> notRead_;                  // path, why
    void runReleaseSteps();
    std::vector<std::pair<QString, std::function<void()>>> releaseSteps_;
    bool releasing_ = false;
    bool startRefused_ = false;
    std::unique_ptr<Dialogs> unasked_;
    QString status_;
    int failures_ = 0;
    std::map<QString, int> reported_;
};
