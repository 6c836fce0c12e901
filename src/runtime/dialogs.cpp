/*
 * Shows message boxes, input boxes and the open-file dialog in two ways: on Qt widgets, or
 * answered from a queue of scripted answers with each dialog recorded. buttonsOf gives each button
 * set's results in order, and both messageBox versions read the 1-based default button from that
 * list. The Qt side shows all caller text as plain text. The scripted side records each dialog,
 * which runs the onShown and whileOpen hooks, before it takes the next queued answer.
 */
#include "runtime/dialogs.h"

#include "runtime/controls.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>

// The order matters, since defaultButton counts from 1 into this list. Every case gives at least
// one result, so callers may index the list without checking for an empty one.
std::vector<MsgResult> buttonsOf(MsgButtons buttons) {
    using R = MsgResult;
    switch (buttons) {
    case MsgButtons::Ok:
        return {R::Ok};
    case MsgButtons::OkCancel:
        return {R::Ok, R::Cancel};
    case MsgButtons::AbortRetryIgnore:
        return {R::Abort, R::Retry, R::Ignore};
    case MsgButtons::YesNoCancel:
        return {R::Yes, R::No, R::Cancel};
    case MsgButtons::YesNo:
        return {R::Yes, R::No};
    case MsgButtons::RetryCancel:
        return {R::Retry, R::Cancel};
    }
    // Reached only for a value outside the named enumerators.
    return {R::Ok};
}

namespace {

// Used both to add each button and to match the value exec returns back to a MsgResult.
QMessageBox::StandardButton standardOf(MsgResult r) {
    switch (r) {
    case MsgResult::Ok:
        return QMessageBox::Ok;
    case MsgResult::Cancel:
        return QMessageBox::Cancel;
    case MsgResult::Abort:
        return QMessageBox::Abort;
    case MsgResult::Retry:
        return QMessageBox::Retry;
    case MsgResult::Ignore:
        return QMessageBox::Ignore;
    case MsgResult::Yes:
        return QMessageBox::Yes;
    case MsgResult::No:
        return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

// "desc|patterns|desc|patterns" -> "desc (p1 p2);;..."
QString qtFilter(const QString& filter) {
    // For example, "Text|*.txt;*.log|All|*" gives "Text (*.txt *.log);;All (*)". A trailing
    // description with no patterns fails i + 1 < size and is dropped.
    QStringList parts = filter.split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        out << parts[i] + " (" + patterns + ")";
    }
    return out.join(";;");
}

} // namespace

MsgResult QtDialogs::messageBox(const QString& text, const QString& title, MsgButtons buttons, MsgIcon icon,
                                int defaultButton) {
    QMessageBox box;
    box.setWindowTitle(plainText::windowTitle(title));
    // The text may carry a station's words: shown as written, never read as markup.
    box.setTextFormat(Qt::PlainText);
    // Each CR LF and each lone CR becomes one LF, so the plain-text label breaks a line once per
    // break.
    box.setText(QString(text).replace("\r\n", "\n").replace('\r', '\n'));
    switch (icon) {
    case MsgIcon::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    case MsgIcon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case MsgIcon::Exclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case MsgIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case MsgIcon::None:
        break;
    }
    auto list = buttonsOf(buttons);
    for (auto r : list)
        box.addButton(standardOf(r));
    // For YesNo (two buttons), a defaultButton of 0 clamps to 1 and picks Yes, and 5 clamps to 2
    // and picks No.
    int d = std::clamp(defaultButton, 1, int(list.size())) - 1;
    box.setDefaultButton(standardOf(list[d]));
    int answer = box.exec();
    // An answer that matches none of the added buttons yields the last button.
    for (auto r : list)
        if (standardOf(r) == answer) return r;
    return list.back();
}

QString QtDialogs::inputBox(const QString& prompt, const QString& title, const QString& initial) {
    QInputDialog dialog;
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(plainText::windowTitle(title));
    dialog.setLabelText(prompt);
    // The prompt is shown as written, never read as markup.
    for (QLabel* label : dialog.findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
    dialog.setTextValue(initial);
    // A cancelled dialog and an accepted empty entry both give an empty string.
    return dialog.exec() == QDialog::Accepted ? dialog.textValue() : QString();
}

QString QtDialogs::openFile(const QString& title, const QString& initialName, const QString& filter) {
    QString chosen =
        QFileDialog::getOpenFileName(nullptr, plainText::windowTitle(title), initialName, qtFilter(filter));
    // A cancelled dialog returns an empty name, which becomes initialName as the interface
    // promises.
    return chosen.isEmpty() ? initialName : chosen;
}

// ---- scripted --------------------------------------------------------------------------------

void ScriptedDialogs::record(Shown s) {
    shown_.push_back(s);
    if (onShown) onShown(shown_.back());
    if (whileOpen) whileOpen();
}

bool ScriptedDialogs::takeAnswer(QString& answer) {
    // Answers are used in the order they were queued.
    if (answers_.empty()) return false;
    answer = answers_.front();
    answers_.pop_front();
    return true;
}

MsgResult ScriptedDialogs::messageBox(const QString& text, const QString& title, MsgButtons buttons,
                                      MsgIcon icon, int defaultButton) {
    record({Shown::Message, title, text, icon, buttons});
    auto list = buttonsOf(buttons);
    // The default is worked out first, so a missing or unfitting answer still gets the clamped
    // default button.
    MsgResult fallback = list[std::clamp(defaultButton, 1, int(list.size())) - 1];
    QString answer;
    if (!takeAnswer(answer)) return fallback;
    static const std::pair<const char*, MsgResult> names[] = {
        {"ok", MsgResult::Ok},       {"cancel", MsgResult::Cancel}, {"abort", MsgResult::Abort},
        {"retry", MsgResult::Retry}, {"ignore", MsgResult::Ignore}, {"yes", MsgResult::Yes},
        {"no", MsgResult::No}};
    // The answer must name a result that is among this box's buttons. A queued "yes" for an
    // OkCancel box is used up but still gives the default.
    for (auto& [name, r] : names)
        if (answer.compare(name, Qt::CaseInsensitive) == 0 &&
            std::find(list.begin(), list.end(), r) != list.end())
            return r;
    return fallback;
}

QString ScriptedDialogs::inputBox(const QString& prompt, const QString& title, const QString& initial) {
    record({Shown::Input, title, prompt});
    QString answer;
    // With no answer, or "cancel", the result is empty. "ok" accepts the initial text as it
    // stands.
    if (!takeAnswer(answer) || answer.compare("cancel", Qt::CaseInsensitive) == 0) return QString();
    if (answer.compare("ok", Qt::CaseInsensitive) == 0) return initial;
    return answer;
}

QString ScriptedDialogs::openFile(const QString& title, const QString& initialName, const QString& filter) {
    record({Shown::File, title, initialName, MsgIcon::None, MsgButtons::Ok, filter});
    QString answer;
    // With no answer, or "cancel", the result is the initial name, like a cancelled Qt dialog.
    if (!takeAnswer(answer) || answer.compare("cancel", Qt::CaseInsensitive) == 0) return initialName;
    return answer;
}
