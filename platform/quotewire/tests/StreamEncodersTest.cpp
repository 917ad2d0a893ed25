/*
 * Checks the encoders for futures, Hong Kong ticks, order queues and ETF arbitrage figures. The
 * StreamEncoders tests step the shared exchange to get data, encode it and compare the bytes with
 * the source. The ETFArbCalculator tests need no exchange: they hand-build a basket, snapshots and
 * a lookup function, and work out the expected figures themselves. The last test joins both paths
 * by encoding ETF figures from the exchange's snapshots. Prices are whole numbers in units of
 * 1/10000 yuan in the ETF tests, while basket amounts are in yuan and are multiplied by 10000.
 */
#include "platform/quotewire/simulation/ETFArbCalculator.h"
#include "platform/quotewire/MDApiSeries.h"
#include "platform/quotewire/MDApiStreamRecords.h"
#include "EncoderTestKit.h"
#include "platform/quotewire/simulation/PushEncoder.h"
#include "platform/simexchange/SimExchange.h"
#include "platform/win32/Clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using encodertest::EncoderCase;
using encodertest::encoderOf;
using encodertest::recordsOf;

// The exchange in deterministic mode, moved on a few minutes so that every kind has data.
class StreamEncoders : public ::testing::Test
{
protected:
    // Resets the shared exchange for each test, so that no test depends on what an earlier one
    // left in it.
    void SetUp() override
    {
        m_scoped = std::make_unique<win32::ScopedClock>(&m_clock);
        sim::SimSettings settings = encodertest::steppedSettings(m_clock);
        ASSERT_TRUE(sim::SimExchange::instance().reset(settings));
        sim::SimExchange::instance().step(3 * 60 * 1000);
    }

    void TearDown() override { m_scoped.reset(); }

    win32::ManualClock m_clock{5000000};
    std::unique_ptr<win32::ScopedClock> m_scoped;
};

// The last column is the record size in bytes. Futures and Hong Kong ticks both take 72, which the
// tick test below relies on as its step. The ETF monitor has no data kind of its own: its figures
// are computed from snapshots, and sub-kind 2 sets it apart from the minute bars under API kind 1.
const EncoderCase encoderCases[] = {
    {1, MDAPI_SUBDATA_SNAPSHOT, 9, 0, sim::DataKind::Snapshot, 296},
    {1, MDAPI_SUBDATA_TICK, 3, 1, sim::DataKind::Tick, 72},
    {1, MDAPI_SUBDATA_MINUTE, 1, 1, sim::DataKind::MinuteBar, 104},
    {3, MDAPI_SUBDATA_TICK, 3, 1, sim::DataKind::Tick, 72},
    {0, MDAPI_SUBDATA_ORDER_QUEUE, 15, 0, sim::DataKind::OrderQueue, 844},
    {0, MDAPI_SUBDATA_ETF_MONITOR, 1, 2, sim::DataKind::Snapshot, 104},
};

} // namespace

TEST(StreamEncoderKinds, EachKindAnswersUnderTheApiKindItsServerRoutes)
{
    encodertest::expectEncoderKinds(encoderCases);
}

TEST_F(StreamEncoders, FutureSnapshotCarriesTheBookAndTheContractFigures)
{
    sim::SimExchange& venue = sim::SimExchange::instance();
    sim::MarketBatch batch;
    // Two contracts from different markets, as the exchange name in the record follows the market:
    // 2 gives CFFEX and 3 gives SHFE. The records keep the order of the snapshots.
    batch.snapshots = venue.snapshots({{"IF2406", 2}, {"cu2407", 3}});
    ASSERT_EQ(batch.snapshots.size(), 2u);
    std::vector<char> bytes;
    ASSERT_EQ(encoderOf(1, MDAPI_SUBDATA_SNAPSHOT).encode(batch, bytes), 2);
    const auto records = recordsOf<MDAPI_FutureSnapshot>(bytes);
    ASSERT_EQ(records.size(), 2u);

    const sim::Snapshot& s = batch.snapshots[0];
    const MDAPI_FutureSnapshot& r = records[0];
    EXPECT_EQ(r.market, 2);
    EXPECT_STREQ(r.code, "IF2406");
    EXPECT_STREQ(r.exchange, "CFFEX");
    EXPECT_EQ(r.date, s.date);
    EXPECT_EQ(r.time, s.time);
    EXPECT_EQ(r.preSettle, s.prevSettle);
    // A constant besides the comparison with the snapshot: if both sides were zero, the line above
    // would still pass.
    EXPECT_EQ(r.preSettle, 35864000);
    EXPECT_EQ(r.preOpenInterest, 85000);
    EXPECT_EQ(r.last, s.last);
    EXPECT_EQ(r.volume, s.volume);
    EXPECT_DOUBLE_EQ(r.turnover, s.amount);
    EXPECT_EQ(r.openInterest, s.openInterest);
    EXPECT_EQ(r.limitUp, s.limitUp);
    EXPECT_EQ(r.avgPrice, s.avgPrice);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(r.askPrice[i], s.askPrice[i]);
        EXPECT_EQ(r.askVolume[i], s.askVolume[i]);
        EXPECT_EQ(r.bidPrice[i], s.bidPrice[i]);
        EXPECT_EQ(r.bidVolume[i], s.bidVolume[i]);
    }
    EXPECT_STREQ(records[1].exchange, "SHFE");
}

