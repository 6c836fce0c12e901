// The timed bans window: its settings, the five slots that lift mutes and bans, and the weekly
// automatic bans.
#include "conference/conference_lines.h"
#include "support/fixture.h"

#include "app/all_windows.h"

#include <gtest/gtest.h>

namespace {

struct Bans : ::testing::Test {
    Bans() { ts.time.setNow(QDateTime(QDate(2026, 12, 14), QTime(9, 5, 0))); }
    TestSuite ts;
    Form321& form() { return ts.suite->form321(); }
    Form321& loaded() {
        form().ensureLoaded();
        ts.node.log.clear();
        return form();
    }
    Messages& chat() { return ts.suite->messages(); }
    QStringList sent(const QString& window) const {
        QStringList out;
        for (const auto& op : ts.node.log)
            if (op.window == window && op.op == "SendChatText") out << op.args.value(0);
        return out;
    }
    // Runs whole seconds; returns the second (1-based) of each line the window sent.
    std::vector<std::pair<int, QString>> run(int seconds, const QString& window = "Form321") {
        std::vector<std::pair<int, QString>> out;
        for (int s = 1; s <= seconds; ++s) {
            const int before = int(sent(window).size());
            ts.advance(1000);
            for (const QString& line : sent(window).mid(before))
                out.emplace_back(s, line);
        }
        return out;
    }
};

} // namespace

TEST_F(Bans, DefaultsAndSettingsRoundTrip) {
    Form321& f = loaded();
    EXPECT_EQ(f.caption(), "Tarvelo    W1AW-L   v1.3.0       Timed Ban / Un-Ban");
    EXPECT_EQ(f.Text1->text(), "");
    EXPECT_EQ(f.Hour22->text(), "24");
    EXPECT_EQ(f.Mins->text(), "00");
    for (auto& s : f.timedSlots()) {
        EXPECT_EQ(s.minutes->text(), "15");
        EXPECT_EQ(s.seconds->caption(), "900");
        EXPECT_EQ(s.use->value(), 0);
        EXPECT_TRUE(s.timer->enabled());
    }
    EXPECT_TRUE(f.Timer2->enabled());

    f.Text2->setText(QString(300, 'K'));
    f.Text1->setText("k1abc");
    f.Thur->setValue(1);
    f.Thur2->setValue(1);
    f.Hour2->setText("8");
    f.Text4->setText("K9ZZZ");
    f.BeaconPeriod[0]->setText("3");
    f.move(600, 900);
    f.Command5->click();
    QStringList keys;
    for (const QString& line : ts.settingsText("ban.ini").split('\n', Qt::SkipEmptyParts))
        if (line.contains('=')) keys << line.section('=', 0, 0);
    EXPECT_EQ(keys,
              (QStringList{"TEXT2", "SUN2",   "MON2",   "TUE2",  "WED2",   "THUR2",  "FRI2", "SAT2", "HOUR2",
                           "MINS2", "HOUR22", "MINS22", "TEXT1", "SUN",    "MON",    "TUE",  "WED",  "THUR",
                           "FRI",   "SAT",    "HOUR",   "MINS",  "HOUR00", "MINS00", "LEFT", "TOP"}));

    f.unload();
    f.ensureLoaded();
    EXPECT_EQ(f.Text2->text(), QString(255, 'K'));
    EXPECT_EQ(f.Text1->text(), "k1abc");
    EXPECT_EQ(f.Thur->value(), 1);
    EXPECT_EQ(f.Thur2->value(), 1);
    EXPECT_EQ(f.Hour2->text(), "8");
    EXPECT_EQ(f.Text4->text(), "") << "slots are never stored";
    EXPECT_EQ(f.BeaconPeriod[0]->text(), "15");
    EXPECT_EQ(f.left(), 600);
    EXPECT_EQ(f.top(), 900);
}

TEST_F(Bans, MinutesBoxReloadsItsSlotAtOnce) {
    Form321& f = loaded();
    auto& minutes = f.BeaconPeriod[1];
    auto& seconds = f.BeaconSeconds[1];
    const std::pair<QString, QString> cases[] = {
        {"5", "300"}, {"007", "420"}, {"", "0"}, {"abc", "0"}, {"2", "120"}};
    for (const auto& [text, label] : cases) {
        minutes->setText(text);
        EXPECT_EQ(seconds->caption(), label) << text.toStdString();
    }
    EXPECT_EQ(minutes->text(), "2");
    minutes->setText("1");
    minutes->userEdit("1x5");
    EXPECT_EQ(minutes->text(), "15") << "digits only";
}

