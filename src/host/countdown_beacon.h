#pragma once
// A repeating countdown of a minutes box, a seconds label, an optional "Use" box and a timer
// that ticks once a second. The label is the count: while "Use" is ticked (any value but 0) each
// tick takes one off it, never going below zero, and the tick that finds it reading exactly "0"
// reloads it with minutes × 60 and lets the owner act. An unticked "Use" box never acts: the
// count stands, and a label standing at "0" is neither reloaded nor acted on. A period of no
// time ("0", where the owner does not turn it into "1") never acts either: its count stands at
// "0". A period whose seconds are not whole acts on the tick that takes the last fraction away.
//
// The period: a usable period is a number from 0 up to what the count can hold
// (vb::kLargestExactCount seconds). The countdown gives its window's settings this rule for its
// minutes box, so a stored period that is no usable number ("abc", "2,5", "1e308", "-5") loads
// as the key's default, with one line in the log. A box that holds no usable period at any
// other time (a text written by code) gives no new period: the count goes on, and each reload
// uses the last usable period the box held. Before the box ever held one, the count runs down
// to "0" and stands there, and nothing acts. No step of the countdown fails for a period.
//
// The load rule: at every load of the owner's window, once its load handler has run, the label
// of a reloading countdown starts at the minutes box's period × 60. This holds also when the
// stored period equals the box's design text, so that setting it ran no change handler; without
// it the first action would come after the label's design count. The countdown registers itself
// with the minutes box's window for this, so an owner needs no code of its own: reading the
// stored period into the minutes box in its load handler is all.
//
// The owner holds one as an instance member (it outlives unloads), declared after the controls
// it names (it registers with their window as it is made), calls tick() from its timer
// and periodChanged() from the minutes box's change handler. Owners whose countdown differs use
// the single steps; ranOut() already answers false while "Use" is unticked.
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

// The owners' rows: each window's countdowns behave as one of these.
namespace CountdownRows {
// The news scheduler's file beacons (Form24 Beacon1..3) and the series players' file beacon
// (Form11/Form12 Beacon1).
inline const CountdownOptions FileBeacon{false, true, QStringLiteral("0"), true, true};
// The series players' CW ident (Form11/Form12 Beacon7).
inline const CountdownOptions SeriesIdent{true, true, QStringLiteral("0"), true, true};
// Transmission breaks (Form1, Form11, Form12 Beacon8): the period box takes any text.
inline const CountdownOptions TransmitBreak{true, false, QStringLiteral("0"), true, true};
// The repeater's inactivity countdown, voice ident and CW ident (Form22 Beacon, Beacon11, Beacon7).
inline const CountdownOptions RepeaterBeacon{true, true, QStringLiteral("1"), true, true};
// The repeater's time-out periods (Form22 TimeOutTimer, Timer8): the window switches its timers
// and reloads its labels itself.
inline const CountdownOptions RepeaterTimeOut{true, true, QStringLiteral("1"), false, false};
// The talking clock's beacon (Form20 Timer7).
inline const CountdownOptions ClockBeacon{true, true, QStringLiteral("1"), false, true};
// The daily schedule's periodic reset (Form30 Timer6).
inline const CountdownOptions PeriodicReset{false, true, QStringLiteral("1"), false, true};
// The timed bans' slots (Form321 Timer1, Timer3, Timer4, Timer6, Timer5).
inline const CountdownOptions BanSlot{false, true, QStringLiteral("0"), false, true};
// The conference controller's key-down limit (Form6 Timer5): the window switches its timer
// and reloads its label itself.
inline const CountdownOptions KeyDownLimit{true, true, QStringLiteral("1"), false, false};
// The greeting delay (Form10 Timer2Delay): editing the period only applies the digits-only
// style; its one-shot tick is the window's own, made of the single steps.
inline const CountdownOptions GreetingDelay{true, true, std::nullopt, false, false};
} // namespace CountdownRows

// Use in a window:
//   CountdownBeacon beacon1{CountdownRows::FileBeacon, BeaconPeriod1, BeaconSeconds1, &StopClock1, Beacon1};
//   build():  box.onChange = [this] { beacon1.periodChanged(); };
//             timer.onTimer = [this] { beacon1.tick([this] { if (ChannelIdle(*EchoLink, *PTT)) play(1); });
//             };
class CountdownBeacon {
public:
    CountdownBeacon(CountdownOptions options, Ctl<TextBox>& minutes, Ctl<Label>& seconds, Ctl<CheckBox>* use,
                    Ctl<Timer>& timer);
    ~CountdownBeacon();
    CountdownBeacon(const CountdownBeacon&) = delete;
    CountdownBeacon& operator=(const CountdownBeacon&) = delete;

    const CountdownOptions& options() const { return options_; }

    // One tick: the zero correction (where the owner has it), the count, and at "0" with "Use"
    // ticked the reload followed by `action`. Returns whether the count ran out. Failures are
    // the caller's.
    bool tick(const std::function<void()>& action = {});

    // The minutes box changed. Each step that fails is passed over, so a bad box cannot keep
    // the timer from being switched or the label from being reloaded.
    void periodChanged();

    // ---- the single steps ----
    // A minutes box reading "0" becomes "1".
    void correctZeroPeriod();
    // While "Use" is ticked (or there is no "Use" box), the label drops by one, to no less
    // than zero.
    void countDown();
    // "Use" is ticked (or there is no "Use" box), the label reads exactly "0" and the period is
    // more than no time.
    bool ranOut();
    // "Use" is ticked (any value but 0), or there is no "Use" box.
    bool counting();
    // The label := minutes × 60; with no usable period ever held, the label stays.
    void reload();
    // The load rule (see above); run by the window after each load.
    void windowLoaded();
    // The period in minutes: the box's when it holds a usable one, else the last usable one it
    // held; nothing before it ever held one.
    std::optional<double> minutes();

    // A text that is a usable period: a number of minutes from 0 whose seconds the count holds.
    static bool usablePeriod(const QString& text);

private:
    CountdownOptions options_;
    Ctl<TextBox>& minutes_;
    Ctl<Label>& seconds_;
    Ctl<CheckBox>* use_;
    Ctl<Timer>& timer_;
    std::optional<double> lastGoodMinutes_;
};
