// The repeater window: kerchunk filter and courtesies, idents, time-outs, mode and keying line,
// settings, with the simulated node and the fake player on virtual time.
#include "support/fake_audio.h"
#include "support/fixture.h"

#include "engine/news_scheduler.h"
#include "engine/program_files.h"
#include "engine/transmit_engine.h"
#include "players/dtmf_player.h"
#include "players/series_player.h"
#include "repeater/repeater_control.h"
#include "repeater/talking_clock.h"
#include "runtime/colors.h"
#include "runtime/vb.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// Tests drive the repeater window through the suite's simulated node, fake audio players and
// virtual clock, advancing time so its timers fire and reading back what went on the air. The
// fixture loads the windows in start-up order, then its helpers return only the host operations
// logged under Form22 and the files rendered by fake players since their previous call, so each
// check sees just what its own step caused. Cases cover default, saved and malformed settings, a
// table of kerchunk filter states, the choice of courtesy, timed CW and voice idents, RF and
// internet time-outs, and the keying line. Default tone paths are compared after mapping through
// the suite's local path translation.
const QString kRfTone = QStringLiteral("C:\\Program Files\\Tarvelo\\RF.wav");
const QString kIpTone = QStringLiteral("C:\\Program Files\\Tarvelo\\IP.wav");
const QString kNoConTone = QStringLiteral("C:\\Program Files\\Tarvelo\\NoStationConnected.wav");

class RepeaterTest : public ::testing::Test {
protected:
    // Program files are installed into the suite's paths before any window loads, so the default
    // tone paths can be mapped to local files.
    void SetUp() override {
        ProgramFiles::install(ts.suite->paths());
        load();
    }
    // The start-up's loads, the repeater window among the others.
    void load() {
        ts.suite->form11().ensureLoaded();
        ts.suite->form12().ensureLoaded();
        ts.suite->form20().ensureLoaded();
        r.ensureLoaded();
        ts.suite->form23().ensureLoaded();
        ts.suite->form24().ensureLoaded();
        engine.ensureLoaded();
        // A no-op replaces the engine's blocking pause so engine waits never stall the virtual
        // clock.
        engine.blockingPause = [](int) {};
    }
    // The repeater window's acting host operations since the last call.
    QStringList newOps() {
        // The log for Form22 only grows; seen_ counts entries already handed out. With five logged
        // and seen_ at 3, the last two are returned and seen_ becomes 5. A bare call is used to
        // discard everything pending before a step.
        const QStringList all = ts.node.actions("Form22");
        QStringList out = all.mid(seen_);
        seen_ = int(all.size());
        return out;
    }
    // Only the operations that go on the air or act on the stations.
    QStringList announcements() {
        // Going through newOps, this also consumes the operations it filters out, so a later
        // newOps will not see them.
        QStringList out;
        for (const QString& op : newOps())
            if (op.startsWith("PlayPrompt") || op.startsWith("SpeakText") || op.startsWith("SendMorse") ||
                op.startsWith("DisconnectAll"))
                out << op;
        return out;
    }
    // The suite's audio system is expected to be the fake one; the static_cast does no check.
    FakeAudioSystem& audio() { return static_cast<FakeAudioSystem&>(*ts.audio); }
    // Files the engine was handed since the last call, as the paths in its box.
    QStringList enginePlays() {
        // Players made but never rendered are skipped yet still counted in played_, so they are
        // not looked at again.
        QStringList out;
        const auto& players = audio().players();
        for (size_t i = played_; i < players.size(); ++i)
            if (players[i]->rendered) out << players[i]->path;
        played_ = players.size();
        return out;
    }
    // The carrier is dropped without advancing afterwards, so anything that waits on the hang time
    // needs a further advance by the caller.
    void over(int ms) {
        ts.node.setCarrier(true);
        ts.advance(ms);
        ts.node.setCarrier(false);
    }

    TestSuite ts;
    // These references are bound from ts, which works because ts is declared first and members are
    // initialised in declaration order.
    Form22& r = ts.suite->form22();
    Form1& engine = ts.suite->form1();
    int seen_ = 0;
    size_t played_ = 0;
};

// Cleaned so the expected path matches the form the fake players record.
QString local(TestSuite& ts, const QString& path) {
    return QDir::cleanPath(ts.suite->paths().local(path));
}

} // namespace

// ---- settings --------------------------------------------------------------------------------

