// The timed bans window: its settings, the five slots that lift mutes and bans, the weekly
// automatic bans, and how the window lives between the conference controller's touches.
#include "support/fixture.h"

#include "app/all_windows.h"
#include "support/script_run.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Each notice is appended straight after the callsign in a quoted line, so its own leading space
// is what separates the two, as in ".quote **** K1ABC **** You have been UnMuted."
const QString kUnmuted = " **** You have been UnMuted. <<Admin Bot>>";
const QString kUnbanned = " **** Re-Connect Restriction has been removed. <<Admin Bot>>";

// A suite on Monday 14 December 2026, 09:00:00, with the timed bans window not yet loaded.
struct Bans {
    // The virtual clock is set before anything loads, so every tick is counted from this time on
    // the suite's Monday; with the default 09:00:00 a fifteen-minute slot acts at 09:15, which is
    // the stamp the tests expect.
    explicit Bans(QTime at = QTime(9, 0, 0)) { ts.time.setNow(QDateTime(QDate(2026, 12, 14), at)); }
    TestSuite ts;

    // Returns the window without loading it, so tests can check isLoaded() and then rely on a
    // later touch to load it anew.
    Form321& bans() { return ts.suite->form321(); }
    Messages& chat() { return ts.suite->messages(); }

    // Loads the neighbours first so that only this window's doings are logged; the sysop has a
    // line half typed in the chat tool.
    Form321& loaded() {
        ts.suite->form6().ensureLoaded();
        // The controller stamps notices unless told otherwise; the tests that want a stamp tick it.
        ts.suite->form6().Check1->setValue(0);
        chat().ensureLoaded();
        chat().TextTX->setText("half typed");
        bans().ensureLoaded();
        // Cleared after all three windows have loaded, so sent() sees none of their start-up
        // operations, only what the test itself causes.
        ts.node.log.clear();
        return bans();
    }
    // Keeps only SendChatText operations from the named window, takes their first argument, and
    // keeps them in the order sent; tests compare whole lists, so both order and count matter.
    QStringList sent(const QString& window) const {
        QStringList out;
        for (const auto& op : ts.node.log)
            if (op.window == window && op.op == "SendChatText") out << op.args.value(0);
        return out;
    }
    // The seconds are widened to qint64 before being turned into milliseconds; as a googletest
    // ASSERT inside a helper, a failure returns only from this function, not from the calling
    // test.
    void advanceSeconds(int s) { ASSERT_FALSE(ts.advance(qint64(s) * 1000)); }
    // Fails the one line that equals `line` when it is sent.
    void failLine(const QString& line) {
        // Each call replaces the node's hook, so only one line can be refused at a time; the
        // refused line does not appear in the log, which is why the tests drop it from their
        // expected lists.
        ts.node.onOperation = [line](const SimNode::Operation& op) {
            if (op.op == "SendChatText" && op.args.value(0) == line) throw HostError("refused");
        };
    }
};

// One slot's controls.
struct SlotRef {
    // Pointers to members let one test body drive any of the five slots; notice is the quoted tail
    // when the controller stamps notices and plainNotice when it does not, and only un-ban 1
    // differs between the two, by an extra leading space.
    const char* name;
    Ctl<TextBox> Form321::*callsign;
    Ctl<TextBox> Form321::*minutes;
    Ctl<Label> Form321::*seconds;
    Ctl<CheckBox> Form321::*use;
    QString command;
    QString notice;
    QString plainNotice;
};

// Tests index this array directly, so its order matters: kSlots[0] is un-mute 1 and kSlots[4] is
// un-ban 2, and the text boxes do not follow slot order (un-ban 1 uses Text9, un-ban 2 uses
// Text5).
const SlotRef kSlots[] = {
    {"un-mute 1", &Form321::Text4, &Form321::BeaconPeriod1, &Form321::BeaconSeconds1, &Form321::StopClock1,
     ".unmute ", kUnmuted, kUnmuted},
    {"un-mute 2", &Form321::Text6, &Form321::BeaconPeriod2, &Form321::BeaconSeconds2, &Form321::StopClock2,
     ".unmute ", kUnmuted, kUnmuted},
    {"un-mute 3", &Form321::Text8, &Form321::BeaconPeriod3, &Form321::BeaconSeconds3, &Form321::StopClock3,
     ".unmute ", kUnmuted, kUnmuted},
    {"un-ban 1", &Form321::Text9, &Form321::BeaconPeriod4, &Form321::BeaconSeconds4, &Form321::StopClock4,
     ".ban delete ", kUnbanned, " " + kUnbanned},
    {"un-ban 2", &Form321::Text5, &Form321::BeaconPeriod5, &Form321::BeaconSeconds5, &Form321::StopClock5,
     ".ban delete ", kUnbanned, kUnbanned},
};

