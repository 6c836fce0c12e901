// The timer rules every window relies on.
#include "runtime/timers.h"
#include "support/virtual_time.h"

#include "support/fixture.h"
#include "support/qt_printers.h"

#include "host/host_window.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

TEST(Timers, IntervalsBelowThePlatformTickRunAtIt) {
    VirtualTime time;
    int ticks = 0;
    auto t = time.create([&] { ++ticks; });
    t->setInterval(1);
    t->setEnabled(true);
    time.advance(160);
    EXPECT_EQ(ticks, 10);
}

TEST(Timers, IntervalZeroNeverTicks) {
    VirtualTime time;
    int ticks = 0;
    auto t = time.create([&] { ++ticks; });
    t->setEnabled(true);
    t->setInterval(0);
    time.advance(10000);
    EXPECT_EQ(ticks, 0);
}

TEST(Timers, EnablingARunningTimerKeepsItsCount) {
    VirtualTime time;
    int ticks = 0;
    auto t = time.create([&] { ++ticks; });
    t->setInterval(1000);
    t->setEnabled(true);
    time.advance(600);
    t->setEnabled(true); // no restart
    time.advance(400);
    EXPECT_EQ(ticks, 1);
    t->setEnabled(false);
    t->setEnabled(true); // a real restart
    time.advance(600);
    EXPECT_EQ(ticks, 1);
    time.advance(400);
    EXPECT_EQ(ticks, 2);
}

TEST(Timers, ATickIsNeverReenteredBySameTimer) {
    VirtualTime time;
    int depth = 0, maxDepth = 0, ticks = 0, otherTicks = 0;
    auto other = time.create([&] { ++otherTicks; });
    other->setInterval(100);
    other->setEnabled(true);
    std::unique_ptr<TimerHandle> t;
    t = time.create([&] {
        ++ticks;
        maxDepth = std::max(maxDepth, ++depth);
        time.advance(250); // a long handler pumping the loop: other timers run, this one does not
        time.pumpEvents();
        --depth;
    });
    t->setInterval(100);
    t->setEnabled(true);
    time.advance(100);
    EXPECT_EQ(maxDepth, 1);
    EXPECT_EQ(ticks, 1);
    EXPECT_GE(otherTicks, 2);
}

TEST(Timers, SingleShotsAndTicksRunInDueOrder) {
    VirtualTime time;
    QStringList order;
    auto t = time.create([&] { order << "tick"; });
    t->setInterval(100);
    t->setEnabled(true);
    time.singleShot(50, [&] { order << "shot50"; });
    time.singleShot(100, [&] { order << "shot100"; });
    time.advance(100);
    EXPECT_EQ(order, (QStringList{"shot50", "tick", "shot100"}));
}

TEST(Timers, VirtualClockMovesWithTheTicks) {
    VirtualTime time(QDateTime(QDate(2026, 12, 14), QTime(9, 4, 50)));
    QStringList seen;
    auto t = time.create([&] { seen << time.timeText(); });
    t->setInterval(1000);
    t->setEnabled(true);
    time.advance(3000);
    EXPECT_EQ(seen, (QStringList{"09:04:51", "09:04:52", "09:04:53"}));
}

TEST(Timers, TimersDueAtOneTimeRunInTheOrderTheyWereArmed) {
    VirtualTime time;
    QStringList order;
    auto a = time.create([&] { order << "a"; });
    auto b = time.create([&] { order << "b"; });
    b->setInterval(1000);
    b->setEnabled(true);
    time.advance(500);
    a->setInterval(500); // armed after b, due with it
    a->setEnabled(true);
    time.advance(500);
    EXPECT_EQ(order, (QStringList{"b", "a"}));
}

TEST(Timers, AHeldUpLoopRunsWhatFellDueOnceLate) {
    VirtualTime time(QDateTime(QDate(2026, 12, 14), QTime(9, 0, 0)));
    QStringList seen;
    auto t = time.create([&] { seen << time.timeText(); });
    t->setInterval(1000);
    t->setEnabled(true);
    time.stall(3500); // three turns missed: one late tick, no burst
    time.advance(0);
    time.advance(1000);
    EXPECT_EQ(seen, (QStringList{"09:00:03", "09:00:04"}));
}

