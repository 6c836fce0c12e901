#pragma once
// A repeating countdown of a minutes box, a seconds label, an optional "Use" box and a timer
// that ticks once a second. The label is the count: while "Use" is ticked each tick takes one
// off it; whether ticked or not, a label that reads exactly "0" is reloaded with minutes × 60 and
// the owner acts. Because "0" is tested as text, a count that steps past it (a period of "0"
// with "Use" ticked, or a period whose seconds are not whole) runs on below zero and the action
// does not come again until the period changes; with "Use" unticked a label standing at "0"
// acts on every tick.
//
// The owner holds one as an instance member (it outlives unloads), calls tick() from its timer
// and periodChanged() from the minutes box's change handler. Owners whose countdown differs use
// the single steps.
#include "runtime/tool_window.h"

#include <QString>
#include <functional>
#include <optional>

// How one owner's countdown behaves.
struct CountdownOptions {
    // The tick first turns a minutes box reading "0" into "1" (whose change reloads at once).
    bool zeroBecomesOne = false;
    // The change handler gives the minutes box the digits-only style.
    bool digitsOnly = true;
    // What an emptied minutes box is filled with; unset: an empty box is left as it is.
    std::optional<QString> emptyValue = QStringLiteral("0");
    // The change handler stops the timer when the box was emptied and starts it otherwise.
    bool switchesTimer = true;
    // The change handler reloads the seconds label with the new period.
    bool reload = true;
};

class CountdownBeacon {
  public:
    CountdownBeacon(CountdownOptions options, Ctl<TextBox>& minutes, Ctl<Label>& seconds, Ctl<CheckBox>* use,
                    Ctl<Timer>& timer);

    const CountdownOptions& options() const { return options_; }

    // One tick: the zero correction (where the owner has it), the count, and at "0" the reload
    // followed by `action`. Returns whether the count ran out. Failures are the caller's.
    bool tick(const std::function<void()>& action = {});

    // The minutes box changed. Each step that fails is passed over, so a bad box cannot keep
    // the timer from being switched or the label from being reloaded.
    void periodChanged();

    // ---- the single steps ----
    // A minutes box reading "0" becomes "1".
    void correctZeroPeriod();
    // While "Use" is ticked (or there is no "Use" box), the label drops by one.
    void countDown();
    // The label reads exactly "0".
    bool ranOut();
    // The label := minutes × 60.
    void reload();
    // The period in minutes. A box that holds no number gives the last period it held; before
    // it ever held one this throws vb::ConversionError.
    double minutes();

  private:
    CountdownOptions options_;
    Ctl<TextBox>& minutes_;
    Ctl<Label>& seconds_;
    Ctl<CheckBox>* use_;
    Ctl<Timer>& timer_;
    std::optional<double> lastGoodMinutes_;
};
