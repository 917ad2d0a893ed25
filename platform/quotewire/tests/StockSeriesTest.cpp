/*
 * Checks the series records of the quote API in two stages. The first tests take ticks, trades,
 * orders and minute bars from the simulated exchange, run them through the push encoders and
 * compare the API records with their source. The later ones send requests through a connected
 * service: the exchange is stepped past the site's delay, onData stores the answer in g_heard, and
 * the test reads it from there. Both stages use the one exchange instance, so each fixture resets
 * it under a manual clock before its test runs.
 */
#include "platform/quotewire/MDApi.h"
#include "platform/quotewire/MDApiStockSeries.h"
#include "EncoderTestKit.h"
#include "platform/quotewire/simulation/PushEncoder.h"
#include "platform/quotewire/QuoteWireTesting.h"
#include "platform/quotewire/simulation/SeriesRequests.h"
#include "platform/simexchange/SimExchange.h"
#include "platform/win32/Clock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using encodertest::EncoderCase;
using encodertest::encoderOf;
using encodertest::recordsOf;

// Encodes one batch and reads the bytes back as Record. The returned count times sizeof(Record)
// must equal the byte length, so 3 stock ticks of 64 bytes must give 192. A mismatch means the
// test names a Record of another size than the encoder writes.
template <class Record>
std::vector<Record> encode(int marketType, int subDataType, const sim::MarketBatch& batch)
{
    std::vector<char> bytes;
    const int count = encoderOf(marketType, subDataType).encode(batch, bytes);
    EXPECT_EQ(bytes.size(), static_cast<std::size_t>(count) * sizeof(Record));
    return recordsOf<Record>(bytes);
}

// Each kind answers under the API kind and sub-kind by which its server routes it to its cache.
const EncoderCase encoderCases[] = {
    {0, MDAPI_SUBDATA_TICK, 3, 1, sim::DataKind::Tick, 64},
    {0, MDAPI_SUBDATA_INDEX_TICK, 4, 1, sim::DataKind::Tick, 48},
    {0, MDAPI_SUBDATA_STOCK_TRANS, 11, 0, sim::DataKind::Trade, 88},
    {0, MDAPI_SUBDATA_STOCK_ORDER, 14, 0, sim::DataKind::Order, 44},
    {0, MDAPI_SUBDATA_MINUTE, 1, 1, sim::DataKind::MinuteBar, 104},
    {0, MDAPI_SUBDATA_INDEX_MINUTE, 2, 1, sim::DataKind::MinuteBar, 64},
    {2, MDAPI_SUBDATA_TICK, 3, 1, sim::DataKind::Tick, 72},
    {2, MDAPI_SUBDATA_MINUTE, 1, 1, sim::DataKind::MinuteBar, 80},
    {3, MDAPI_SUBDATA_MINUTE, 1, 1, sim::DataKind::MinuteBar, 64},
};

// The exchange in deterministic mode, moved on a few minutes so that every kind has data.
class StockSeriesEncoders : public ::testing::Test
{
protected:
    // The scoped clock is in place before the settings are built from it and the exchange is
    // reset. If the ASSERT fails, gtest skips the test body but still runs TearDown.
    void SetUp() override
    {
        m_scoped = std::make_unique<win32::ScopedClock>(&m_clock);
        sim::SimSettings settings = encodertest::steppedSettings(m_clock);
        ASSERT_TRUE(sim::SimExchange::instance().reset(settings));
        sim::SimExchange::instance().step(3 * 60 * 1000);
    }

    void TearDown() override { m_scoped.reset(); }

    // Declared before m_scoped, which is given its address. Members are destroyed in reverse
    // order, so the clock outlives the scope that points to it.
    win32::ManualClock m_clock{5000000};
    std::unique_ptr<win32::ScopedClock> m_scoped;
};

} // namespace

