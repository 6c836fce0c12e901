#include "runtime/suite.h"

#include "runtime/tool_window.h"

#include <QDebug>
#include <algorithm>
#include <utility>

namespace {

// The dialogs once no one is there to answer them: each is logged and takes its default.
class UnaskedDialogs : public Dialogs {
public:
    MsgResult messageBox(const QString& text, const QString& title, MsgButtons buttons, MsgIcon,
                         int defaultButton) override {
        const std::vector<MsgResult> choices = buttonsOf(buttons);
        const MsgResult answer = choices[std::clamp(defaultButton, 1, int(choices.size())) - 1];
        log(title, text);
        return answer;
    }
    QString inputBox(const QString& prompt, const QString& title, const QString&) override {
        log(title, prompt);
        return {};
    }
    QString openFile(const QString& title, const QString& initialName, const QString&) override {
        log(title, initialName);
        return initialName;
    }

private:
    static void log(const QString& title, const QString& text) {
        qWarning().noquote() << "tarvelo: not asked, as the program is stopping:" << title + ":"
                             << text.simplified();
    }
};

} // namespace

Suite::Suite(Services services) : s_(std::move(services)) {}

Suite::~Suite() {
    // Windows go in the reverse order of their creation; their widgets and host objects with them.
    while (!created_.empty())
        created_.pop_back();
    graveyard_.clear();
}

std::vector<ToolWindow*> Suite::createdWindows() const {
    std::vector<ToolWindow*> out;
    for (auto& w : created_)
        out.push_back(w.get());
    return out;
}

void Suite::dispatch(HandlerName where, const std::function<void()>& handler) {
    if (ended_) return;
    struct Depth {
        int& depth;
        ~Depth() { --depth; }
    } depth{++dispatchDepth_};
    try {
        handler();
    } catch (const ProgramEnded&) {
        throw;
    } catch (const std::exception& e) {
        reportFailure(where.text(), QString::fromUtf8(e.what()));
    }
    if (dispatchDepth_ == 1 && !notWritten_.empty()) tellSettingsNotWritten(false);
}

void Suite::claimInstanceLock() {
    const InstanceLock::Claim claim = s_.instance->claim();
    if (claim == InstanceLock::Claim::Ours || claim == InstanceLock::Claim::OtherInstance) return;
    // A lock in the way refuses the start as another copy does: nothing is written on any road
    // out, however the box is left (a stop signal while it is up); an unusable folder fails it so.
    const bool refused = claim == InstanceLock::Claim::InTheWay;
    if (refused)
        refuseStart();
    else
        endAs(ExitStatus::Failed);
    // Also for whoever started the suite without a desktop to see the box (a service).
    qWarning().noquote() << "tarvelo:" << s_.instance->failure();
    dialogs().messageBox(s_.instance->failure(), kProductName, MsgButtons::Ok, MsgIcon::Critical, 1);
    endProgram(refused ? ExitStatus::Refused : ExitStatus::Failed);
}

void Suite::settingsNotWritten(const QString& path, const QString& why) {
    settingsSaved(path);
    notWritten_.emplace_back(path, why);
}

void Suite::settingsSaved(const QString& path) {
    std::erase_if(notWritten_, [&](const auto& entry) { return entry.first == path; });
}

void Suite::settingsRead(const QString& path, const QString& whyNotRead) {
    if (whyNotRead.isEmpty())
        notRead_.erase(path);
    else
        notRead_[path] = whyNotRead;
}

QString Suite::whyNotRead(const QString& path) const {
    const auto found = notRead_.find(path);
    return found == notRead_.end() ? QString() : found->second;
}

void Suite::tellSettingsNotWritten(bool ending) {
    // Taken off first: the box lets timers run, and what they report comes in a box of its own.
    const auto files = std::exchange(notWritten_, {});
    QString text = ending
                       ? QStringLiteral("These settings files could not be written; their changes are lost:")
                       : QStringLiteral("These settings files could not be written:");
    text += "\r\n";
    for (const auto& [path, why] : files)
        text += "\r\n" + path + " (" + why + ")";
    dialogs().messageBox(text, kProductName, MsgButtons::Ok, MsgIcon::Exclamation, 1);
}

void Suite::addReleaseStep(const QString& name, std::function<void()> step) {
    for (auto& [n, s] : releaseSteps_)
        if (n == name) {
            s = std::move(step);
            return;
        }
    releaseSteps_.emplace_back(name, std::move(step));
}

void Suite::releaseLines() {
    if (!ended_) runReleaseSteps();
}

void Suite::runReleaseSteps() {
    // A step that ends the program itself, or fails, must not keep the others from running.
    if (releasing_) return;
    releasing_ = true;
    for (auto& [name, step] : releaseSteps_) {
        try {
            if (step) step();
        } catch (const ProgramEnded&) {
        } catch (const std::exception& e) {
            reportFailure(name, QString::fromUtf8(e.what()));
        }
    }
    if (linesReleased) linesReleased();
}

void Suite::askNoMore() {
    if (!unasked_) unasked_ = std::make_unique<UnaskedDialogs>();
}

void Suite::endProgram(ExitStatus status) {
    if (startRefused_) status = ExitStatus::Refused;
    if (status == ExitStatus::Clean) status = endAs_;
    releaseLines();
    // After the release steps, so no line stays raised while the box waits for the sysop.
    if (!ended_ && !notWritten_.empty()) {
        tellSettingsNotWritten(true);
        if (status == ExitStatus::Clean) status = ExitStatus::Failed;
    }
    ended_ = true;
    s_.instance->release();
    s_.programEnd->end(status);
    throw ProgramEnded{};
}

void Suite::reportFailure(const QString& where, const QString& what) {
    ++failures_;
    status_ = where + ": " + what;
    // The log names each kind of failure once, then counts repeats in powers of ten, so a
    // failing 1 ms timer cannot flood it.
    int n = ++reported_[status_];
    if (n == 1 || n == 10 || n == 100 || n == 1000 || n % 10000 == 0)
        qWarning().noquote() << "tarvelo:" << where << "failed:" << what
                             << (n > 1 ? QString("(%1 times)").arg(n) : "");
    for (const auto& listener : failureListeners)
        listener(where, what);
}

void Suite::releaseLater(std::shared_ptr<void> object) {
    bool first = graveyard_.empty();
    graveyard_.push_back(std::move(object));
    if (first) s_.timers->singleShot(0, [this] { graveyard_.clear(); });
}
