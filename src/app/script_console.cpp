/*
 * Runs script commands read from standard input against the suite, its simulated node and its
 * scripted dialogs, on the window thread, and prints results through print_. A detached thread
 * reads stdin, splits it into lines and posts each one to feed with a queued call; at the end of
 * input it posts feedEnd. runQueued executes queued lines in order, but not before the suite's
 * first-tick timer has fired, not while a wait is pending and never inside itself. Once input has
 * ended and the queue is empty, it ends the program. Failures are printed as "error ..." lines,
 * and printed text is escaped so each result stays on one line.
 */
#include "app/script_console.h"

#include "host/sim_node.h"
#include "main/main_window.h"
#include "runtime/dialogs.h"
#include "runtime/suite.h"
#include "runtime/tool_window.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTimer>
#include <cerrno>
#include <map>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>

ScriptConsole::ScriptConsole(Suite& suite, SimNode& node, ScriptedDialogs& dialogs, Print print)
    : suite_(suite), node_(node), dialogs_(dialogs), print_(std::move(print)) {}

ScriptConsole::~ScriptConsole() = default;

// Turns each carriage return and line feed into a two-character escape ("a\r\nb" prints as a\r\nb)
// and leaves every other character as it is.
QString ScriptConsole::escape(const QString& text) {
    QString t = text;
    t.replace('\r', "\\r");
    t.replace('\n', "\\n");
    return t;
}

// Built once on first use; help prints it in this order.
const std::vector<ScriptConsole::Command>& ScriptConsole::commands() {
    static const std::vector<Command> list{
        {"dtmf", "DIGITS", "the node receives DTMF digits"},
        {"carrier", "on|off", "an RF carrier comes or goes"},
        {"rx", "on|off", "internet audio comes or goes"},
        {"connect", "CALL [NAME]", "a station links to the node"},
        {"disconnect", "CALL", "a station unlinks"},
        {"chat", "CALL>TEXT", "a chat line arrives as the node passes it on: the sender, \">\" and the text"},
        {"stationtext", "TEXT", "the station text arrives (\\r in TEXT is a carriage return)"},
        {"closing", "", "the node program quits"},
        {"time", "YYYY-MM-DD HH:MM:SS", "sets the suite's clock"},
        {"click", "WINDOW.CONTROL", "clicks a control (WINDOW.CONTROL(INDEX) in a control array)"},
        {"set", "WINDOW.CONTROL TEXT", "sets a control's text or value"},
        {"get", "WINDOW.CONTROL", "prints a control's value"},
        {"caption", "WINDOW[.CONTROL]", "prints the caption of a window or control"},
        {"show", "WINDOW", "shows a window"},
        {"close", "WINDOW", "presses a window's close box"},
        {"answer", "yes|no|ok|cancel|TEXT", "the answer to the next dialog"},
        {"wait", "MS", "lets the suite run that many milliseconds"},
        {"windows", "",
         "lists the windows, each with its caption and the main window's button that shows it"},
        {"controls", "WINDOW", "lists a window's controls: name, kind, caption or text"},
        {"help", "", "lists these commands"},
        {"quit", "", "ends the program, as the end of the input does"},
    };
    return list;
}

