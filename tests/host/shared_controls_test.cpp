// The channel-idle test, the audio file picker and the digit and callsign boxes.
#include "support/fixture.h"

#include "host/audio_file_picker.h"
#include "host/channel_idle.h"
#include "host/host_window.h"
#include "host/numeric_box.h"

#include <gtest/gtest.h>

namespace {

class ControlsOwner : public HostWindow {
public:
    explicit ControlsOwner(Suite& s) : HostWindow(s, "ControlsOwner") {}

    Ctl<Label> PTT{this, "PTT"};
    Ctl<TextBox> Text4{this, "Text4"};     // a file box
    Ctl<TextBox> Hour{this, "Hour"};       // digits only
    Ctl<TextBox> Text1{this, "Text1"};     // a callsign
    Ctl<TextBox> Missing{this, "Missing"}; // never made
    // Counts the file box's change events, so the picker tests can tell whether the box's text was
    // set.
    int fileBoxChanges = 0;

protected:
    void build() override {
        PTT.make(120, 120, 1200, 285).setCaption("PTT OFF");
        Text4.make(120, 500, 3000, 285).onChange = [this] { ++fileBoxChanges; };
        auto& hour = Hour.make(120, 900, 400, 285);
        hour.setText("24");
        // Going by the later tests, apply filters only the user's edits; text set by code is kept
        // as it is.
        hour.onChange = [this] { NumericBox::apply(Hour); };
        auto& call = Text1.make(120, 1300, 1500, 285);
        call.setText("Text1");
        // User edits to this box come out in upper case, with characters such as '-' kept.
        call.onChange = [this] { CallsignBox::apply(Text1); };
    }
    void onLoad() override { createHostObject(); }
};

// The node's answers, with every reading noted in order.
class ReadingNode : public SimNode {
public:
    using SimNode::SimNode;
    QStringList reads;
    // Each reading is passed on to SimNode unchanged and its name is noted, so the test can check
    // that all three are read, in order, even after the answer is already decided.
    bool ChannelBusyA(const QString& w) override { return note("ChannelBusyA", SimNode::ChannelBusyA(w)); }
    bool ChannelBusyB(const QString& w) override { return note("ChannelBusyB", SimNode::ChannelBusyB(w)); }
    bool IsCarrierDetected(const QString& w) override {
        return note("IsCarrierDetected", SimNode::IsCarrierDetected(w));
    }

private:
    bool note(const char* op, bool value) {
        reads << op;
        return value;
    }
};

// Dialogs that also keep what the file dialog was opened with.
class FileDialogNotes : public ScriptedDialogs {
public:
    QString title, initialName, filter;
    // Records the arguments and then passes the call on, so the scripted answer still comes back
    // to the picker.
    QString openFile(const QString& t, const QString& initial, const QString& f) override {
        title = t;
        initialName = initial;
        filter = f;
        return ScriptedDialogs::openFile(t, initial, f);
    }
};

struct ControlsFixture : ::testing::Test {
    TestSuite ts;
    ControlsOwner& w = ts.suite->window<ControlsOwner>();
    void SetUp() override { w.Hide(); }
};

} // namespace

TEST_F(ControlsFixture, ChannelIdleReadsAllThreeStatesInOrderWhateverTheyAnswer) {
    struct Case {
        bool busyA, busyB, carrier;
        const char* ptt;
        bool idle, idleWithLabel;
    };
    // Idle only when none of the three readings is true; with the label given, the caption must
    // also not be exactly "PTT ON", so "PTT ON " counts as idle.
    const Case cases[] = {
        {false, false, false, "PTT OFF", true, true},  {true, false, false, "PTT OFF", false, false},
        {false, true, false, "PTT OFF", false, false}, {false, false, true, "PTT OFF", false, false},
        {true, true, true, "PTT OFF", false, false},   {false, false, false, "PTT ON", true, false},
        {false, false, false, "PTT ON ", true, true}, // compared exactly, blanks included
    };
    ReadingNode node(ts.time);
    // A hub of its own over the ReadingNode, so the link's readings go through this node rather
    // than through ts.node.
    HostHub hub(node);
    auto link = hub.create(w);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.busyA << c.busyB << c.carrier << " " << c.ptt);
        node.channelBusyA = c.busyA;
        node.channelBusyB = c.busyB;
        node.carrier = c.carrier;
        w.PTT->setCaption(c.ptt);
        const QStringList allThree{"ChannelBusyA", "ChannelBusyB", "IsCarrierDetected"};
        node.reads.clear();
        EXPECT_EQ(ChannelIdle(*link), c.idle);
        EXPECT_EQ(node.reads, allThree);
        node.reads.clear();
        EXPECT_EQ(ChannelIdle(*link, *w.PTT), c.idleWithLabel);
        EXPECT_EQ(node.reads, allThree);
    }
}

