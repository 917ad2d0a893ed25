/*
 * Checks that ticks of indices and options are first fetched as history and then kept up to date
 * by a subscription, without gaps or repeats where the two meet. Ask registers a code and triggers
 * the history request, which SeriesRequestsOf shows; the subscription appears once the history has
 * arrived during Step. Read returns the cached ticks, and their times are compared with the
 * exchange's own list. After a reconnect the same path runs again, this time started by the
 * server's fast timer with one batch request.
 */
#include "SeriesCacheFixture.h"

#include "include/TickRecords.h"
#include "platform/quotewire/MDApiStockSeries.h"

#include <algorithm>

namespace {

// The request-and-subscribe tick caches of indices (stock server) and options (option server).
class IndexTickCache : public SeriesCacheFixture
{
protected:
    // Each code is placed at codeOffset in a record of 88 bytes, and Send gets the same 88. Index
    // requests use offset 16; the option test passes 0, and Read must be given the same offset as
    // Ask.
    int Ask(CTZ_DCMarketServer* server, int dataType, AnswerReceiver& window, const std::vector<Code>& codes,
            int codeOffset = 16)
    {
        std::vector<char> bytes = CodeRecords(codes, 88, codeOffset);
        return Send(server, dataType, window.handle(), bytes, static_cast<int>(codes.size()), 88);
    }

    std::vector<TickRecord> Read(CTZ_DCMarketServer* server, int dataType, const Code& code, int codeOffset = 16)
    {
        std::vector<char> bytes = CodeRecords({code}, 88, codeOffset);
        return Get<TickRecord>(server, dataType, bytes, 1);
    }

    // Keeps the order of the records, so comparing two such lists finds missing, repeated and
    // misplaced ticks alike.
    static std::vector<int> Times(const std::vector<TickRecord>& records)
    {
        std::vector<int> times;
        for (const TickRecord& r : records)
            times.push_back(+r.time);
        return times;
    }

    static std::vector<int> ExchangeTimes(const char* code, int market)
    {
        std::vector<int> times;
        for (const sim::Tick& t : sim::SimExchange::instance().ticks(code, market))
            times.push_back(t.time);
        return times;
    }

    // Joins the keys of the server's subscriptions and sorts them, so the order of subscribing
    // does not matter. A key held by two subscriptions appears twice. How many subscriptions there
    // are has to be checked separately.
    static std::vector<std::string> SubscribedKeys(CTZ_DCMarketServer* server)
    {
        std::vector<std::string> keys;
        for (const auto& codes : Subscriptions(server))
            keys.insert(keys.end(), codes.begin(), codes.end());
        std::sort(keys.begin(), keys.end());
        return keys;
    }
};

constexpr int INDEX_TICK = DATATYPE_INDEX_TICK;
constexpr int TICK = DATATYPE_TICK;

} // namespace

