/*
 * Runs the utilities window: two daily times, a periodic link reset and the connected-station
 * count. Timer1, every 500 ms, shows the clock and checks the disconnect and connect times through
 * two SecondLatch members, so each acts once in its matching second. Timer6, every second, ticks
 * the CountdownBeacon reset_, which calls periodicReset() when the period runs out. Timer7, every
 * 100 ms, refreshes the connected count and, with "If RF Busy" ticked and a carrier present,
 * reloads the countdown. settings() is the one key list used both to read the file at load and to
 * write it on Save.
 */
#include "main/daily_schedule.h"

#include "host/numeric_box.h"
#include "runtime/vb.h"

namespace {
const QString kFile = QStringLiteral("utils.ini");
// The fixed seconds appended to every daily time, so a time set to hour:minutes acts 15 seconds
// past that minute, as the frame's caption says.
const QString kSeconds = QStringLiteral(":15");
} // namespace

void Form30::build() {
    setClientSize(8400, 6240);

    auto& daily = Frame2.make(120, 0, 4200, 2280);
    daily.setCaption("Daily Scheduled Connect / Disconnect     (15 seconds delay)");
    auto& off = Frame18.make(120, 240, 1920, 1020, &daily);
    off.setCaption("Hour  1  Mins");
    // "24" here and the settings' default "99" are hours the clock text never shows, so the daily
    // action stays off until a real time is typed.
    Hour.make(120, 300, 600, 285, &off).setText("24");
    Mins.make(840, 300, 600, 285, &off).setText("00");
    Check2.make(120, 660, 1680, 255, &off).setCaption("Disconnect All");
    auto& on = Frame3.make(2160, 240, 1920, 1020, &daily);
    on.setCaption("Hour  2  Mins");
    Hour00.make(120, 300, 600, 285, &on).setText("24");
    Mins00.make(840, 300, 600, 285, &on).setText("00");
    Check5.make(120, 660, 1680, 255, &on).setCaption("Use Connect");
    Text1.make(120, 1380, 2040, 285, &daily);
    Label1.make(2280, 1410, 1500, 255, &daily).setCaption(" Connect Station");
    ShowTime.make(120, 1860, 1500, 255, &daily).setCaption("00:00:00");

    auto& reset = Frame12.make(4440, 0, 3840, 2280);
    reset.setCaption("Disconnect ALL From The Link");
    StopClock17.make(120, 270, 900, 255, &reset).setCaption("Use");
    // At most three digits; each change goes to reset_ so the countdown can take up the new
    // period.
    auto& period = BeaconPeriod17.make(1080, 240, 500, 285, &reset);
    period.setText("15");
    period.setMaxLength(3);
    period.onChange = [this] { reset_.periodChanged(); };
    BeaconSeconds17.make(1680, 270, 900, 255, &reset).setCaption("15");
    Check1.make(120, 630, 3600, 255, &reset).setCaption("If RF Busy dont disconnect");
    Check3.make(120, 930, 3600, 435, &reset).setCaption("Connect Station when ALL stations Disconnected");
    auto& home = Text5.make(120, 1440, 2040, 285, &reset);
    home.setText("Text5");
    home.onChange = [this] { CallsignBox::apply(Text5); };
    Label23.make(120, 1860, 900, 255, &reset).setCaption("Connected");
    HowManyConnected.make(1080, 1860, 600, 255, &reset).setCaption("0");

    auto& listings = Frame1.make(120, 2400, 8160, 3120);
    listings.setCaption("Test Window for Listings");
    Text11.make(120, 240, 7920, 2760, &listings, TextBox::MultiLine);

    auto& now = Command3.make(120, 5700, 3240, 375);
    now.setCaption("RESET Disconnect and Re Connect");
    now.onClick = [this] { Command3_Click(); };
    auto& save = Command2.make(5760, 5700, 1200, 375);
    save.setCaption("Save");
    save.onClick = [this] { SaveData(); };
    auto& hide = Command1.make(7080, 5700, 1200, 375);
    hide.setCaption("Hide");
    hide.onClick = [this] { Hide(); };

    // Timer7 runs five times as often as Timer1, so the count read by periodicReset() is at most
    // about 100 ms old.
    makeTimers({{&Timer1, 500, [this] { Timer1_Timer(); }},
                {&Timer6, 1000, [this] { reset_.tick([this] { periodicReset(); }); }},
                {&Timer7, 100, [this] { Timer7_Timer(); }}});
}

