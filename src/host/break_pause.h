#pragma once
// The pause of a transmission break, shared by the transmit engine and the series players. A
// break stops the file on the air and drops the transmitter; the pause is a count of ticks of a
// fast timer, held in a label and counted down only while "Use" is ticked, and its end puts the
// file back on the air. Only a break's pause has a file to put back: a pause count started by
// editing the pause length (the load does that for a stored length other than the design's),
// or one whose file was released or replaced meanwhile, ends without keying anything.
//
// The owner holds one as an instance member, declared after the controls it names, and calls
// begin() when a break stops its file, fileReleased() when its file is released or replaced,
// tick() from the pause timer and lengthChanged() from the pause length box's change handler.
// The keying, the file and the indicators stay the owner's: tick() tells it what to do.
#include "runtime/tool_window.h"

class BreakPause {
public:
    BreakPause(Ctl<CheckBox>& use, Ctl<TextBox>& length, Ctl<Label>& left, Ctl<Timer>& timer);
    ~BreakPause();
    BreakPause(const BreakPause&) = delete;
    BreakPause& operator=(const BreakPause&) = delete;

    // How a tick or an early end leaves the pause.
    enum class End {
        None,   // the pause goes on
        Quiet,  // it ended with nothing to put back on the air
        Resume, // it ended and the file the break stopped goes back on the air, keyed
    };

    // A break begins: it stops the file now loaded, if there is one, and the pause count starts.
    void begin(bool fileLoaded);
    // The owner's file was released or replaced: no pause puts it back on the air.
    void fileReleased();
    // A break is under way, from its beginning to its pause's end.
    bool underWay() const { return underWay_; }

    // One tick of the pause timer: while "Use" is ticked the count drops by one. A count at or
    // below zero, or one that holds no number, ends the pause (every pause must end): the timer
    // stops and the count starts again from the pause length. A failure of the count or of the
    // timer is the caller's.
    End tick();
    // Ends a break under way at once, as its pause's end would, whether or not "Use" is ticked.
    End endNow();
    // The pause length box changed: digits only; an emptied box becomes "0" and stops the count,
    // unless a break is under way, whose count then ends at the next tick instead of holding
    // the file for good; any other text starts the count, break or no break. Failing steps are
    // passed over.
    void lengthChanged();

private:
    End finish(bool use);

    Ctl<CheckBox>& use_;
    Ctl<TextBox>& length_;
    Ctl<Label>& left_;
    Ctl<Timer>& timer_;
    bool underWay_ = false;
    // The break stopped a file that is still loaded.
    bool holdsFile_ = false;
};
