/*
 * Runs the timed bans window. It lays out five countdown slots and two weekly entries, keeps the
 * weekly entries in ban.ini, and drives everything from one-second timers. Each slot's timer
 * counts its beacon down. When the beacon runs out, releaseSlot sends the lifting command and a
 * notice through the chat tool, then unticks Use. Timer2 reads the weekly ban and un-ban times,
 * pumps events, then asks a latch for each time whether the current second and weekday match.
 * Every control access goes through skipFailing, so a failing control skips only its own step and
 * leaves the default value in place.
 */
#include "bans/timed_bans.h"

#include "chat/chat_tool.h"
#include "conference/conference_controller.h"
#include "runtime/settings_file.h"
#include "runtime/vb.h"

namespace {
// onLoad reads this file and SaveData writes it. weeklyBanArmed also reads it directly, without
// loading the window.
const QString kFile = QStringLiteral("ban.ini");
// The weekly lines go out in second 30 of the set minute.
const QString kWeeklySeconds = QStringLiteral("30");

// Each lifting command goes before the callsign and each notice after it. For the callsign AB1CD,
// an un-mute slot sends ".unmute AB1CD".
const QString kUnmute = QStringLiteral(".unmute ");
const QString kUnmuted = QStringLiteral(" **** You have been UnMuted. <<Admin Bot>>");
const QString kUnban = QStringLiteral(".ban delete ");
const QString kUnbanned = QStringLiteral(" **** Re-Connect Restriction has been removed. <<Admin Bot>>");
} // namespace

// ---- the window ------------------------------------------------------------------------------