TEST_F(RepeaterTest, FirstStartShowsTheDefaults) {
    // Values are in script text form: option buttons as "true" or "false", check boxes as "1" or
    // "0".
    const std::vector<std::pair<Control*, QString>> expected = {
        {&*r.CourtesyID, "K"},
        {&*r.IPCourtesy, "I"},
        {&*r.HangTime, "500"},
        {&*r.KerchunkWait, "5000"},
        {&*r.RFTone, kRfTone},
        {&*r.InetTone, kIpTone},
        {&*r.NoStationConnected, kNoConTone},
        {&*r.VolSet, "-1540"},
        {&*r.V1, "-1540"},
        {&*r.Option1, "false"},
        {&*r.Option2, "true"},
        {&*r.Check1, "1"},
        {&*r.Option5, "true"},
        {&*r.Option6, "false"},
        {&*r.Option7, "true"},
        {&*r.UseRTS, "true"},
        {&*r.UseDTR, "false"},
        {&*r.BeaconPeriod, "1"},
        {&*r.BeaconPeriod2, "15"},
        {&*r.BeaconPeriod3, "15"},
        {&*r.BeaconPeriod7, "15"},
        {&*r.BeaconPeriod11, "15"},
        {&*r.Callsign, "Your Call"},
        {&*r.CWCallsignLong, "Your Call & QRA"},
        {&*r.LongID, "5"},
        {&*r.CallAudio, "Your Call"},
        {&*r.Text2, "#11"},
        {&*r.Text3, "#00"},
        {&*r.Text1, "AudioRecorder: stopped"},
        {&*r.Stopclock, "0"},
        {&*r.OK2Kerchunk, "No"},
        {&*r.TimeOutLabel, "Running"},
    };
    for (const auto& [control, value] : expected)
        EXPECT_EQ(control->scriptValue(), value) << control->name().toStdString();
    EXPECT_EQ(r.left(), 300);
    EXPECT_EQ(r.top(), 300);
    // The intervals come from the wait and hang boxes, 5000 and 500 ms, while both timers stay off
    // until a carrier arrives.
    EXPECT_EQ(r.Kerchunker->interval(), 5000);
    EXPECT_EQ(r.KickBackCheck->interval(), 500);
    EXPECT_FALSE(r.Kerchunker->enabled());
    EXPECT_FALSE(r.KickBackCheck->enabled());
    // Each countdown starts a full stored period, even where the stored text is the design one.
    EXPECT_EQ(r.BeaconSeconds7->caption(), "900");
    EXPECT_EQ(r.BeaconSeconds11->caption(), "900");
    EXPECT_EQ(r.BeaconSeconds->caption(), "60");
    EXPECT_EQ(r.SSTab1->tabs(), 2);
    EXPECT_EQ(r.SSTab1->tabCaption(0), "Curtesy ID's");
    EXPECT_EQ(r.SSTab1->tabCaption(1), "Repeater / Link - Timings");
    // The stored default is link mode, which, unlike repeater mode, plays no mode prompt at load.
    EXPECT_TRUE(newOps().filter("PlayPrompt").isEmpty()); // Link mode plays nothing at load
}

TEST_F(RepeaterTest, SavedFileReadsBackWithTheCheckKeysInCapitals) {
    r.Check1->setValue(0);
    r.Check3->setValue(1);
    r.Check6->setValue(1);
    r.Option1->setValue(true);
    r.UseDTR->setValue(true);
    r.LongID->setText("10");
    // Boxes left untouched, such as Check4 and Check5, are written too, as 0; booleans are written
    // as True or False.
    r.SaveData();
    const QString text = ts.settingsText("kindral.ini");
    for (const char* key : {"CHECK1=0", "CHECK3=1", "CHECK4=0", "CHECK5=0", "CHECK6=1", "USEDTR=True"})
        EXPECT_TRUE(text.contains(key)) << key;
    // Keys are written only in capitals, never in the controls' own mixed case.
    EXPECT_FALSE(text.contains("Check1"));
    QStringList keys;
    // Each line with an '=' gives one key, the text before its first '='; the file holds 39, from
    // COURTESYID to TOP.
    for (const QString& line : text.split('\n', Qt::SkipEmptyParts))
        if (line.contains('=')) keys << line.section('=', 0, 0);
    EXPECT_EQ(keys.size(), 39);
    EXPECT_EQ(keys.first(), "COURTESYID");
    EXPECT_EQ(keys.last(), "TOP");

    // After the reload, Option1 true means Option2 false and UseDTR true means UseRTS false, as
    // each pair is one group.
    r.unload();
    r.ensureLoaded();
    EXPECT_EQ(r.Check1->value(), 0);
    EXPECT_EQ(r.Check3->value(), 1);
    EXPECT_EQ(r.Check6->value(), 1);
    EXPECT_TRUE(r.Option1->value());
    EXPECT_FALSE(r.Option2->value());
    EXPECT_TRUE(r.UseDTR->value());
    EXPECT_FALSE(r.UseRTS->value());
    EXPECT_EQ(r.LongID->text(), "10");
}

