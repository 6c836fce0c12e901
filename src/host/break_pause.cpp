/*
 * Keeps a break's state in two flags and its countdown in the left label. begin() sets both flags
 * and starts the timer; tick() and endNow() both end in finish(), which clears the flags, refills
 * the label from the length box and answers Resume only for a pause counted under a break that
 * still holds its file.
 */
#include "host/break_pause.h"

#include "host/numeric_box.h"
#include "runtime/failures.h"
#include "runtime/vb.h"

BreakPause::BreakPause(Ctl<CheckBox>& use, Ctl<TextBox>& length, Ctl<Label>& left, Ctl<Timer>& timer)
    : use_(use), length_(length), left_(left), timer_(timer) {
    // A loaded window has no break under way: the timers of the one before were gone with it.
    length_.owner()->addLoadedHook(this, [this] {
        underWay_ = false;
        holdsFile_ = false;
    });
}

BreakPause::~BreakPause() {
    length_.owner()->removeLoadedHook(this);
}

void BreakPause::begin(bool fileLoaded) {
    underWay_ = true;
    holdsFile_ = fileLoaded;
    timer_->setEnabled(true);
}

void BreakPause::fileReleased() {
    holdsFile_ = false;
}

BreakPause::End BreakPause::tick() {
    const bool use = use_->value() == 1;
    if (use) left_->setCaption(vb::str(vb::val(left_->caption()) - 1));
    const QString left = left_->caption();
    // A label of "2" drops to "1" and returns None; at "1" it drops to "0", fails the > 0 test and
    // the pause ends.
    if (vb::isNumeric(left) && vb::toDouble(left) > 0) return End::None;
    timer_->setEnabled(false);
    return finish(use);
}

BreakPause::End BreakPause::endNow() {
    if (!underWay_) return End::None;
    skipFailing([&] { timer_->setEnabled(false); });
    return finish(true);
}

BreakPause::End BreakPause::finish(bool use) {
    // An unticked Use box still ends a pause whose label is not positive, but never resumes the
    // file.
    const bool resume = use && underWay_ && holdsFile_;
    underWay_ = false;
    holdsFile_ = false;
    skipFailing([&] { left_->setCaption(length_->text()); });
    return resume ? End::Resume : End::Quiet;
}

void BreakPause::lengthChanged() {
    NumericBox::apply(length_);
    bool emptied = false;
    skipFailing([&] { emptied = length_->text().isEmpty(); });
    if (emptied) {
        skipFailing([&] { length_->setText("0"); });
        if (!underWay_) skipFailing([&] { timer_->setEnabled(false); });
    } else {
        skipFailing([&] { timer_->setEnabled(true); });
    }
    skipFailing([&] { left_->setCaption(length_->text()); });
}
