/*
 * Checks the stock server's tick and trade caches from the outside, on a simulated exchange, by
 * asking for codes, feeding data and reading the stored series back. Data gets in by two ways: a
 * test subscribes with Ask and lets simulated time run, or it hands made-up records to the server
 * with PushTicks and PushTrades. Read then copies a series out, while AnswerReceiver windows
 * record who was told about it. Posted answers are counted after Deliver has processed them. The
 * tests work on the one logged-in server that SetUp leaves in m_server.
 */
#include "SeriesCacheFixture.h"

#include "include/TickRecords.h"
#include "platform/quotewire/MDApiStockSeries.h"
#include "quotefeed/maintain/CMaintianStkTickTrans.h"
#include "quotefeed/maintain/CMaintianStkTrans.h"

#include <algorithm>
#include <memory>
#include <set>

namespace {

constexpr int TICK = DATATYPE_TICK;
constexpr int TRADE = DATATYPE_STOCK_TRANS;

// The stock server's subscribe-only caches: stock ticks and trade by trade.
class StockTickCache : public SeriesCacheFixture
{
protected:
    // The base set-up has to come first, because LoggedInServer finds its server through the
    // factory installed there. A failed ASSERT in SetUp makes googletest skip the test body, so
    // the tests use m_server without checking it again.
    void SetUp() override
    {
        SeriesCacheFixture::SetUp();
        m_server = LoggedInServer(TZDCMARKET_STOCK);
        ASSERT_NE(m_server, nullptr);
    }

    // Returns what Send returns, 0 when the request is accepted. recordSize is both the spacing of
    // the records built and the size announced in the head, so the two agree here; a test that
    // wants them to differ calls Send itself.
    int Ask(int dataType, AnswerReceiver& window, const std::vector<Code>& codes, int recordSize = 88)
    {
        std::vector<char> bytes = CodeRecords(codes, recordSize);
        return Send(m_server, dataType, window.handle(), bytes, static_cast<int>(codes.size()), recordSize);
    }

    // Record must be the layout the cache of dataType hands out, since Get copies the bytes
    // without a check. An empty vector can mean a refusal or no records; result tells the two
    // apart.
    template <class Record>
    std::vector<Record> Read(int dataType, const Code& code, int* result = nullptr)
    {
        std::vector<char> bytes = CodeRecords({code}, 88);
        return Get<Record>(m_server, dataType, bytes, 1, result);
    }

    // Joins the codes of the server's subscriptions and sorts them, so a test need not know their
    // order. A key is the code text followed by the market: 600000 on market 1 is "6000001".
    // Repeats are kept, so a code subscribed twice would show up twice and fail the comparison.
    std::vector<std::string> SubscribedKeys()
    {
        std::vector<std::string> keys;
        for (const auto& codes : Subscriptions(m_server))
            keys.insert(keys.end(), codes.begin(), codes.end());
        std::sort(keys.begin(), keys.end());
        return keys;
    }

    // The two side volumes are shifted by 1000 and 2000 so that swapped fields would show: volume
    // 3 gives 1003 inner and 2003 outer. tickIndex repeats the time.
    static MDAPI_StockTick Tick(const char* code, int time, std::int64_t volume)
    {
        auto t = ApiRecord<MDAPI_StockTick>(code, 1, time);
        t.price = 72800;
        t.volume = volume;
        t.riseFlag = '1';
        t.tickFlag = '2';
        t.tradeSide = 'S';
        t.tickIndex = time;
        t.innerVolume = 1000 + volume;
        t.outerVolume = 2000 + volume;
        return t;
    }

    // The numbers are derived from index, so trades with different indexes differ in several
    // fields. Index 5 gives price 72805, ask order 50, bid order 51, volume 500 and amount 3640.
    // Two calls with the same arguments stand for the same trade coming twice.
    static MDAPI_StockTrans Trade(int time, std::uint32_t index)
    {
        auto t = ApiRecord<MDAPI_StockTrans>("600000", 1, time);
        t.tradeIndex = index;
        t.price = 72800 + index;
        t.askOrderIndex = 10 * index;
        t.bidOrderIndex = 10 * index + 1;
        t.volume = 100 * index;
        t.amount = 7.28 * 100 * index;
        t.side = 'B';
        t.kind = 'F';
        t.functionCode = '0';
        t.channel = 2011;
        t.value84 = 77;
        return t;
    }

