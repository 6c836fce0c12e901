#include "app/stop_signals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>
#include <utility>

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The pipe's ends; the handler writes one byte to wake the loop.
int wakeRead = -1;
int wakeWrite = -1;
volatile std::sig_atomic_t stopping = 0;

// Only what is safe in a signal handler: the first signal wakes the loop, a later one is left
// to its default action, which ends the process there and then.
void onStopSignal(int signal) {
    if (stopping) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    stopping = 1;
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(wakeWrite, &byte, 1);
    errno = saved;
}

// Which of the signals this program handles: one it was started to ignore (by nohup, or as a
// shell's background job) stays ignored, as the one who started it asked.
bool handled[std::size(kStopSignals)] = {};

void install() {
    struct sigaction action = {};
    action.sa_handler = &onStopSignal;
    sigemptyset(&action.sa_mask);
    // A read that the signal interrupts (the console's standard input) carries on.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
        struct sigaction before = {};
        sigaction(kStopSignals[i], nullptr, &before);
        handled[i] = before.sa_handler != SIG_IGN;
        if (handled[i]) sigaction(kStopSignals[i], &action, nullptr);
    }
}

void restore() {
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
        if (std::exchange(handled[i], false)) std::signal(kStopSignals[i], SIG_DFL);
}

} // namespace

StopSignals::StopSignals(std::function<void()> stop) : stop_(std::move(stop)) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return; // the signals keep their default action
    wakeRead = ends[0];
    wakeWrite = ends[1];
    stopping = 0;
    notifier_ = std::make_unique<QSocketNotifier>(wakeRead, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { woken(); });
    install();
}

StopSignals::~StopSignals() {
    if (wakeRead < 0) return;
    restore();
    notifier_.reset();
    close(wakeRead);
    close(wakeWrite);
    wakeRead = wakeWrite = -1;
}

void StopSignals::woken() {
    char bytes[16];
    while (read(wakeRead, bytes, sizeof bytes) > 0) {
    }
    // The end runs once; a further wake-up finds the process ending.
    notifier_->setEnabled(false);
    if (stop_) stop_();
}