TEST_F(StreamEncoders, FutureAndHongKongTicksKeepTheExchangesOrder)
{
    sim::SimExchange& venue = sim::SimExchange::instance();
    // market is the exchange's own number for the instrument, marketType the one that selects the
    // encoder: market 8 goes with type 3.
    struct TickCase { const char* code; int market; int marketType; };
    const TickCase cases[] = {{"IF2406", 2, 1}, {"00700", 8, 3}};
    for (const TickCase& c : cases) {
        SCOPED_TRACE(c.code);
        sim::MarketBatch batch;
        batch.kind = sim::DataKind::Tick;
        batch.ticks = venue.ticks(c.code, c.market);
        ASSERT_FALSE(batch.ticks.empty());
        std::vector<char> bytes;
        ASSERT_EQ(encoderOf(c.marketType, MDAPI_SUBDATA_TICK).encode(batch, bytes), static_cast<int>(batch.ticks.size()));
        // Must stop the test on failure, because the loop below reads 72 bytes at a time: record 2
        // starts at byte 144.
        ASSERT_EQ(bytes.size(), batch.ticks.size() * 72);
        for (std::size_t i = 0; i < batch.ticks.size(); ++i) {
            const sim::Tick& t = batch.ticks[i];
            MDAPI_FutureTick r;   // both kinds share the head of the record
            std::memcpy(&r, bytes.data() + i * 72, sizeof(r));
            ASSERT_EQ(r.time, t.time);
            ASSERT_EQ(r.price, static_cast<std::uint32_t>(t.price));
            ASSERT_EQ(r.volume, t.volume);
            ASSERT_EQ(r.riseFlag, t.riseFlag);
        }
    }
    MDAPI_FutureTick future;
    MDAPI_HKStockTick hk;
    sim::MarketBatch batch;
    batch.ticks = venue.ticks("IF2406", 2);
    std::vector<char> bytes;
    // The returned count is not checked here, as the loop above has done so for the same ticks.
    encoderOf(1, MDAPI_SUBDATA_TICK).encode(batch, bytes);
    std::memcpy(&future, bytes.data(), sizeof(future));
    EXPECT_EQ(future.tradeSide, batch.ticks[0].side);
    EXPECT_EQ(future.openInterestChange, batch.ticks[0].openInterestChange);
    // The general values array carries the open interest in slot 0 and the tick index in slot 3.
    EXPECT_EQ(future.values[0], batch.ticks[0].openInterest);
    EXPECT_EQ(future.values[3], batch.ticks[0].index);

    batch.ticks = venue.ticks("00700", 8);
    // Emptied so that the Hong Kong record starts at byte 0 even if encode appends to what is
    // there.
    bytes.clear();
    encoderOf(3, MDAPI_SUBDATA_TICK).encode(batch, bytes);
    std::memcpy(&hk, bytes.data(), sizeof(hk));
    EXPECT_EQ(hk.market, 8);
    EXPECT_EQ(hk.tradeSide, batch.ticks[0].side);
}

TEST_F(StreamEncoders, FutureMinutesCarryTheBarsAndTheContractsSettlement)
{
    sim::MarketBatch batch;
    batch.kind = sim::DataKind::MinuteBar;
    batch.bars = sim::SimExchange::instance().minuteBars("IF2406", 2);
    ASSERT_GE(batch.bars.size(), 3u);
    std::vector<char> bytes;
    ASSERT_EQ(encoderOf(1, MDAPI_SUBDATA_MINUTE).encode(batch, bytes), static_cast<int>(batch.bars.size()));
    const auto records = recordsOf<MDAPI_FutureMin>(bytes);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const sim::MinuteBar& b = batch.bars[i];
        EXPECT_EQ(records[i].time, b.time);
        EXPECT_EQ(records[i].open, b.open);
        EXPECT_EQ(records[i].high, b.high);
        EXPECT_EQ(records[i].low, b.low);
        EXPECT_EQ(records[i].last, b.close);
        // The volume of this one minute, unlike the index minutes, whose record carries the
        // running total.
        EXPECT_EQ(records[i].volume, b.volume);
        EXPECT_EQ(records[i].openInterest, b.openInterest);
        // The settlement belongs to the contract and not to the bar, so every record repeats the
        // same figure.
        EXPECT_EQ(records[i].preSettle, 35864000);
    }
}