    // PushRecords waits until the delivery has settled, so a Read may follow at once. The stride
    // is the size of one API record, which makes the record count equal to ticks.size().
    void PushTicks(const std::vector<MDAPI_StockTick>& ticks)
    {
        PushRecords(m_server, 3, 1, 0, Bytes(ticks), sizeof(MDAPI_StockTick));
    }

    // Goes the same way as PushTicks, but under another kind and sub kind, which is what steers
    // the records to the trade cache.
    void PushTrades(const std::vector<MDAPI_StockTrans>& trades)
    {
        PushRecords(m_server, 11, 0, 0, Bytes(trades), sizeof(MDAPI_StockTrans));
    }

    // The cast is unchecked and relies on the cache registered under TICK being of this class. A
    // null pointer stays null through it, so the caller tests the result.
    CMaintianStkTickTrans* TickCache()
    {
        return static_cast<CMaintianStkTickTrans*>(m_server->FindMaintian(TICK));
    }

    // Set in SetUp for each test, as googletest builds a new fixture object for each one. Nothing
    // in this class deletes it.
    CTZ_DCMarketServer* m_server = nullptr;
};

// The unary plus yields a plain value. push_back takes a reference, and a reference must not be
// bound to a field of a packed record; the EXPECT lines below use the plus for the same reason.
template <class Record>
std::vector<int> Times(const std::vector<Record>& records)
{
    std::vector<int> times;
    for (const auto& r : records)
        times.push_back(+r.time);   // the records are packed
    return times;
}

} // namespace

TEST_F(StockTickCache, NewCodesAreSubscribedAndKnownOnesAnsweredAtOnce)
{
    // The exchange trades for five seconds before anybody asks. Those earlier ticks must not turn
    // up in the series later.
    Step(5000);
    AnswerReceiver first;
    AnswerReceiver second;
    ASSERT_EQ(Ask(TICK, first, {{"600000", 1}}), 0);
    ASSERT_EQ(Ask(TICK, second, {{"600000", 1}, {"000001", 0}}), 0);
    // No simulated time passes between the requests and this call, so no tick can have arrived.
    // The single answer to the second window is therefore due to 600000, which the first request
    // had already made known.
    Deliver();
    EXPECT_TRUE(first.answers.empty()) << "a new code is told when its ticks come";
    EXPECT_EQ(second.answers.size(), 1u) << "a known code is told at once";
    // The second window's new code is added once the opening answer names the subscription.
    Step(SITE_DELAY_MS);
    EXPECT_EQ(SubscribedKeys(), (std::vector<std::string>{"0000010", "6000001"}));
    EXPECT_EQ(Subscriptions(m_server).size(), 1u) << "codes are added to the one subscription";

    // The subscription is in place by now, so ticks stamped later than this moment are the ones
    // expected in the cache.
    const int from = sim::SimExchange::instance().timeOfDay();
    Step(SITE_DELAY_MS);
    Step(10000);
    Deliver();
    ASSERT_FALSE(first.answers.empty());
    EXPECT_EQ(+first.answers.back().id, TICK);
    EXPECT_GT(second.answers.size(), 1u);

    std::vector<int> pushed;
    for (const sim::Tick& t : sim::SimExchange::instance().ticks("600000", 1)) {
        if (t.time > from)
            pushed.push_back(t.time);
    }
    const auto records = Read<TickRecord>(TICK, {"600000", 1});
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(Times(records), pushed) << "the pushed ticks in arrival order";
    const sim::Tick last = sim::SimExchange::instance().ticks("600000", 1).back();
    // The record holds 32 bits of volume, so the exchange's wider number is cut down the same way
    // before comparing. The inner and outer volumes are compared whole.
    EXPECT_EQ(records.back().volume, static_cast<std::uint32_t>(last.volume));
    EXPECT_EQ(records.back().innerVolume, last.innerVolume);
    EXPECT_EQ(records.back().outerVolume, last.outerVolume);
    EXPECT_EQ(win32::gbkToUtf8(records.back().name), "浦发银行");
    EXPECT_EQ(records.back().market, 1);
}

