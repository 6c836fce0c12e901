#include "host/countdown_beacon.h"

#include "host/numeric_box.h"
#include "runtime/failures.h"
#include "runtime/vb.h"

#include <algorithm>
#include <utility>

namespace {
const QString kZero = QStringLiteral("0");
const QString kOne = QStringLiteral("1");
} // namespace

CountdownBeacon::CountdownBeacon(CountdownOptions options, Ctl<TextBox>& minutes, Ctl<Label>& seconds,
                                 Ctl<CheckBox>* use, Ctl<Timer>& timer)
    : options_(std::move(options)), minutes_(minutes), seconds_(seconds), use_(use), timer_(timer) {
    minutes_.owner()->addLoadedHook(this, [this] { windowLoaded(); });
    minutes_.owner()->addStoredTextRule(&minutes_, &CountdownBeacon::usablePeriod);
}

CountdownBeacon::~CountdownBeacon() {
    minutes_.owner()->removeStoredTextRule(&minutes_);
    minutes_.owner()->removeLoadedHook(this);
}

bool CountdownBeacon::usablePeriod(const QString& text) {
    if (!vb::isNumeric(text)) return false;
    const double m = vb::toDouble(text);
    return m >= 0 && m * 60 <= vb::kLargestExactCount;
}

void CountdownBeacon::windowLoaded() {
    skipFailing([&] {
        // Also an owner that reloads its label itself keeps the period the load left.
        const auto m = minutes();
        if (options_.reload && m) seconds_->setCaption(vb::str(*m * 60));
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
    // A box without a usable period gives no new period: the label keeps its count, and the
    // tick's next reload uses the last usable one.
    skipFailing([&] {
        if (!usablePeriod(minutes_->text())) return;
        const auto m = minutes();
        if (options_.reload && m) seconds_->setCaption(vb::str(*m * 60));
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
    // The label is only ever written by the countdown and its owner; a text that is no number
    // there counts as nothing left.
    const QString text = seconds_->caption();
    const double left = vb::isNumeric(text) ? vb::toDouble(text) : 0;
    seconds_->setCaption(vb::str(std::max(left - 1, 0.0)));
}

bool CountdownBeacon::ranOut() {
    return counting() && seconds_->caption() == kZero && minutes().value_or(0) > 0;
}

void CountdownBeacon::reload() {
    if (const auto m = minutes()) seconds_->setCaption(vb::str(*m * 60));
}

std::optional<double> CountdownBeacon::minutes() {
    const QString text = minutes_->text();
    if (usablePeriod(text)) lastGoodMinutes_ = vb::toDouble(text);
    return lastGoodMinutes_;
}
