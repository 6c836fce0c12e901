#pragma once
// Drives the suite from standard input and reports on standard output, one fact a line, so the
// whole program can be tested from outside. Commands run in order, each after the one before
// has finished; "wait MS" lets the event loop run that long; the end of the input ends the
// program as "quit" does, unless the input was a terminal that went away (the hangup's end).
#include <QObject>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class Suite;
class SimNode;
class ScriptedDialogs;
class Control;
class ToolWindow;
class TimerHandle;

class ScriptConsole : public QObject {
public:
    using Print = std::function<void(const QString&)>;
    ScriptConsole(Suite& suite, SimNode& node, ScriptedDialogs& dialogs, Print print);
    ~ScriptConsole() override;

    // Reads standard input on a thread of its own and runs each line on the event loop. The first
    // command runs once the main window's timer has ticked, so that it finds the suite as a sysop
    // first sees it (the clock shown), however fast the commands come.
    void startReadingStdin();
    // Queues one input line (or the end of the input with an empty optional).
    void feed(const QString& line);
    void feedEnd();
    // Called on the reading thread when the terminal that standard input was went away (its
    // window closed, its connection dropped): true when that is taken as the hangup, whose end
    // then comes in place of the end of the input.
    std::function<bool()> terminalGone;

    // One line of output text: CR and LF inside it are written as \r and \n.
    static QString escape(const QString& text);

    // The commands, each with its arguments and what it does (the "help" command's lines).
    struct Command {
        const char* name;
        const char* arguments;
        const char* meaning;
    };
    static const std::vector<Command>& commands();

private:
    void runQueued();
    // Runs one command; returns the milliseconds to wait before the next one (0: none).
    int execute(const QString& line);
    Control* control(const QString& ref, QString& error);
    // The lines of "windows" and "controls WINDOW".
    void listWindows();
    void listControls(ToolWindow& window);

    Suite& suite_;
    SimNode& node_;
    ScriptedDialogs& dialogs_;
    Print print_;
    std::deque<QString> queue_;
    bool inputEnded_ = false;
    bool waiting_ = false;
    bool running_ = false;
    bool holding_ = false;
    std::unique_ptr<TimerHandle> firstTick_;
};
