#pragma once
// The suite's standard output and standard error. A terminal whose output is stopped (Ctrl+S), or
// a pipe whose reader reads no more (a pager left open), blocks every write to it; the window
// thread must never wait there, since its timers are what unkey the transmitter and drop the
// serial lines. So the window thread only appends whole lines to a bounded queue, and a thread of
// each stream's own does the blocking write.
//
// The rule: lines go out whole and in order, and a reader that keeps up receives every one that
// fits, a line of exactly kBoundBytes (its newline included) among them. The bound counts the
// lines that wait behind the batch the writer is writing (or is about to take): only once a new
// line would take them past it are lines dropped, whole, and counted, until the stream has
// drained; then one line says how many were left out, and that the output fell the bound behind.
// So a stream holds at most the bound and one batch. A line that could never fit (kBoundBytes or
// longer without its newline) is left out alone: one line in its place says so, and the lines
// after it go on. One that falls in a gap is counted apart from the lines that fell behind, so
// that it is still told as too long: that gap's notes are then two, the kind whose first line came
// first before the other. A stream whose descriptor cannot be written at all (its reader gone,
// closed) is given up quietly. The descriptors keep their blocking mode: they are shared with the
// shell that started the program.
#include <chrono>
#include <cstddef>
#include <memory>
#include <string_view>

class LineWriter {
public:
    static constexpr std::size_t kBoundBytes = std::size_t(4) << 20;

    explicit LineWriter(int fd, std::size_t boundBytes = kBoundBytes);
    // Does not wait for what is still queued: a writer stuck on a stalled reader stays stuck on
    // its own thread.
    ~LineWriter();
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    // Queues one line (its newline is added). Never waits for the reader. Safe from any thread.
    void writeLine(std::string_view line);
    // Waits until everything queued, a note of lines left out included, has been written or the
    // stream given up, or until the deadline; true when nothing is left.
    bool drain(std::chrono::steady_clock::time_point deadline);

    struct State;

private:
    std::shared_ptr<State> state_;
};

// The process's two streams, each made at its first use and kept for the process's life.
namespace OutputStreams {
LineWriter& standardOutput();
LineWriter& standardError();
// From now on the C library's stdout and stderr (what a library prints with printf or fputs, and
// what Qt writes itself when a message comes while its handler is busy on the same thread, as
// during an end run from inside that handler) go through these writers too, a line at a time.
// Text that ends without a line break goes out as a line of its own at the end, or once it is
// longer than a line should be. Only a raw write to descriptor 1 or 2 still goes directly.
void takeCStreams();
// At the end of the process: what both streams hold gets this long to reach its readers.
bool drain(std::chrono::milliseconds within);
constexpr std::chrono::milliseconds kEndWait{2000};
} // namespace OutputStreams