TEST_F(StreamEncoders, OrderQueuesComeBidThenAskWithTheirOrders)
{
    sim::OrderQueue bid;
    sim::OrderQueue ask;
    ASSERT_TRUE(sim::SimExchange::instance().orderQueues("600000", 1, bid, ask));
    sim::MarketBatch batch;
    batch.kind = sim::DataKind::OrderQueue;
    batch.queues = {bid, ask};
    std::vector<char> bytes;
    ASSERT_EQ(encoderOf(0, MDAPI_SUBDATA_ORDER_QUEUE).encode(batch, bytes), 2);
    const auto records = recordsOf<MDAPI_OrderQueue>(bytes);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].side, 'B');
    EXPECT_EQ(records[1].side, 'A');
    // Side and level are characters, so the best level is '1' and not the number 1.
    EXPECT_EQ(records[0].level, '1');
    EXPECT_EQ(records[0].price, static_cast<std::uint32_t>(bid.price));
    EXPECT_EQ(records[1].totalOrders, static_cast<std::uint32_t>(ask.totalOrders));
    // The disclosed count is the number of single volumes listed, while totalOrders comes from the
    // queue's own total. The ASSERT keeps the loop from comparing orders that were not sent.
    ASSERT_EQ(records[0].disclosedOrders, bid.volumes.size());
    for (std::size_t i = 0; i < bid.volumes.size(); ++i)
        EXPECT_EQ(records[0].orders[i], static_cast<std::uint32_t>(bid.volumes[i]));
}

// One call of bookValue; expected is price times quantity, in price units.
struct BookCase
{
    const char* what;
    std::int64_t quantity;
    std::int64_t fallback;
    double expected;
};

TEST(ETFArbCalculator, BookValueWalksTheLevelsAndTakesTheRestAtTheFallback)
{
    // The third level is empty and must add nothing; what the first two cannot fill goes to the
    // fallback. For 400 shares that is 1,000,000 + 2,020,000 + 100 * 11000 = 4,120,000. The
    // fallback of 99999 in the first two cases would show at once if it were used.
    const std::int64_t prices[3] = {10000, 10100, 0};
    const std::int64_t volumes[3] = {100, 200, 0};
    const BookCase cases[] = {
        {"within the best level", 50, 99999, 50.0 * 10000},
        {"over two levels", 250, 99999, 100.0 * 10000 + 150.0 * 10100},
        {"more than the book", 400, 11000, 100.0 * 10000 + 200.0 * 10100 + 100.0 * 11000},
        {"nothing", 0, 11000, 0},
    };
    for (const BookCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(quotewire::ETFArbCalculator::bookValue(prices, volumes, 3, c.quantity, c.fallback), c.expected);
    }
    const std::int64_t empty[3] = {0, 0, 0};
    // With no book at all, the whole quantity is valued at the fallback: 10 * 5000.
    EXPECT_DOUBLE_EQ(quotewire::ETFArbCalculator::bookValue(empty, empty, 3, 10, 5000), 50000.0);
}

