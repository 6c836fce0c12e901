// The window lifecycle: load on touch, variables and host object across unloads, reloads.
#include "support/fixture.h"

#include "host/host_window.h"

#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

class ProbeWindow : public HostWindow {
public:
    explicit ProbeWindow(Suite& s) : HostWindow(s, "Probe") {}
    Ctl<TextBox> Text1{this, "Text1"};
    Ctl<CheckBox> Check1{this, "Check1"};
    Ctl<OptionButton> Option1{this, "Option1"};
    Ctl<OptionButton> Option2{this, "Option2"};
    Ctl<Timer> Timer1{this, "Timer1"};

    // Kept on the window object, not on its widgets, so it keeps its value across an unload and a
    // reload.
    int counter = 0; // an instance variable
    int changes = 0, clicks = 0, ticks = 0, loads = 0;
    QStringList heard;
    // onCloseBox returns this; false makes closeBox keep the window loaded and shown.
    bool closeAnswer = true;

    void Touching() { Text1->setText("touched"); }
    void NotTouching() { ++counter; }

protected:
    // The timer's 1000 interval is what the timer test counts against: ts.advance(3000) while
    // loaded gives three ticks.
    void build() override {
        auto& t = Text1.make(0, 0, 1000, 285);
        t.setText("design");
        t.onChange = [this] { ++changes; };
        Check1.make(0, 300, 1000, 285).onClick = [this] { ++clicks; };
        Option1.make(0, 600, 1000, 285);
        Option2.make(0, 900, 1000, 285);
        auto& tm = Timer1.make(0, 0, 0, 0);
        tm.setInterval(1000);
        tm.setEnabled(true);
        tm.onTimer = [this] { ++ticks; };
    }
    // Runs on every load, so loads counts them and each reload makes a fresh host object in
    // EchoLink, replacing the one the last load made.
    void onLoad() override {
        ++loads;
        createHostObject();
    }
    bool onCloseBox() override { return closeAnswer; }
    // heard is a plain member, so it records a host event even while the window is unloaded; only
    // the control touch below reloads it.
    void EchoLink_DTMFString(const QString& d) override {
        heard << d;
        Text1->setText(d); // the first touch of an unloaded window loads it again
    }
};

struct Lifecycle : ::testing::Test {
    TestSuite ts;
    ProbeWindow& w = ts.suite->window<ProbeWindow>();
};

} // namespace

// Each check reads a state the suite changes only through the window, and the fixture makes the
// window without loading it: NotTouching only bumps a field and leaves it Created with no host
// object, while Touching reaches Text1 and so loads it once, still hidden.
TEST_F(Lifecycle, LoadsOnFirstTouchOfAControlOnly) {
    w.NotTouching();
    EXPECT_EQ(w.state(), ToolWindow::State::Created);
    EXPECT_EQ(w.EchoLink, nullptr);
    w.Touching();
    EXPECT_EQ(w.state(), ToolWindow::State::Loaded);
    EXPECT_EQ(w.loads, 1);
    EXPECT_NE(w.EchoLink, nullptr);
    EXPECT_FALSE(w.isVisible());
}

TEST_F(Lifecycle, ShowAndHideLoadFirst) {
    w.Hide();
    EXPECT_EQ(w.loads, 1);
    EXPECT_FALSE(w.isVisible());
    w.Show();
    EXPECT_EQ(w.loads, 1);
    EXPECT_TRUE(w.isVisible());
}

// The unload keeps EchoLink as it was and drops the controls (Timer1.peek() is null without
// loading); only the reload's createHostObject replaces the object, and the hub then keeps a
// single listener.
TEST_F(Lifecycle, VariablesAndHostObjectSurviveAnUnloadAndAReloadReplacesTheObject) {
    w.Show();
    w.counter = 7;
    HostLink* first = w.EchoLink.get();
    w.closeBox();
    EXPECT_EQ(w.state(), ToolWindow::State::Unloaded);
    EXPECT_EQ(w.counter, 7);
    EXPECT_EQ(w.EchoLink.get(), first);
    EXPECT_EQ(w.Timer1.peek(), nullptr);

    w.Touching();
    EXPECT_EQ(w.loads, 2);
    EXPECT_NE(w.EchoLink.get(), first);
    EXPECT_EQ(ts.hub.listeners().size(), 1u) << "the replaced object hears nothing more";
}