TEST_F(IndexTickCache, HistoryIsFollowedBySubscriptionFromTheLastTicksTime)
{
    CTZ_DCMarketServer* server = LoggedInServer(TZDCMARKET_STOCK);
    ASSERT_NE(server, nullptr);
    // Logging starts before the request because the subscription's start time is later looked up
    // in the logged text.
    StartLog();
    // Lets the exchange produce ticks before anyone asks, so that there is a history to fetch.
    Step(20000);
    AnswerReceiver first;
    AnswerReceiver second;
    ASSERT_EQ(Ask(server, INDEX_TICK, first, {{"000001", 1}, {"600000", 7}}), 0);
    Deliver();
    EXPECT_TRUE(first.answers.empty()) << "a new index is told when its history comes";
    auto requests = SeriesRequestsOf(server);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].subDataType, MDAPI_SUBDATA_INDEX_TICK);
    // The tag carries the handle of the asking window, which ties the answer to that window. The
    // batch request after a reconnect uses MDAPI_BATCH_TAG instead.
    EXPECT_EQ(requests[0].tag, static_cast<std::int64_t>(first.handle()));
    EXPECT_EQ(requests[0].codeKeys, (std::vector<std::string>{"0000011"})) << "only Shenzhen and Shanghai codes";
    // A window's own request leaves both times at 0, unlike the batch request after a reconnect,
    // which names a range.
    EXPECT_EQ(requests[0].startTime, 0);
    EXPECT_EQ(requests[0].endTime, 0);

    Step(SITE_DELAY_MS);
    Deliver();
    EXPECT_EQ(first.answers.size(), 1u) << "the history goes to the window that asked";
    const std::vector<int> history = ExchangeTimes("000001", 1);
    ASSERT_FALSE(history.empty());
    EXPECT_EQ(Times(Read(server, INDEX_TICK, {"000001", 1})), history);
    EXPECT_EQ(SubscribedKeys(server), (std::vector<std::string>{"0000011"}));
    const std::string line = "订阅指数分笔数据:订阅类型[0]数据类型[5]时间[" + std::to_string(history.back())
                             + "]市场[-1]代码[000001]";
    EXPECT_TRUE(LoggedText().contains(line.c_str())) << "subscribed from the last history tick's time";

    ASSERT_EQ(Ask(server, INDEX_TICK, second, {{"000001", 1}}), 0);
    Deliver();
    EXPECT_EQ(second.answers.size(), 1u) << "a known index is told at once";
    EXPECT_EQ(SeriesRequestsOf(server).size(), 1u) << "and not asked for again";

    Forget({&first, &second});
    Step(10000);
    Deliver();
    EXPECT_FALSE(first.answers.empty());
    EXPECT_FALSE(second.answers.empty());
    const auto records = Read(server, INDEX_TICK, {"000001", 1});
    // The exchange's list now holds the ticks of the history and those of the last 10 s. A
    // subscription starting too late would leave a gap here, and one whose first tick was stored
    // twice would give a repeat.
    EXPECT_EQ(Times(records), ExchangeTimes("000001", 1)) << "history and pushes, without gaps or repeats";
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(win32::gbkToUtf8(records.back().name), "上证指数");
    EXPECT_EQ(records.back().market, 1);
    const sim::Tick last = sim::SimExchange::instance().ticks("000001", 1).back();
    EXPECT_EQ(records.back().totalVolume, last.totalVolume);
    EXPECT_DOUBLE_EQ(records.back().totalTurnover, last.totalAmount);
}

TEST_F(IndexTickCache, ReconnectAsksForTheWholeDayAgainAndSubscribesAnew)
{
    CTZ_DCMarketServer* server = LoggedInServer(TZDCMARKET_STOCK);
    ASSERT_NE(server, nullptr);
    Step(5000);
    AnswerReceiver window;
    ASSERT_EQ(Ask(server, INDEX_TICK, window, {{"000001", 1}, {"399001", 0}}), 0);
    Step(SITE_DELAY_MS);
    ASSERT_FALSE(Read(server, INDEX_TICK, {"000001", 1}).empty());
    // Forgets the requests made so far, so that the one found below must stem from the reconnect.
    quotewire::SeriesRequests::instance().clearReceived();
    Forget({&window});

    Reconnect(server);
    Deliver();
    EXPECT_FALSE(window.answers.empty()) << "the window hears that its ticks were dropped";
    // The batch request is sent from the fast timer, so it has to run before the requests are
    // looked at.
    RunFast(server, 500);
    const auto requests = SeriesRequestsOf(server);
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().tag, MDAPI_BATCH_TAG);
    EXPECT_EQ(requests.back().startTime, 90000000);
    EXPECT_EQ(requests.back().endTime, 160000000);
    // Both indices are in one request, although they are of different markets.
    EXPECT_EQ(requests.back().codeKeys, (std::vector<std::string>{"0000011", "3990010"}));

    Step(SITE_DELAY_MS);
    // The cached ticks were dropped with the link, so this equality shows that the batch brought
    // the whole list back, including the ticks from before the break.
    EXPECT_EQ(Times(Read(server, INDEX_TICK, {"000001", 1})), ExchangeTimes("000001", 1));
    EXPECT_EQ(SubscribedKeys(server), (std::vector<std::string>{"0000011", "3990010"}));
    EXPECT_EQ(Subscriptions(server).size(), 1u) << "one new subscription";
}