TEST(StockSeriesEncoderKinds, EachKindAnswersUnderTheApiKindItsServerRoutes)
{
    // Each row gives market type, sub data type, API kind, API sub-kind, source data kind and
    // record size in bytes. The request tests below expect some of the same kinds (4/1, 14/0,
    // 2/1), so a changed row may need a change there too.
    encodertest::expectEncoderKinds(encoderCases);
}

TEST_F(StockSeriesEncoders, StockIndexAndOptionTicksCarryTheirFields)
{
    sim::SimExchange& venue = sim::SimExchange::instance();
    sim::MarketBatch batch;
    batch.ticks = venue.ticks("600000", 1);
    ASSERT_FALSE(batch.ticks.empty());
    const auto stock = encode<MDAPI_StockTick>(0, MDAPI_SUBDATA_TICK, batch);
    ASSERT_EQ(stock.size(), batch.ticks.size());
    // Refers into batch.ticks and must not be used once the list is assigned again for the index.
    // Comparing the last elements after the size check also shows that the encoder keeps the order
    // of the ticks.
    const sim::Tick& t = batch.ticks.back();
    const MDAPI_StockTick& s = stock.back();
    EXPECT_EQ(s.market, 1);
    EXPECT_STREQ(s.code, "600000");
    EXPECT_EQ(s.date, t.date);
    EXPECT_EQ(s.time, t.time);
    EXPECT_EQ(s.price, static_cast<std::uint32_t>(t.price));
    EXPECT_EQ(s.volume, t.volume);
    EXPECT_EQ(s.tradeSide, t.side);
    EXPECT_EQ(s.tickIndex, t.index);
    EXPECT_EQ(s.innerVolume, t.innerVolume);
    EXPECT_EQ(s.outerVolume, t.outerVolume);

    // A code is unique only together with its market: 000001 is read as an index in market 1 here.
    batch.ticks = venue.ticks("000001", 1);
    ASSERT_FALSE(batch.ticks.empty());
    const auto index = encode<MDAPI_IndexTick>(0, MDAPI_SUBDATA_INDEX_TICK, batch);
    ASSERT_EQ(index.size(), batch.ticks.size());
    EXPECT_EQ(index.back().time, batch.ticks.back().time);
    EXPECT_EQ(index.back().totalVolume, batch.ticks.back().totalVolume);
    EXPECT_DOUBLE_EQ(index.back().totalTurnover, batch.ticks.back().totalAmount);
    // A reserved field has to leave the encoder as zero, not as whatever the memory held before.
    EXPECT_EQ(index.back().reserved28, 0);

    batch.ticks = venue.ticks("10007001", 6);
    ASSERT_FALSE(batch.ticks.empty());
    const auto option = encode<MDAPI_OptionTick>(2, MDAPI_SUBDATA_TICK, batch);
    ASSERT_EQ(option.size(), batch.ticks.size());
    EXPECT_EQ(option.back().market, 6);
    EXPECT_EQ(option.back().openInterestChange, batch.ticks.back().openInterestChange);
    EXPECT_EQ(option.back().openInterest, batch.ticks.back().openInterest);
    EXPECT_EQ(option.back().tickIndex, batch.ticks.back().index);
}

