#include "runtime/output_streams.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <deque>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

// One entry of a writer's queue: a line with its newline, or the note that stands where lines too
// long for any queue were left out (counted while it waits, so that a run of them is told once).
struct Entry {
    std::string text;
    std::size_t tooLong = 0;
};

// What a note is counted as against the bound: more than the longest one takes.
constexpr std::size_t kNoteBytes = 96;

std::size_t entryBytes(const Entry& entry) {
    return entry.tooLong > 0 ? kNoteBytes : entry.text.size();
}

} // namespace

struct LineWriter::State {
    int fd = -1;
    std::size_t bound = 0;
    std::mutex mutex;
    std::condition_variable work;    // lines to write, or the writer no longer wanted
    std::condition_variable drained; // the queue has emptied
    std::deque<Entry> lines;
    std::size_t queuedBytes = 0; // the lines above, as counted against the bound
    bool writing = false;        // a batch is out of the queue but not yet written
    // Lines dropped since the stream was last drained: those that fell behind, and apart from
    // them those too long for any queue, so that a line too long is told as such in a gap too.
    std::size_t leftOut = 0;
    std::size_t leftOutTooLong = 0;
    bool tooLongFirst = false; // the gap began with a line too long: its note comes first
    bool givenUp = false;      // the descriptor cannot be written: everything is dropped
    bool unwanted = false;     // the writer's owner has gone

    bool inGap() const { return leftOut > 0 || leftOutTooLong > 0; }
    bool idle() const { return givenUp || (lines.empty() && !writing && !inGap()); }
    // What stands ahead of a new line against the bound: the queue, but not the batch the writer
    // writes, nor the one it is about to take (the queue's first entry while it is not writing),
    // so that whether a line fits never hangs on how soon the writer's thread is woken.
    std::size_t waitingBytes() const {
        if (writing || lines.empty()) return queuedBytes;
        return queuedBytes - entryBytes(lines.front());
    }
};

namespace {

// Everything is written, waiting while the reader does not read; false when the descriptor
// cannot be written at all.
bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += std::size_t(n);
        } else if (n < 0 && errno == EINTR) {
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Another program sharing the descriptor made it non-blocking: wait all the same.
            pollfd ready{fd, POLLOUT, 0};
            poll(&ready, 1, -1);
        } else {
            return false;
        }
    }
    return true;
}

std::string linesLeftOut(std::size_t count) {
    return "tarvelo: " + std::to_string(count) + (count == 1 ? " line" : " lines") + " left out: ";
}

// The bound as a sysop reads it: "4 MiB".
std::string sizeText(std::size_t bytes) {
    if (bytes % (std::size_t(1) << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes % 1024 == 0) return std::to_string(bytes / 1024) + " KiB";
    return std::to_string(bytes) + " bytes";
}

// A slow reader, or one that reads nothing, and a burst of lines look alike from here: what is
// known is that the lines waiting reached the bound.
std::string gapNote(std::size_t count, std::size_t bound) {
    return linesLeftOut(count) + "the output fell " + sizeText(bound) + " behind\n";
}

std::string tooLongNote(std::size_t count, std::size_t bound) {
    return linesLeftOut(count) + (count == 1 ? "" : "each ") + sizeText(bound) + " or longer\n";
}

// Writes batches of whole lines; once the queue is empty after lines were dropped, the note of
// how many. The batch is bounded so that a long queue is not copied whole.
void runWriter(const std::shared_ptr<LineWriter::State>& s) {
    // A reader that has gone must not end the process through SIGPIPE: the write fails instead.
    // Blocked on this thread only, so that what the rest of the program does with it stays as
    // it was.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    constexpr std::size_t kBatchBytes = 64 * 1024;
    std::unique_lock lock(s->mutex);
    for (;;) {
        s->work.wait(lock, [&] { return s->unwanted || !s->lines.empty() || s->inGap(); });
        if (s->unwanted) return;
        std::string batch;
        if (s->lines.empty()) {
            // Drained: the counts go out before any line that comes after the gap, each kind in
            // the order its first line came.
            const std::size_t behind = std::exchange(s->leftOut, 0);
            const std::size_t tooLong = std::exchange(s->leftOutTooLong, 0);
            if (behind > 0) batch = gapNote(behind, s->bound);
            if (tooLong > 0) {
                const std::string note = tooLongNote(tooLong, s->bound);
                batch = s->tooLongFirst ? note + batch : batch + note;
            }
        } else {
            // Taken out of the queue, so that a line too long that comes meanwhile is not counted
            // in a note already on its way. What is taken no longer counts against the bound:
            // the memory held is the bound and one batch at most.
            bool taken = false;
            while (!s->lines.empty()) {
                Entry& next = s->lines.front();
                const std::size_t bytes = entryBytes(next);
                if (taken && batch.size() + bytes > kBatchBytes) break;
                if (next.tooLong > 0)
                    batch += tooLongNote(next.tooLong, s->bound);
                else if (batch.empty())
                    batch = std::move(next.text);
                else
                    batch += next.text;
                taken = true;
                s->queuedBytes -= bytes;
                s->lines.pop_front();
            }
        }
        s->writing = true;
        lock.unlock();
        const bool written = writeAll(s->fd, batch);
        batch = std::string();
        lock.lock();
        s->writing = false;
        if (!written) {
            s->givenUp = true;
            s->lines.clear();
            s->queuedBytes = 0;
            s->leftOut = 0;
            s->leftOutTooLong = 0;
        }
        if (s->idle()) s->drained.notify_all();
        if (s->givenUp) return;
    }
}

} // namespace

