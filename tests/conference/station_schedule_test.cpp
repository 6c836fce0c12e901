// The weekly station schedule: the conference server connects and disconnects two stations.
#include "conference_fixture.h"

namespace {

// `setUp` may be empty, which keeps the base schedule of a Monday 09:05 connect of `Station3`;
// `lines` is the exact list expected to be sent, in order.
struct ScheduleCase {
    const char* what;
    std::function<void(Form6&)> setUp;
    QStringList lines;
};
void PrintTo(const ScheduleCase& c, std::ostream* os) {
    *os << c.what;
}

class StationSchedule : public ConferenceFixture, public ::testing::WithParamInterface<ScheduleCase> {};

} // namespace

TEST_P(StationSchedule, ActsInTheSetSecondOfTickedDays) {
    // Monday; the timer ticks at 59.6, 00.6, 01.6, ...
    ts.time.setNow(QDateTime(QDate(2026, 12, 14), QTime(9, 4, 58, 600)));
    // Advancing 4000 ms from 09:04:58.600 reaches 09:05:02.600, so the 09:05:00 second gets
    // exactly one tick at 00.6.
    Form6& f = loaded();
    // Typed in lower case; the scheduled lines come out upper-cased, for example ".connect K1ABC".
    f.Station3->setText("k1abc");
    f.Station4->setText("k2xyz");
    // Only the value 1 fires: the "greyed day" row sets 2 and expects nothing, and the "day not
    // ticked" row moves the tick to Tuesday.
    f.Mon->setValue(1);
    // The time must match zero-padded text: the "unpadded minutes" row sets "5" instead of "05"
    // and expects nothing.
    f.Hour->setText("09");
    f.Mins->setText("05");
    if (GetParam().setUp) GetParam().setUp(f);
    ts.suite->messages().TextTX->setText("typing");
    ts.advance(4000);
    EXPECT_EQ(sent(), GetParam().lines);
    EXPECT_EQ(ts.suite->messages().TextTX->text(), "typing");
    // The last sent line stays in `sTextSay`, because nothing here clears it.
    if (!GetParam().lines.isEmpty()) {
        EXPECT_EQ(f.sTextSay, GetParam().lines.last()) << "nothing clears it";
    }
}

// An hour of "24" never matches, so the "disconnect" row switches off the connect entry and then
// sets a 09:05 disconnect. The "defaults" row shows the disconnect entry does not fire at 09:05 on
// its own. With equal times the connect goes before the disconnect. Ticking `Mon2` and setting
// `Hour22`/`Mins22` adds a disconnect of `Station4`'s call after the connect.
INSTANTIATE_TEST_SUITE_P(
    Times, StationSchedule,
    ::testing::Values(ScheduleCase{"connect", {}, {".connect K1ABC"}},
                      ScheduleCase{"unpadded minutes", [](Form6& f) { f.Mins->setText("5"); }, {}},
                      ScheduleCase{"day not ticked",
                                   [](Form6& f) {
                                       f.Mon->setValue(0);
                                       f.Tue->setValue(1);
                                   },
                                   {}},
                      ScheduleCase{"greyed day", [](Form6& f) { f.Mon->setValue(2); }, {}},
                      ScheduleCase{"disconnect",
                                   [](Form6& f) {
                                       f.Hour->setText("24");
                                       f.Hour00->setText("09");
                                       f.Mins00->setText("05");
                                   },
                                   {".disconnect K1ABC"}},
                      ScheduleCase{"equal times",
                                   [](Form6& f) {
                                       f.Hour00->setText("09");
                                       f.Mins00->setText("05");
                                   },
                                   {".connect K1ABC", ".disconnect K1ABC"}},
                      ScheduleCase{"both entries",
                                   [](Form6& f) {
                                       f.Mon2->setValue(1);
                                       f.Hour22->setText("09");
                                       f.Mins22->setText("05");
                                   },
                                   {".connect K1ABC", ".disconnect K2XYZ"}},
                      ScheduleCase{"two ticks in the second",
                                   [](Form6& f) { f.Timer8->setInterval(400); },
                                   {".connect K1ABC"}},
                      ScheduleCase{"defaults", [](Form6& f) { f.Hour->setText("24"); }, {}}),
    [](const auto& info) { return QString(info.param.what).replace(' ', '_').toStdString(); });

// The schedule fires while admin is disabled, and `Label31` reports the controller functions as
// off; once "*KEL*" is linked and admin is enabled, the next tick clears it.
TEST_F(ConferenceFixture, ScheduleRunsWhileNotLoggedOnAndSaysSo) {
    ts.time.setNow(QDateTime(QDate(2026, 12, 14), QTime(9, 4, 58, 600)));
    Form6& f = loaded();
    f.Station3->setText("k1abc");
    f.Mon->setValue(1);
    f.Hour->setText("09");
    f.Mins->setText("05");
    ts.advance(2000);
    EXPECT_EQ(f.Text36->text(), "Admin Disabled");
    EXPECT_EQ(f.Label31->caption(), "Conference Controller Functions Disabled");
    EXPECT_EQ(sent(), QStringList{".connect K1ABC"});
    f.Conference->setText("*KEL*");
    link("*KEL*");
    adminEnabled();
    ts.advance(1000);
    EXPECT_EQ(f.Label31->caption(), "");
}

// The buttons send at once, regardless of the time or day. Connects are upper-cased but
// disconnects send the box text as typed, the boxes keep their lower-case text, and the last line
// is left in `sTextSay`.
TEST_F(ConferenceFixture, ScheduleButtonsSendAtOnce) {
    Form6& f = loaded();
    adminEnabled();
    f.Station3->setText("k1abc");
    f.Station4->setText("k2xyz");
    for (auto* b : {&f.Command49, &f.Command50, &f.Command52, &f.Command51})
        (*b)->click();
    EXPECT_EQ(sent(),
              (QStringList{".connect K1ABC", ".disconnect k1abc", ".connect K2XYZ", ".disconnect k2xyz"}));
    EXPECT_EQ(f.sTextSay, ".disconnect k2xyz");
    EXPECT_EQ(f.Station3->text(), "k1abc");
}

// Each `setText` first puts in a different text, so the `userEdit` that follows changes the box.
// The station and `MuteRows[2]` boxes upper-case their input, the hour box drops non-digits ("1a2"
// becomes "12"), and `MuteRows[7]` keeps its input as typed.
TEST_F(ConferenceFixture, ScheduleBoxesTakeTheirStyles) {
    Form6& f = loaded();
    f.Station3->setText("x");
    f.Station3->userEdit("k1abc");
    EXPECT_EQ(f.Station3->text(), "K1ABC");
    f.Hour2->setText("1");
    f.Hour2->userEdit("1a2");
    EXPECT_EQ(f.Hour2->text(), "12");
    f.MuteRows[2]->setText("x");
    f.MuteRows[2]->userEdit("k3def");
    EXPECT_EQ(f.MuteRows[2]->text(), "K3DEF");
    f.MuteRows[7]->setText("x");
    f.MuteRows[7]->userEdit("a*1");
    EXPECT_EQ(f.MuteRows[7]->text(), "a*1") << "code boxes take any text";
}