TEST_F(Lifecycle, AnUnloadedWindowStillHearsHostEventsAndReloadsHidden) {
    w.Show();
    w.closeBox();
    ts.node.dtmf("123");
    EXPECT_EQ(w.heard, QStringList{"123"});
    EXPECT_EQ(w.loads, 2);
    EXPECT_TRUE(w.isLoaded());
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.Text1->text(), "123");
}

TEST_F(Lifecycle, ACancelledCloseKeepsTheWindow) {
    w.Show();
    w.closeAnswer = false;
    w.closeBox();
    EXPECT_EQ(w.state(), ToolWindow::State::Loaded);
    EXPECT_TRUE(w.isVisible());
}

// Hide loads the window and starts the timer: 3000 at 1000 gives 3 ticks; after closeBox the timer
// is gone, so the count stays 3.
TEST_F(Lifecycle, TimersRunWhileLoadedAndStopWithTheUnload) {
    w.Hide();
    ts.advance(3000);
    EXPECT_EQ(w.ticks, 3);
    w.closeBox();
    ts.advance(3000);
    EXPECT_EQ(w.ticks, 3);
}

TEST_F(Lifecycle, AnUnloadCutsOnlyTheControlsOwnConnectionsOfItsWidgets) {
    // Qt watches widgets too (its accessibility cache forgets a widget when it goes): an unload
    // that cut those watches kept Qt's record of every widget of every unloaded window.
    w.Show();
    // The QPointer turns null once the widget is destroyed, and the outside watcher's destroyed
    // connection must still fire, so the unload may cut only connections the control made itself.
    QPointer<QWidget> box = w.Text1->widget();
    QObject watcher;
    bool told = false;
    QObject::connect(box, &QObject::destroyed, &watcher, [&] { told = true; });
    w.closeBox();
    ts.advance(100);
    EXPECT_TRUE(box.isNull());
    EXPECT_TRUE(told);
}

// "design" is what build set, so setting it again is no change and onChange stays silent; likewise
// Check1 at 0. Values 0 and 2 are accepted and 3 throws ControlError.
TEST_F(Lifecycle, HandlersRunOnlyWhenTheValueChanges) {
    w.Hide();
    w.Text1->setText("design");
    w.Check1->setValue(0);
    EXPECT_EQ(w.changes, 0);
    EXPECT_EQ(w.clicks, 0);
    w.Text1->setText("other");
    w.Check1->setValue(2);
    EXPECT_EQ(w.changes, 1);
    EXPECT_EQ(w.clicks, 1);
    EXPECT_THROW(w.Check1->setValue(3), ControlError);
}

// Setting Option2 clears Option1; clearing Option2 then leaves both clear, with no button forced
// on.
TEST_F(Lifecycle, OptionButtonsOfOneContainerClearEachOtherAndMayAllBeClear) {
    w.Option1->setValue(true);
    w.Option2->setValue(true);
    EXPECT_FALSE(w.Option1->value());
    w.Option2->setValue(false);
    EXPECT_FALSE(w.Option1->value());
    EXPECT_FALSE(w.Option2->value());
}

// With "SetPtt" failing the host call throws inside the handler; the suite catches it, counts one
// failure, names the handler as Text1_Change on the status line, and keeps running.
TEST_F(Lifecycle, AFailingHandlerIsReportedAndTheProgramGoesOn) {
    w.Hide();
    ts.node.failing.insert("SetPtt");
    w.Text1->onChange = [this] { w.EchoLink->SetPtt(true); };
    w.Text1->setText("x");
    EXPECT_EQ(ts.suite->failureCount(), 1);
    EXPECT_TRUE(ts.suite->statusLine().contains("Text1_Change")) << ts.suite->statusLine().toStdString();
    EXPECT_FALSE(ts.suite->ended());
}

// A failing "attach" makes the load's createHostObject fail, leaving EchoLink null and one failure
// counted; the handler's call through that null object then counts a second failure instead of
// ending the program.
TEST_F(Lifecycle, AWindowWhoseHostObjectCouldNotBeMadeReportsItsHandlersFailures) {
    ts.node.failing.insert("attach");
    w.Hide();
    EXPECT_EQ(w.EchoLink, nullptr);
    EXPECT_EQ(ts.suite->failureCount(), 1) << "the load's failure";
    w.Text1->onChange = [this] { w.EchoLink->SetPtt(true); };
    w.Text1->setText("x");
    EXPECT_EQ(ts.suite->failureCount(), 2) << "reported, not a crash";
    EXPECT_FALSE(ts.suite->ended());
}