TEST_F(StockSeriesEncoders, TradesAndOrdersCarryTheirNumbersPricesAndSides)
{
    sim::SimExchange& venue = sim::SimExchange::instance();
    sim::MarketBatch batch;
    // Both lists are filled in the one batch, and the sub data type alone decides which one is
    // encoded. The size checks would fail if records of the other list came out as well.
    batch.trades = venue.trades("600000", 1);
    batch.orders = venue.orderRecords("600000", 1);
    ASSERT_FALSE(batch.trades.empty());
    ASSERT_FALSE(batch.orders.empty());

    const auto trades = encode<MDAPI_StockTrans>(0, MDAPI_SUBDATA_STOCK_TRANS, batch);
    ASSERT_EQ(trades.size(), batch.trades.size());
    const sim::TradeRecord& t = batch.trades.back();
    EXPECT_STREQ(trades.back().code, "600000");
    EXPECT_EQ(trades.back().time, t.time);
    EXPECT_EQ(trades.back().tradeIndex, static_cast<std::uint32_t>(t.index));
    EXPECT_EQ(trades.back().price, static_cast<std::uint32_t>(t.price));
    EXPECT_EQ(trades.back().volume, t.volume);
    EXPECT_DOUBLE_EQ(trades.back().amount, t.amount);
    EXPECT_EQ(trades.back().side, t.side);
    EXPECT_EQ(trades.back().kind, t.kind);
    EXPECT_EQ(trades.back().bidOrderIndex, static_cast<std::uint32_t>(t.buyOrderIndex));
    EXPECT_EQ(trades.back().askOrderIndex, static_cast<std::uint32_t>(t.sellOrderIndex));

    const auto orders = encode<MDAPI_StockOrder>(0, MDAPI_SUBDATA_STOCK_ORDER, batch);
    ASSERT_EQ(orders.size(), batch.orders.size());
    const sim::OrderRecord& o = batch.orders.back();
    EXPECT_EQ(orders.back().time, o.time);
    EXPECT_EQ(orders.back().orderIndex, static_cast<std::uint32_t>(o.index));
    EXPECT_EQ(orders.back().price, static_cast<std::uint32_t>(o.price));
    EXPECT_EQ(orders.back().volume, static_cast<std::uint32_t>(o.volume));
    // The type travels in orderKind and the side in orderCode, so the field names do not match the
    // source one to one.
    EXPECT_EQ(orders.back().orderKind, o.type);
    EXPECT_EQ(orders.back().orderCode, o.side);
}

TEST_F(StockSeriesEncoders, MinutesOfEachClassCarryTheBars)
{
    sim::SimExchange& venue = sim::SimExchange::instance();
    sim::MarketBatch batch;
    batch.bars = venue.minuteBars("600000", 1);
    // The first bar is the one compared below, whereas the tick tests compare the last element.
    ASSERT_GE(batch.bars.size(), 2u);
    const sim::MinuteBar& b = batch.bars.front();
    const auto stock = encode<MDAPI_StockMin>(0, MDAPI_SUBDATA_MINUTE, batch);
    ASSERT_EQ(stock.size(), batch.bars.size());
    EXPECT_EQ(stock.front().time, b.time);
    EXPECT_EQ(stock.front().prevClose, b.prevClose);
    EXPECT_EQ(stock.front().latest, b.close);
    EXPECT_EQ(stock.front().totalVolume, b.totalVolume);
    EXPECT_DOUBLE_EQ(stock.front().totalAmount, b.totalAmount);
    // The change is derived from two fields of the bar and may be negative: a close of 99500 after
    // a previous close of 100000 gives -500.
    EXPECT_EQ(stock.front().change, b.close - b.prevClose);

    batch.bars = venue.minuteBars("000001", 1);
    ASSERT_FALSE(batch.bars.empty());
    const auto index = encode<MDAPI_IndexMin>(0, MDAPI_SUBDATA_INDEX_MINUTE, batch);
    EXPECT_EQ(index.front().latest, batch.bars.front().close);
    // The index record's volume holds the running total of the bar, not the volume of that minute.
    EXPECT_EQ(index.front().volume, batch.bars.front().totalVolume);

    batch.bars = venue.minuteBars("10007001", 6);
    ASSERT_FALSE(batch.bars.empty());
    // The batch is given bars only, so the expected settlement price comes from the exchange's
    // snapshot of the same option.
    sim::Snapshot snapshot;
    ASSERT_TRUE(venue.snapshot("10007001", 6, snapshot));
    const auto option = encode<MDAPI_OptionMin>(2, MDAPI_SUBDATA_MINUTE, batch);
    EXPECT_EQ(option.front().openInterest, batch.bars.front().openInterest);
    EXPECT_EQ(option.front().preSettle, snapshot.prevSettle);
    EXPECT_EQ(option.front().latest, batch.bars.front().close);

    batch.bars = venue.minuteBars("00700", 8);
    ASSERT_FALSE(batch.bars.empty());
    const auto hk = encode<MDAPI_HKStockMin>(3, MDAPI_SUBDATA_MINUTE, batch);
    EXPECT_EQ(hk.front().market, 8);
    EXPECT_EQ(hk.front().close, batch.bars.front().close);
    EXPECT_EQ(hk.front().prevClose, batch.bars.front().prevClose);
}

