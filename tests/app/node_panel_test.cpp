// The node panel: the desktop's only node shows what the suite does to it, sends what a node
// receives, and closing it is the node program quitting.
#include "support/fixture.h"

#include "app/all_windows.h"
#include "app/node_panel.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// ts is declared before panel, so it is built first and outlives the panel that refers to its
// node.
struct Panel : ::testing::Test {
    TestSuite ts;
    NodePanel panel{ts.node};

    QString log() const { return panel.findChild<QPlainTextEdit*>("log")->toPlainText(); }
    // Reads the boolean "on" property of the label named "lamp <name>"; the lamps hold no other
    // state the tests look at.
    bool lamp(const QString& name) const {
        return panel.findChild<QLabel*>("lamp " + name)->property("on").toBool();
    }
    QLineEdit* box(const QString& name) const { return panel.findChild<QLineEdit*>(name); }
    // Sets the text and emits returnPressed itself, as pressing Enter in that box would.
    void type(const QString& name, const QString& text) const {
        box(name)->setText(text);
        emit box(name)->returnPressed();
    }
};

} // namespace

TEST_F(Panel, LogsEveryActingOperationAndShowsTheLinesAsLamps) {
    struct Case {
        std::function<void(SimNode&)> op;
        QString logged;
    };
    const Case cases[] = {
        {[](SimNode& n) { n.SetPtt("Form1", true); }, "Form1  SetPtt true"},
        {[](SimNode& n) { n.SetBusy("Form5", true); }, "Form5  SetBusy true"},
        {[](SimNode& n) { n.SetRts("Form23", true); }, "Form23  SetRts true"},
        {[](SimNode& n) { n.SetDtr("Form23", true); }, "Form23  SetDtr true"},
        {[](SimNode& n) { n.SendChatText("Messages", "Hello all"); }, "Messages  SendChatText Hello all"},
        {[](SimNode& n) { n.ConnectStation("Form6", "W1XYZ-R", true); }, "Form6  ConnectStation W1XYZ-R"},
        {[](SimNode& n) { n.PlayPrompt("Form1", 3); }, "Form1  PlayPrompt 3"},
        {[](SimNode& n) { n.SendMorse("Form14", 20, "ID"); }, "Form14  SendMorse"},
        {[](SimNode& n) { n.SpeakText("Form321", "Nine o'clock"); }, "Form321  SpeakText Nine o'clock"},
    };
    // Each operation's log line is checked straight after its call, while the lamps are read only
    // after refresh().
    for (const auto& c : cases) {
        c.op(ts.node);
        EXPECT_TRUE(log().contains(c.logged)) << c.logged.toStdString() << "\n" << log().toStdString();
    }
    panel.refresh();
    for (const char* name : {"Transmitter", "Busy", "RTS", "DTR"})
        EXPECT_TRUE(lamp(name)) << name;

    // Reads change nothing at the node and stay out of the log.
    const int lines = int(log().count('\n'));
    ts.node.IsPttOn("Form1");
    ts.node.ConnectedCount("Form1");
    EXPECT_EQ(log().count('\n'), lines);

    // Unkeying and refreshing again must turn the Transmitter lamp off, so the lamp follows the
    // node rather than staying lit.
    ts.node.SetPtt("Form1", false);
    panel.refresh();
    EXPECT_FALSE(lamp("Transmitter"));
}

TEST_F(Panel, SendsWhatTheNodeReceivesAndClearsItsBoxes) {
    ts.suite->form5().ensureLoaded();
    type("dtmf", "*72");
    type("chat", "W1AW>hello");
    // The backslash and the r stay two characters here, and the log shows them just as typed.
    type("stationText", "QTH Boston\\rRig FT-991");
    for (const char* name : {"dtmf", "chat", "stationText"})
        EXPECT_TRUE(box(name)->text().isEmpty()) << name;
    EXPECT_TRUE(log().contains("received  DTMF *72"));
    EXPECT_TRUE(log().contains("received  chat W1AW>hello"));
    EXPECT_TRUE(log().contains("received  station text QTH Boston\\rRig FT-991"));

    // The callsign goes in lowercase, and the station list shows it as "W1XYZ-R  Bob", so the
    // panel raises its case.
    box("callsign")->setText("w1xyz-r");
    box("name")->setText("Bob");
    // The Link button has no object name the test uses, so it is found by its caption.
    for (auto* b : panel.findChildren<QPushButton*>())
        if (b->text() == "Link") b->click();
    EXPECT_TRUE(box("callsign")->text().isEmpty());
    EXPECT_TRUE(box("name")->text().isEmpty());
    auto* stations = panel.findChild<QListWidget*>("stations");
    ASSERT_EQ(stations->count(), 1);
    EXPECT_EQ(stations->item(0)->text(), "W1XYZ-R  Bob");
}

TEST_F(Panel, ClosingItIsTheNodeQuittingTheSuiteSavesAndEnds) {
    ts.suite->dispatch("startup", [&] { ts.suite->form5().ensureLoaded(); });
    ASSERT_FALSE(ts.suite->ended());
    QStringList written;
    // Records the name of each settings file the suite writes while the panel closes.
    ts.suite->settingsWritten = [&](const QString& f) { written << f; };
    panel.show();
    // ends gives false here because the close takes the end itself; even so the suite has ended
    // and the end is counted exactly once.
    EXPECT_FALSE(ts.ends([&] { panel.close(); })) << "the end does not escape the panel's close";
    EXPECT_TRUE(ts.suite->ended());
    EXPECT_EQ(ts.end.count, 1);
    EXPECT_TRUE(written.contains("quobrin.ini")) << written.join(' ').toStdString();
    EXPECT_TRUE(log().contains("received  closing"));
    EXPECT_FALSE(panel.isVisible());
}