TEST_F(RepeaterTest, StoredValuesTheControlsCannotTake) {
    struct Case {
        const char* file;
        QString volume;      // slider and box
        int kerchunkMs;      // Kerchunker's interval
        int hangMs;          // KickBackCheck's interval
        bool cw, audio;      // the ident group
        bool delay1, delay2; // the delay group
        bool none;
    };
    // First case: a non-number volume and hang time keep the defaults, 70000 ms is not taken, and
    // with both ident options stored True audio is the one set. Second: -5000 comes back as -3000,
    // 250.5 keeps 500 and both idents are off. Third: 12 comes back as 0, a hang time of 0 is kept
    // and with both delays stored the second wins. Fourth: -100.5 gives -100, "yes" is not read as
    // True and a non-number left keeps 300.
    const std::vector<Case> cases = {
        {"VOLSET=loud\nHANGTIME=abc\nKERCHUNKWAIT=70000\nOPTION1=True\nOPTION2=True\n", "-1540", 5000, 500,
         false, true, false, false, true},
        {"VOLSET=-5000\nHANGTIME=250.5\nKERCHUNKWAIT=2000\nOPTION1=False\nOPTION2=False\nOPTION5=False\n",
         "-3000", 2000, 500, false, false, false, false, false},
        {"VOLSET=12\nHANGTIME=0\nOPTION3=1\nOPTION4=1\nOPTION5=0\n", "0", 5000, 0, false, true, false, true,
         false},
        {"VOLSET=-100.5\nOPTION1=yes\nLEFT=far\nTOP=600\n", "-100", 5000, 500, false, true, false, false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Each case writes the whole file, so keys of an earlier case do not carry into the next.
        ts.writeSettings("kindral.ini", QString("[SETTINGS]\n") + c.file);
        r.unload();
        r.ensureLoaded();
        EXPECT_EQ(r.VolSet->text(), c.volume);
        EXPECT_EQ(QString::number(r.V1->value()), c.volume);
        EXPECT_EQ(r.Kerchunker->interval(), c.kerchunkMs);
        EXPECT_EQ(r.KickBackCheck->interval(), c.hangMs);
        EXPECT_EQ(r.Option1->value(), c.cw);
        EXPECT_EQ(r.Option2->value(), c.audio);
        EXPECT_EQ(r.Option3->value(), c.delay1);
        EXPECT_EQ(r.Option4->value(), c.delay2);
        EXPECT_EQ(r.Option5->value(), c.none);
    }
    // Position comes from the last case: LEFT stays at its default, TOP is read as 600.
    EXPECT_EQ(r.left(), 300);
    EXPECT_EQ(r.top(), 600);
    // The courtesy volume read at load is passed on to the engine's slider.
    EXPECT_EQ(engine.V1->value(), -100); // the courtesy volume reached the engine
}

TEST_F(RepeaterTest, StoredRepeaterModePlaysItsPromptsAtEveryStart) {
    ts.writeSettings("kindral.ini", "[SETTINGS]\nOPTION6=True\nOPTION7=False\n");
    // Clears the load's operations so only the reload's prompts are counted.
    newOps();
    r.unload();
    r.ensureLoaded();
    EXPECT_EQ(newOps().filter("PlayPrompt"), QStringList({"PlayPrompt 1", "PlayPrompt 3"}));
    EXPECT_TRUE(r.Option6->value());
}

TEST_F(RepeaterTest, ClosingEndsAndTheCloseBoxDoesNotSave) {
    // The keying flag is set first to show that closing from the close box unkeys; the changed
    // callsign shows nothing is saved, as the file stays empty.
    ts.node.ptt = true;
    r.Callsign->setText("W1AW");
    // ts.ends reports whether the program ended during the given action.
    EXPECT_TRUE(ts.ends([&] { r.closeBox(); }));
    EXPECT_FALSE(ts.node.ptt);
    EXPECT_EQ(ts.settingsText("kindral.ini"), "");
}

// A suite of its own, without the fixture, so only the repeater window is loaded.
TEST(RepeaterClosing, HostClosingUnkeysSavesAndEnds) {
    // The repeater window alone, so the host's closing reaches it first.
    TestSuite ts;
    ts.suite->form22().ensureLoaded();
    ts.node.ptt = true;
    EXPECT_TRUE(ts.ends([&] { ts.node.closing(); }));
    EXPECT_FALSE(ts.node.ptt);
    // Closing by the host writes the settings, defaults included.
    EXPECT_TRUE(ts.settingsText("kindral.ini").contains("COURTESYID=K"));
}

TEST(RepeaterClosing, HostClosingReportsAFailedSaveAndStillEnds) {
    TestSuite ts;
    ts.suite->form22().ensureLoaded();
    // A folder where the file should be: the write cannot replace it.
    ASSERT_TRUE(QDir().mkpath(ts.settingsPath("kindral.ini")));
    EXPECT_TRUE(ts.ends([&] { ts.node.closing(); }));
    EXPECT_TRUE(ts.suite->statusLine().contains("kindral.ini")) << ts.suite->statusLine().toStdString();
}

// ---- indicators and volume -------------------------------------------------------------------

TEST_F(RepeaterTest, IndicatorsFollowTheNode) {
    // Three linked stations and a carrier; the 100 ms advance lets the window's poll update its
    // labels.
    ts.node.carrier = true;
    ts.node.linkStation("K1ABC-R");
    ts.node.linkStation("K2ABC-R");
    ts.node.linkStation("K3ABC-R");
    ts.advance(100);
    EXPECT_EQ(r.RFUser->text(), "Receiving  RF");
    EXPECT_EQ(r.RFUser->backColor(), vbcolor::Green);
    EXPECT_EQ(r.HowManyConnected->caption(), "3");
    ts.node.carrier = false;
    // The count query is made to fail while the stations are cleared, so the label keeps the old
    // count of 3.
    ts.node.failing << "ConnectedCount";
    ts.node.stations.clear();
    ts.advance(100);
    EXPECT_EQ(r.RFUser->text(), "RX  Standby");
    EXPECT_EQ(r.RFUser->backColor(), vbcolor::ButtonFace);
    EXPECT_EQ(r.HowManyConnected->caption(), "3"); // a failed count leaves the label

    // Moving the repeater's slider sets the engine's slider and the volume box as well.
    r.V1->setValue(-700);
    EXPECT_EQ(engine.V1->value(), -700);
    EXPECT_EQ(r.VolSet->text(), "-700");
}

// ---- kerchunk filter -------------------------------------------------------------------------

TEST_F(RepeaterTest, KerchunkStateTable) {
    // States: whether Kerchunker runs, whether KickBackCheck runs, and the armed caption.
    struct State {
        bool k, b;
        const char* ok;
    };
    // Each state is a triple of Kerchunker on, KickBackCheck on and the OK2Kerchunk caption.
    const std::map<std::string, State> states = {
        {"S1", {false, false, "No"}}, {"S2", {true, false, "No"}}, {"S3", {false, true, "Yes"}},
        {"S4", {false, true, "No"}},  {"S5", {true, true, "No"}},  {"S6", {true, true, "Yes"}},
    };
    struct Case {
        const char* from;
        const char* input; // "on", "off" (carrier events), "KT", "BT" (ticks)
        bool carrier;      // the node's flag as a tick reads it
        const char* to;
        bool courtesy;
    };
    // KT and BT are ticks of Kerchunker and KickBackCheck. For example S2 with a KT tick and the
    // carrier still up arms the over and hands over to the hang timer, giving S3; without the
    // carrier it falls back to S1. A BT tick with no carrier sends the courtesy from S3, to S1,
    // and from S6, to S2, where the kerchunk timer keeps running.
    const std::vector<Case> cases = {
        {"S1", "on", true, "S2", false}, {"S1", "off", false, "S4", false},
        {"S2", "on", true, "S2", false}, {"S2", "off", false, "S5", false},
        {"S2", "KT", true, "S3", false}, {"S2", "KT", false, "S1", false},
        {"S3", "on", true, "S6", false}, {"S3", "off", false, "S3", false},
        {"S3", "BT", true, "S3", false}, {"S3", "BT", false, "S1", true},
        {"S4", "on", true, "S5", false}, {"S4", "off", false, "S4", false},
        {"S4", "BT", true, "S4", false}, {"S4", "BT", false, "S4", false},
        {"S5", "on", true, "S5", false}, {"S5", "off", false, "S5", false},
        {"S5", "KT", true, "S3", false}, {"S5", "KT", false, "S4", false},
        {"S5", "BT", true, "S5", false}, {"S5", "BT", false, "S5", false},
        {"S6", "on", true, "S6", false}, {"S6", "off", false, "S6", false},
        {"S6", "KT", true, "S3", false}, {"S6", "KT", false, "S3", false},
        {"S6", "BT", true, "S6", false}, {"S6", "BT", false, "S2", true},
    };
    // With CW courtesies each courtesy shows as the host operation "SendMorse 0 K" rather than as
    // an engine play.
    r.Option1->setValue(true); // CW courtesies: each one is a host operation to count
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " " + c.input + (c.carrier ? " c" : " !c"));
        const QString input = c.input;
        // The tick under test comes first; the other timer is far off.
        r.Kerchunker->setEnabled(false);
        r.KickBackCheck->setEnabled(false);
        r.KerchunkWait->setText(input == "KT" ? "100" : "1000");
        r.HangTime->setText(input == "BT" ? "100" : "1000");
        const State& from = states.at(c.from);
        r.Kerchunker->setEnabled(from.k);
        r.KickBackCheck->setEnabled(from.b);
        r.OK2Kerchunk->setCaption(from.ok);
        // The node's flag is set directly, raising no carrier event; only the tick reads it.
        ts.node.carrier = c.carrier;
        newOps();
        // Carrier events are raised on the hub directly, so the window sees exactly one event.
        if (input == "on" || input == "off") {
            HostEvent e{HostEvent::CarrierDetect};
            e.on = input == "on";
            ts.hub.raise(e);
        } else {
            ts.advance(100);
        }
        const State& to = states.at(c.to);
        EXPECT_EQ(r.Kerchunker->enabled(), to.k);
        EXPECT_EQ(r.KickBackCheck->enabled(), to.b);
        EXPECT_EQ(r.OK2Kerchunk->caption(), to.ok);
        EXPECT_EQ(announcements(), c.courtesy ? QStringList{"SendMorse 0 K"} : QStringList{});
    }
}