// holding_ keeps runQueued from running any line until firstTick_ fires.
void ScriptConsole::startReadingStdin() {
    // A timer of the suite's own, armed after the main window's: the timers keep their arming
    // order, so its first tick comes after that window's first tick, never before.
    holding_ = true;
    const Timer* mainTimer = suite_.form5().Timer1.peek();
    firstTick_ = suite_.timers().create([this] {
        // Disabled inside its own handler, so it fires only once.
        firstTick_->setEnabled(false);
        holding_ = false;
        runQueued();
    });
    // The first tick comes one main-window interval after arming, or kTimerFloorMs when the main
    // window has no timer.
    firstTick_->setInterval(mainTimer ? mainTimer->interval() : kTimerFloorMs);
    firstTick_->setEnabled(true);
    // The thread takes its own copy of terminalGone as gone.
    std::thread([this, gone = terminalGone] {
        // Checked once at the start, so that a later end of input can tell whether the input had
        // been a terminal.
        const bool terminal = isatty(STDIN_FILENO);
        auto post = [this](const std::string& line) {
            QString text = QString::fromUtf8(line.data(), qsizetype(line.size()));
            // Each line is decoded as UTF-8, and one trailing carriage return is dropped so CRLF
            // input reads as plain lines.
            if (text.endsWith('\r')) text.chop(1);
            QMetaObject::invokeMethod(
                this, [this, text] { feed(text); }, Qt::QueuedConnection);
        };
        std::string pending;
        char buffer[4096];
        bool hungUp = false;
        for (;;) {
            const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            // An input that another program sharing it made non-blocking is waited on all the same.
            if (n < 0 && errno == EAGAIN) {
                pollfd ready{STDIN_FILENO, POLLIN, 0};
                // A timeout of -1 blocks until input is readable, then the read is tried again.
                poll(&ready, 1, -1);
                continue;
            }
            if (n <= 0) {
                // A terminal that went away reads as an error (EIO) or as an end from something
                // that is no longer a terminal; a terminal's own end of input (Ctrl+D) is neither.
                hungUp = terminal && ((n < 0 && errno == EIO) || !isatty(STDIN_FILENO));
                break;
            }
            // Only the new bytes are searched: one endless line costs no more than its length.
            std::size_t from = pending.size(), start = 0;
            pending.append(buffer, std::size_t(n));
            for (std::size_t nl; (nl = pending.find('\n', from)) != std::string::npos; from = start = nl + 1)
                post(pending.substr(start, nl - start));
            pending.erase(0, start);
        }
        // A last line with no line feed is still posted before the end.
        if (!pending.empty()) post(pending);
        // The hangup ends the suite as its signal does, whichever of the two comes first.
        if (hungUp && gone && gone()) return;
        QMetaObject::invokeMethod(
            this, [this] { feedEnd(); }, Qt::QueuedConnection);
    }).detach();
}

// While holding or waiting, the line only joins the queue.
void ScriptConsole::feed(const QString& line) {
    queue_.push_back(line);
    runQueued();
}

void ScriptConsole::feedEnd() {
    inputEnded_ = true;
    runQueued();
}

// running_ stops a nested run when a command lets queued calls run (a feed or a wait's timer)
// before it returns, so lines still run one at a time and in order. A wait stops the loop, and its
// single shot resumes it. ProgramEnded stops running and leaves the rest of the queue unrun.
void ScriptConsole::runQueued() {
    if (running_ || waiting_ || holding_) return;
    running_ = true;
    while (!queue_.empty() && !waiting_) {
        QString line = queue_.front();
        queue_.pop_front();
        int wait = 0;
        try {
            wait = execute(line);
        } catch (const ProgramEnded&) {
            running_ = false;
            return;
        }
        if (wait > 0) {
            waiting_ = true;
            QTimer::singleShot(wait, this, [this] {
                waiting_ = false;
                runQueued();
            });
        }
    }
    running_ = false;
    if (queue_.empty() && inputEnded_ && !waiting_) suite_.endProgram();
}

Control* ScriptConsole::control(const QString& ref, QString& error) {
    // Matches WINDOW.CONTROL with an optional decimal index: "Form5.Command1(2)" gives window
    // Form5, control Command1, index 2, and no index gives -1. Every failure fills error for the
    // caller to print.
    static const QRegularExpression re(
        R"(^([A-Za-z_][A-Za-z0-9_]*)\.([A-Za-z_][A-Za-z0-9_]*)(?:\((\d+)\))?$)");
    auto m = re.match(ref);
    if (!m.hasMatch()) {
        error = "not a control reference: " + ref;
        return nullptr;
    }
    ToolWindow* w = suite_.windowByName(m.captured(1));
    if (!w) {
        error = "no window " + m.captured(1);
        return nullptr;
    }
    int index = m.captured(3).isEmpty() ? -1 : m.captured(3).toInt();
    Control* c = w->findControl(m.captured(2), index);
    if (!c) error = "no control " + ref;
    return c;
}