TEST_F(StockTickCache, The101stTickPushesOutTheOldest)
{
    std::vector<MDAPI_StockTick> ticks;
    // The times run from 93000000 for i = 0 to 93100000 for i = 100, and the volumes from 1 to
    // 101, so each tick can be told by its time.
    for (int i = 0; i < 101; ++i)
        ticks.push_back(Tick("600000", 93000000 + i * 1000, i + 1));
    PushTicks(ticks);

    const auto records = Read<TickRecord>(TICK, {"600000", 1});
    ASSERT_EQ(records.size(), 100u);
    EXPECT_EQ(records.front().time, 93001000) << "the first tick is gone";
    EXPECT_EQ(records.back().time, 93100000);

    // One more tick moves the front by exactly one, from 93001000 to 93002000. Its volume of 200
    // occurs nowhere in the first batch, so the last record must be this tick.
    PushTicks({Tick("600000", 93101000, 200)});
    const auto after = Read<TickRecord>(TICK, {"600000", 1});
    ASSERT_EQ(after.size(), 100u);
    EXPECT_EQ(after.front().time, 93002000);
    EXPECT_EQ(after.back().volume, 200u);
}

TEST_F(StockTickCache, TickRecordsCarryTheApiFieldsAndTheCodeTable)
{
    // The volume is 2^32 + 7, which leaves 7 in a 32-bit field. The inner volume, 4294968303, must
    // come through uncut.
    auto big = Tick("600000", 93500000, 4294967296LL + 7);
    PushTicks({big, Tick("999998", 93500000, 3)});

    const auto records = Read<TickRecord>(TICK, {"600000", 1});
    ASSERT_EQ(records.size(), 1u);
    const TickRecord& r = records[0];
    EXPECT_STREQ(r.code, "600000");
    EXPECT_EQ(r.time, 93500000);
    EXPECT_EQ(r.price, 72800u);
    EXPECT_EQ(r.volume, 7u) << "the low 32 bits of the volume";
    EXPECT_EQ(r.riseFlag, '1');
    EXPECT_EQ(r.tickFlag, '2');
    EXPECT_EQ(r.priceDirection, 0);
    EXPECT_EQ(r.tradeSide, 'S');
    // Tick puts 93500000 into both time and tickIndex, so this number is expected whichever of the
    // two the field is filled from.
    EXPECT_EQ(r.value100, 93500000);
    EXPECT_EQ(r.innerVolume, 1000 + big.volume);
    EXPECT_EQ(r.outerVolume, 2000 + big.volume);
    EXPECT_EQ(r.totalVolume, 0);
    EXPECT_EQ(std::string(r.optionCode), "");

    // Name and market come from the code table and not from the pushed record: this tick was
    // pushed with market 1 and still reads back as 0. It is found under market 1 all the same, so
    // the lookup uses the pushed market.
    const auto unknown = Read<TickRecord>(TICK, {"999998", 1});
    ASSERT_EQ(unknown.size(), 1u);
    EXPECT_STREQ(unknown[0].name, "");
    EXPECT_EQ(unknown[0].market, 0) << "a code the table lacks has no market";

    // A code for which no tick was pushed gives -1, not 0 with an empty series.
    int result = 0;
    EXPECT_TRUE(Read<TickRecord>(TICK, {"600004", 1}, &result).empty());
    EXPECT_EQ(result, -1);
}