TEST(Timers, ATimerMayBeDestroyedInsideATick) {
    VirtualTime time;
    int otherTicks = 0, survivorTicks = 0;
    std::unique_ptr<TimerHandle> self, other, survivor;
    self = time.create([&] {
        other.reset(); // due on the same tick, after this one
        self.reset();
    });
    other = time.create([&] { ++otherTicks; });
    survivor = time.create([&] { ++survivorTicks; });
    for (auto* t : {&self, &other, &survivor}) {
        (*t)->setInterval(100);
        (*t)->setEnabled(true);
    }
    time.advance(300);
    EXPECT_EQ(otherTicks, 0);
    EXPECT_EQ(survivorTicks, 3);
}

// ---- the shared tick on Qt's event loop ----------------------------------------------------

namespace {

// Runs the event loop until quit, with a bound that only a broken service reaches.
bool runLoop(QEventLoop& loop) {
    bool bounded = false;
    QTimer::singleShot(20000, &loop, [&] {
        bounded = true;
        loop.quit();
    });
    loop.exec();
    return !bounded;
}

} // namespace

TEST(QtTimers, TimersDueOnOneTickRunInTheOrderTheyWereArmed) {
    QtTimerService service;
    QEventLoop loop;
    QStringList log, firstOrder;
    int bTicks = 0, aTicksAfterRearm = 0;
    std::unique_ptr<TimerHandle> a, b, c;
    a = service.create([&] {
        log << "a";
        if (!firstOrder.isEmpty() && ++aTicksAfterRearm == 3) loop.quit();
    });
    b = service.create([&] {
        log << "b";
        if (++bTicks != 3) return;
        firstOrder = log;
        log.clear();
        a->setEnabled(false); // armed anew: now the last of the three
        a->setEnabled(true);
    });
    c = service.create([&] { log << "c"; });
    // Created a, b, c; armed c, a, b. Each runs on every tick once it has started.
    for (auto* t : {&c, &a, &b}) {
        (*t)->setInterval(1);
        (*t)->setEnabled(true);
    }
    ASSERT_TRUE(runLoop(loop));
    ASSERT_GE(firstOrder.size(), 6);
    EXPECT_EQ(firstOrder.mid(firstOrder.size() - 6), (QStringList{"c", "a", "b", "c", "a", "b"}));
    ASSERT_GE(log.size(), 6);
    EXPECT_EQ(log.mid(log.size() - 6), (QStringList{"c", "b", "a", "c", "b", "a"}));
}

TEST(QtTimers, ATimerMayBeDestroyedInsideATick) {
    QtTimerService service;
    QEventLoop loop;
    int otherTicks = 0, survivorTicks = 0;
    std::unique_ptr<TimerHandle> self, other, survivor;
    self = service.create([&] {
        other.reset(); // armed after this one: due on this tick or a later one
        self.reset();
    });
    other = service.create([&] { ++otherTicks; });
    survivor = service.create([&] {
        if (++survivorTicks == 5) loop.quit();
    });
    for (auto* t : {&self, &other, &survivor}) {
        (*t)->setInterval(1);
        (*t)->setEnabled(true);
    }
    ASSERT_TRUE(runLoop(loop));
    EXPECT_EQ(otherTicks, 0);
}

// A handler that holds the loop, in a nested event loop (a message box) and then pumping in a
// busy wait, lets the other timers tick meanwhile, and is never entered again itself.
TEST(QtTimers, AHandlerHoldingTheLoopLetsTheOthersTickButNotItself) {
    QtTimerService service;
    QEventLoop loop;
    QEventLoop* box = nullptr;
    int holderTicks = 0, depth = 0, maxDepth = 0, otherTicks = 0, otherTicksInBox = 0, otherTicksInPump = 0;
    std::unique_ptr<TimerHandle> holder, other;
    holder = service.create([&] {
        maxDepth = std::max(maxDepth, ++depth);
        if (++holderTicks == 1) {
            QEventLoop nested;
            box = &nested;
            QTimer::singleShot(20000, &nested, &QEventLoop::quit); // a bound, not a measure
            nested.exec();
            box = nullptr;
            otherTicksInBox = otherTicks;
            QElapsedTimer bound;
            bound.start();
            while (otherTicks < otherTicksInBox + 3 && bound.elapsed() < 20000)
                service.pumpEvents();
            otherTicksInPump = otherTicks - otherTicksInBox;
        } else {
            loop.quit();
        }
        --depth;
    });
    other = service.create([&] {
        if (++otherTicks == 3 && box) box->quit();
    });
    holder->setInterval(1);
    holder->setEnabled(true);
    other->setInterval(1);
    other->setEnabled(true);
    ASSERT_TRUE(runLoop(loop));
    EXPECT_EQ(maxDepth, 1);
    EXPECT_GE(otherTicksInBox, 3);
    EXPECT_GE(otherTicksInPump, 3);
}