namespace {

struct SlotCase {
    const char* what;
    int slot; // 0..4
    int stamp;
    QString call;
    QStringList lines;
};

class SlotAct : public Bans, public ::testing::WithParamInterface<SlotCase> {};

} // namespace

TEST_P(SlotAct, LiftsAfterItsMinutes) {
    const SlotCase& c = GetParam();
    Form321& f = loaded();
    ts.suite->form6().Check1->setValue(c.stamp);
    auto s = f.timedSlots()[size_t(c.slot)];
    s.callsign->setText(c.call);
    s.use->setValue(1);
    chat().TextTX->setText("typing");
    const auto before = run(899);
    EXPECT_TRUE(before.empty());
    ts.time.setNow(QDateTime(QDate(2026, 12, 14), QTime(9, 20, 0, 500)));
    const auto lines = run(1);
    QStringList got;
    for (const auto& [second, line] : lines)
        got << line;
    EXPECT_EQ(got, c.lines);
    EXPECT_EQ(s.use->value(), 0);
    EXPECT_EQ(s.seconds->caption(), "900");
    EXPECT_EQ(s.callsign->text(), c.call);
    EXPECT_EQ(chat().TextTX->text(), "typing");
    EXPECT_EQ(chat().RTB->text(), "") << "dot lines are not echoed";
    EXPECT_TRUE(run(5).empty()) << "acts once";
}

INSTANTIATE_TEST_SUITE_P(
    Slots, SlotAct,
    ::testing::Values(
        SlotCase{"unmute unstamped",
                 0,
                 0,
                 "k1abc",
                 {".unmute k1abc", ".quote **** k1abc **** You have been UnMuted. <<Admin Bot>>"}},
        SlotCase{"unmute stamped",
                 2,
                 1,
                 "K1ABC",
                 {".unmute K1ABC", ".quote (09:20) **** K1ABC **** You have been UnMuted. <<Admin Bot>>"}},
        SlotCase{"first unban unstamped",
                 3,
                 0,
                 "K1ABC",
                 {".ban delete K1ABC",
                  ".quote **** K1ABC  **** Re-Connect Restriction has been removed. <<Admin Bot>>"}},
        SlotCase{"first unban stamped",
                 3,
                 1,
                 "K1ABC",
                 {".ban delete K1ABC",
                  ".quote (09:20) **** K1ABC **** Re-Connect Restriction has been removed. <<Admin Bot>>"}},
        SlotCase{"second unban",
                 4,
                 0,
                 "K1ABC",
                 {".ban delete K1ABC",
                  ".quote **** K1ABC **** Re-Connect Restriction has been removed. <<Admin Bot>>"}},
        SlotCase{"empty callsign", 1, 0, "", {}}),
    [](const auto& info) { return QString(info.param.what).replace(' ', '_').toStdString(); });

TEST_F(Bans, SlotsCountOnTheirOwn) {
    Form321& f = loaded();
    ts.suite->form6().Check1->setValue(0);
    auto all = f.timedSlots();
    // Stopped by hand at 437, it keeps its count and goes on from there.
    all[0].callsign->setText("K1ABC");
    all[0].use->setValue(1);
    run(463);
    EXPECT_EQ(all[0].seconds->caption(), "437");
    all[0].use->setValue(0);
    run(10);
    EXPECT_EQ(all[0].seconds->caption(), "437");
    all[0].use->setValue(1);
    // A new period mid-count starts the count again from it.
    all[1].callsign->setText("K2XYZ");
    all[1].use->setValue(1);
    run(100);
    all[1].minutes->setText("2");
    EXPECT_EQ(all[1].seconds->caption(), "120");
    // Two slots reaching "0" in the same second each send their own lines.
    const auto lines = run(337);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].first, 120);
    EXPECT_EQ(lines[0].second, ".unmute K2XYZ");
    EXPECT_EQ(lines[2].first, 337);
    EXPECT_EQ(lines[2].second, ".unmute K1ABC");
}

TEST_F(Bans, PeriodZeroNeverActs) {
    Form321& f = loaded();
    auto slot = f.timedSlots()[0];
    slot.callsign->setText("K1ABC");
    slot.minutes->setText("0");
    EXPECT_TRUE(run(5).empty()) << "idle with a callsign: nothing every second";
    slot.use->setValue(1);
    run(2);
    EXPECT_EQ(slot.seconds->caption(), "-2");
    EXPECT_TRUE(sent("Form321").isEmpty());
}

TEST_F(Bans, FailedSendStillFreesTheSlotAndKeepsTheTyping) {
    Form321& f = loaded();
    auto slot = f.timedSlots()[0];
    slot.callsign->setText("K1ABC");
    slot.minutes->setText("1");
    slot.use->setValue(1);
    chat().TextTX->setText("typing");
    ts.node.failingFor.insert("Form321.SendChatText");
    run(60);
    EXPECT_EQ(slot.use->value(), 0);
    EXPECT_EQ(chat().TextTX->text(), "typing");
    EXPECT_EQ(ts.suite->failureCount(), 0);
}

