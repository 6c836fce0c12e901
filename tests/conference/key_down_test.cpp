// The key-down limit: a station transmitting without a break is warned, then muted or
// disconnected.
#include "conference/conference_lines.h"
#include "conference_fixture.h"

namespace {

// One talk: the limit in minutes, the Check3 value, mute or disconnect, the talker's name, and
// each expected line tagged with the second in which it went out.
struct KeyDownCase {
    const char* what;
    QString limit;
    // Check3 set to 0 switches the limit off; the "limit switched off" case expects nothing sent
    // over 660 seconds.
    int check3;
    bool disconnect; // Option8 rather than Option7
    // Put into Text1; the notices name this text as it stands, including a lone space.
    QString talker;
    std::vector<std::pair<int, QString>> lines; // (seconds since the audio started, line)
    // 660 seconds covers a 10-minute limit of 600 seconds with a minute to spare.
    int seconds = 660;                          // how long the station talks
};
void PrintTo(const KeyDownCase& c, std::ostream* os) {
    *os << c.what;
}

// The fixture drives fake time one second at a time and records which second each node line
// appeared in.
class KeyDown : public ConferenceFixture, public ::testing::WithParamInterface<KeyDownCase> {
protected:
    // Links the conference, logs on, and lets the station talk for `seconds`.
    std::vector<std::pair<int, QString>> talk(const KeyDownCase& c, int seconds) {
        Form6& f = loaded();
        f.Conference->setText("*KEL*");
        link("*KEL*");
        adminEnabled();
        // The limit box takes minutes; "10" gives a 600-second count.
        f.BeaconPeriod2->setText(c.limit);
        f.Check3->setValue(c.check3);
        (c.disconnect ? f.Option8 : f.Option7)->setValue(true);
        // One tick runs with the new settings before a talker is named and the audio starts.
        ts.advance(1000);
        f.Text1->setText(c.talker);
        // Clearing the log makes the collected lines only those sent during the talk.
        ts.node.log.clear();
        ts.node.setRx(true);
        std::vector<std::pair<int, QString>> out;
        // Lines are compared by index against the count taken before each second, so each one is
        // tagged with the second that produced it.
        for (int s = 1; s <= seconds; ++s) {
            const int before = int(sent().size());
            ts.advance(1000);
            for (const QString& line : sent().mid(before))
                out.emplace_back(s, line);
        }
        return out;
    }
};

using NB = NoticeBody;
// Passes an empty string as the third notice argument, and an empty minutes value unless one is
// given.
QString plain(NB body, const QString& call, const QString& minutes = {}) {
    return AdminNotice::plain(body, call, QString(), minutes);
}

} // namespace

TEST_P(KeyDown, WarnsThenActsAtTheLimit) {
    const KeyDownCase& c = GetParam();
    EXPECT_EQ(talk(c, c.seconds), c.lines);
}

// A 10-minute limit warns at 540 s, one minute before acting at 600 s. Muting sends the command
// before its notice, while disconnecting sends the notice first. A talker shaped like a conference
// name ("*KELMORA*") is disconnected even with mute chosen. With a 1-minute limit no warning
// comes, and the action repeats at 60 and 120 s, so the count restarts after each action while the
// station keeps talking.
INSTANTIATE_TEST_SUITE_P(
    Limits, KeyDown,
    ::testing::Values(KeyDownCase{"mute",
                                  "10",
                                  1,
                                  false,
                                  "K1ABC",
                                  {{540, plain(NB::KeyDownMuteWarning, "K1ABC")},
                                   {600, ".mute ."},
                                   {600, plain(NB::KeyDownMute, "K1ABC", "10")}}},
                      KeyDownCase{"conference talking",
                                  "10",
                                  1,
                                  false,
                                  "*KELMORA*",
                                  {{540, plain(NB::KeyDownDisconnectWarning, "*KELMORA*")},
                                   {600, ".disconnect ."},
                                   {600, plain(NB::KeyDownDisconnect, "*KELMORA*", "10")}}},
                      KeyDownCase{"disconnect",
                                  "10",
                                  1,
                                  true,
                                  "K1ABC",
                                  {{540, plain(NB::KeyDownDisconnectWarning, "K1ABC")},
                                   {600, plain(NB::KeyDownDisconnect, "K1ABC", "10")},
                                   {600, ".disconnect ."}}},
                      KeyDownCase{"nobody parsed",
                                  "10",
                                  1,
                                  false,
                                  " ",
                                  {{540, plain(NB::KeyDownMuteWarning, " ")},
                                   {600, ".mute ."},
                                   {600, plain(NB::KeyDownMute, " ", "10")}}},
                      KeyDownCase{"one minute: no warning",
                                  "1",
                                  1,
                                  false,
                                  "K1ABC",
                                  {{60, ".mute ."},
                                   {60, plain(NB::KeyDownMute, "K1ABC", "1")},
                                   {120, ".mute ."},
                                   {120, plain(NB::KeyDownMute, "K1ABC", "1")}},
                                  130},
                      KeyDownCase{"limit switched off", "1", 0, false, "K1ABC", {}},
                      KeyDownCase{"no minutes", "00", 0, false, "K1ABC", {}}),
    [](const auto& info) {
        // Spaces and colons become underscores to form valid gtest names.
        return QString(info.param.what).replace(' ', '_').replace(':', '_').toStdString();
    });

