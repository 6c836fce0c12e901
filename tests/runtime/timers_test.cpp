// The timer rules every window relies on.
#include "runtime/timers.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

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