TEST_F(RepeaterTest, KeyUpsAgainstTheAntiKerchunkTime) {
    // A 1 s key-up is a kerchunk: nothing on the air, the poll runs on without effect.
    over(1000);
    ts.advance(5000);
    EXPECT_TRUE(enginePlays().isEmpty());
    EXPECT_EQ(r.Kerchunk->text(), "Kerchunker Set");
    EXPECT_TRUE(r.KickBackCheck->enabled());

    // An 8 s key-up is armed from 5 s on and gets its courtesy within a hang time of the drop.
    ts.node.setCarrier(true);
    // Kerchunker fires at 5000 ms while the carrier is still up, which arms the over.
    ts.advance(5100);
    EXPECT_EQ(r.OK2Kerchunk->caption(), "Yes");
    EXPECT_EQ(r.Kerchunk->text(), "Clear to Send");
    EXPECT_EQ(r.Kerchunk->backColor(), vbcolor::LightGreen);
    // The over ends at 8000 ms in total; within the 500 ms hang after the drop the RF tone is
    // played and the arming cleared.
    ts.advance(2900);
    ts.node.setCarrier(false);
    ts.advance(500);
    EXPECT_EQ(enginePlays(), QStringList{local(ts, kRfTone)});
    EXPECT_EQ(r.OK2Kerchunk->caption(), "No");
    ts.advance(20);
    EXPECT_EQ(r.Kerchunk->text(), "Kerchunker Set");
    EXPECT_EQ(r.Kerchunk->backColor(), vbcolor::ButtonFace);

    // A short re-key before the courtesy keeps the over armed: the courtesy follows the re-key.
    ts.advance(3000);
    over(6000);
    ts.advance(50);
    over(300);
    EXPECT_TRUE(enginePlays().isEmpty());
    ts.advance(500);
    EXPECT_EQ(enginePlays(), QStringList{local(ts, kRfTone)});
}