// Prices one unit both ways. The premium side sells the ETF and buys the basket, the discount side
// buys the ETF and sells the basket. The basket has one component that is traded and one that is
// settled in cash, so each way of valuing a line enters the sums.
TEST(ETFArbCalculator, FiguresOfOneCreationUnit)
{
    sim::EtfBasket basket;
    basket.code = "510999";
    basket.market = 1;
    basket.creationUnit = 1000;
    basket.estimatedCash = 100.0;
    sim::EtfComponent traded;
    traded.code = "600000";
    traded.market = 1;
    traded.quantity = 300;
    traded.cashFlag = sim::kCashAllowed;
    traded.premiumRatio = 0.10;
    traded.discountRatio = 0.10;
    sim::EtfComponent cash;
    cash.code = "000001";
    cash.market = 0;
    cash.quantity = 100;
    cash.cashFlag = sim::kCashMust;
    // Creation and redemption amounts differ, so a mix-up of the two sides would change the
    // result.
    cash.creationAmount = 1200.0;
    cash.redemptionAmount = 1150.0;
    basket.components = {traded, cash};

    sim::Snapshot etf;
    etf.code = "510999";
    etf.market = 1;
    etf.date = 20240603;
    etf.time = 93501000;
    etf.last = 30000;
    etf.iopv = 29950;
    etf.bidPrice[0] = 30000;   // 3.0000 yuan
    etf.bidVolume[0] = 1000;
    etf.askPrice[0] = 30100;
    etf.askVolume[0] = 600;    // the rest of the unit at the last price
    sim::Snapshot stock;
    stock.code = "600000";
    stock.market = 1;
    stock.last = 80000;
    stock.askPrice[0] = 80100;
    stock.askVolume[0] = 200;  // 100 shares short: substituted at last x 1.10
    stock.bidPrice[0] = 79900;
    stock.bidVolume[0] = 1000;
    sim::Snapshot mustCash;    // the must-substitute component moved 2.5 % since yesterday
    mustCash.code = "000001";
    mustCash.market = 0;
    mustCash.prevClose = 120000;
    mustCash.last = 123000;
    // The keys are code plus market, as codeKey builds them: 600000 in market 1 is 6000001.
    const std::map<std::string, sim::Snapshot> books{{"6000001", stock}, {"0000010", mustCash}};
    // Returns false and leaves out untouched when the instrument is unknown; compute has to pass
    // that on as a failure.
    const auto snapshotOf = [&](const std::string& code, int market, sim::Snapshot& out) {
        auto it = books.find(sim::codeKey(code, market));
        if (it == books.end())
            return false;
        out = it->second;
        return true;
    };
    // The first rate is charged on the ETF and the stock trades of both sides, the second on stock
    // sales alone. The third enters none of the expected figures below.
    const quotewire::ETFArbCalculator::Rates rates{0.001, 0.0005, 0.92};

    MDAPI_ETFArbMonitor r;
    ASSERT_TRUE(quotewire::ETFArbCalculator::compute(basket, etf, snapshotOf, rates, r));
    const double etfSold = 1000.0 * 30000;
    const double etfBought = 600.0 * 30100 + 400.0 * 30000;
    // 200 shares at the ask and 100 substituted at 88000 make 16,020,000 + 8,800,000 = 24,820,000.
    const double bought = 200.0 * 80100 + 100.0 * 88000;
    const double sold = 300.0 * 79900;
    const double cashUnit = 100.0 * 10000;
    EXPECT_EQ(r.market, 1);
    EXPECT_STREQ(r.code, "510999");
    EXPECT_EQ(r.time, 93501000);
    EXPECT_EQ(r.premiumEtfValue, std::llround(etfSold));
    EXPECT_EQ(r.premiumBasketValue, std::llround(bought + 1200.0 * 10000 + cashUnit)) << "with the cash component";
    // 0.001 * (30,000,000 + 24,820,000) = 54,820. The discount cost is 54,030 + 11,985 = 66,015.
    // Both are whole, so rounding each figure on its own cannot upset the sums checked at the end;
    // other inputs could be off by one.
    EXPECT_EQ(r.premiumCost, std::llround(0.001 * (etfSold + bought)));
    EXPECT_EQ(r.premiumProfit, std::llround(etfSold - (bought + 12000000.0) - cashUnit - 0.001 * (etfSold + bought)));
    EXPECT_EQ(r.discountEtfValue, std::llround(etfBought));
    EXPECT_EQ(r.discountBasketValue, std::llround(sold + 1150.0 * 10000 + cashUnit));
    EXPECT_EQ(r.discountCost, std::llround(0.001 * (etfBought + sold) + 0.0005 * sold));
    EXPECT_EQ(r.discountProfit,
              std::llround(sold + 11500000.0 + cashUnit - etfBought - (0.001 * (etfBought + sold) + 0.0005 * sold)));
    // The move is (123000 - 120000) / 120000 = 2.5 %, and 2.5 % of the 1200 yuan creation amount
    // is 30 yuan, or 300,000 in price units.
    EXPECT_EQ(r.cashSubstitutionEffect, std::llround(1200.0 * 2.5 / 100 * 10000)) << "the ninth figure";
    // The profits are the two sides' difference less the fees.
    EXPECT_EQ(r.premiumProfit, r.premiumEtfValue - r.premiumBasketValue - r.premiumCost);
    EXPECT_EQ(r.discountProfit, r.discountBasketValue - r.discountEtfValue - r.discountCost);

    // A traded component without a book gives no figures rather than wrong ones.
    basket.components[0].code = "600001";
    // The changed code has no entry in books, so the lookup fails and compute must return false.
    EXPECT_FALSE(quotewire::ETFArbCalculator::compute(basket, etf, snapshotOf, rates, r));
}