void Form321::build() {
    setClientSize(9000, 7740);
    int groups = 0, captions = 0;
    auto group = [&](int left, int top, int width, int height, const QString& text,
                     Control* container = nullptr) -> ::Frame& {
        // Frames and labels take consecutive indexes in their control arrays in the order build
        // creates them, so the order of these calls fixes each control's index.
        auto& f = Group.make(groups++, left, top, width, height, container);
        f.setCaption(text);
        return f;
    };
    auto caption = [&](int left, int top, int width, Control* container, const QString& text) -> ::Label& {
        auto& l = CaptionLabel.make(captions++, left, top, width, 285, container);
        l.setCaption(text);
        return l;
    };

    // ---- the slots ----
    struct SlotControls {
        Ctl<TextBox>& callsign;
        Ctl<TextBox>& minutes;
        Ctl<Label>& seconds;
        Ctl<CheckBox>& use;
    };
    auto slotGroup = [&](Control& container, int left, const QString& title, const SlotControls& s,
                         const QString& useCaption, CountdownBeacon& countdown) {
        auto& g = group(left, 300, 2760, 1800, title, &container);
        s.callsign.make(120, 300, 2520, 315, &g);
        caption(120, 720, 1380, &g, "Set Minutes");
        auto& minutes = s.minutes.make(1560, 690, 720, 315, &g);
        minutes.setText("15");
        // A new period reaches the slot's countdown as it is typed. The label below starts at 900,
        // which is the default 15 minutes in seconds.
        minutes.onChange = [&countdown] { countdown.periodChanged(); };
        caption(120, 1080, 1380, &g, "Seconds Left");
        s.seconds.make(1560, 1080, 1080, 285, &g).setCaption("900");
        s.use.make(120, 1410, 2520, 285, &g).setCaption(useCaption);
    };
    auto& unmute = group(120, 120, 8760, 2220, "Timed Un-Mute");
    slotGroup(unmute, 120, "Callsign 1", {Text4, BeaconPeriod1, BeaconSeconds1, StopClock1}, "Use Un-Mute",
              countdowns_[0]);
    slotGroup(unmute, 3000, "Callsign 2", {Text6, BeaconPeriod2, BeaconSeconds2, StopClock2}, "Use Un-Mute",
              countdowns_[1]);
    slotGroup(unmute, 5880, "Callsign 3", {Text8, BeaconPeriod3, BeaconSeconds3, StopClock3}, "Use Un-Mute",
              countdowns_[2]);
    auto& unban = group(120, 2460, 5880, 2220, "Timed Un-Ban");
    slotGroup(unban, 120, "Callsign 1", {Text9, BeaconPeriod4, BeaconSeconds4, StopClock4}, "Use Un-Ban",
              countdowns_[3]);
    slotGroup(unban, 3000, "Callsign 2", {Text5, BeaconPeriod5, BeaconSeconds5, StopClock5}, "Use Un-Ban",
              countdowns_[4]);

    // ---- clock and buttons ----
    ShowTime.make(6240, 2640, 1500, 285).setCaption("00:00:00");
    auto& save = Command5.make(6240, 3060, 1320, 375);
    save.setCaption("Save");
    save.onClick = [this] { SaveData(); };
    auto& hide = SaveAndExit.make(6240, 3540, 1320, 375);
    hide.setCaption("Hide");
    hide.onClick = [this] { Hide(); };

    // ---- weekly entries ----
    struct EntryControls {
        Ctl<TextBox>& callsign;
        std::array<Ctl<CheckBox>*, 7> days;
        Ctl<TextBox>&hour, &mins, &unbanHour, &unbanMins;
    };
    auto entry = [&](int left, const QString& title, const QString& callsignTitle, const EntryControls& e) {
        auto& g = group(left, 4800, 4320, 2820, title);
        auto& call = group(120, 300, 2040, 720, callsignTitle, &g);
        e.callsign.make(120, 300, 1800, 315, &call);
        caption(2280, 540, 1920, &g, "30 Seconds Delay");
        static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thur", "Fri", "Sat"};
        // The days sit four to a row. d % 4 is the column and d / 4 the row, so Sun to Wed fill
        // the first row and Thur (d = 4) starts the second row at the left.
        for (int d = 0; d < 7; ++d)
            e.days[size_t(d)]
                ->make(120 + (d % 4) * 1020, 1140 + (d / 4) * 330, 960, 285, &g)
                .setCaption(kDays[d]);
        auto& banTime = group(120, 1860, 2040, 840, "Hour  1  Mins", &g);
        caption(120, 390, 720, &banTime, "Ban");
        e.hour.make(840, 360, 540, 315, &banTime).setText("24");
        e.mins.make(1440, 360, 540, 315, &banTime).setText("00");
        auto& unbanTime = group(2220, 1860, 1980, 840, "Hour  2  Mins", &g);
        caption(120, 390, 720, &unbanTime, "Un Ban");
        e.unbanHour.make(840, 360, 540, 315, &unbanTime).setText("24");
        e.unbanMins.make(1380, 360, 540, 315, &unbanTime).setText("00");
    };
    entry(120, "Auto Ban 1", "Callsign 1",
          {Text1, {&Sun, &Mon, &Tue, &Wed, &Thur, &Fri, &Sat}, Hour, Mins, Hour00, Mins00});
    entry(4560, "Auto Ban 2", "Callsign 2",
          {Text2, {&Sun2, &Mon2, &Tue2, &Wed2, &Thur2, &Fri2, &Sat2}, Hour2, Mins2, Hour22, Mins22});

    // Each slot has its own one-second timer. The order here follows the slot indexes, so Timer6
    // drives slot 3 and Timer5 drives slot 4.
    makeTimers({{&Timer1, 1000, [this] { slotTick(0); }},
                {&Timer3, 1000, [this] { slotTick(1); }},
                {&Timer4, 1000, [this] { slotTick(2); }},
                {&Timer6, 1000, [this] { slotTick(3); }},
                {&Timer5, 1000, [this] { slotTick(4); }},
                {&Timer2, 1000, [this] { Timer2_Timer(); }}});
}

void Form321::onLoad() {
    createHostObject();
    setCaption(toolCaption(ownCallsign(), "       Timed Ban / Un-Ban"));
    readSettings(kFile, settings());
}

// A mute or ban that is still counting must be lifted in the end, so the close box only hides
// the window then; an idle window unloads.
bool Form321::onCloseBox() {
    // Returning true lets the window unload. Returning false keeps it loaded so the slot timers go
    // on.
    if (!anySlotCounting()) return true;
    Hide();
    return false;
}

bool Form321::anySlotCounting() {
    for (int i = 0; i < 5; ++i) {
        // A Use box that cannot be read counts as counting, so when in doubt the window is hidden
        // rather than unloaded.
        bool counting = true;
        skipFailing([&] { counting = slot(i).use->value() != 0; });
        if (counting) return true;
    }
    return false;
}

// ---- settings --------------------------------------------------------------------------------