TEST_F(RepeaterTest, IntervalsOfZeroNeverArmOrNeverRelease) {
    // A zero wait never arms, even for an 8 s over.
    r.KerchunkWait->setText("0");
    over(8000);
    ts.advance(2000);
    EXPECT_EQ(r.OK2Kerchunk->caption(), "No");
    EXPECT_TRUE(enginePlays().isEmpty());

    r.KerchunkWait->setText("1000");
    // A zero hang time arms after 1 s of carrier but never releases, so nothing is played and the
    // box stays at "Clear to Send".
    r.HangTime->setText("0");
    over(3000);
    ts.advance(5000);
    EXPECT_EQ(r.OK2Kerchunk->caption(), "Yes");
    EXPECT_EQ(r.Kerchunk->text(), "Clear to Send");
    EXPECT_TRUE(enginePlays().isEmpty());
}

// ---- courtesies ------------------------------------------------------------------------------

TEST_F(RepeaterTest, CourtesyChoice) {
    struct Case {
        const char* name;
        bool use, cw, noCon;
        int stations;
        bool parrot;
        bool internet; // an internet over, else an armed RF over
        QString morse; // the Morse sent, or ""
        QString file;  // the file the engine plays, or ""
    };
    // With no-connection courtesies and no station linked the no-connection tone plays; one linked
    // station brings back the RF tone. CW sends Morse whatever that option says, internet overs
    // keep the IP tone, and the parrot flag or courtesies off give nothing.
    const std::vector<Case> cases = {
        {"rf audio", true, false, false, 0, false, false, "", kRfTone},
        {"rf cw", true, true, false, 0, false, false, "SendMorse 0 K", ""},
        {"rf no connects", true, false, true, 0, false, false, "", kNoConTone},
        {"rf no connects, one linked", true, false, true, 1, false, false, "", kRfTone},
        {"rf no connects in cw", true, true, true, 0, false, false, "SendMorse 0 K", ""},
        {"rf courtesies off", false, false, false, 0, false, false, "", ""},
        {"rf parrot", true, false, false, 0, true, false, "", ""},
        {"ip audio", true, false, true, 0, false, true, "", kIpTone},
        {"ip cw", true, true, false, 0, false, true, "SendMorse 0 I", ""},
        {"ip courtesies off", false, true, false, 0, false, true, "", ""},
        {"ip parrot", true, false, false, 0, true, true, "", ""},
    };
    // A 1000 ms wait lets the 1500 ms RF overs below arm.
    r.KerchunkWait->setText("1000");
    r.V1->setValue(-800);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Setting one of the two ident options true clears the other, as they form one group.
        r.Check1->setValue(c.use ? 1 : 0);
        (c.cw ? r.Option1 : r.Option2)->setValue(true);
        r.NoCon->setValue(c.noCon ? 1 : 0);
        ts.node.stations.clear();
        for (int i = 0; i < c.stations; ++i)
            ts.node.stations.push_back({"K1ABC-R", "Bob"});
        r.Stopclock->setValue(c.parrot ? 1 : 0);
        // Two quiet seconds let the previous case settle; the cursors are then cleared and qq0zz
        // zeroed so the engine setting it to 1 can be seen.
        ts.advance(2000);
        newOps();
        enginePlays();
        engine.qq0zz = 0;
        if (c.internet) {
            // A receive event marks an internet over; the label shows it except while the parrot
            // flag is set.
            ts.node.setRx(true);
            ts.advance(500);
            EXPECT_EQ(r.PTT1->text(), c.parrot ? "IP  TX  OFF" : "IP  TX  ON");
            ts.node.setRx(false);
        } else {
            // 600 ms after the over exceeds the 500 ms hang time, so any courtesy is due and the
            // arming cleared.
            over(1500);
            ts.advance(600);
            EXPECT_EQ(r.OK2Kerchunk->caption(), "No");
        }
        QStringList morse = newOps().filter("SendMorse");
        EXPECT_EQ(morse, c.morse.isEmpty() ? QStringList{} : QStringList{c.morse});
        const QStringList plays = enginePlays();
        if (c.file.isEmpty()) {
            EXPECT_TRUE(plays.isEmpty());
        } else {
            EXPECT_EQ(plays, QStringList{local(ts, c.file)});
            EXPECT_EQ(engine.txtFile->text(), c.file);
            // The volume comes from the repeater's slider, -800, set on the player after it has
            // started.
            EXPECT_EQ(audio().last()->volume, -800); // the engine's volume set after the start
            EXPECT_EQ(engine.qq0zz, 1);
        }
        EXPECT_EQ(r.PTT1->text(), "IP  TX  OFF");
        r.Stopclock->setValue(0);
    }
}

TEST_F(RepeaterTest, NewsFileSwallowsOneInternetAudioEvent) {
    // With the news window's qq0zz at 1 the first receive event is taken by it and reset to 0,
    // leaving the label off; the second lights it red.
    ts.suite->form24().qq0zz = 1;
    ts.node.setRx(true);
    EXPECT_EQ(ts.suite->form24().qq0zz, 0);
    EXPECT_EQ(r.PTT1->text(), "IP  TX  OFF");
    ts.node.setRx(true);
    EXPECT_EQ(r.PTT1->text(), "IP  TX  ON");
    EXPECT_EQ(r.PTT1->backColor(), vbcolor::Red);
}