// What the conference controller does to hand a callsign to a slot.
void fill(Form321& w, const SlotRef& s, const QString& call) {
    (w.*s.callsign)->setText(call);
    (w.*s.use)->setValue(1);
}

// The label holds the seconds left in the count, as text.
QString seconds(Form321& w, const SlotRef& s) {
    return (w.*s.seconds)->caption();
}

} // namespace

// ---- slots -----------------------------------------------------------------------------------

TEST(TimedSlots, EachLiftsItsStationWhenItsPeriodRunsOut) {
    // Five slots, each with the stamp off and on, give ten runs, and each run builds a fresh suite
    // so the clock starts again at 09:00.
    for (const SlotRef& s : kSlots)
        for (int stamp : {0, 1}) {
            SCOPED_TRACE(std::string(s.name) + (stamp ? " stamped" : " plain"));
            Bans b;
            Form321& w = b.loaded();
            b.ts.suite->form6().Check1->setValue(stamp);
            fill(w, s, "K1ABC");
            // The default period is 15 minutes, or 900 seconds, so after 899 seconds the label
            // reads "1" and nothing has gone out; the next second acts.
            b.advanceSeconds(899);
            EXPECT_TRUE(b.sent("Form321").isEmpty());
            EXPECT_EQ(seconds(w, s), "1");
            b.advanceSeconds(1);
            // 09:00 plus 900 seconds is 09:15, which is the stamp expected in the stamped notice.
            const QString notice =
                stamp ? ".quote (09:15) **** K1ABC" + s.notice : ".quote **** K1ABC" + s.plainNotice;
            EXPECT_EQ(b.sent("Form321"), (QStringList{s.command + "K1ABC", notice}));
            // After acting, the slot is unticked and its count reloaded to the full period, but
            // the callsign stays in its box.
            EXPECT_EQ((w.*s.use)->value(), 0);
            EXPECT_EQ(seconds(w, s), "900");
            EXPECT_EQ((w.*s.callsign)->text(), "K1ABC");
            EXPECT_EQ(b.chat().TextTX->text(), "half typed") << "the sysop's line survives";
            EXPECT_EQ(b.chat().RTB->text(), "") << "dot lines are not echoed";
            EXPECT_TRUE(b.sent("Messages").isEmpty());
            // The slot is now unticked, so a further minute must leave the count of sent lines at
            // two.
            b.advanceSeconds(60);
            EXPECT_EQ(b.sent("Form321").size(), 2) << "an idle slot stays quiet";
        }
}

TEST(TimedSlots, EachSlotCountsOnItsOwnAndTwoDueTogetherBothAct) {
    Bans b;
    Form321& w = b.loaded();
    // Periods in minutes per slot; after 60 seconds the two one-minute slots, un-mute 2 and un-ban
    // 1, reach zero together.
    const QString minutes[] = {"2", "1", "3", "1", "4"};
    for (size_t i = 0; i < 5; ++i) {
        (w.*kSlots[i].minutes)->setText(minutes[i]);
        fill(w, kSlots[i], QString("K%1AA").arg(i + 1));
    }
    b.advanceSeconds(60);
    // Un-mute 2 and un-ban 1 ran out in the same second: each sent its own pair.
    const QStringList first = b.sent("Form321");
    ASSERT_EQ(first.size(), 4);
    // Whatever order the two slots acted in, each command's last word must be the callsign that
    // its following quote names.
    for (const QStringList& pair : {first.mid(0, 2), first.mid(2, 2)}) {
        const QString call = pair[0].section(' ', -1);
        EXPECT_TRUE(pair[1].startsWith(".quote **** " + call + " ")) << pair.join(" | ").toStdString();
    }
    EXPECT_TRUE(first.contains(".unmute K2AA"));
    EXPECT_TRUE(first.contains(".ban delete K4AA"));
    // Two minutes less sixty seconds leaves 60, three leaves 120, four leaves 180; the two slots
    // that acted were reloaded to 60 and unticked.
    const char* left[] = {"60", "60", "120", "60", "180"};
    const int use[] = {1, 0, 1, 0, 1};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(seconds(w, kSlots[i]), left[i]) << kSlots[i].name;
        EXPECT_EQ((w.*kSlots[i].use)->value(), use[i]) << kSlots[i].name;
    }
    // After 180 more seconds (240 in all), the slots of two, three and four minutes each send one
    // pair: 4 + 3 × 2 = 10, and the unticked slots send nothing more.
    b.advanceSeconds(180);
    EXPECT_EQ(b.sent("Form321").size(), 10);
}