// Each entry pairs a key and its default with a control; keys are read and written in this order.
std::vector<Setting> Form30::settings() {
    return {checkSetting("CHECK1", "0", Check1),
            checkSetting("CHECK3", "0", Check3),
            checkSetting("STOPCLOCK17", "0", StopClock17),
            textSetting("BEACONPERIOD17", "5", BeaconPeriod17),
            textSetting("TEXT5", "*KELMORA*", Text5),
            textSetting("TEXT1", "*KELMORA*", Text1),
            textSetting("Hour", "99", Hour),
            textSetting("Mins", "99", Mins),
            textSetting("Hour00", "99", Hour00),
            textSetting("Mins00", "99", Mins00),
            checkSetting("CHECK2", "0", Check2),
            checkSetting("CHECK5", "0", Check5)};
}

void Form30::onLoad() {
    createHostObject();
    setCaption(toolCaption(ownCallsign(), "   Utils"));
    readSettings(kFile, settings());
}

void Form30::SaveData() {
    writeSettings(kFile, settings());
}

// The times are compared as text with the clock as the system writes it, so the boxes must be
// typed the way the time format writes hours and minutes.
void Form30::Timer1_Timer() {
    const Clock& clock = suite().clock();
    ShowTime->setCaption(clock.timeText());
    // Example: Hour "07", Mins "30" gives "07:30:15", which fires only when the clock text is
    // exactly that and Check2 holds 1; the date is ignored, so every day counts.
    const bool disconnectDue = disconnectLatch_.fire(clock, [&](const QString& timeText, const QDate&) {
        return Hour->text() + ":" + Mins->text() + kSeconds == timeText && Check2->value() == 1;
    });
    // Both latches are fired on every tick; if both times fall in the same second, the disconnect
    // runs before the connect.
    if (disconnectDue) EchoLink->DisconnectAllStations();
    const bool connectDue = connectLatch_.fire(clock, [&](const QString& timeText, const QDate&) {
        return Hour00->text() + ":" + Mins00->text() + kSeconds == timeText && Check5->value() == 1 &&
               !Text1->text().isEmpty();
    });
    // The connect runs through skipFailing, and is never tried for an empty station box.
    if (connectDue) skipFailing([this] { EchoLink->ConnectStation(Text1->text(), true); });
}

// The period ran out: every station goes unless the home station is the only one linked, and
// the home station comes back if so set. A busy channel holds the reset when so set.
void Form30::periodicReset() {
    // With "If RF Busy" ticked, a carrier on the channel ends the reset before anything is
    // disconnected or connected.
    const bool carrier = EchoLink->IsCarrierDetected();
    if (Check1->value() == 1 && carrier) return;
    const QString home = Text5->text();
    // The count is read from the label Timer7 keeps up to date, compared as text: only a caption
    // of exactly "1" with the home station connected spares the link.
    const bool homeAlone = EchoLink->IsStationConnected(home) && HowManyConnected->caption() == "1";
    if (!homeAlone) EchoLink->DisconnectAllStations();
    // Asked after the disconnect, so a home station just dropped counts as gone and, with Check3
    // ticked, is connected again; when it was alone it stays connected and is not reconnected.
    const bool homeGone = !EchoLink->IsStationConnected(home);
    if (Check3->value() == 1 && homeGone) skipFailing([&] { EchoLink->ConnectStation(home, true); });
}

void Form30::Timer7_Timer() {
    HowManyConnected->setCaption(QString::number(EchoLink->ConnectedCount()));
    const bool carrier = EchoLink->IsCarrierDetected();
    // A period that never held a number leaves the count as it is.
    if (Check1->value() == 1 && carrier) skipFailing([this] { reset_.reload(); });
}

// The manual reset acts at once: it clears the listings, disconnects everyone and connects the
// home station, whatever Check1 or Check3 say.
void Form30::Command3_Click() {
    Text11->setText("");
    EchoLink->DisconnectAllStations();
    EchoLink->ConnectStation(Text5->text(), true);
}

// Each lone carriage return becomes CR LF so the multi-line box breaks lines: "A\rB" is shown as
// "A\r\nB\r\n". The box holds only the latest text.
void Form30::EchoLink_StationTextReceived(const QString& text) {
    QString shown = text;
    shown.replace("\r", "\r\n");
    Text11->setText(shown + "\r\n");
}