TEST_F(StockTickCache, TradesOfOneTimeAreAllKeptAndOnlyExactRepeatsDropped)
{
    AnswerReceiver window;
    ASSERT_EQ(Ask(TRADE, window, {{"600000", 1}}), 0);
    // Clears whatever the request itself caused, so that the counts below start with the first
    // push.
    Forget({&window});
    // Times 1000, 1000, 999, 1001: the second 1000 is another trade; then the first comes again.
    const MDAPI_StockTrans first = Trade(1000, 1);
    // Trades are ordered by time, and those of equal time keep their order of arrival. Index 3
    // goes in front of 1 and 2, index 4 to the end, and the repeated first is dropped, which
    // leaves the indexes 3, 1, 2, 4. The window hears once for the whole push, not once per trade.
    PushTrades({first, Trade(1000, 2), Trade(999, 3), Trade(1001, 4), first});
    Deliver();
    EXPECT_EQ(window.answers.size(), 1u);

    const auto records = Read<StockTransRecord>(TRADE, {"600000", 1});
    EXPECT_EQ(Times(records), (std::vector<int>{999, 1000, 1000, 1001}));
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(+records[1].tradeIndex, 1u);
    EXPECT_EQ(+records[2].tradeIndex, 2u);

    // An answer whose every trade is a repeat still tells the code's windows.
    PushTrades({first});
    Deliver();
    EXPECT_EQ(window.answers.size(), 2u);
    EXPECT_EQ(Read<StockTransRecord>(TRADE, {"600000", 1}).size(), 4u);
}

TEST_F(StockTickCache, TradeRecordsCarryTheApiValuesAtTheirPlaces)
{
    // Trade supplies the values checked below. The second record has just a code, market and time
    // set through ApiRecord, enough to test a code the table lacks.
    PushTrades({Trade(93000100, 5), ApiRecord<MDAPI_StockTrans>("999998", 1, 93000100)});
    const auto records = Read<StockTransRecord>(TRADE, {"600000", 1});
    ASSERT_EQ(records.size(), 1u);
    const StockTransRecord& r = records[0];
    EXPECT_STREQ(r.code, "600000");
    EXPECT_EQ(win32::gbkToUtf8(r.name), "浦发银行");
    EXPECT_EQ(+r.market, 1);
    EXPECT_EQ(+r.date, 20240603);
    EXPECT_EQ(+r.time, 93000100);
    EXPECT_EQ(+r.tradeIndex, 5u);
    EXPECT_EQ(+r.price, 72805u);
    EXPECT_EQ(+r.volume, 500);
    EXPECT_DOUBLE_EQ(+r.amount, 7.28 * 500);
    EXPECT_EQ(+r.side, 'B');
    EXPECT_EQ(+r.askOrderIndex, 50u);
    EXPECT_EQ(+r.bidOrderIndex, 51u);
    EXPECT_EQ(+r.kind, 'F');
    EXPECT_EQ(+r.functionCode, '0');
    EXPECT_EQ(+r.channel, 2011);
    EXPECT_EQ(+r.value135, 77);
    // These checks are on byte offsets and not on named fields, so the record is viewed as raw
    // bytes. The first 16 bytes and bytes 76 to 79 must be zero.
    const char* bytes = reinterpret_cast<const char*>(&r);
    EXPECT_TRUE(std::all_of(bytes, bytes + 16, [](char c) { return c == 0; }));
    EXPECT_TRUE(std::all_of(bytes + 76, bytes + 80, [](char c) { return c == 0; }));

    const auto unknown = Read<StockTransRecord>(TRADE, {"999998", 1});
    ASSERT_EQ(unknown.size(), 1u);
    EXPECT_STREQ(unknown[0].name, "");
    EXPECT_EQ(+unknown[0].market, 0);
}

TEST_F(StockTickCache, LiveTradesStayInTimeOrderWithEveryTradeOnce)
{
    AnswerReceiver window;
    ASSERT_EQ(Ask(TRADE, window, {{"600000", 1}}), 0);
    Step(SITE_DELAY_MS);
    Step(20000);
    Deliver();
    EXPECT_FALSE(window.answers.empty());
    const auto records = Read<StockTransRecord>(TRADE, {"600000", 1});
    // With fewer than two records the order check in the loop would compare nothing and pass
    // without proving anything.
    ASSERT_GT(records.size(), 1u);
    EXPECT_LE(records.size(), CMaintianStkTrans::TRADE_LIMIT);
    // A set drops equal values, so it ends up as large as the series only if no trade index occurs
    // twice.
    std::set<std::uint32_t> indexes;
    for (std::size_t i = 0; i < records.size(); ++i) {
        indexes.insert(+records[i].tradeIndex);
        if (i > 0) {
            EXPECT_LE(+records[i - 1].time, +records[i].time);
        }
    }
    EXPECT_EQ(indexes.size(), records.size()) << "trades of one time are distinct trades";
}