// A limit of "0" or "00" is rewritten to "1" by the next tick, and the countdown label reads 60
// seconds 100 ms later.
TEST_F(ConferenceFixture, KeyDownLimitOfNoMinutesBecomesOne) {
    Form6& f = loaded();
    f.Conference->setText("*KEL*");
    link("*KEL*");
    adminEnabled();
    for (const char* limit : {"0", "00"}) {
        f.BeaconPeriod2->setText(limit);
        ts.advance(1000);
        EXPECT_EQ(f.BeaconPeriod2->text(), "1");
        ts.advance(100);
        EXPECT_EQ(f.BeaconSeconds2->caption(), "60");
    }
}

// While transmitting, all four PTT labels read "IP TX ON" in red, and the count runs down from the
// 600 seconds the loaded limit gives.
TEST_F(ConferenceFixture, KeyDownBreaksReloadAndTheBotRestsWhileNotLoggedOn) {
    Form6& f = loaded();
    f.Conference->setText("*KEL*");
    link("*KEL*");
    adminEnabled();
    ts.advance(1000);
    ts.node.setRx(true);
    for (auto* label : {&f.PTT, &f.PTT1, &f.PTT2, &f.PTT3}) {
        EXPECT_EQ((*label)->caption(), "IP TX ON");
        EXPECT_EQ((*label)->foreColor(), vbcolor::Red);
    }
    // 100 seconds of talk: 600 - 100 = 500 left.
    ts.advance(100000);
    EXPECT_EQ(f.BeaconSeconds2->caption(), "500");
    ts.node.setRx(false);
    EXPECT_EQ(f.PTT->caption(), "IP TX OFF");
    EXPECT_EQ(f.PTT->foreColor(), 0x008000u);
    // 20 ms after the audio stops, the label is back at the full period.
    ts.advance(20);
    EXPECT_EQ(f.BeaconSeconds2->caption(), "600") << "a break restores the full period";

    // Logged off: the box greys and nothing goes out however long the station talks.
    ts.node.stations.clear();
    // With no stations, one tick greys the admin box and disables Check3, and the key-down check
    // sends nothing even after 700 s, past the 600-second limit.
    ts.advance(1000);
    EXPECT_EQ(f.Text36->text(), "Admin Disabled");
    EXPECT_FALSE(f.Check3->enabled());
    ts.node.log.clear();
    ts.node.setRx(true);
    ts.advance(700000);
    EXPECT_TRUE(sent().isEmpty());
}

// An emptied limit box reads "1" at once and stops Timer5; a real limit starts it again.
TEST_F(ConferenceFixture, EmptiedKeyDownLimitReadsOneAndStopsTheBot) {
    Form6& f = loaded();
    f.BeaconPeriod2->setText("");
    EXPECT_EQ(f.BeaconPeriod2->text(), "1");
    EXPECT_FALSE(f.Timer5->enabled());
    f.BeaconPeriod2->setText("5");
    EXPECT_TRUE(f.Timer5->enabled());
}