std::vector<Setting> Form321::settings() {
    // The second entry comes first in the file.
    std::vector<Setting> t = {textSetting("TEXT2", "", Text2)};
    // Both entries use the same key layout through addWeekdaySettings: the seven day boxes, then
    // the ban time, then the un-ban time.
    addWeekdaySettings(t, {&Sun2, &Mon2, &Tue2, &Wed2, &Thur2, &Fri2, &Sat2},
                       {{&Hour2, &Mins2}, {&Hour22, &Mins22}});
    t.push_back(textSetting("TEXT1", "", Text1));
    addWeekdaySettings(t, {&Sun, &Mon, &Tue, &Wed, &Thur, &Fri, &Sat}, {{&Hour, &Mins}, {&Hour00, &Mins00}});
    t.insert(t.end(), {leftSetting(), topSetting()});
    return t;
}

bool Form321::weeklyBanArmed(const Paths& paths) {
    const SettingsFile file(paths.settingsFile(kFile));
    static const struct {
        const char* callsign;
        std::array<const char*, 7> days;
    } entries[] = {{"TEXT2", {"SUN2", "MON2", "TUE2", "WED2", "THUR2", "FRI2", "SAT2"}},
                   {"TEXT1", {"SUN", "MON", "TUE", "WED", "THUR", "FRI", "SAT"}}};
    for (const auto& e : entries) {
        // An entry with no callsign arms nothing, whatever its days say.
        if (file.read(e.callsign, "").isEmpty()) continue;
        for (const char* day : e.days) {
            // Read as the load reads a day box; only a ticked box (1) counts.
            const QString v = file.read(day, "0");
            // A value such as "2" leaves the day unticked. The first ticked day of an entry that
            // has a callsign settles the answer.
            if (vb::isNumeric(v) && vb::toLong(v) == 1) return true;
        }
    }
    return false;
}

void Form321::SaveData() {
    writeSettings(kFile, settings());
}

// ---- timed slots -----------------------------------------------------------------------------

Form321::TimedSlot Form321::slot(int index) {
    // notice and unstampedNotice are the same text for every slot except the first un-ban slot.
    switch (index) {
    case 0:
        return {Text4, StopClock1, countdowns_[0], kUnmute, kUnmuted, kUnmuted};
    case 1:
        return {Text6, StopClock2, countdowns_[1], kUnmute, kUnmuted, kUnmuted};
    case 2:
        return {Text8, StopClock3, countdowns_[2], kUnmute, kUnmuted, kUnmuted};
    // The first un-ban slot's plain notice has always had two blanks after the callsign.
    case 3:
        return {Text9, StopClock4, countdowns_[3], kUnban, kUnbanned, " " + kUnbanned};
    default:
        // default also serves index 4, the last un-ban slot.
        return {Text5, StopClock5, countdowns_[4], kUnban, kUnbanned, kUnbanned};
    }
}

void Form321::slotTick(int index) {
    const TimedSlot s = slot(index);
    bool ranOut = false;
    // ranOut stays false if either call fails, so a failing countdown never releases its slot.
    skipFailing([&] { s.countdown.countDown(); });
    skipFailing([&] { ranOut = s.countdown.ranOut(); });
    if (!ranOut) return;
    // The countdown is reloaded before anything is sent, so it is reloaded even when the sends
    // below fail.
    skipFailing([&] { s.countdown.reload(); });
    releaseSlot(s);
}

void Form321::releaseSlot(const TimedSlot& s) {
    QString call;
    skipFailing([&] { call = s.callsign->text(); });
    // A slot that runs out with no callsign sends nothing and only gives the slot back.
    if (call.isEmpty()) {
        skipFailing([&] { s.use->setValue(0); });
        return;
    }
    bool stamp = false;
    // The notice is stamped only when form6's Check1 reads exactly 1. If that box cannot be read,
    // the notice goes out without a stamp.
    skipFailing([&] { stamp = suite().form6().Check1->value() == 1; });
    // For AB1CD in an un-mute slot, the unstamped notice is ".quote **** AB1CD **** You have been
    // UnMuted. <<Admin Bot>>". The stamped notice puts the chat time stamp between ".quote " and
    // "**** ".
    const QString notice = stamp ? ".quote " + ChatTimeStamp(suite().clock()) + "**** " + call + s.notice
                                 : ".quote **** " + call + s.unstampedNotice;

    // The chat tool's input line carries each line while it goes out; what the sysop was typing
    // there comes back afterwards.
    Messages& chat = suite().messages();
    QString typed;
    bool saved = false;
    skipFailing([&] {
        typed = chat.TextTX->text();
        saved = true;
    });
    // The command goes first and the notice second. Each line is sent to the conference by
    // SendChatText, then echoed by the chat tool's TXText2 from the input line.
    for (const QString& line : {s.command + call, notice}) {
        bool placed = false;
        skipFailing([&] {
            chat.TextTX->setText(line);
            placed = true;
        });
        // Without the line in place the echo would show the sysop's own text as sent.
        if (!placed) continue;
        skipFailing([&] { EchoLink->SendChatText(line); });
        skipFailing([&] { chat.TXText2(); });
    }
    // If the sysop's text could not be read, the input line is cleared rather than left holding
    // the last notice.
    skipFailing([&] { chat.TextTX->setText(saved ? typed : QString()); });
    // Unticking Use comes last; it frees the slot for the conference controller, which takes a
    // slot that reads 0.
    skipFailing([&] { s.use->setValue(0); });
}

