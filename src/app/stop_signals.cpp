#include "app/stop_signals.h"

#include "runtime/output_streams.h"

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>
#include <utility>

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr std::int64_t kGraceNs = std::int64_t(StopSignals::kGraceSeconds) * 1000000000;

// What the handler touches: only lock-free atomics, the pipe and the calls POSIX allows there.
// The pipe's ends; the first stop writes one byte to wake the loop. Made once and never closed: a
// handler may still be writing as the object goes, and a closed descriptor's number may by then
// name another file of the program's.
int wakeRead = -1;
int wakeWrite = -1;
// When the first stop came (monotonic nanoseconds, never 0); 0 while none has.
std::atomic<std::int64_t> firstStopAt{0};
// A signal after the grace, waiting for the lines to be released; 0 while none has come.
std::atomic<int> forcedBy{0};
std::atomic<bool> released{false};
// Which of the signals this program handles: one it was started to ignore (by nohup, or as a
// shell's background job) stays ignored, as the one who started it asked.
std::atomic<bool> handled[std::size(kStopSignals)] = {};
static_assert(std::atomic<std::int64_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free &&
              std::atomic<bool>::is_always_lock_free);

std::int64_t monotonicNow() {
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec + 1;
}

// Ends the process by the signal's default action, so that whoever sent it learns the end was
// cut short. Inside that signal's own handler the signal is blocked: it acts as the handler
// returns.
void endBy(int signal) {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void stopArrived(int signal) {
    const std::int64_t now = monotonicNow();
    std::int64_t first = 0;
    if (firstStopAt.compare_exchange_strong(first, now)) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = write(wakeWrite, &byte, 1);
        return;
    }
    if (now - first < kGraceNs) return; // the same stop, delivered again
    // Stored before the release is looked at, as linesReleased stores before it looks here: one
    // of the two sees the other.
    forcedBy.store(signal);
    if (released.load()) endBy(signal);
}

void onStopSignal(int signal) {
    const int saved = errno;
    stopArrived(signal);
    errno = saved;
}

void install() {
    struct sigaction action = {};
    action.sa_handler = &onStopSignal;
    // One stop signal's handler is not interrupted by another on the same thread.
    sigemptyset(&action.sa_mask);
    for (const int signal : kStopSignals)
        sigaddset(&action.sa_mask, signal);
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
        if (handled[i].exchange(false)) std::signal(kStopSignals[i], SIG_DFL);
}

} // namespace

StopSignals::StopSignals(std::function<void()> stop) : stop_(std::move(stop)) {
    if (wakeRead < 0) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return; // the signals keep their default action
        wakeRead = ends[0];
        wakeWrite = ends[1];
    }
    // A wake left by a stop that came as an earlier object went is not this object's stop.
    char bytes[16];
    while (read(wakeRead, bytes, sizeof bytes) > 0) {
    }
    firstStopAt = 0;
    forcedBy = 0;
    released = false;
    notifier_ = std::make_unique<QSocketNotifier>(wakeRead, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { woken(); });
    install();
}

StopSignals::~StopSignals() {
    if (!notifier_) return;
    restore();
    notifier_.reset();
}

bool StopSignals::hangUp() {
    static_assert(kStopSignals[2] == SIGHUP);
    if (!handled[2]) return false;
    stopArrived(SIGHUP);
    return true;
}

void StopSignals::linesReleased() {
    released.store(true);
    if (const int signal = forcedBy.load()) {
        // The release's own reports get the moment any end gives its last lines: written by the
        // streams' threads, they would otherwise go with the process.
        OutputStreams::drain(OutputStreams::kEndWait);
        endBy(signal);
    }
}

void StopSignals::woken() {
    char bytes[16];
    while (read(wakeRead, bytes, sizeof bytes) > 0) {
    }
    // The end runs once; what comes later is the handler's to judge.
    notifier_->setEnabled(false);
    if (stop_) stop_();
}