TEST_F(Bans, ClosingWhileASlotCountsHides) {
    Form321& f = loaded();
    f.Show();
    f.StopClock5->setValue(1);
    f.closeBox();
    EXPECT_TRUE(f.isLoaded());
    EXPECT_FALSE(f.isVisible());
    f.StopClock5->setValue(0);
    f.Text1->setText("K1ABC");
    f.closeBox();
    EXPECT_FALSE(f.isLoaded());
    EXPECT_EQ(f.Text1->text(), "") << "loaded anew";
    f.SaveAndExit->click();
    EXPECT_TRUE(f.isLoaded());
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(ts.settingsText("ban.ini"), "") << "nothing saved";
}

namespace {

struct WeeklyCase {
    const char* what;
    std::function<void(Form321&)> setUp;
    int chatStamp; // the chat tool's time-stamp option
    QStringList lines;
};

class WeeklyBan : public Bans, public ::testing::WithParamInterface<WeeklyCase> {};

} // namespace

TEST_P(WeeklyBan, SendsThroughTheChatToolAtSecondThirty) {
    ts.time.setNow(QDateTime(QDate(2026, 12, 14), QTime(20, 5, 28, 600))); // Monday
    Form321& f = loaded();
    chat().Check1->setValue(GetParam().chatStamp);
    f.Text1->setText("K1ABC");
    f.Text2->setText("k2xyz");
    f.Mon->setValue(1);
    f.Hour->setText("20");
    f.Mins->setText("05");
    GetParam().setUp(f);
    chat().TextTX->setText("typing");
    ts.node.log.clear();
    run(4);
    EXPECT_EQ(sent("Messages"), GetParam().lines);
    EXPECT_TRUE(sent("Form321").isEmpty());
    EXPECT_EQ(f.ShowTime->caption(), "20:05:32");
    EXPECT_EQ(chat().TextTX->text(), "typing");
}

INSTANTIATE_TEST_SUITE_P(
    Entries, WeeklyBan,
    ::testing::Values(
        WeeklyCase{"ban", [](Form321&) {}, 0, {".disconnect K1ABC", ".ban add K1ABC"}},
        WeeklyCase{
            "chat stamp leaves dot lines alone", [](Form321&) {}, 1, {".disconnect K1ABC", ".ban add K1ABC"}},
        WeeklyCase{"ban and unban together",
                   [](Form321& f) {
                       f.Hour00->setText("20");
                       f.Mins00->setText("05");
                   },
                   0,
                   {".disconnect K1ABC", ".ban add K1ABC", ".ban delete K1ABC"}},
        WeeklyCase{"entry 2 first",
                   [](Form321& f) {
                       f.Mon2->setValue(1);
                       f.Hour22->setText("20");
                       f.Mins22->setText("05");
                   },
                   0,
                   {".ban delete k2xyz", ".disconnect K1ABC", ".ban add K1ABC"}},
        WeeklyCase{"unpadded", [](Form321& f) { f.Mins->setText("5"); }, 0, {}},
        WeeklyCase{"day not ticked",
                   [](Form321& f) {
                       f.Mon->setValue(0);
                       f.Sun->setValue(1);
                   },
                   0,
                   {}},
        WeeklyCase{"empty callsign", [](Form321& f) { f.Text1->setText(""); }, 0, {}},
        WeeklyCase{
            "blank callsign", [](Form321& f) { f.Text1->setText(" "); }, 0, {".disconnect  ", ".ban add  "}},
        WeeklyCase{"two ticks in the second",
                   [](Form321& f) { f.Timer2->setInterval(300); },
                   0,
                   {".disconnect K1ABC", ".ban add K1ABC"}}),
    [](const auto& info) { return QString(info.param.what).replace(' ', '_').toStdString(); });

TEST_F(Bans, WeeklyBanCarriesOnPastAFailedLine) {
    ts.time.setNow(QDateTime(QDate(2026, 12, 14), QTime(20, 5, 29, 600)));
    Form321& f = loaded();
    f.Text1->setText("K1ABC");
    f.Mon->setValue(1);
    f.Hour->setText("20");
    f.Mins->setText("05");
    ts.node.failingFor.insert("Messages.SendChatText");
    chat().TextTX->setText("typing");
    run(2);
    EXPECT_EQ(ts.suite->failureCount(), 0);
    EXPECT_EQ(chat().TextTX->text(), "typing") << "put back after a failed send";
}
