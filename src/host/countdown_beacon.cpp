#include "host/countdown_beacon.h"

#include "host/numeric_box.h"
#include "runtime/failures.h"
#include "runtime/vb.h"

#include <utility>

namespace {
const QString kZero = QStringLiteral("0");
const QString kOne = QStringLiteral("1");
} // namespace

CountdownBeacon::CountdownBeacon(CountdownOptions options, Ctl<TextBox>& minutes, Ctl<Label>& seconds,
                                 Ctl<CheckBox>* use, Ctl<Timer>& timer)
    : options_(std::move(options)), minutes_(minutes), seconds_(seconds), use_(use), timer_(timer) {
    minutes_.owner()->addLoadedHook(this, [this] { windowLoaded(); });
}

CountdownBeacon::~CountdownBeacon() {
    minutes_.owner()->removeLoadedHook(this);
}

void CountdownBeacon::windowLoaded() {
    if (!options_.reload) return;
    skipFailing([&] {
        if (!vb::isNumeric(minutes_->text())) return;
        seconds_->setCaption(vb::str(minutes() * 60));
    });
}

bool CountdownBeacon::tick(const std::function<void()>& action) {
    if (options_.zeroBecomesOne) correctZeroPeriod();
    countDown();
    if (!ranOut()) return false;
    reload();
    if (action) action();
    return true;
}

void CountdownBeacon::periodChanged() {
    if (options_.digitsOnly) NumericBox::apply(minutes_);
    bool emptied = false;
    skipFailing([&] { emptied = options_.emptyValue && minutes_->text().isEmpty(); });
    if (emptied) {
        // Filling the box runs this handler again for the new text; the stop comes after that
        // run's start, so an emptied box leaves the timer stopped until the next change.
        skipFailing([&] { minutes_->setText(*options_.emptyValue); });
        if (options_.switchesTimer) skipFailing([&] { timer_->setEnabled(false); });
    } else if (options_.switchesTimer) {
        skipFailing([&] { timer_->setEnabled(true); });
    }
    // A box without a number gives no new period: the label keeps its count, and the tick's
    // next reload uses the last good period.
    skipFailing([&] {
        if (!vb::isNumeric(minutes_->text())) return;
        const double m = minutes();
        if (options_.reload) seconds_->setCaption(vb::str(m * 60));
    });
}

void CountdownBeacon::correctZeroPeriod() {
    if (minutes_->text() == kZero) minutes_->setText(kOne);
}

bool CountdownBeacon::counting() {
    return !use_ || (*use_)->value() != 0;
}

void CountdownBeacon::countDown() {
    if (!counting()) return;
    seconds_->setCaption(vb::str(vb::toDouble(seconds_->caption()) - 1));
}

bool CountdownBeacon::ranOut() {
    return counting() && seconds_->caption() == kZero;
}

void CountdownBeacon::reload() {
    const double m = minutes();
    seconds_->setCaption(vb::str(m * 60));
}

double CountdownBeacon::minutes() {
    const QString text = minutes_->text();
    if (vb::isNumeric(text)) {
        lastGoodMinutes_ = vb::toDouble(text);
    } else if (!lastGoodMinutes_) {
        throw vb::ConversionError(text);
    }
    return *lastGoodMinutes_;
}