TEST_F(ControlsFixture, ChannelIdleFailsWithTheHostsReading) {
    ts.node.failing.insert("IsCarrierDetected");
    ts.node.channelBusyA = true; // already decided, yet the carrier is still asked
    // The failing carrier reading reaches the caller as HostError even though the first reading
    // alone would decide the result.
    EXPECT_THROW(ChannelIdle(*w.EchoLink), HostError);
}

TEST_F(ControlsFixture, AChosenFileGoesIntoTheBox) {
    w.Text4->setText("C:\\News1.mp3");
    w.fileBoxChanges = 0;
    // Queues the answer that the next dialog gives back.
    ts.dialogs.queue("C:\\Sounds\\ident.wav");
    EXPECT_TRUE(AudioFilePicker::pick(w, w.Text4));
    EXPECT_EQ(w.Text4->text(), "C:\\Sounds\\ident.wav");
    EXPECT_EQ(w.fileBoxChanges, 1);
    ASSERT_EQ(ts.dialogs.shown().size(), 1u);
    EXPECT_EQ(ts.dialogs.shown()[0].kind, ScriptedDialogs::Shown::File);
    EXPECT_EQ(ts.dialogs.shown()[0].text, "C:\\News1.mp3") << "the dialog starts from the box's text";
    EXPECT_TRUE(ts.messages().isEmpty());
}

TEST_F(ControlsFixture, ACancelKeepsTheBoxAndOnlyAnEmptyNameIsRefused) {
    struct Case {
        const char* box;
        const char* answer;
        bool message;
    };
    // In every case the box keeps its text and fires no change; pick returns false exactly when
    // the error message is shown.
    const Case cases[] = {
        {"C:\\News1.mp3", "cancel", false}, // the dialog hands back the box's own text
        {"", "cancel", true},
        {"C:\\News1.mp3", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.box << " / " << c.answer);
        ts.dialogs.clearShown();
        w.Text4->setText(c.box);
        w.fileBoxChanges = 0;
        ts.dialogs.queue(c.answer);
        EXPECT_EQ(AudioFilePicker::pick(w, w.Text4), !c.message);
        EXPECT_EQ(w.Text4->text(), c.box);
        EXPECT_EQ(w.fileBoxChanges, 0);
        if (c.message) {
            // The first shown entry is the file dialog and the second is the message.
            ASSERT_EQ(ts.dialogs.shown().size(), 2u);
            const auto& m = ts.dialogs.shown()[1];
            EXPECT_EQ(m.kind, ScriptedDialogs::Shown::Message);
            // The leading blank is part of the expected text.
            EXPECT_EQ(m.text, " You must select an audio file");
            EXPECT_EQ(m.title, "Error No File selected");
            EXPECT_EQ(m.icon, MsgIcon::Information);
            EXPECT_EQ(m.buttons, MsgButtons::Ok);
        } else {
            EXPECT_TRUE(ts.messages().isEmpty());
        }
    }
}

