#include "SimFixture.h"

#include <gtest/gtest.h>

// An idle terminal keeps the exchange running for hours: what the exchange keeps per
// instrument is bounded to what the caches can ask for, however long it runs.
TEST_F(SimFixture, HistoryPerInstrumentNeverExceedsItsBound)
{
    sim::SimSettings settings;
    settings.deterministic = true;
    settings.seed = 7;
    settings.historyLimit = 40;
    resetWith(settings);
    sim::SimExchange& venue = sim::SimExchange::instance();
    const std::vector<sim::Instrument> instruments = venue.instruments();
    ASSERT_FALSE(instruments.empty());
    for (int minute = 0; minute < 5; ++minute) {
        for (int second = 0; second < 60; ++second)
            venue.step(1000);
        for (const sim::Instrument& in : instruments) {
            SCOPED_TRACE(in.code);
            EXPECT_LE(venue.ticks(in.code, in.market).size(), 40u);
            EXPECT_LE(venue.trades(in.code, in.market).size(), 40u);
            EXPECT_LE(venue.orderRecords(in.code, in.market).size(), 40u);
        }
    }
    // Five minutes of steps brought far more than the bound to the busiest instruments.
    std::size_t busiest = 0;
    for (const sim::Instrument& in : instruments)
        busiest = std::max(busiest, venue.ticks(in.code, in.market).size());
    EXPECT_EQ(busiest, 40u);
}

TEST(SimSettings, TheDefaultHistoryIsTheLastFewHundredRecords)
{
    // About 640 instruments: 300 records of each of three kinds stay within some tens of MB.
    EXPECT_LE(sim::SimSettings().historyLimit, 300u);
    EXPECT_GE(sim::SimSettings().historyLimit, 100u);
}
