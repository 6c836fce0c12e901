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
#include <pthread.h>
#include <semaphore.h>
#include <system_error>
#include <thread>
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
// Set by whichever road ends the process by a late signal, so that it ends once.
std::atomic<bool> endTaken{false};
// The thread that ends the process for a late signal that came after the release: the handler
// itself may not wait for the streams, whose threads hold the reports. Posting is allowed there.
sem_t lateEnd;
std::atomic<bool> lateEndReady{false};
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
// cut short. Where the signal is blocked (in its own handler) it acts as soon as it is not.
void endBy(int signal) {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
}

// The end a late signal asks for, by either road: the release's reports, queued behind an output
// that may be held, get the moment every end gives its last lines, then the signal acts.
void endLate(int signal) {
    OutputStreams::drain(OutputStreams::kEndWait);
    endBy(signal);
}

void runLateEnd() {
    // The stop signals are for the other threads to take: this one only waits to be woken.
    sigset_t stops;
    sigemptyset(&stops);
    for (const int signal : kStopSignals)
        sigaddset(&stops, signal);
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    for (;;) {
        while (sem_wait(&lateEnd) != 0) {
        }
        endLate(forcedBy.load());
    }
}

// Made with the first object and kept for the process's life, as the wake pipe is; without it a
// late signal ends the process from its handler, the queued reports left behind.
void startLateEnd() {
    if (lateEndReady || sem_init(&lateEnd, 0, 0) != 0) return;
    try {
        std::thread(runLateEnd).detach();
        lateEndReady = true;
    } catch (const std::system_error&) {
        sem_destroy(&lateEnd);
    }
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
    if (!released.load() || endTaken.exchange(true)) return;
    if (lateEndReady)
        sem_post(&lateEnd);
    else
        endBy(signal);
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
    startLateEnd();
    firstStopAt = 0;
    forcedBy = 0;
    released = false;
    endTaken = false;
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
    if (const int signal = forcedBy.load(); signal != 0 && !endTaken.exchange(true)) endLate(signal);
}

void StopSignals::woken() {
    char bytes[16];
    while (read(wakeRead, bytes, sizeof bytes) > 0) {
    }
    // The end runs once; what comes later is the handler's to judge.
    notifier_->setEnabled(false);
    if (stop_) stop_();
}