TEST_F(StockTickCache, DeadWindowsCodesAreCancelledAndTheirTicksDropped)
{
    AnswerReceiver keeper;
    // Held by pointer so that this window can be destroyed in the middle of the test while the
    // other one lives on.
    auto leaver = std::make_unique<AnswerReceiver>();
    ASSERT_EQ(Ask(TICK, keeper, {{"600000", 1}}), 0);
    ASSERT_EQ(Ask(TICK, *leaver, {{"600004", 1}}), 0);
    Step(SITE_DELAY_MS);
    Step(5000);
    // Shows that the series existed before the window died; otherwise finding it empty afterwards
    // would prove nothing.
    ASSERT_FALSE(Read<TickRecord>(TICK, {"600004", 1}).empty());
    leaver.reset();

    // The slow timer is called by hand instead of waiting for it. The step after it gives the
    // cancellation time to reach the site.
    m_server->OnSlowTimer();
    Step(SITE_DELAY_MS);
    EXPECT_EQ(SubscribedKeys(), (std::vector<std::string>{"6000001"}));
    int result = 0;
    EXPECT_TRUE(Read<TickRecord>(TICK, {"600004", 1}, &result).empty());
    EXPECT_EQ(result, -1);
    EXPECT_FALSE(Read<TickRecord>(TICK, {"600000", 1}).empty());
}

TEST_F(StockTickCache, ReconnectTellsEveryWindowAndSubscribesEveryCodeAgain)
{
    AnswerReceiver window;
    ASSERT_EQ(Ask(TICK, window, {{"600000", 1}, {"600004", 1}}), 0);
    Step(SITE_DELAY_MS);
    Step(5000);
    ASSERT_FALSE(Read<TickRecord>(TICK, {"600000", 1}).empty());
    // From here on an empty answer list means silence since the reconnect, because everything
    // heard earlier is cleared.
    Forget({&window});

    Reconnect(m_server);
    Deliver();
    EXPECT_FALSE(window.answers.empty()) << "the window hears of the reconnect";
    RunFast(m_server, 500);
    EXPECT_EQ(SubscribedKeys(), (std::vector<std::string>{"6000001", "6000041"}));
    EXPECT_EQ(Subscriptions(m_server).size(), 1u);
    Step(5000);
    EXPECT_FALSE(Read<TickRecord>(TICK, {"600000", 1}).empty());
}

TEST_F(StockTickCache, WhatTradedDuringAnOutageReachesTheSeriesWithoutHoleOrRepeat)
{
    AnswerReceiver window;
    ASSERT_EQ(Ask(TICK, window, {{"600000", 1}}), 0);
    ASSERT_EQ(Ask(TRADE, window, {{"600000", 1}}), 0);
    Step(SITE_DELAY_MS);
    Step(3000);
    // These copies mark how far each series had got before the link was lost. The checks at the
    // end use their last records to prove that the final series reach back past the outage.
    const auto ticksBefore = Read<TickRecord>(TICK, {"600000", 1});
    const auto tradesBefore = Read<StockTransRecord>(TRADE, {"600000", 1});
    ASSERT_FALSE(ticksBefore.empty());
    ASSERT_FALSE(tradesBefore.empty());

    // The site goes and comes back four seconds later; the exchange trades on meanwhile.
    const int index = m_server->CurrentIndex();
    SetSiteUp(index, false);
    Step(4000);
    SetSiteUp(index, true);
    ASSERT_TRUE(StepUntilConnected(m_server));
    // The order matters: the link must be up before login, and the caches need the fast run after
    // login to subscribe again and fetch what they missed. The two seconds that follow add live
    // data behind it.
    LogIn(m_server);
    RunFast(m_server, 1000);
    Step(2000);
    Deliver();

    // The series end as the exchange's own records of the code do: nothing missing, nothing twice.
    const auto ticks = Read<TickRecord>(TICK, {"600000", 1});
    const std::vector<sim::Tick> venueTicks = sim::SimExchange::instance().ticks("600000", 1);
    ASSERT_GE(venueTicks.size(), ticks.size());
    ASSERT_GT(ticks.size(), 10u);
    // What came before the outage is still there, and what came during it too.
    EXPECT_LE(+ticks.front().time, +ticksBefore.back().time);
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        // The series are lined up at their ends, since the cache may hold fewer ticks than the
        // exchange. With 50 on the exchange and 30 cached, cached tick 0 is compared with exchange
        // tick 20 and cached 29 with 49. A hole or a repeat shifts the rest and fails.
        const sim::Tick& expected = venueTicks[venueTicks.size() - ticks.size() + i];
        SCOPED_TRACE(i);
        EXPECT_EQ(+ticks[i].time, expected.time);
        EXPECT_EQ(+ticks[i].volume, static_cast<std::uint32_t>(expected.volume));
    }
    const auto trades = Read<StockTransRecord>(TRADE, {"600000", 1});
    const std::vector<sim::TradeRecord> venueTrades = sim::SimExchange::instance().trades("600000", 1);
    ASSERT_GE(venueTrades.size(), trades.size());
    ASSERT_GT(trades.size(), 10u);
    EXPECT_LE(+trades.front().tradeIndex, +tradesBefore.back().tradeIndex);
    for (std::size_t i = 0; i < trades.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(+trades[i].tradeIndex,
                  static_cast<std::uint32_t>(venueTrades[venueTrades.size() - trades.size() + i].index));
    }
}