TEST_F(Lifecycle, EndProgramStopsEverything) {
    w.Hide();
    EXPECT_TRUE(ts.ends([&] { ts.suite->endProgram(); }));
    EXPECT_EQ(ts.end.count, 1);
    ts.advance(5000);
    EXPECT_EQ(w.ticks, 0) << "no tick after the end";
}

// Digits-only filters only what userEdit types: "12x3" keeps 1, 2, 3 to give "123". setText by
// code stands as given, so "ab" stays, and upper case then changes only the typed "c", giving
// "abC".
TEST_F(Lifecycle, TypingObeysTheBoxStyleButCodeSetTextStands) {
    w.Hide();
    TextBox& t = *w.Text1;
    t.setText("");
    t.setDigitsOnly(true);
    const std::pair<const char*, const char*> typed[] = {{"1", "1"}, {"1a", "1"}, {"12x3", "123"}};
    for (auto [in, out] : typed) {
        t.userEdit(in);
        EXPECT_EQ(t.text(), out) << in;
    }
    t.setText("ab");
    EXPECT_EQ(t.text(), "ab");
    t.setDigitsOnly(false);
    t.setUpperCase(true);
    t.userEdit("abc"); // "c" typed after the code-set "ab"
    EXPECT_EQ(t.text(), "abC");
}

// Plain Steps let a throw escape, skipping later steps and counting one failure; SkipEach skips
// just the failing step; carryOn makes every step after it skip its own failure, so "1" and "3"
// both run and nothing escapes.
TEST(HandlerKinds, UnguardedAbandonsSkipEachGoesOnCarryOnSkipsFromItsPoint) {
    auto fail = [] { throw HostError("refused"); };
    struct Case {
        const char* kind;
        std::function<void(QStringList&)> handler;
        QStringList ran;
        bool escaped;
    } cases[] = {
        {"unguarded",
         [&](QStringList& ran) {
             Steps steps;
             steps([&] { ran << "1"; });
             steps(fail);
             steps([&] { ran << "3"; });
         },
         {"1"},
         true},
        {"skip each",
         [&](QStringList& ran) {
             Steps steps(Steps::SkipEach);
             steps(fail);
             steps([&] { ran << "2"; });
         },
         {"2"},
         false},
        {"carry on from a step",
         [&](QStringList& ran) {
             Steps steps;
             steps([&] { ran << "1"; });
             steps.carryOn();
             steps(fail);
             steps([&] { ran << "3"; });
         },
         {"1", "3"},
         false},
    };
    for (auto& c : cases) {
        TestSuite ts;
        QStringList ran;
        ts.suite->dispatch(c.kind, [&] { c.handler(ran); });
        EXPECT_EQ(ran, c.ran) << c.kind;
        EXPECT_EQ(ts.suite->failureCount(), c.escaped ? 1 : 0) << c.kind;
    }
}

// A second "fan" takes the first one's place in the order. A throwing step counts one failure and
// the next still runs, endProgram inside a step starts no second pass, and a later endProgram runs
// none of them again.
TEST(ReleaseSteps, RunOnceWhenTheProgramEndsEachFailurePassedOver) {
    TestSuite ts;
    QStringList ran;
    ts.suite->addReleaseStep("fan", [&] { ran << "fan"; });
    ts.suite->addReleaseStep("keying line", [&] {
        ran << "failing";
        throw HostError("line busy");
    });
    ts.suite->addReleaseStep("ender", [&] {
        ran << "ender";
        ts.suite->endProgram();
    });
    ts.suite->addReleaseStep("fan", [&] { ran << "fan again"; }); // replaces the first step
    ts.suite->addReleaseStep("last", [&] { ran << "last"; });
    EXPECT_TRUE(ts.ends([&] { ts.suite->endProgram(); }));
    EXPECT_EQ(ran, (QStringList{"fan again", "failing", "ender", "last"}));
    EXPECT_EQ(ts.suite->failureCount(), 1);
    ran.clear();
    EXPECT_TRUE(ts.ends([&] { ts.suite->endProgram(); }));
    EXPECT_TRUE(ran.isEmpty());
}