TEST_F(RepeaterTest, FileAndTestButtons) {
    // The test buttons play the default files, and only while courtesies are on.
    r.Command7->click();
    r.Command8->click();
    r.Command15->click();
    r.Command10->click();
    r.Command11->click();
    EXPECT_EQ(enginePlays(), QStringList({local(ts, kRfTone), local(ts, kIpTone), local(ts, kNoConTone)}));
    EXPECT_EQ(newOps().filter("SendMorse"), QStringList({"SendMorse 0 K", "SendMorse 0 I"}));
    EXPECT_TRUE(ts.messages().isEmpty());
    // With courtesies off the same five buttons play and send nothing.
    r.Check1->setValue(0);
    for (auto* b : {&r.Command7, &r.Command8, &r.Command15, &r.Command10, &r.Command11})
        (*b)->click();
    EXPECT_TRUE(enginePlays().isEmpty());
    EXPECT_TRUE(newOps().filter("SendMorse").isEmpty());

    // A chosen file goes into the box; an empty choice unkeys and keeps the box.
    ts.dialogs.queue("C:\\Tones\\beep.wav");
    r.Command6->click();
    EXPECT_EQ(r.InetTone->text(), "C:\\Tones\\beep.wav");
    // PTT caption and keying flag are preset so the empty choice can be seen to unkey, reset the
    // caption, keep the empty box and show an error message.
    r.PTT->setCaption("PTT ON");
    ts.node.ptt = true;
    r.RFTone->setText("");
    ts.dialogs.queue("");
    r.Command1->click();
    EXPECT_FALSE(ts.node.ptt);
    EXPECT_EQ(r.PTT->caption(), "PTT OFF");
    EXPECT_EQ(r.RFTone->text(), "");
    EXPECT_EQ(ts.messages().value(0), "Error No File selected |  You must select an audio file");
}

// ---- idents ----------------------------------------------------------------------------------

TEST_F(RepeaterTest, VoiceIdentStandsBackWhenTheChannelIsBusy) {
    struct Case {
        const char* name;
        bool busyA, carrier, pttOn, repeater;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"idle, link", false, false, false, false, {"SpeakText Your Call", "PlayPrompt 2"}},
        {"idle, repeater", false, false, false, true, {"SpeakText Your Call", "PlayPrompt 1"}},
        {"channel busy", true, false, false, false, {}},
        {"carrier", false, true, false, false, {}},
        {"own transmit label", false, false, true, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (c.repeater ? r.Option6 : r.Option7)->setValue(true);
        // Setting 2 then 1 makes a real change of the box, so the countdown reloads to a full 60
        // s.
        r.BeaconPeriod11->setText("2");
        r.BeaconPeriod11->setText("1");
        r.StopClock11->setValue(1);
        ts.node.channelBusyA = c.busyA;
        ts.node.carrier = c.carrier;
        // The engine sending a file paints the window's transmit label "PTT ON".
        if (c.pttOn) {
            // The engine sending a long fake file sets the window's transmit label; StopFile at
            // the end of each case stops it.
            engine.txtFile->setText(writeFakeAudio(ts.dataDir.filePath("long.wav"), 600));
            engine.TXFile();
        }
        // The ident falls due in the last second, so only that second's operations are compared;
        // the countdown reloads to 60 whether or not the ident was sent.
        ts.advance(59000);
        newOps();
        ts.advance(1000);
        EXPECT_EQ(announcements(), c.expected);
        EXPECT_EQ(r.BeaconSeconds11->caption(), "60");
        ts.node.channelBusyA = false;
        ts.node.carrier = false;
        r.StopClock11->setValue(0);
        engine.StopFile();
    }
}

TEST_F(RepeaterTest, CwIdentWaitsForTheCarrierToDrop) {
    r.Callsign->setText("W1AW");
    r.BeaconPeriod7->setText("1");
    r.StopClock7->setValue(1);
    // A full minute of carrier marks the ident pending and sends nothing; it goes out within a
    // second of the drop and the pending mark is cleared.
    ts.node.setCarrier(true);
    ts.advance(60000);
    EXPECT_EQ(r.IdentPending, "1");
    EXPECT_TRUE(announcements().isEmpty());
    ts.node.setCarrier(false);
    ts.advance(1000);
    EXPECT_EQ(announcements(), QStringList{"SendMorse 0 W1AW"});
    EXPECT_EQ(r.IdentPending, "0");

    // "Send ID" under a carrier defers too; with an empty box it sends a blank.
    r.Callsign->setText("");
    ts.node.setCarrier(true);
    ts.advance(100);
    r.SendCW->click();
    EXPECT_EQ(r.Callsign->text(), " ");
    EXPECT_TRUE(announcements().isEmpty());
    ts.node.setCarrier(false);
    ts.advance(1000);
    EXPECT_EQ(announcements(), QStringList{"SendMorse 0  "});
}

