#pragma once
// Message boxes, input boxes and the open-file dialog. They are modal for the user but let
// timers and host events run while they wait.
#include <QString>
#include <deque>
#include <functional>
#include <vector>

enum class MsgButtons { Ok, OkCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };
enum class MsgIcon { None, Critical, Question, Exclamation, Information };
enum class MsgResult { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // defaultButton counts from 1 as the buttons stand (1: the first button).
    virtual MsgResult messageBox(const QString& text, const QString& title, MsgButtons buttons, MsgIcon icon,
                                 int defaultButton = 1) = 0;
    // The text entered, or "" when cancelled.
    virtual QString inputBox(const QString& prompt, const QString& title, const QString& initial) = 0;
    // The file name the dialog holds when it closes: the chosen file, or the initial name when
    // the dialog is cancelled. filter: "description|patterns" pairs separated by "|".
    virtual QString openFile(const QString& title, const QString& initialName, const QString& filter) = 0;
};

// Real dialogs on Qt widgets.
class QtDialogs : public Dialogs {
public:
    MsgResult messageBox(const QString& text, const QString& title, MsgButtons buttons, MsgIcon icon,
                         int defaultButton) override;
    QString inputBox(const QString& prompt, const QString& title, const QString& initial) override;
    QString openFile(const QString& title, const QString& initialName, const QString& filter) override;
};

// Dialogs answered from a queue of answers, each shown dialog recorded; used by the tests and
// the script console. An answer is "yes", "no", "ok", "cancel", "abort", "retry", "ignore" or any
// other text (for input boxes and file dialogs). A message box without a fitting queued answer
// takes its default button; an input box gives "" and a file dialog its initial name.
class ScriptedDialogs : public Dialogs {
public:
    struct Shown {
        enum Kind { Message, Input, File } kind;
        QString title;
        QString text;
        MsgIcon icon = MsgIcon::None;
        MsgButtons buttons = MsgButtons::Ok;
        QString filter; // file dialogs
    };

    void queue(const QString& answer) { answers_.push_back(answer); }
    const std::vector<Shown>& shown() const { return shown_; }
    void clearShown() { shown_.clear(); }
    // Called for every dialog shown, before it is answered.
    std::function<void(const Shown&)> onShown;
    // Called while a dialog is open, as the real ones let the event loop run.
    std::function<void()> whileOpen;

    MsgResult messageBox(const QString& text, const QString& title, MsgButtons buttons, MsgIcon icon,
                         int defaultButton) override;
    QString inputBox(const QString& prompt, const QString& title, const QString& initial) override;
    QString openFile(const QString& title, const QString& initialName, const QString& filter) override;

private:
    void record(Shown s);
    bool takeAnswer(QString& answer);
    std::deque<QString> answers_;
    std::vector<Shown> shown_;
};

// The buttons of a message box, in order.
std::vector<MsgResult> buttonsOf(MsgButtons buttons);