TEST_F(IndexTickCache, IndexTickRecordsCarryTheTotalsAndNoPrice)
{
    CTZ_DCMarketServer* server = LoggedInServer(TZDCMARKET_STOCK);
    ASSERT_NE(server, nullptr);
    auto tick = ApiRecord<MDAPI_IndexTick>("000001", 1, 93000500);
    tick.reserved28 = 0x5A5A5A5A;   // the API record's alignment gap holds whatever it held
    tick.totalTurnover = 123456789.25;
    tick.totalVolume = 987654321012LL;
    // The record is pushed without any request or window, which keeps history and subscription out
    // of this test.
    PushRecords(server, 4, 1, 0, Bytes(std::vector<MDAPI_IndexTick>{tick}), sizeof(tick));

    const auto records = Read(server, INDEX_TICK, {"000001", 1});
    ASSERT_EQ(records.size(), 1u);
    const TickRecord& r = records[0];
    EXPECT_STREQ(r.code, "000001");
    EXPECT_EQ(r.time, 93000500);
    // Had the filler in reserved28 been copied along, it would show up here as a price.
    EXPECT_EQ(r.price, 0u) << "byte 88 carries no field";
    EXPECT_DOUBLE_EQ(r.totalTurnover, 123456789.25);
    EXPECT_EQ(r.totalVolume, 987654321012LL);
    EXPECT_EQ(r.volume, 0u);
    EXPECT_EQ(r.innerVolume, 0);
    EXPECT_EQ(win32::gbkToUtf8(r.name), "上证指数");
    // A push is no answer to a request: nothing gets subscribed for it.
    EXPECT_TRUE(Subscriptions(server).empty());
}

TEST_F(IndexTickCache, OptionTicksAreAskedForByTheOptionCodeAndCarryTheTradingCode)
{
    CTZ_DCMarketServer* server = LoggedInServer(TZDCMARKET_OPTION);
    ASSERT_NE(server, nullptr);
    Step(20000);
    AnswerReceiver window;
    AnswerReceiver stockWindow;
    // The call returns 0 for the stock code as well, so the number of requests below is what tells
    // the two asks apart.
    ASSERT_EQ(Ask(server, TICK, stockWindow, {{"600000", 1}}, 0), 0);
    ASSERT_EQ(Ask(server, TICK, window, {{"10007001", 6}}, 0), 0);
    auto requests = SeriesRequestsOf(server);
    ASSERT_EQ(requests.size(), 1u) << "a stock code asks for nothing";
    Deliver();
    EXPECT_TRUE(stockWindow.answers.empty()) << "and is told nothing";
    EXPECT_EQ(requests[0].marketType, 2);
    EXPECT_EQ(requests[0].subDataType, MDAPI_SUBDATA_TICK);
    EXPECT_EQ(requests[0].codeKeys, (std::vector<std::string>{"100070016"}));

    Step(SITE_DELAY_MS);
    // The first step brings the history and with it the subscription; these 5 s add pushed ticks
    // on top.
    Step(5000);
    Deliver();
    EXPECT_FALSE(window.answers.empty());
    EXPECT_EQ(SubscribedKeys(server), (std::vector<std::string>{"100070016"}));
    const auto records = Read(server, TICK, {"10007001", 6}, 0);
    EXPECT_EQ(Times(records), ExchangeTimes("10007001", 6));
    ASSERT_FALSE(records.empty());
    const sim::Tick last = sim::SimExchange::instance().ticks("10007001", 6).back();
    // An option has two codes: the one it was asked for by is in optionCode, while code holds the
    // trading code.
    EXPECT_STREQ(records.back().optionCode, "10007001");
    EXPECT_STREQ(records.back().code, "510050C2406M02450");
    EXPECT_EQ(win32::gbkToUtf8(records.back().name), "50ETF购6月2450");
    EXPECT_EQ(records.back().market, 6);
    EXPECT_EQ(records.back().price, static_cast<std::uint32_t>(last.price));
    EXPECT_EQ(records.back().openInterestChange, last.openInterestChange);
    // For options the field innerVolume carries the open interest, not a volume.
    EXPECT_EQ(records.back().innerVolume, last.openInterest);

    quotewire::SeriesRequests::instance().clearReceived();
    Reconnect(server);
    RunFast(server, 500);
    requests = SeriesRequestsOf(server);
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().tag, MDAPI_BATCH_TAG);
    EXPECT_EQ(requests.back().startTime, 90000000);
    EXPECT_EQ(requests.back().endTime, 160000000);
    Step(SITE_DELAY_MS);
    // After the reconnect the option is read by the same code and offset, and its list must again
    // match the exchange from the first tick on.
    EXPECT_EQ(Times(Read(server, TICK, {"10007001", 6}, 0)), ExchangeTimes("10007001", 6));
}
