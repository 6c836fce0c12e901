#pragma once
// What can go wrong inside a handler, and the helpers that say how a handler treats it.
//
// Every entry point (a timer tick, a control event, a host event) runs through
// Suite::dispatch: a failure there is reported once (log and status line) and abandons that
// handler, but the program keeps running, because a node's beacons, idents and time-outs must
// not die of one failed call. Inside a handler, skipFailing() runs one step whose failure is
// ignored, and Steps carries a handler on past failures from the point where it says so.
#include <QString>
#include <functional>
#include <stdexcept>

// A host operation that failed.
class HostError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A control or window operation that cannot be carried out.
class ControlError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Thrown by EndProgram where the program end is observable (tests): it unwinds the handler
// that ended the program and everything that called it. Not a std::exception on purpose, so
// no failure handler swallows it.
struct ProgramEnded {};

// Runs one step; a failure in it is ignored and the caller goes on with the next step.
void skipFailing(const std::function<void()>& step);

// A handler that runs unguarded up to a point and then skips each failing step:
//   Steps steps;            // unguarded: a failure abandons the handler
//   steps([&] { ... });
//   steps.carryOn();        // from here each failing step is skipped
//   steps([&] { ... });
// Steps steps(Steps::SkipEach) skips failing steps from the first one on.
class Steps {
public:
    enum Mode { Unguarded, SkipEach };
    explicit Steps(Mode mode = Unguarded) : skip_(mode == SkipEach) {}
    void carryOn() { skip_ = true; }
    void operator()(const std::function<void()>& step) const {
        if (skip_)
            skipFailing(step);
        else
            step();
    }

private:
    bool skip_;
};