// ---- weekly automatic bans -------------------------------------------------------------------

void Form321::Timer2_Timer() {
    const Clock& clock = suite().clock();
    skipFailing([&] { ShowTime->setCaption(clock.timeText()); });

    // Entry 0 is the second weekly entry (Text2) with latches 0 and 1. Entry 1 is Text1 with
    // latches 2 and 3. banTimes and unbanTimes below follow the same order.
    const WeeklyEntry entries[] = {
        {Text2,
         {&Sun2, &Mon2, &Tue2, &Wed2, &Thur2, &Fri2, &Sat2},
         {&Hour2, &Mins2},
         {&Hour22, &Mins22},
         latches_[0],
         latches_[1]},
        {Text1,
         {&Sun, &Mon, &Tue, &Wed, &Thur, &Fri, &Sat},
         {&Hour, &Mins},
         {&Hour00, &Mins00},
         latches_[2],
         latches_[3]},
    };
    // The times are taken before the pump, so an edit made during it counts from the next tick.
    auto timeText = [](const WeekdaySchedule::Time& t) {
        QString text;
        // Hour 7 and Mins 05 give "7:05:30", because the boxes' text is used as typed with no
        // padding. If a box cannot be read, the time stays empty and never matches.
        skipFailing([&] { text = (*t.hour)->text() + ":" + (*t.minutes)->text() + ":" + kWeeklySeconds; });
        return text;
    };
    const QString unban2 = timeText(entries[0].unban), unban1 = timeText(entries[1].unban);
    const QString ban2 = timeText(entries[0].ban), ban1 = timeText(entries[1].ban);
    const QString banTimes[] = {ban2, ban1}, unbanTimes[] = {unban2, unban1};

    suite().pumpEvents();

    for (int i = 0; i < 2; ++i) {
        const WeeklyEntry& e = entries[i];
        auto due = [&](SecondLatch& latch, const QString& time) {
            return latch.fire(clock, [&](const QString& timeText, const QDate& date) {
                // The latch passes in the clock's time text and date. A match needs exactly the
                // same text and a ticked box for that weekday.
                if (time.isEmpty() || timeText != time) return false;
                bool dayTicked = false;
                skipFailing([&] {
                    // weekdayNumber minus one indexes the Sunday-first day boxes. A box that
                    // cannot be read leaves the day unticked.
                    dayTicked = (*e.days[size_t(WeekdaySchedule::weekdayNumber(date) - 1)])->value() == 1;
                });
                return dayTicked;
            });
        };
        auto callsign = [&] {
            QString call;
            skipFailing([&] { call = e.callsign->text(); });
            return call;
        };
        // The ban is checked before the un-ban, so when both times are equal the ban goes out
        // first and is lifted in the same tick.
        if (due(e.banLatch, banTimes[i])) {
            const QString call = callsign();
            // The callsign is disconnected before the ban is added.
            if (!call.isEmpty()) sendThroughChat({".disconnect " + call, ".ban add " + call});
        }
        if (due(e.unbanLatch, unbanTimes[i])) {
            const QString call = callsign();
            if (!call.isEmpty()) sendThroughChat({".ban delete " + call});
        }
    }
}

void Form321::sendThroughChat(const QStringList& lines) {
    Messages& chat = suite().messages();
    QString typed;
    bool saved = false;
    // saved tells a read that failed apart from an input line that was simply empty.
    skipFailing([&] {
        typed = chat.TextTX->text();
        saved = true;
    });
    // Unlike releaseSlot, each line goes out through TXText alone, with no separate SendChatText
    // call. If setText or TXText fails for one line, that line is skipped and the next still goes
    // out.
    for (const QString& line : lines)
        skipFailing([&] {
            chat.TextTX->setText(line);
            chat.TXText();
        });
    // A send that failed leaves its line in the input line; the sysop's text replaces it.
    skipFailing([&] { chat.TextTX->setText(saved ? typed : QString()); });
}
