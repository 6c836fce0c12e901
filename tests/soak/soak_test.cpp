// An hour on the air: the soak of bench/soak over one simulated hour. Every action the settings
// and the event script ask for is taken exactly once, nothing else is taken, the transmitter
// is never left keyed on nothing, and what the suite keeps does not grow.
#include "soak/soak.h"

#include <gtest/gtest.h>

TEST(Soak, AnHourOnTheAirTakesEveryActionOnceAndKeepsNothing) {
    soak::SoakOptions options;
    options.minutes = 60;
    options.markMinutes = 10;
    const soak::SoakResult r = soak::runSoak(options);
    EXPECT_TRUE(r.ok()) << soak::formatSoak(r).toStdString();
    for (const soak::SoakRow& row : r.rows)
        EXPECT_EQ(row.expected, row.seen) << row.kind.toStdString();
}