// Returns the milliseconds to wait, which only "wait" sets; every other line returns 0. Blank
// lines and lines starting with # are skipped. cmd is the text before the first space, and rest is
// everything after it.
int ScriptConsole::execute(const QString& rawLine) {
    QString line = rawLine.trimmed();
    if (line.isEmpty() || line.startsWith('#')) return 0;
    int space = line.indexOf(' ');
    QString cmd = space < 0 ? line : line.left(space);
    QString rest = space < 0 ? QString() : line.mid(space + 1);
    QString err;
    // Only exactly "on" or "off" is accepted.
    auto onOff = [&](bool& out) {
        if (rest == "on")
            out = true;
        else if (rest == "off")
            out = false;
        else {
            err = cmd + " needs on or off";
            return false;
        }
        return true;
    };
    try {
        if (cmd == "dtmf") {
            node_.dtmf(rest);
        } else if (cmd == "carrier") {
            bool on;
            if (onOff(on)) node_.setCarrier(on);
        } else if (cmd == "rx") {
            bool on;
            if (onOff(on)) node_.setRx(on);
        } else if (cmd == "connect") {
            // The first word is the callsign; whatever follows the first space is the name.
            int sp = rest.indexOf(' ');
            if (rest.isEmpty())
                err = "connect needs a callsign";
            else
                node_.linkStation(sp < 0 ? rest : rest.left(sp), sp < 0 ? QString() : rest.mid(sp + 1));
        } else if (cmd == "disconnect") {
            if (rest.isEmpty())
                err = "disconnect needs a callsign";
            else
                node_.unlinkStation(rest);
        } else if (cmd == "chat") {
            // The text is taken from the untrimmed line, skipping "chat" and one space, so spaces
            // inside and at the end survive: "  chat W1AW>hi " gives "W1AW>hi ".
            node_.chat(rawLine.mid(rawLine.indexOf("chat") + 5));
        } else if (cmd == "stationtext") {
            // 12 skips "stationtext" and one space; backslash-r pairs then become carriage
            // returns.
            QString text = rawLine.mid(rawLine.indexOf("stationtext") + 12);
            node_.stationText(text.replace("\\r", "\r"));
        } else if (cmd == "closing") {
            node_.closing();
        } else if (cmd == "time") {
            // Only this exact format is accepted; anything else prints an error.
            QDateTime when = QDateTime::fromString(rest, "yyyy-MM-dd HH:mm:ss");
            if (!when.isValid())
                err = "time needs YYYY-MM-DD HH:MM:SS";
            else
                suite_.clock().setNow(when);
        } else if (cmd == "click") {
            if (Control* c = control(rest, err)) c->scriptClick();
        } else if (cmd == "set") {
            int sp = rest.indexOf(' ');
            QString ref = sp < 0 ? rest : rest.left(sp);
            // The value is the untrimmed text after the reference and one space, so extra spaces
            // are kept: "set Form1.Text1  a b" sets " a b". With no value, an empty string is set.
            QString value = sp < 0 ? QString() : rawLine.mid(rawLine.indexOf(ref) + ref.size() + 1);
            if (Control* c = control(ref, err)) c->scriptSet(value);
        } else if (cmd == "get") {
            if (Control* c = control(rest, err)) print_("value " + rest + " " + escape(c->scriptValue()));
        } else if (cmd == "caption" && rest.contains('.')) {
            if (Control* c = control(rest, err)) {
                QString text;
                if (auto* box = dynamic_cast<CheckBox*>(c))
                    text = box->caption();
                else if (auto* option = dynamic_cast<OptionButton*>(c))
                    text = option->caption();
                else if (auto* button = dynamic_cast<CommandButton*>(c))
                    text = button->caption();
                else if (auto* frame = dynamic_cast<Frame*>(c))
                    text = frame->caption();
                else if (auto* label = dynamic_cast<Label*>(c))
                    text = label->caption();
                else
                    err = rest + " has no caption";
                if (err.isEmpty()) print_("caption " + rest + " " + escape(text));
            }
        } else if (cmd == "caption") {
            if (ToolWindow* w = suite_.windowByName(rest)) {
                // The window is loaded first so the caption printed is the loaded window's.
                w->ensureLoaded();
                print_("caption " + rest + " " + escape(w->caption()));
            } else {
                err = "no window " + rest;
            }
        } else if (cmd == "show" || cmd == "close") {
            if (ToolWindow* w = suite_.windowByName(rest)) {
                // show is run through suite_.dispatch under the name "script.show", while close
                // presses the close box directly.
                if (cmd == "show")
                    suite_.dispatch("script.show", [w] { w->Show(); });
                else
                    w->closeBox();
            } else {
                err = "no window " + rest;
            }
        } else if (cmd == "answer") {
            dialogs_.queue(rest);
        } else if (cmd == "wait") {
            bool ok = false;
            int ms = rest.toInt(&ok);
            // A negative number or a non-number is an error; 0 is accepted and waits for nothing.
            if (!ok || ms < 0)
                err = "wait needs milliseconds";
            else
                return ms;
        } else if (cmd == "help") {
            for (const Command& c : commands())
                print_(QStringLiteral("help %1%2%3 | %4")
                           .arg(c.name, *c.arguments ? " " : "", c.arguments, c.meaning));
        } else if (cmd == "windows") {
            listWindows();
        } else if (cmd == "controls") {
            if (ToolWindow* w = suite_.windowByName(rest))
                listControls(*w);
            else
                err = "no window " + rest;
        } else if (cmd == "quit") {
            suite_.endProgram();
        } else {
            err = "unknown command " + cmd;
        }
    } catch (const ProgramEnded&) {
        // ProgramEnded must reach runQueued to stop it. Any other std::exception becomes an error
        // line, and the script goes on.
        throw;
    } catch (const std::exception& e) {
        err = QString::fromUtf8(e.what());
    }
    if (!err.isEmpty()) print_("error " + escape(err));
    return 0;
}