TEST_F(StockTickCache, FailedCodeOfASubscriptionAnswerIsSentAgainAfterTenSeconds)
{
    AnswerReceiver window;
    ASSERT_EQ(Ask(TICK, window, {{"600000", 1}}), 0);
    Step(SITE_DELAY_MS);
    RunFast(m_server, 10500);   // the retry clock has passed 10 s since the cache was made
    CMaintianStkTickTrans* cache = TickCache();
    ASSERT_NE(cache, nullptr);
    // The answer carries the cache's own identity and names the code as failed, which puts it on
    // the retry list.
    PushSubscriptionAnswer(m_server, MDAPI_SUBDATA_TICK, cache->Identity(), MDAPI_SUB_ADD, {{"600000", 1}});
    ASSERT_EQ(cache->RetryKeys().size(), 1u);
    // A quarter of a second is enough here, since the ten seconds had already passed before the
    // failure came.
    RunFast(m_server, 250);
    EXPECT_TRUE(cache->RetryKeys().empty());

    // The next failure waits the 10 s from this retry.
    PushSubscriptionAnswer(m_server, MDAPI_SUBDATA_TICK, cache->Identity(), MDAPI_SUB_ADD, {{"600000", 1}});
    // The retry happened somewhere within the 250 ms run above, so at most 9750 ms have passed
    // after this run, still under ten seconds. The 750 ms that follow bring it to at least 10250
    // ms.
    RunFast(m_server, 9500);
    EXPECT_EQ(cache->RetryKeys().size(), 1u) << "not before 10 s";
    RunFast(m_server, 750);
    EXPECT_TRUE(cache->RetryKeys().empty());
    // The code is listed once even after two retries, so sending it again does not double the
    // subscription.
    EXPECT_EQ(SubscribedKeys(), (std::vector<std::string>{"6000001"}));
}

TEST_F(StockTickCache, ACodeStrideBeyondAnyCodeRecordIsRefused)
{
    // Two records 88 bytes apart, announced as a megabyte each: the second would be read far
    // past the caller's list.
    AnswerReceiver window;
    for (int dataType : {TICK, TRADE}) {
        SCOPED_TRACE(dataType);
        std::vector<char> bytes = CodeRecords({{"600000", 1}, {"000001", 0}}, 88);
        // The buffer holds 176 bytes, while the announced size would put the second record at
        // offset 1048576. The 137 in the next call is refused too, so the limit is not just a
        // guard against huge values.
        EXPECT_EQ(Send(m_server, dataType, window.handle(), bytes, 2, 1 << 20), -1);
        EXPECT_EQ(Send(m_server, dataType, window.handle(), bytes, 2, 137), -1);
    }
    Deliver();
    EXPECT_TRUE(SubscribedKeys().empty()) << "nothing registered or subscribed";
}