TEST_F(RepeaterTest, LongIdentRotation) {
    struct Case {
        const char* every;
        QString pattern; // L long, S short, over eleven idents
    };
    const std::vector<Case> cases = {
        {"5", "SSSSLSSSSLS"}, {"10", "SSSSSSSSSLS"}, {"", "LLLLLLLLLLL"},
        {"0", "LLLLLLLLLLL"}, {"1", "LLLLLLLLLLL"},  {"x", "SSSSSSSSSSS"},
    };
    // One-letter texts make the last character of each operation show whether the long or the
    // short ident went out.
    r.Callsign->setText("S");
    r.CWCallsignLong->setText("L");
    r.UseLongCheck->setValue(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.every);
        // The count is reset per case. With "5" every fifth ident is long, with "10" the tenth;
        // "", "0" and "1" make every ident long and "x" none.
        r.LongIDCount = 0;
        r.LongID->setText(c.every);
        newOps();
        for (int i = 0; i < 11; ++i)
            r.SendCWID();
        QString sent;
        for (const QString& op : newOps())
            sent += op.back();
        EXPECT_EQ(sent, c.pattern);
    }
    // With the long ident unticked only the short one is sent and the count is left as it was.
    r.UseLongCheck->setValue(0);
    r.LongIDCount = 3;
    r.SendCWID();
    EXPECT_EQ(newOps(), QStringList{"SendMorse 0 S"});
    EXPECT_EQ(r.LongIDCount, 3);
}

TEST_F(RepeaterTest, IdentPeriodBoxes) {
    struct Case {
        const char* text;
        const char* boxAfter;
        const char* labelAfter; // after one tick with "Use" ticked
        bool timerOn;
    };
    // An empty box becomes "1" at once and its timer stops; "0" is corrected at the tick, which
    // reloads 60 and counts one down to 59; "00" is not corrected and the count stays at 0; "2"
    // gives 120 less one, 119.
    const std::vector<Case> cases = {
        {"", "1", "60", false},
        {"0", "1", "59", true},  // corrected at the tick, which reloads and counts
        {"00", "00", "0", true}, // not corrected: the count stands at zero
        {"2", "2", "119", true},
    };
    for (auto* pair : {&r.BeaconPeriod7, &r.BeaconPeriod11}) {
        const bool cw = pair == &r.BeaconPeriod7;
        Ctl<Label>& label = cw ? r.BeaconSeconds7 : r.BeaconSeconds11;
        Ctl<Timer>& timer = cw ? r.Beacon7 : r.Beacon11;
        (cw ? r.StopClock7 : r.StopClock11)->setValue(1);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(cw ? "cw " : "voice ") + c.text);
            (*pair)->setText("3");
            (*pair)->setText(c.text);
            ts.advance(1000);
            EXPECT_EQ((*pair)->text(), c.boxAfter);
            EXPECT_EQ(label->caption(), c.labelAfter);
            EXPECT_EQ(timer->enabled(), c.timerOn);
        }
    }
}

// ---- time-outs -------------------------------------------------------------------------------

TEST_F(RepeaterTest, RfOverPastItsPeriod) {
    for (bool disconnect : {false, true}) {
        SCOPED_TRACE(disconnect ? "with disconnect" : "without");
        // Courtesies are off so only time-out operations appear; Check3 turns the RF time-out on
        // and Check6 adds the disconnect.
        r.Check1->setValue(0);
        r.Check3->setValue(1);
        r.Check6->setValue(disconnect ? 1 : 0);
        r.BeaconPeriod2->setText("1");
        ts.advance(1000);
        newOps();
        ts.node.setCarrier(true);
        // After 60.5 s of carrier the first time-out prompt is heard and the countdown is
        // restarted for the same over.
        ts.advance(60500);
        EXPECT_EQ(announcements(), QStringList{"PlayPrompt 7"});
        EXPECT_EQ(r.TimeOutLabel->text(), "TIME OUT");
        EXPECT_GE(vb::val(r.BeaconSeconds2->caption()), 59); // a full period again for the same over
        ts.node.setCarrier(false);
        // The rest of the time-out sequence runs after the drop, with the disconnect only after
        // the second pair of prompts and when it is ticked; the timers end with Timer6 on and
        // Timer7 off.
        ts.advance(1100);
        QStringList expected = {"PlayPrompt 7", "PlayPrompt 7"};
        if (disconnect) expected << "DisconnectAllStations";
        expected << "PlayPrompt 7"
                 << "PlayPrompt 7"
                 << "PlayPrompt 7"
                 << "SpeakText Your Call"
                 << "PlayPrompt 2"
                 << "PlayPrompt 3"
                 << "PlayPrompt 4";
        EXPECT_EQ(announcements(), expected);
        EXPECT_EQ(r.TimeOutLabel->text(), "Running");
        EXPECT_EQ(r.qq0zz2, 0);
        EXPECT_TRUE(r.Timer6->enabled());
        EXPECT_FALSE(r.Timer7->enabled());
    }
}

TEST_F(RepeaterTest, InternetOverOfTwoPeriods) {
    for (bool disconnect : {false, true}) {
        SCOPED_TRACE(disconnect ? "with disconnect" : "without");
        // Check4 turns the internet time-out on and Check5 adds the disconnect.
        r.Check4->setValue(1);
        r.Check5->setValue(disconnect ? 1 : 0);
        r.BeaconPeriod3->setText("1");
        ts.advance(1000);
        newOps();
        ts.node.setRx(true);
        // 120.5 s is two one-minute periods, so the whole sequence is heard twice and the label is
        // back at "Running" after each.
        ts.advance(120500);
        QStringList once = {"PlayPrompt 7", "PlayPrompt 7"};
        if (disconnect)
            once << "PlayPrompt 7"
                 << "PlayPrompt 7"
                 << "DisconnectAllStations";
        EXPECT_EQ(announcements(), once + once);
        EXPECT_EQ(r.TimeOutLabel->text(), "Running");
        ts.node.setRx(false);
        ts.advance(1000);
    }
}