namespace {

// One group of a series answer, its records kept as bytes.
struct Group
{
    // Takes the requestId of the answer's block, which is the tag the caller put into the request.
    std::int64_t tag = 0;
    std::vector<std::string> noData;
    std::uint32_t stride = 0;
    std::vector<char> records;
};

struct SeriesAnswer
{
    int apiKind = -1;
    int subKind = -1;
    std::vector<Group> groups;
};

struct Heard
{
    // Guards answers, which onData fills while the test reads or clears it. Lock it for every
    // access.
    std::mutex mutex;
    std::vector<SeriesAnswer> answers;
};

// Global because the callback is a plain function registered without a context. It outlives each
// test, so SetUp has to empty it.
Heard g_heard;

// Copies each answer into values the test owns, so nothing in g_heard points into the API's
// buffers. Login and subscription answers are dropped, which lets the tests count just the answers
// to their own requests.
void onData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data, const char*, int, void*)
{
    if (!head || !layout || !data || head->apiKind == MDAPI_KIND_LOGIN || head->apiKind == MDAPI_KIND_SUBSCRIBE)
        return;
    SeriesAnswer answer;
    answer.apiKind = head->apiKind;
    answer.subKind = head->subKind;
    for (std::uint32_t g = 0; g < layout->groupCount; ++g) {
        MDAPI_SeriesGroup block;
        // Groups are stepped by the stride given in the layout, not by sizeof, and copied with
        // memcpy so that the block need not be aligned.
        std::memcpy(&block, data + g * layout->groupStride, sizeof(block));
        Group group;
        group.tag = block.requestId;
        group.stride = block.recordStride;
        for (int i = 0; i < block.noDataCount; ++i)
            group.noData.push_back(sim::codeKey(block.noDataCodes[i].code, block.noDataCodes[i].market));
        // A group without records keeps an empty vector. Otherwise the length is count times
        // stride: 20 orders of 44 bytes are 880 bytes.
        if (block.records)
            group.records.assign(block.records, block.records + block.recordCount * block.recordStride);
        answer.groups.push_back(group);
    }
    // The answer is built in locals first, so the lock is held just for the append.
    std::lock_guard<std::mutex> guard(g_heard.mutex);
    g_heard.answers.push_back(answer);
}

MarketCodeItem item(const char* code, int market)
{
    // Zeroed before the fields are set, so whatever is not assigned here goes into the request as
    // zero.
    MarketCodeItem it;
    std::memset(&it, 0, sizeof(it));
    it.market = market;
    std::strncpy(it.code, code, sizeof(it.code));
    return it;
}

// The request borrows the vector's memory: items must stay alive and unchanged for as long as the
// request is used, so pass a named vector and not a temporary. Zero for start, end and limit asks
// for everything. The minute test uses the same helper for its MinuteRequest.
TickHistoryRequest history(std::int64_t tag, const std::vector<MarketCodeItem>& items, int start = 0, int end = 0,
                           int limit = 0)
{
    TickHistoryRequest r;
    std::memset(&r, 0, sizeof(r));
    r.tag = tag;
    r.items = items.empty() ? nullptr : items.data();
    r.count = static_cast<int>(items.size());
    r.startTime = start;
    r.endTime = end;
    // Has to follow the memset, which would wipe the limit again.
    SetRecordLimit(r, limit);
    return r;
}