TEST_F(ControlsFixture, TheStepBeforeTheMessageRunsOnlyForAnEmptyNameAndFirst) {
    w.EchoLink->SetPtt(true);
    bool keyedAtMessage = true;
    // Records whether the transmitter was still keyed at the moment the message appeared.
    ts.dialogs.onShown = [&](const ScriptedDialogs::Shown& s) {
        if (s.kind == ScriptedDialogs::Shown::Message) keyedAtMessage = ts.node.ptt;
    };
    // Passed to pick as the step to run before the message; it unkeys the node and resets the
    // label.
    auto unkey = [&] {
        w.EchoLink->SetPtt(false);
        w.PTT->setCaption("PTT OFF");
    };
    ts.dialogs.queue("C:\\tone.wav");
    AudioFilePicker::pick(w, w.Text4, unkey);
    EXPECT_TRUE(ts.node.ptt) << "a chosen file leaves the transmitter alone";

    w.Text4->setText("");
    ts.dialogs.queue("cancel");
    AudioFilePicker::pick(w, w.Text4, unkey);
    // keyedAtMessage starts as true, so it turns false only if the message appeared after unkey
    // had run.
    EXPECT_FALSE(keyedAtMessage) << "the transmitter drops before the message waits for the user";
}

TEST(AudioFilePicker, OpensTheDialogWithTheAudioFilter) {
    TestSuite ts;
    // The Services are built from the fixture's parts except for the dialogs, so the picker's
    // openFile call reaches FileDialogNotes.
    FileDialogNotes dialogs;
    Services s{&ts.time,
               &ts.time,
               &dialogs,
               &ts.shell,
               &ts.end,
               &ts.instance,
               &ts.registry,
               &ts.hub,
               ts.audio.get(),
               &ts.network,
               Paths(ts.settingsDir.path(), ts.dataDir.path())};
    Suite suite(s);
    auto& w = suite.window<ControlsOwner>();
    w.Text4->setText("C:\\News2.mp3");
    AudioFilePicker::pick(w, w.Text4);
    // Descriptions come before the '|' and patterns after it, separated by ';'.
    EXPECT_EQ(dialogs.filter, "*.wav, *.mp2, *.mp3, *.mid|*.wav;*.mp2;*.mp3;*.mid");
    EXPECT_EQ(dialogs.initialName, "C:\\News2.mp3");
}

TEST_F(ControlsFixture, DigitAndCallsignBoxesFilterTypingAndPastingButNotCode) {
    struct Case {
        const char* what;
        Ctl<TextBox>* box;
        const char* set;    // by code
        const char* edited; // the whole text after the user's typing or pasting
        const char* result;
    };
    // Text set by code is never filtered; user edits to Hour drop non-digits, so "1a-3 4b2"
    // becomes "1342", and user edits to Text1 come out in upper case.
    const Case cases[] = {
        {"code sets letters", &w.Hour, "1a", nullptr, "1a"},
        {"typed digit", &w.Hour, "12", "123", "123"},
        {"typed letter", &w.Hour, "12", "12x", "12"},
        {"pasted mix in the middle", &w.Hour, "12", "1a-3 4b2", "1342"},
        {"code sets lower case", &w.Text1, "w1aw", nullptr, "w1aw"},
        {"typed lower case", &w.Text1, "W1AW", "W1AW-r", "W1AW-R"},
        {"pasted", &w.Text1, "", "k1abc-l", "K1ABC-L"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        (*c.box)->setText(c.set);
        // A null edited value means the case tests setting by code alone.
        if (c.edited) (*c.box)->userEdit(c.edited);
        EXPECT_EQ((*c.box)->text(), c.result);
    }
}

TEST_F(ControlsFixture, TheStyleComesWithTheBoxsFirstChange) {
    // Until the box changes once (the load's stored value counts) nothing is filtered.
    w.Hour->userEdit("24x");
    // The first edit is the change that brings the style, so "24x" stays as typed.
    EXPECT_EQ(w.Hour->text(), "24x");
    w.Hour->userEdit("24xy");
    // Only the newly entered "y" is refused; the "x" already in the box stays.
    EXPECT_EQ(w.Hour->text(), "24x");
}

TEST_F(ControlsFixture, AnUnreachableDigitBoxIsPassedOverAndACallsignBoxIsNot) {
    // The unmade box is skipped for digits, but the callsign box throws ControlError for it.
    EXPECT_NO_THROW(NumericBox::apply(w.Missing));
    EXPECT_THROW(CallsignBox::apply(w.Missing), ControlError);
}