TEST_F(RepeaterTest, TimeOutsStandStillUntilTicked) {
    // Without Check3 ticked, 125 s of carrier brings no prompt and the countdown stays at its full
    // 60.
    r.BeaconPeriod2->setText("1");
    ts.advance(1000);
    ts.node.setCarrier(true);
    ts.advance(125000);
    EXPECT_TRUE(newOps().filter("PlayPrompt").isEmpty());
    EXPECT_EQ(r.BeaconSeconds2->caption(), "60");
    // Emptied shows "1" at once; "0" shows "1" within a second.
    r.BeaconPeriod3->setText("");
    EXPECT_EQ(r.BeaconPeriod3->text(), "1");
    r.BeaconPeriod2->setText("0");
    ts.advance(1000);
    EXPECT_EQ(r.BeaconPeriod2->text(), "1");
}

// ---- mode and keying line --------------------------------------------------------------------

TEST_F(RepeaterTest, ModeButtonsPlayTheirPrompts) {
    // Repeater mode plays prompts 1 and 3, then link mode plays 2 and 3.
    newOps();
    r.Option6->setValue(true);
    r.Option7->setValue(true);
    EXPECT_EQ(newOps(), QStringList({"PlayPrompt 1", "PlayPrompt 3", "PlayPrompt 2", "PlayPrompt 3"}));
}

TEST_F(RepeaterTest, KeyingLineIsRaisedOnlyWhileTheRepeaterHearsACarrier) {
    struct Case {
        const char* name;
        std::function<void()> change; // done while the carrier holds the line up
        QStringList expected;         // line operations from the change on
    };
    // In each case the change lowers RTS; switching to DTR then raises DTR, since the carrier
    // still holds the line up.
    const std::vector<Case> cases = {
        {"carrier drops", [&] { ts.node.setCarrier(false); }, {"SetRts false"}},
        {"link mode", [&] { r.Option7->setValue(true); }, {"SetRts false"}},
        {"the other line", [&] { r.UseDTR->setValue(true); }, {"SetRts false", "SetDtr true"}},
        {"time-out",
         [&] {
             // Check3 on and a countdown of 2 make the RF time-out fire within the 2000 ms
             // advance.
             r.Check3->setValue(1);
             r.BeaconSeconds2->setCaption("2");
             ts.advance(2000);
             EXPECT_EQ(r.TimeOutLabel->text(), "TIME OUT");
         },
         {"SetRts false"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from RTS in repeater mode under a carrier, so RTS is raised and
        // recorded as the window's raised line.
        r.UseRTS->setValue(true);
        r.Option6->setValue(true);
        ts.node.setCarrier(true);
        ts.advance(100);
        EXPECT_TRUE(ts.node.rts);
        EXPECT_EQ(r.PTT->caption(), "PTT ON");
        EXPECT_EQ(r.raisedLine(), Form22::KeyLine::Rts);
        newOps();
        c.change();
        ts.advance(100);
        QStringList lines;
        for (const QString& op : newOps())
            if (op.startsWith("SetRts") || op.startsWith("SetDtr")) lines << op;
        EXPECT_EQ(lines, c.expected);
        // Back to quiet with nothing raised.
        ts.node.setCarrier(false);
        r.Check3->setValue(0);
        ts.advance(2000);
        r.lowerKeyingLine();
        EXPECT_FALSE(ts.node.rts);
        EXPECT_FALSE(ts.node.dtr);
    }
}

TEST_F(RepeaterTest, RepeaterModeSwitchesTheParrotOff) {
    // Parrot on, then repeater mode: the parrot is switched off, its controls disabled and
    // "PARROT" spoken; link mode enables the parrot box again.
    r.Stopclock->setValue(1);
    newOps();
    r.Option6->setValue(true);
    ts.advance(100);
    EXPECT_EQ(r.Stopclock->value(), 0);
    EXPECT_FALSE(r.Stopclock->enabled());
    EXPECT_FALSE(r.Text1->enabled());
    EXPECT_TRUE(newOps().contains("SpeakText PARROT"));
    r.Option7->setValue(true);
    ts.advance(100);
    EXPECT_TRUE(r.Stopclock->enabled());
}

TEST_F(RepeaterTest, ProgramEndLowersTheLineTheWindowRaised) {
    // Each way of ending gets a fresh suite, since ending the program ends that suite.
    for (const char* road : {"close box", "host closing"}) {
        SCOPED_TRACE(road);
        TestSuite t;
        ProgramFiles::install(t.suite->paths());
        Form22& w = t.suite->form22();
        w.ensureLoaded();
        t.suite->form1().ensureLoaded();
        w.Option6->setValue(true);
        t.node.setCarrier(true);
        t.advance(100);
        ASSERT_TRUE(t.node.rts);
        EXPECT_TRUE(t.ends([&] {
            if (QString(road) == "close box")
                w.closeBox();
            else
                t.node.closing();
        }));
        EXPECT_FALSE(t.node.rts);
    }
    // A line raised by someone else is left as it is.
    TestSuite t;
    t.suite->form22().ensureLoaded();
    t.node.rts = true;
    EXPECT_TRUE(t.ends([&] { t.suite->form22().closeBox(); }));
    EXPECT_TRUE(t.node.rts);
}