TEST(ETFArbCalculator, ARefundTypeLineCountsItsSharesNotItsDeposit)
{
    // one cross-market refund line of 1,000 shares at 10.00, listed with its 10 % deposit
    sim::EtfBasket basket;
    basket.code = "510998";
    basket.market = 1;
    basket.creationUnit = 1000;
    sim::EtfComponent refund;
    refund.code = "000002";
    refund.market = 0;
    refund.quantity = 1000;
    refund.cashFlag = sim::kCashCrossRefund;
    refund.premiumRatio = 0.10;
    // Equals 1000 shares * 10.00 * 1.10. Counting this amount would give a basket of 110,000,000
    // instead of 100,000,000.
    refund.creationAmount = 11000.0;
    refund.redemptionAmount = 10000.0;
    basket.components = {refund};
    sim::Snapshot etf;
    etf.code = "510998";
    etf.market = 1;
    // Bid, ask and last are equal and the quantity covers the whole unit, so with zero rates any
    // profit other than 0 comes from the basket's value.
    etf.bidPrice[0] = etf.askPrice[0] = etf.last = 100000;
    etf.bidVolume[0] = etf.askVolume[0] = 1000;
    sim::Snapshot stock;
    stock.code = "000002";
    stock.market = 0;
    stock.prevClose = 99000;
    stock.last = 100000;
    const quotewire::ETFArbCalculator::Rates rates{0, 0, 1};
    // Captures stock by reference, so the later change of its last price is seen by the next
    // compute without a new lookup.
    const auto snapshotOf = [&](const std::string& code, int, sim::Snapshot& out) {
        out = stock;
        return code == "000002";
    };
    MDAPI_ETFArbMonitor r;
    ASSERT_TRUE(quotewire::ETFArbCalculator::compute(basket, etf, snapshotOf, rates, r));
    EXPECT_EQ(r.premiumBasketValue, 1000LL * 100000);
    EXPECT_EQ(r.discountBasketValue, 1000LL * 100000);
    EXPECT_EQ(r.premiumProfit, 0) << "ETF and shares at the same price";
    EXPECT_EQ(r.discountProfit, 0);
    // no trade yet: the previous close
    stock.last = 0;
    ASSERT_TRUE(quotewire::ETFArbCalculator::compute(basket, etf, snapshotOf, rates, r));
    // With last at 0 the line is valued at prevClose, 1000 * 99000 = 99,000,000, and not at
    // nothing.
    EXPECT_EQ(r.premiumBasketValue, 1000LL * 99000);
    // a must-substitute line still pays its amount
    basket.components[0].cashFlag = sim::kCashCrossMust;
    ASSERT_TRUE(quotewire::ETFArbCalculator::compute(basket, etf, snapshotOf, rates, r));
    // The last price is still 0 here, yet the basket is worth 110,000,000: this kind of line
    // depends on the amount and not on the stock's price.
    EXPECT_EQ(r.premiumBasketValue, std::llround(11000.0 * 10000));
}

TEST_F(StreamEncoders, EtfFiguresComeForEtfsOnly)
{
    sim::SimExchange& venue = sim::SimExchange::instance();
    sim::MarketBatch batch;
    // The plain stock stands between the two ETFs, so skipping it must not end the run. The
    // encoder may return fewer records than snapshots, and they have to be matched by code, not by
    // position.
    batch.snapshots = venue.snapshots({{"510300", 1}, {"600000", 1}, {"510050", 1}});
    ASSERT_EQ(batch.snapshots.size(), 3u);
    std::vector<char> bytes;
    ASSERT_EQ(encoderOf(0, MDAPI_SUBDATA_ETF_MONITOR).encode(batch, bytes), 2);
    const auto records = recordsOf<MDAPI_ETFArbMonitor>(bytes);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_STREQ(records[0].code, "510300");
    EXPECT_STREQ(records[1].code, "510050");
    // The prices come from the simulated exchange, so signs and relations are checked here; exact
    // figures are left to the calculator tests.
    for (const MDAPI_ETFArbMonitor& r : records) {
        SCOPED_TRACE(r.code);
        EXPECT_GT(r.premiumEtfValue, 0);
        EXPECT_GT(r.premiumBasketValue, 0);
        EXPECT_GT(r.discountEtfValue, r.premiumEtfValue) << "buying the unit costs more than selling it brings";
        EXPECT_GT(r.premiumCost, 0);
        // A loose lower bound: the two sides trade at different prices, so their costs are not
        // expected to be equal.
        EXPECT_GT(r.discountCost, r.premiumCost / 2);
        EXPECT_GT(r.premiumBasketValue, 0);
    }
}