LineWriter::LineWriter(int fd, std::size_t boundBytes) : state_(std::make_shared<State>()) {
    state_->fd = fd;
    state_->bound = boundBytes;
    // The thread holds the state: it may outlive this object while a write waits on the reader.
    std::thread([s = state_] { runWriter(s); }).detach();
}

LineWriter::~LineWriter() {
    const std::lock_guard lock(state_->mutex);
    state_->unwanted = true;
    state_->work.notify_all();
}

void LineWriter::writeLine(std::string_view line) {
    State& s = *state_;
    const std::lock_guard lock(s.mutex);
    if (s.givenUp) return;
    const std::size_t bytes = line.size() + 1;
    const bool tooLong = bytes > s.bound;
    // Once the bound is passed, lines are dropped until the stream has drained, so that the gap
    // is one, told once, rather than lines let through one by one as room comes.
    if (!s.inGap()) {
        if (s.waitingBytes() + bytes <= s.bound) {
            Entry& queued = s.lines.emplace_back();
            queued.text.reserve(bytes);
            queued.text.append(line);
            queued.text += '\n';
            s.queuedBytes += bytes;
            s.work.notify_one();
            return;
        }
        // A line that no queue could hold: it alone is left out, however well the output is
        // read, and the lines after it go on.
        if (tooLong) {
            if (!s.lines.empty() && s.lines.back().tooLong > 0) {
                ++s.lines.back().tooLong;
                return;
            }
            if (s.waitingBytes() + kNoteBytes <= s.bound) {
                s.lines.push_back(Entry{{}, 1});
                s.queuedBytes += kNoteBytes;
                s.work.notify_one();
                return;
            }
        }
    }
    // The first line of a gap wakes the writer, which may be asleep on an empty queue: the gap's
    // notes are written once the stream has drained, and an end waits for them.
    if (!s.inGap()) {
        s.tooLongFirst = tooLong;
        s.work.notify_one();
    }
    // A line too long is counted as such wherever it falls, so that its note never says the
    // output fell behind for a line no reader could have had.
    ++(tooLong ? s.leftOutTooLong : s.leftOut);
}

bool LineWriter::drain(std::chrono::steady_clock::time_point deadline) {
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    return s.drained.wait_until(lock, deadline, [&] { return s.idle(); });
}

namespace {

std::atomic<LineWriter*> madeOutput{nullptr};
std::atomic<LineWriter*> madeError{nullptr};

// Never destroyed: a line may be written from a library's thread until the process ends.
LineWriter& made(std::atomic<LineWriter*>& slot, int fd) {
    static std::mutex making;
    if (LineWriter* w = slot.load()) return *w;
    const std::lock_guard lock(making);
    if (!slot.load()) slot.store(new LineWriter(fd));
    return *slot.load();
}

} // namespace

LineWriter& OutputStreams::standardOutput() {
    return made(madeOutput, STDOUT_FILENO);
}

LineWriter& OutputStreams::standardError() {
    return made(madeError, STDERR_FILENO);
}

namespace {

// A C library stream that hands its text to a line writer. stdio holds the stream's own lock
// around each call of write, but the end takes what is left from another call, so the text not
// yet ended by a line break has a lock of its own.
struct CStream {
    LineWriter& writer;
    std::mutex mutex;
    std::string partial;

    static constexpr std::size_t kLongestLine = 64 * 1024;

    void take(std::string_view text) {
        const std::lock_guard lock(mutex);
        for (std::size_t end; (end = text.find('\n')) != std::string_view::npos;
             text.remove_prefix(end + 1)) {
            partial.append(text.substr(0, end));
            writer.writeLine(partial);
            partial.clear();
        }
        partial.append(text);
        if (partial.size() > kLongestLine) {
            writer.writeLine(partial);
            partial.clear();
        }
    }
    void flushPartial() {
        const std::lock_guard lock(mutex);
        if (partial.empty()) return;
        writer.writeLine(partial);
        partial.clear();
    }
};

std::atomic<CStream*> cOutput{nullptr};
std::atomic<CStream*> cError{nullptr};

ssize_t writeToLines(void* cookie, const char* bytes, size_t size) {
    static_cast<CStream*>(cookie)->take(std::string_view(bytes, size));
    return ssize_t(size);
}

// The stream, unbuffered: each call hands its text over at once, so that nothing waits in the C
// library for an end that never flushes it.
FILE* openLines(std::atomic<CStream*>& slot, LineWriter& writer) {
    auto* stream = new CStream{writer, {}, {}};
    cookie_io_functions_t functions{};
    functions.write = &writeToLines;
    FILE* file = fopencookie(stream, "w", functions);
    if (!file) {
        delete stream;
        return nullptr;
    }
    setvbuf(file, nullptr, _IONBF, 0);
    slot.store(stream);
    return file;
}

} // namespace

void OutputStreams::takeCStreams() {
    if (cOutput.load() || cError.load()) return;
    std::fflush(stdout);
    std::fflush(stderr);
    // Kept for the process's life, as the writers are.
    if (FILE* out = openLines(cOutput, standardOutput())) stdout = out;
    if (FILE* err = openLines(cError, standardError())) stderr = err;
}

bool OutputStreams::drain(std::chrono::milliseconds within) {
    for (std::atomic<CStream*>* slot : {&cOutput, &cError})
        if (CStream* stream = slot->load()) stream->flushPartial();
    const auto deadline = std::chrono::steady_clock::now() + within;
    bool drained = true;
    for (std::atomic<LineWriter*>* slot : {&madeOutput, &madeError})
        if (LineWriter* w = slot->load()) drained = w->drain(deadline) && drained;
    return drained;
}