// A limit of no minutes typed just before a station keys: the label stands at the zero count the
// limit gave it, and the tick that turns the limit into "1" starts the count from its full
// minute, so the first action comes a minute into the talk, not at once.
TEST_F(ConferenceFixture, AZeroLimitTurnedIntoOneCountsAFullMinute) {
    // Each row gives the typed limit, mute or disconnect, and the timed lines expected over 130
    // seconds of talk.
    struct Case {
        const char* limit;
        bool disconnect;
        std::vector<std::pair<int, QString>> lines;
    } cases[] = {
        {"0",
         false,
         {{60, ".mute ."},
          {60, plain(NB::KeyDownMute, "K1ABC", "1")},
          {120, ".mute ."},
          {120, plain(NB::KeyDownMute, "K1ABC", "1")}}},
        {"00",
         false,
         {{60, ".mute ."},
          {60, plain(NB::KeyDownMute, "K1ABC", "1")},
          {120, ".mute ."},
          {120, plain(NB::KeyDownMute, "K1ABC", "1")}}},
        {"0",
         true,
         {{60, plain(NB::KeyDownDisconnect, "K1ABC", "1")},
          {60, ".disconnect ."},
          {120, plain(NB::KeyDownDisconnect, "K1ABC", "1")},
          {120, ".disconnect ."}}},
    };
    Form6& f = loaded();
    f.Conference->setText("*KEL*");
    link("*KEL*");
    adminEnabled();
    f.Check3->setValue(1);
    // The cases run one after another on the same form; each one ends with the audio dropped and
    // the count reloaded.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.limit) + (c.disconnect ? " disconnect" : " mute"));
        (c.disconnect ? f.Option8 : f.Option7)->setValue(true);
        ts.advance(1000);
        f.Text1->setText("K1ABC");
        // Typed just before the station keys, while the channel is idle.
        f.BeaconPeriod2->setText(c.limit);
        ts.advance(20); // the idle channel's reload: the label takes the zero count
        // The label holds the zero count until the limit box is rewritten.
        ASSERT_EQ(f.BeaconSeconds2->caption(), "0");
        ts.node.log.clear();
        ts.node.setRx(true);
        std::vector<std::pair<int, QString>> out;
        // 130 seconds covers two full one-minute periods: actions at 60 and 120 s and none at
        // once.
        for (int s = 1; s <= 130; ++s) {
            const int before = int(sent().size());
            ts.advance(1000);
            for (const QString& line : sent().mid(before))
                out.emplace_back(s, line);
        }
        EXPECT_EQ(out, c.lines);
        EXPECT_EQ(f.BeaconPeriod2->text(), "1");
        // Stopping the audio and letting the 20 ms reload run leaves the next case an idle channel
        // with a full count.
        ts.node.setRx(false);
        ts.advance(20);
    }
}

// A limit typed while a station talks gives it no fresh period: the count already running goes
// on, and a limit of no minutes becomes one minute only for the periods after it.
TEST_F(ConferenceFixture, ALimitTypedWhileAStationTalksLeavesItsCountRunning) {
    // Each row gives the typed limit, what the box should read a tick later, and the minutes the
    // mute notice should name.
    struct Case {
        const char* typed;
        QString box;     // the limit box a tick later
        QString minutes; // the limit the notice names
    } cases[] = {{"0", "1", "1"}, {"00", "1", "1"}, {"5", "5", "5"}};
    Form6& f = loaded();
    f.Conference->setText("*KEL*");
    link("*KEL*");
    adminEnabled();
    f.Check3->setValue(1);
    f.Option7->setValue(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case starts again from a 10-minute limit and a fresh talk.
        f.BeaconPeriod2->setText("10");
        ts.advance(1000);
        f.Text1->setText("K1ABC");
        ts.node.setRx(true);
        // Three seconds into the talk, 600 - 3 = 597 seconds remain.
        ts.advance(3000);
        ASSERT_EQ(f.BeaconSeconds2->caption(), "597");
        ts.node.log.clear();
        // Typed mid-talk, so the running count must carry on.
        f.BeaconPeriod2->setText(c.typed);
        std::vector<std::pair<int, QString>> out; // (seconds since the limit was typed, line)
        for (int s = 1; s <= 600; ++s) {
            const int before = int(sent().size());
            ts.advance(1000);
            for (const QString& line : sent().mid(before))
                out.emplace_back(s, line);
            // Only the first second is checked: the box has been rewritten, and the label reads
            // 596, one second on from 597 rather than a fresh period.
            if (s > 1) continue;
            EXPECT_EQ(f.BeaconPeriod2->text(), c.box);
            EXPECT_EQ(f.BeaconSeconds2->caption(), "596");
        }
        // With 597 s left when the limit was typed, the warning comes at 597 - 60 = 537 s and the
        // mute at 597 s; the notice names the new limit even though the count came from the old
        // one.
        EXPECT_EQ(out,
                  (std::vector<std::pair<int, QString>>{{537, plain(NB::KeyDownMuteWarning, "K1ABC")},
                                                        {597, ".mute ."},
                                                        {597, plain(NB::KeyDownMute, "K1ABC", c.minutes)}}));
        // Ends the talk so the next case's count starts fresh.
        ts.node.setRx(false);
        ts.advance(20);
    }
}