// A timer on the shared tick whose loop is held for five of its periods runs once when the loop is
// free again, not once for each turn it missed, and from then on a period apart. The bounds are
// the timer's own floor (never early), which a busy machine cannot break, only delay.
TEST(QtTimers, ATimerHeldUpForSeveralPeriodsRunsOnceThenKeepsItsPeriod) {
    constexpr int kPeriodMs = 100;
    constexpr int kHoldMs = 5 * kPeriodMs + kPeriodMs / 2;
    QtTimerService service;
    QEventLoop loop;
    QElapsedTimer wall;
    wall.start();
    std::vector<qint64> before, after; // each run's time, before the hold and after it
    qint64 holdStart = -1, holdEnd = -1;
    auto timer = service.create([&] {
        (holdEnd < 0 ? before : after).push_back(wall.elapsed());
        if (after.size() == 4) loop.quit();
    });
    timer->setInterval(kPeriodMs);
    timer->setEnabled(true);
    service.singleShot(kPeriodMs * 5 / 2, [&] {
        holdStart = wall.elapsed();
        std::this_thread::sleep_for(std::chrono::milliseconds(kHoldMs)); // a handler holding the loop
        holdEnd = wall.elapsed();
    });
    ASSERT_TRUE(runLoop(loop));
    ASSERT_FALSE(before.empty()) << "the timer ran before the hold";
    EXPECT_GE(holdEnd - holdStart, kHoldMs);
    ASSERT_EQ(after.size(), 4U);
    EXPECT_GE(after.front(), holdEnd);
    for (std::size_t i = 1; i < after.size(); ++i)
        EXPECT_GE(after[i] - after[i - 1], kPeriodMs / 2) << "run " << i << " after the hold came too soon";
}

// A timer whose interval is no multiple of the 16 ms tick runs on the first tick at or after each
// of its own turns: a 40 ms timer runs two times in five ticks, not once in three, as it would if
// it counted from the tick it ran on. Counted against a timer that runs on every tick, so a busy
// machine that holds the loop up only makes the 16 ms count fall behind, never the 40 ms one.
TEST(QtTimers, ATimerKeepsToItsOwnTurnsNotToTheTicksItRanOn) {
    QtTimerService service;
    QEventLoop loop;
    int ticks = 0, runs = 0;
    auto everyTick = service.create([&] {
        if (++ticks == 150) loop.quit();
    });
    auto forty = service.create([&] { ++runs; });
    everyTick->setInterval(kTimerFloorMs);
    forty->setInterval(40);
    everyTick->setEnabled(true);
    forty->setEnabled(true);
    ASSERT_TRUE(runLoop(loop));
    // 150 ticks are 2,400 ms: 60 turns of 40 ms, where counting from each tick would give 50.
    EXPECT_GE(runs, ticks * kTimerFloorMs / 40 - 2);
}

// ---- the handler's name in a failure report ------------------------------------------------

namespace {

// Every entry point fails: the report names the handler, though the name is only put together
// once a failure is reported.
class FailingWindow : public HostWindow {
public:
    explicit FailingWindow(Suite& s) : HostWindow(s, "Failing") {}
    Ctl<Timer> Timer1{this, "Timer1"};
    CtlArray<CheckBox> Check1{this, "Check1"};

protected:
    void build() override {
        auto& t = Timer1.make(0, 0, 0, 0);
        t.setInterval(1000);
        t.setEnabled(true);
        t.onTimer = [] { throw HostError("tick failed"); };
        Check1.make(2, 0, 0, 1000, 285).onClick = [] { throw HostError("click failed"); };
    }
    void onLoad() override { createHostObject(); }
    void EchoLink_DTMFString(const QString&) override { throw HostError("digits failed"); }
};

} // namespace

TEST(HandlerNames, AFailureIsReportedUnderItsHandlersName) {
    TestSuite ts;
    auto& w = ts.suite->window<FailingWindow>();
    w.Hide();
    QStringList reports;
    ts.suite->failureListeners.push_back(
        [&](const QString& where, const QString& what) { reports << where + ": " + what; });
    ts.advance(1000);
    w.Check1(2)->setValue(1);
    ts.node.dtmf("123");
    EXPECT_EQ(reports,
              (QStringList{"Failing.Timer1_Timer: tick failed", "Failing.Check1(2)_Click: click failed",
                           "Failing.EchoLink_DTMFString: digits failed"}));
}