// A connected service of the API on the exchange, moved on ten minutes.
class StockSeriesRequests : public ::testing::Test
{
protected:
    static constexpr int PORT = 7951;
    static constexpr int DELAY_MS = 10;

    // The order matters. The site must exist before the service connects to it, and the callback
    // is registered before the API starts. Connecting takes the site's delay, so the status is
    // checked after settling and stepping DELAY_MS. The received requests and heard answers are
    // cleared last, so that a test sees only its own.
    void SetUp() override
    {
        m_scoped = std::make_unique<win32::ScopedClock>(&m_clock);
        sim::SimSettings settings = encodertest::steppedSettings(m_clock);
        sim::Site site;
        site.address = "127.0.0.1";
        site.port = PORT;
        site.name = "逐笔站点";
        site.delayMs = DELAY_MS;
        site.up = true;
        site.markets = {0, 1, 6, 7, 8};
        settings.sites = {site};
        ASSERT_TRUE(sim::SimExchange::instance().reset(settings));
        MDApi_RegisterCallback(MDAPI_CALLBACK_DATA, &onData, nullptr);
        ASSERT_EQ(MDApi_Start(), 0);
        m_service = MDApi_CreateService(nullptr);
        ASSERT_TRUE(MDApi_ConnectService(m_service, "127.0.0.1", PORT, false, ""));
        ASSERT_TRUE(quotewire::testing::settle());
        step(DELAY_MS);
        ASSERT_EQ(MDApi_GetServiceStatus(m_service), MDAPI_STATUS_CONNECTED);
        step(10 * 60 * 1000);
        quotewire::SeriesRequests::instance().clearReceived();
        std::lock_guard<std::mutex> guard(g_heard.mutex);
        g_heard.answers.clear();
    }

    // The API is stopped and settled while the callback is still registered, and the clock is
    // released last, after everything that may read it.
    void TearDown() override
    {
        MDApi_Stop();
        quotewire::testing::settle();
        MDApi_RegisterCallback(MDAPI_CALLBACK_DATA, static_cast<MDApi_DataCallback>(nullptr), nullptr);
        m_scoped.reset();
    }

    // Moves the exchange on and waits for the API to settle, so answers that are due have arrived
    // on return. The ASSERT leaves just this helper on failure; the calling test goes on.
    void step(int ms)
    {
        sim::SimExchange::instance().step(ms);
        ASSERT_TRUE(quotewire::testing::settle());
    }

    // Returns a copy made under the lock, which the test can inspect while further answers arrive.
    std::vector<SeriesAnswer> answers()
    {
        std::lock_guard<std::mutex> guard(g_heard.mutex);
        return g_heard.answers;
    }

    win32::ManualClock m_clock{9000000};
    std::unique_ptr<win32::ScopedClock> m_scoped;
    int m_service = 0;
};

} // namespace

TEST_F(StockSeriesRequests, IndexTickHistoryAnswersWithIndexTicksUnderTheTag)
{
    const std::vector<MarketCodeItem> items{item("000001", 1), item("999998", 1)};
    const TickHistoryRequest request = history(4711, items);
    ASSERT_EQ(MDApi_ReqIndexTickTransaction(m_service, &request, 1), 0);
    step(DELAY_MS);

    const auto heard = answers();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].apiKind, 4);
    EXPECT_EQ(heard[0].subKind, 1);
    ASSERT_EQ(heard[0].groups.size(), 1u);
    const Group& group = heard[0].groups[0];
    EXPECT_EQ(group.tag, 4711);
    EXPECT_EQ(group.stride, sizeof(MDAPI_IndexTick));
    // Both codes are answered in one group. The unknown one is listed as code plus market, so
    // 999998 in market 1 becomes 9999981.
    EXPECT_EQ(group.noData, (std::vector<std::string>{"9999981"}));
    const auto ticks = recordsOf<MDAPI_IndexTick>(group.records);
    EXPECT_EQ(ticks.size(), sim::SimExchange::instance().ticks("000001", 1).size());
    const auto received = quotewire::SeriesRequests::instance().received(m_service);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].subDataType, MDAPI_SUBDATA_INDEX_TICK);
}