// Prints "window NAME | CAPTION | Form5.BUTTON CAPTION", where the launcher part appears only for
// a window a main-window button shows. A window not yet loaded shows "(not loaded yet)".
void ScriptConsole::listWindows() {
    // The main window's launcher names the button that shows each tool; those windows exist from
    // the start-up on. Others are not made here, so listing changes nothing.
    std::map<const ToolWindow*, QString> launchers;
    for (const Form5::Launch& l : suite_.form5().launcher()) {
        const ToolWindow* w = &l.window();
        // When several buttons show the same window, the first one in the launcher is named.
        if (!launchers.count(w)) launchers[w] = "Form5." + l.button->name() + " " + l.caption;
    }
    const std::vector<ToolWindow*> created = suite_.createdWindows();
    for (const QString& name : Suite::windowNames()) {
        ToolWindow* window = nullptr;
        // With a repeated name, the last created window of that name is the one listed.
        for (ToolWindow* w : created)
            if (w->name() == name) window = w;
        const QString caption = window && window->loadCount() > 0 ? escape(window->caption())
                                                                  : QStringLiteral("(not loaded yet)");
        const auto launcher = launchers.find(window);
        print_("window " + name + " | " + caption + " |" +
               (launcher == launchers.end() ? QString() : " " + launcher->second));
    }
}

// Prints "control WINDOW.CONTROL KIND TEXT" for each control. Kinds with a caption show the
// caption; the rest show their script value. A timer shows its interval and state ("1000 ms,
// enabled"), and an unknown kind is listed as "Control".
void ScriptConsole::listControls(ToolWindow& window) {
    // Only reads: the window loads if it must (as any touch of a control does), no handler runs.
    window.ensureLoaded();
    for (const auto& c : window.controls()) {
        QString kind = QStringLiteral("Control"), text = c->scriptValue();
        if (auto* x = dynamic_cast<CommandButton*>(c.get()))
            kind = "CommandButton", text = x->caption();
        else if (auto* x = dynamic_cast<CheckBox*>(c.get()))
            kind = "CheckBox", text = x->caption();
        else if (auto* x = dynamic_cast<OptionButton*>(c.get()))
            kind = "OptionButton", text = x->caption();
        else if (auto* x = dynamic_cast<Frame*>(c.get()))
            kind = "Frame", text = x->caption();
        else if (dynamic_cast<Label*>(c.get()))
            kind = "Label";
        else if (dynamic_cast<TextBox*>(c.get()))
            kind = "TextBox";
        else if (dynamic_cast<ComboBox*>(c.get()))
            kind = "ComboBox";
        else if (dynamic_cast<ListBox*>(c.get()))
            kind = "ListBox";
        else if (dynamic_cast<Slider*>(c.get()))
            kind = "Slider";
        else if (dynamic_cast<Timer*>(c.get()))
            kind = "Timer", text = QString("%1 ms, %2")
                                       .arg(static_cast<Timer*>(c.get())->interval())
                                       .arg(text == "true" ? "enabled" : "disabled");
        else if (dynamic_cast<TabControl*>(c.get()))
            kind = "TabControl";
        else if (dynamic_cast<WebBrowser*>(c.get()))
            kind = "WebBrowser";
        // A chat box can hold a whole session: the list shows its start.
        constexpr int kShown = 80;
        // Text is cut at 80 characters plus "..." before it is escaped.
        if (text.size() > kShown) text = text.left(kShown) + "...";
        print_("control " + window.name() + "." + c->fullName() + " " + kind + " " + escape(text));
    }
}