TEST(TimedSlots, HandStopsAndNewPeriodsShapeTheCount) {
    Bans b;
    Form321& w = b.loaded();
    const SlotRef& s = kSlots[0];
    fill(w, s, "K1ABC");
    // 900 − 463 = 437 seconds left.
    b.advanceSeconds(463);
    EXPECT_EQ(seconds(w, s), "437");
    w.StopClock1->setValue(0);
    // While unticked the count holds at 437; ticked again, 400 more seconds bring it to 37.
    b.advanceSeconds(600);
    EXPECT_EQ(seconds(w, s), "437") << "a stopped slot keeps its count";
    EXPECT_TRUE(b.sent("Form321").isEmpty());
    w.StopClock1->setValue(1);
    b.advanceSeconds(400);
    EXPECT_EQ(seconds(w, s), "37");
    // A new period starts the count again from the full period, the slot still counting.
    w.BeaconPeriod1->setText("2");
    EXPECT_EQ(seconds(w, s), "120");
    b.advanceSeconds(119);
    EXPECT_TRUE(b.sent("Form321").isEmpty());
    b.advanceSeconds(1);
    EXPECT_EQ(b.sent("Form321").value(0), ".unmute K1ABC");
    EXPECT_EQ(seconds(w, s), "120");
}

TEST(TimedSlots, MinutesBoxReloadsTheSecondsAtOnce) {
    const struct {
        QString typed;
        QString box;
        QString seconds;
    } cases[] = {
        {"", "0", "0"}, {"5", "5", "300"}, {"007", "007", "420"}, {"0", "0", "0"}, {"x7", "x7", "900"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        Bans b;
        Form321& w = b.loaded();
        w.BeaconPeriod3->setText(c.typed);
        EXPECT_EQ(w.BeaconPeriod3->text(), c.box);
        EXPECT_EQ(w.BeaconSeconds3->caption(), c.seconds);
        EXPECT_TRUE(w.BeaconPeriod3->digitsOnly());
        // Typing a period never ticks the slot.
        EXPECT_EQ(w.StopClock3->value(), 0);
    }
}

// With no callsign, the slot still counts down, unticks and reloads to 60 seconds, but sends
// nothing and leaves the sysop's chat line alone.
TEST(TimedSlots, EmptyCallsignFreesTheSlotAndSendsNothing) {
    Bans b;
    Form321& w = b.loaded();
    w.BeaconPeriod5->setText("1");
    fill(w, kSlots[4], "");
    b.advanceSeconds(60);
    EXPECT_EQ(w.StopClock5->value(), 0);
    EXPECT_EQ(w.BeaconSeconds5->caption(), "60");
    EXPECT_TRUE(b.sent("Form321").isEmpty());
    EXPECT_EQ(b.chat().TextTX->text(), "half typed");
}

TEST(TimedSlots, RefusedLinesAreNotRepeatedAndTheSlotStillEndsIdle) {
    // Once the command is refused and once the notice; in each case the other line still goes out,
    // and the refused one is neither logged nor sent again two minutes later.
    for (const QString& refused : {QString(".unmute K1ABC"), QString(".quote **** K1ABC") + kUnmuted}) {
        SCOPED_TRACE(refused.toStdString());
        Bans b;
        Form321& w = b.loaded();
        w.BeaconPeriod1->setText("1");
        fill(w, kSlots[0], "K1ABC");
        b.failLine(refused);
        b.advanceSeconds(60);
        QStringList expected{".unmute K1ABC", ".quote **** K1ABC" + kUnmuted};
        expected.removeOne(refused);
        EXPECT_EQ(b.sent("Form321"), expected);
        EXPECT_EQ(w.StopClock1->value(), 0);
        EXPECT_EQ(b.chat().TextTX->text(), "half typed");
        b.advanceSeconds(120);
        EXPECT_EQ(b.sent("Form321"), expected);
    }
}

// ---- the window ------------------------------------------------------------------------------

TEST(TimedBansWindow, CloseBoxHidesWhileASlotCountsAndUnloadsWhenIdle) {
    Bans b;
    Form321& w = b.loaded();
    w.Show();
    w.BeaconPeriod2->setText("1");
    fill(w, kSlots[1], "K2XYZ");
    // While a slot is counting, the close box only hides the window.
    w.closeBox();
    ASSERT_TRUE(w.isLoaded()) << "a counting mute must still be lifted";
    EXPECT_FALSE(w.isVisible());
    b.advanceSeconds(60);
    EXPECT_EQ(b.sent("Form321"), (QStringList{".unmute K2XYZ", ".quote **** K2XYZ" + kUnmuted}));

    // Idle now: the close box unloads, and the next touch loads anew with every slot at design.
    w.Text1->setText("not saved");
    // With no slot counting, the close box unloads, and the "not saved" text is lost because
    // closing does not save.
    w.closeBox();
    EXPECT_FALSE(w.isLoaded());
    // Settings written while unloaded are read by the next load, which the Text6 access below
    // triggers; every slot comes back with its design values (15 minutes, 900 seconds, unticked),
    // and loadCount shows a second load.
    b.ts.writeSettings("ban.ini", "[SETTINGS]\nTEXT1=K9ZZZ\n");
    EXPECT_EQ(w.Text6->text(), "");
    EXPECT_EQ(w.BeaconPeriod2->text(), "15");
    EXPECT_EQ(w.BeaconSeconds2->caption(), "900");
    EXPECT_EQ(w.StopClock2->value(), 0);
    EXPECT_EQ(w.Text1->text(), "K9ZZZ");
    EXPECT_EQ(w.loadCount(), 2);
}

TEST(TimedBansWindow, HideKeepsSlotsAndWeeklyBansRunning) {
    // From 09:04:00, 95 seconds reach 09:05:35: the one-minute slot has acted at 09:05:00, and the
    // weekly ban for 09:05 has been sent, even though SaveAndExit hid the window.
    Bans b(QTime(9, 4, 0));
    Form321& w = b.loaded();
    w.Show();
    w.Text1->setText("K3DEF");
    w.Mon->setValue(1);
    w.Hour->setText("09");
    w.Mins->setText("05");
    w.BeaconPeriod1->setText("1");
    fill(w, kSlots[0], "K1ABC");
    w.SaveAndExit->click();
    EXPECT_FALSE(w.isVisible());
    b.advanceSeconds(95);
    EXPECT_EQ(b.sent("Form321").value(0), ".unmute K1ABC");
    // Weekly lines go out through the chat window, slot lines through this window, which is why
    // they are read from different logs.
    EXPECT_EQ(b.sent("Messages"), (QStringList{".disconnect K3DEF", ".ban add K3DEF"}));
    EXPECT_EQ(w.ShowTime->caption(), "09:05:35");
}

// ---- ban.ini ---------------------------------------------------------------------------------

namespace {
// The order in which a save writes its keys: the second weekly entry first, then the first, then
// the window position.
const QStringList kKeys = {"TEXT2", "SUN2",   "MON2",   "TUE2",  "WED2",   "THUR2",  "FRI2", "SAT2", "HOUR2",
                           "MINS2", "HOUR22", "MINS22", "TEXT1", "SUN",    "MON",    "TUE",  "WED",  "THUR",
                           "FRI",   "SAT",    "HOUR",   "MINS",  "HOUR00", "MINS00", "LEFT", "TOP"};

// key=value lines of a settings file, in file order.
QStringList entries(const QString& text) {
    // Section headers and blank lines are skipped; each key=value line is trimmed.
    QStringList out;
    for (const QString& line : text.split('\n', Qt::SkipEmptyParts))
        if (line.contains('=')) out << line.trimmed();
    return out;
}
} // namespace

// With no file, every day is unticked, hours read "24" and minutes "00" (the "defaults" weekly
// case shows such a time never acts), and the window sits at 300, 300.
TEST(BanIni, WithoutAFileTheWeeklyEntriesAreOffAndSaveWritesEveryKeyInOrder) {
    Bans b;
    Form321& w = b.loaded();
    EXPECT_EQ(w.Text1->text(), "");
    EXPECT_EQ(w.Text2->text(), "");
    for (auto* box : {&w.Sun, &w.Mon, &w.Tue, &w.Wed, &w.Thur, &w.Fri, &w.Sat, &w.Sun2, &w.Mon2, &w.Tue2,
                      &w.Wed2, &w.Thur2, &w.Fri2, &w.Sat2})
        EXPECT_EQ((*box)->value(), 0) << box->name().toStdString();
    for (auto* box : {&w.Hour, &w.Hour00, &w.Hour2, &w.Hour22})
        EXPECT_EQ((*box)->text(), "24");
    for (auto* box : {&w.Mins, &w.Mins00, &w.Mins2, &w.Mins22})
        EXPECT_EQ((*box)->text(), "00");
    EXPECT_EQ(w.left(), 300);
    EXPECT_EQ(w.top(), 300);

    // The slots are the conference controller's business for the session only.
    fill(w, kSlots[0], "K1ABC");
    // Saving writes none of the slot controls, so the filled slot leaves no trace in the file.
    w.Command5->click();
    QStringList expected;
    for (const QString& key : kKeys)
        expected << key + "=" +
                        (key.startsWith("HOUR")          ? "24"
                         : key.startsWith("MINS")        ? "00"
                         : key.startsWith("TEXT")        ? ""
                         : key == "LEFT" || key == "TOP" ? "300"
                                                         : "0");
    EXPECT_EQ(entries(b.ts.settingsText("ban.ini")), expected);
}

TEST(BanIni, StoredEntriesLoadAndSaveBackUnchanged) {
    Bans b;
    const QString longCall = QString(300, 'W');
    // Keys are matched without regard to case, values are trimmed, THU is not Thursday's key and
    // is ignored, and SUN=7 and MON=x are values no tick box takes.
    b.ts.writeSettings("ban.ini",
                       "[SETTINGS]\nText2=  K2XYZ  \nthur2=1\nSAT2=1\nHOUR2=9\nMINS2=5\nHOUR22=21\n"
                       "MINS22=30\nTEXT1=" +
                           longCall +
                           "\nTHUR=1\nTHU=0\nSUN=7\nMON=x\nHOUR=08\nMINS=00\nHOUR00=20\n"
                           "MINS00=45\nLEFT=1200\nTOP=900\n");
    Form321& w = b.loaded();
    EXPECT_EQ(w.Text2->text(), "K2XYZ");
    EXPECT_EQ(w.Thur2->value(), 1);
    EXPECT_EQ(w.Sat2->value(), 1);
    // The 300-character callsign is cut to its first 255.
    EXPECT_EQ(w.Text1->text(), longCall.left(255));
    EXPECT_EQ(w.Thur->value(), 1) << "Thursday's key has four letters";
    EXPECT_EQ(w.Sun->value(), 0) << "a day value no box can hold leaves it unticked";
    EXPECT_EQ(w.Mon->value(), 0);
    EXPECT_EQ((QStringList{w.Hour2->text(), w.Mins2->text(), w.Hour22->text(), w.Mins22->text(),
                           w.Hour->text(), w.Mins->text(), w.Hour00->text(), w.Mins00->text()}),
              (QStringList{"9", "5", "21", "30", "08", "00", "20", "45"}))
        << "times stay as typed";
    EXPECT_EQ(w.left(), 1200);
    EXPECT_EQ(w.top(), 900);

    // Saved, then closed with no slot counting, so the window unloads and the next access loads it
    // back from the file just written.
    w.SaveData();
    w.closeBox();
    Form321& again = b.bans();
    EXPECT_EQ(again.Text1->text(), longCall.left(255));
    EXPECT_EQ(again.Thur2->value(), 1);
    EXPECT_EQ(again.Mins22->text(), "30");
    EXPECT_EQ(again.left(), 1200);
}

TEST(BanIni, SaveExitOfTheMainWindowLeavesItAlone) {
    Bans b;
    b.ts.writeSettings("ban.ini", "[SETTINGS]\nTEXT1=K3DEF\n");
    ASSERT_FALSE(
        b.ts.ends([&] { b.ts.suite->dispatch("startup", [&] { b.ts.suite->form5().ensureLoaded(); }); }));
    b.bans().Text1->setText("CHANGED");
    // The main window's save-and-exit ends the program, yet ban.ini stays byte for byte as
    // written, so the changed callsign is not saved.
    EXPECT_TRUE(b.ts.ends([&] { b.ts.suite->form5().Command5->click(); }));
    EXPECT_EQ(b.ts.settingsText("ban.ini"), "[SETTINGS]\nTEXT1=K3DEF\n");
}

// ---- weekly automatic bans -------------------------------------------------------------------

namespace {
struct WeeklyCase {
    const char* what;
    QString call1, call2;
    bool monday1, monday2;              // the day box for today; the other days are ticked
    QString ban1, unban1, ban2, unban2; // "hour:mins"
    int stamp;                          // the chat tool's time-stamp option
    QStringList lines;
};

// Splits "hour:mins" at the colon and types each part exactly as given, with no padding.
void setTime(Ctl<TextBox>& hour, Ctl<TextBox>& mins, const QString& hm) {
    hour->setText(hm.section(':', 0, 0));
    mins->setText(hm.section(':', 1, 1));
}
} // namespace

TEST(WeeklyBans, LinesAtTheSetTimesOnTickedDays) {
    const QString off = "24:00";
    // Every case starts at 09:05:20 and runs 20 seconds, through the second 09:05:30 at which a
    // 09:05 entry acts; Monday's boxes come from the case, and the other days are ticked.
    const WeeklyCase cases[] = {
        {"ban", "K3DEF", "", true, false, "09:05", off, off, off, 0, {".disconnect K3DEF", ".ban add K3DEF"}},
        {"un-ban", "K3DEF", "", true, false, off, "09:05", off, off, 0, {".ban delete K3DEF"}},
        {"ban and un-ban at one time",
         "K3DEF",
         "",
         true,
         false,
         "09:05",
         "09:05",
         off,
         off,
         0,
         {".disconnect K3DEF", ".ban add K3DEF", ".ban delete K3DEF"}},
        {"second entry first",
         "K3DEF",
         "K4GHI",
         true,
         true,
         "09:05",
         off,
         off,
         "09:05",
         0,
         {".ban delete K4GHI", ".disconnect K3DEF", ".ban add K3DEF"}},
        {"same callsign, each by its own days",
         "K3DEF",
         "K3DEF",
         false,
         true,
         "09:05",
         off,
         "09:05",
         off,
         0,
         {".disconnect K3DEF", ".ban add K3DEF"}},
        {"minutes not padded", "K3DEF", "", true, false, "09:5", off, off, off, 0, {}},
        {"hour not padded", "K3DEF", "", true, false, "9:05", off, off, off, 0, {}},
        {"day not ticked", "K3DEF", "", false, false, "09:05", "09:05", off, off, 0, {}},
        {"empty callsign", "", "", true, false, "09:05", "09:05", off, off, 0, {}},
        {"blanks are a callsign",
         "  ",
         "",
         true,
         false,
         "09:05",
         off,
         off,
         off,
         0,
         {".disconnect   ", ".ban add   "}},
        {"defaults", "K3DEF", "K4GHI", true, true, off, off, off, off, 0, {}},
        {"stamp option leaves commands plain",
         "K3DEF",
         "",
         true,
         false,
         "09:05",
         off,
         off,
         off,
         1,
         {".disconnect K3DEF", ".ban add K3DEF"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The order of lines in "second entry first" shows the second entry's lines going out
        // before the first's; an entry whose hour or minutes are not two digits never acts.
        Bans b(QTime(9, 5, 20));
        Form321& w = b.loaded();
        b.chat().Check1->setValue(c.stamp);
        w.Text1->setText(c.call1);
        w.Text2->setText(c.call2);
        for (auto* day : {&w.Sun, &w.Tue, &w.Wed, &w.Thur, &w.Fri, &w.Sat, &w.Sun2, &w.Tue2, &w.Wed2,
                          &w.Thur2, &w.Fri2, &w.Sat2})
            (*day)->setValue(1);
        w.Mon->setValue(c.monday1);
        w.Mon2->setValue(c.monday2);
        setTime(w.Hour, w.Mins, c.ban1);
        setTime(w.Hour00, w.Mins00, c.unban1);
        setTime(w.Hour2, w.Mins2, c.ban2);
        setTime(w.Hour22, w.Mins22, c.unban2);
        b.advanceSeconds(20);
        EXPECT_EQ(b.sent("Messages"), c.lines);
        EXPECT_EQ(w.ShowTime->caption(), "09:05:40");
        EXPECT_EQ(b.chat().TextTX->text(), "half typed");
        EXPECT_TRUE(b.sent("Form321").isEmpty());
    }
}

// Starting at 09:05:29, one second reaches 09:05:30 and the ban goes out.
TEST(WeeklyBans, EachTimeActsOncePerMatchingSecondAndAgainNextWeek) {
    Bans b(QTime(9, 5, 29));
    Form321& w = b.loaded();
    w.Text1->setText("K3DEF");
    w.Mon->setValue(1);
    w.Hour->setText("09");
    w.Mins->setText("05");
    b.advanceSeconds(1);
    EXPECT_EQ(b.sent("Messages").size(), 2);
    // The clock steps back into the same second: the next tick sees 09:05:30 again.
    b.ts.time.setNow(QDateTime(QDate(2026, 12, 14), QTime(9, 5, 29, 999)));
    b.advanceSeconds(1);
    EXPECT_EQ(w.ShowTime->caption(), "09:05:30");
    EXPECT_EQ(b.sent("Messages").size(), 2);
    // An un-ban earlier in the day than the ban: next Monday morning, not the next morning.
    w.Hour00->setText("08");
    w.Mins00->setText("00");
    // The next day at 08:00:30 nothing happens because only Monday is ticked; a week later the
    // un-ban comes at 08:00 and the ban again at 09:05.
    b.ts.time.setNow(QDateTime(QDate(2026, 12, 15), QTime(8, 0, 29, 999)));
    b.advanceSeconds(1);
    EXPECT_EQ(b.sent("Messages").size(), 2);
    b.ts.time.setNow(QDateTime(QDate(2026, 12, 21), QTime(8, 0, 29, 999)));
    b.advanceSeconds(1);
    b.ts.time.setNow(QDateTime(QDate(2026, 12, 21), QTime(9, 5, 29, 999)));
    b.advanceSeconds(1);
    EXPECT_EQ(b.sent("Messages"), (QStringList{".disconnect K3DEF", ".ban add K3DEF", ".ban delete K3DEF",
                                               ".disconnect K3DEF", ".ban add K3DEF"}));
}

TEST(WeeklyBans, ARefusedLineDoesNotStopTheNextAndTheSysopsLineComesBack) {
    Bans b(QTime(9, 5, 25));
    Form321& w = b.loaded();
    w.Text1->setText("K3DEF");
    w.Mon->setValue(1);
    w.Hour->setText("09");
    w.Mins->setText("05");
    // The disconnect is refused, yet the ban still goes out, and the sysop's half-typed line is
    // back in its box.
    b.failLine(".disconnect K3DEF");
    b.advanceSeconds(10);
    EXPECT_EQ(b.sent("Messages"), QStringList{".ban add K3DEF"});
    EXPECT_EQ(b.chat().TextTX->text(), "half typed");
}

// Closing the window stops the weekly bans until the next load, and that load starts them
// afresh: a time that passed while the window was closed is not acted on late.
TEST(WeeklyBans, ClosedOverItsSecondAndLoadedAgainWithinFiveSecondsActsNot) {
    struct Case {
        QTime closed, reloaded;
        QStringList lines;
    } cases[] = {
        {{9, 5, 29, 900}, {9, 5, 30, 500}, {}},
        {{9, 5, 29, 900}, {9, 5, 32}, {}},
        {{9, 5, 29, 900}, {9, 5, 34, 800}, {}},
        {{9, 5, 27}, {9, 5, 28, 500}, {".disconnect K3DEF", ".ban add K3DEF", ".ban delete K3DEF"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.closed.toString("HH:mm:ss.zzz").toStdString() + " to " +
                     c.reloaded.toString("HH:mm:ss.zzz").toStdString());
        Bans b(QTime(9, 5, 25));
        b.ts.writeSettings("ban.ini",
                           "[SETTINGS]\nTEXT1=K3DEF\nMON=1\nHOUR=09\nMINS=05\nHOUR00=09\nMINS00=05\n");
        Form321& w = b.loaded();
        const QDateTime start = b.ts.time.now();
        // Moves the clock from 09:05:25 to the closing time for this case.
        b.ts.advance(start.msecsTo(QDateTime(start.date(), c.closed)));
        w.closeBox();
        ASSERT_FALSE(w.isLoaded());
        b.ts.advance(c.closed.msecsTo(c.reloaded));
        // Show loads the window again, and the next ten seconds show whether a weekly time is
        // acted on.
        w.Show();
        b.advanceSeconds(10);
        EXPECT_EQ(b.sent("Messages"), c.lines);
    }
}

TEST(WeeklyBans, NothingHappensBeforeTheWindowIsFirstTouched) {
    Bans b(QTime(9, 5, 0));
    // Settings would act at 09:05, but this window is never touched, so it stays unloaded through
    // the minute and sends nothing.
    b.ts.writeSettings("ban.ini", "[SETTINGS]\nTEXT1=K3DEF\nMON=1\nHOUR=09\nMINS=05\n");
    b.ts.suite->form6().ensureLoaded();
    b.chat().ensureLoaded();
    b.advanceSeconds(60);
    EXPECT_FALSE(b.bans().isLoaded());
    EXPECT_TRUE(b.sent("Messages").isEmpty());
}

// ---- the running program ---------------------------------------------------------------------

TEST(TimedBansScript, WeeklyBanThroughTheConsole) {
    // The console sets controls and the clock, and waiting 4500 ms from 09:05:27 runs past
    // 09:05:30; each chat send shows in the transcript as "op <window> SendChatText <line>".
    const ScriptRun run = runScript("set Form321.Text1 K3DEF\n"
                                    "set Form321.Mon 1\n"
                                    "set Form321.Hour 09\n"
                                    "set Form321.Mins 05\n"
                                    "time 2026-12-14 09:05:27\n"
                                    "wait 4500\n"
                                    "get Form321.ShowTime\n"
                                    "quit\n");
    const QStringList lines = run.lines.filter(QRegularExpression("^op (Form321|Messages) SendChatText "));
    EXPECT_EQ(lines, (QStringList{"op Messages SendChatText .disconnect K3DEF",
                                  "op Messages SendChatText .ban add K3DEF"}))
        << run.transcript().toStdString();
    EXPECT_TRUE(run.valueAfter("value Form321.ShowTime ").startsWith("09:05:3"));
}

// A zero period gives a zero count: unticked, the slot sends nothing even with a callsign in its
// box.
TEST(TimedSlots, PeriodZeroNeverActs) {
    Bans b;
    Form321& w = b.loaded();
    // Unticked with a callsign standing in the box: the slot stays quiet.
    w.Text4->setText("K1ABC");
    w.BeaconPeriod1->setText("0");
    EXPECT_EQ(w.BeaconSeconds1->caption(), "0");
    b.advanceSeconds(5);
    EXPECT_TRUE(b.sent("Form321").isEmpty());
    EXPECT_EQ(w.BeaconSeconds1->caption(), "0");
    // Ticked, the count stands at zero, never below, and the slot stays ticked.
    w.StopClock1->setValue(1);
    b.advanceSeconds(2);
    EXPECT_EQ(w.BeaconSeconds1->caption(), "0");
    EXPECT_EQ(w.StopClock1->value(), 1);
    EXPECT_TRUE(b.sent("Form321").isEmpty());
}