TEST_F(StockSeriesRequests, OrderHistoryHoldsTheLatestOrdersWithinTheTimesAndTheLimit)
{
    const std::vector<sim::OrderRecord> all = sim::SimExchange::instance().orderRecords("600000", 1);
    // More than 30 orders make sure the limit cuts something: with 31 orders in time order,
    // starting at index 5 leaves at least 26, and 6 of them must go. It also keeps end() - 20
    // below within the vector.
    ASSERT_GT(all.size(), 30u);
    const int start = all[5].time;
    std::vector<int> expected;
    for (const sim::OrderRecord& o : all) {
        // Both bounds are inclusive. Filtering by time rather than from index 5 also keeps earlier
        // orders that share the start time.
        if (o.time >= start && o.time <= 160000000)
            expected.push_back(o.time);
    }
    expected.erase(expected.begin(), expected.end() - 20);

    const std::vector<MarketCodeItem> items{item("600000", 1)};
    const TickHistoryRequest request = history(100000, items, start, 160000000, 20);
    const std::int32_t kind = MDAPI_MARKETDATA_ORDER;
    ASSERT_EQ(MDApi_ReqGetMarketData(m_service, &kind, &request), 0);
    step(DELAY_MS);

    const auto heard = answers();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].apiKind, 14);
    EXPECT_EQ(heard[0].subKind, 0);
    const Group& group = heard[0].groups.at(0);
    EXPECT_EQ(group.tag, 100000);
    std::vector<int> times;
    for (const MDAPI_StockOrder& o : recordsOf<MDAPI_StockOrder>(group.records))
        times.push_back(o.time);
    EXPECT_EQ(times, expected) << "the latest 20 orders of the times asked for, oldest first";
}

// Each call has one bad argument: an unsupported kind, no kind, no request. The step afterwards
// gives a wrongly sent request the time to be answered, so the empty lists show that nothing went
// out.
TEST_F(StockSeriesRequests, MarketDataOfAnotherKindOrWithoutRequestIsRefused)
{
    const std::vector<MarketCodeItem> items{item("600000", 1)};
    const TickHistoryRequest request = history(1, items);
    const std::int32_t otherKind = 3;
    const std::int32_t orders = MDAPI_MARKETDATA_ORDER;
    EXPECT_EQ(MDApi_ReqGetMarketData(m_service, &otherKind, &request), -1);
    EXPECT_EQ(MDApi_ReqGetMarketData(m_service, nullptr, &request), -1);
    EXPECT_EQ(MDApi_ReqGetMarketData(m_service, &orders, nullptr), -1);
    step(DELAY_MS);
    EXPECT_TRUE(answers().empty());
    EXPECT_TRUE(quotewire::SeriesRequests::instance().received(m_service).empty());
}

TEST_F(StockSeriesRequests, IndexMinutesAnswerUnderApiKindTwo)
{
    const std::vector<MarketCodeItem> items{item("000001", 1)};
    const MinuteRequest request = history(77, items);
    ASSERT_EQ(MDApi_ReqIndexMin(m_service, &request, 1), 0);
    step(DELAY_MS);

    const auto heard = answers();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].apiKind, 2);
    EXPECT_EQ(heard[0].subKind, 1);
    const auto points = recordsOf<MDAPI_IndexMin>(heard[0].groups.at(0).records);
    // Read after the last step, so the exchange has not moved on between the answer and this
    // comparison.
    const auto bars = sim::SimExchange::instance().minuteBars("000001", 1);
    ASSERT_EQ(points.size(), bars.size());
    EXPECT_EQ(points.back().time, bars.back().time);
}
