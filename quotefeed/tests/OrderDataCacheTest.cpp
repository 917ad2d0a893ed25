/*
 * Tests how the stock server's order cache builds a day's list of orders from a history request
 * and the pushes that follow it. Ask sends a window's request, Read copies out the stored orders
 * of one code, and PushOrders feeds hand-made orders in when exact times and numbers matter. The
 * tests cover the limit on stored orders, their sorting, the removal of repeats, and the rule that
 * the tag of an answer decides whether a subscription follows. Simulated time must be stepped and
 * Deliver called before a request's effects can be checked.
 */
#include "SeriesCacheFixture.h"

#include "include/TickRecords.h"
#include "platform/quotewire/MDApiStockSeries.h"
#include "quotefeed/maintain/CMaintianStkOrderData.h"

#include <algorithm>

namespace {

constexpr int ORDER = DATATYPE_STOCK_ORDER;

// The stock server's order-by-order cache: the day's orders are asked for, then subscribed.
class OrderDataCache : public SeriesCacheFixture
{
protected:
    void SetUp() override
    {
        SeriesCacheFixture::SetUp();
        m_server = LoggedInServer(TZDCMARKET_STOCK);
        ASSERT_NE(m_server, nullptr);
    }

    // The 76 is the size of one code record and is passed twice, once to lay the records out and
    // once to tell the server their stride. The two must agree.
    int Ask(AnswerReceiver& window, const std::vector<Code>& codes)
    {
        std::vector<char> bytes = CodeRecords(codes, 76);
        return Send(m_server, ORDER, window.handle(), bytes, static_cast<int>(codes.size()), 76);
    }

    // The optional result receives the return code of the call, for tests that need more than the
    // records.
    std::vector<StockOrderRecord> Read(const Code& code, int* result = nullptr)
    {
        std::vector<char> bytes = CodeRecords({code}, 76);
        return Get<StockOrderRecord>(m_server, ORDER, bytes, 1, result);
    }

    static std::vector<int> Times(const std::vector<StockOrderRecord>& records)
    {
        std::vector<int> times;
        for (const StockOrderRecord& r : records)
            times.push_back(+r.time);   // the records are packed
        return times;
    }

    static std::vector<std::uint32_t> Indexes(const std::vector<StockOrderRecord>& records)
    {
        std::vector<std::uint32_t> indexes;
        for (const StockOrderRecord& r : records)
            indexes.push_back(+r.orderIndex);
        return indexes;
    }

    // The numbers of the exchange's latest orders of a code, at most limit of them.
    static std::vector<std::uint32_t> LatestExchangeOrders(const char* code, int market, std::size_t limit)
    {
        std::vector<std::uint32_t> indexes;
        for (const sim::OrderRecord& o : sim::SimExchange::instance().orderRecords(code, market))
            indexes.push_back(static_cast<std::uint32_t>(o.index));
        // The oldest entries are at the front and are cut off. With 250 orders and a limit of 200,
        // the first 50 go.
        if (indexes.size() > limit)
            indexes.erase(indexes.begin(), indexes.end() - static_cast<std::ptrdiff_t>(limit));
        return indexes;
    }

    // The volume is derived from the index, so order 7 has volume 700 and a record can be traced
    // back to its order.
    static MDAPI_StockOrder Order(int time, std::uint32_t index, const char* code = "600000")
    {
        auto o = ApiRecord<MDAPI_StockOrder>(code, 1, time);
        o.orderIndex = index;
        o.price = 72800;
        o.volume = 100 * index;
        o.orderKind = '2';
        o.orderCode = '1';
        return o;
    }

    void PushOrders(const std::vector<MDAPI_StockOrder>& orders, std::int64_t tag = 0)
    {
        PushRecords(m_server, 14, 0, tag, Bytes(orders), sizeof(MDAPI_StockOrder));
    }

    CTZ_DCMarketServer* m_server = nullptr;
};

} // namespace

TEST_F(OrderDataCache, TheDaysLatestOrdersAreAskedForThenSubscribed)
{
    // Lets the exchange produce orders before the first request. Without more than the limit, the
    // next check fails and the trimming of the history would go untested.
    Step(10 * 60 * 1000);
    ASSERT_GT(sim::SimExchange::instance().orderRecords("600000", 1).size(), CMaintianStkOrderData::ORDER_LIMIT)
        << "more orders than the cache keeps";
    AnswerReceiver window;
    ASSERT_EQ(Ask(window, {{"600000", 1}}), 0);
    // Read before any simulated delay has passed, so this is the request as sent, with no answer
    // to it handled yet.
    const auto requests = SeriesRequestsOf(m_server);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].subDataType, MDAPI_SUBDATA_STOCK_ORDER);
    // The window's handle serves as the tag, which ties the answer to the window that asked.
    EXPECT_EQ(requests[0].tag, static_cast<std::int64_t>(window.handle()));
    EXPECT_EQ(requests[0].startTime, 90000000);
    EXPECT_EQ(requests[0].endTime, 160000000);

    Step(SITE_DELAY_MS);
    Deliver();
    EXPECT_EQ(window.answers.size(), 1u);
    EXPECT_EQ(Indexes(Read({"600000", 1})), LatestExchangeOrders("600000", 1, 200));
    EXPECT_EQ(Subscriptions(m_server).size(), 1u);

    // During this time the exchange makes new orders, which reach the cache through the
    // subscription. The list must again equal the exchange's latest 200.
    Step(20000);
    Deliver();
    EXPECT_GT(window.answers.size(), 1u);
    const auto records = Read({"600000", 1});
    ASSERT_EQ(records.size(), CMaintianStkOrderData::ORDER_LIMIT);
    EXPECT_EQ(Indexes(records), LatestExchangeOrders("600000", 1, 200)) << "pushes continue the history";
    const std::vector<int> times = Times(records);
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
}

TEST_F(OrderDataCache, The201stOrderPushesOutTheOldest)
{
    std::vector<MDAPI_StockOrder> orders;
    // Times rise by 10 with each order, so arrival order and time order agree and order 1 is the
    // oldest. Adding the 201st leaves numbers 2 to 201.
    for (int i = 0; i < 201; ++i)
        orders.push_back(Order(93000000 + i * 10, static_cast<std::uint32_t>(i + 1)));
    PushOrders(orders);
    const auto records = Read({"600000", 1});
    ASSERT_EQ(records.size(), 200u);
    EXPECT_EQ(+records.front().orderIndex, 2u);
    EXPECT_EQ(+records.back().orderIndex, 201u);
}

TEST_F(OrderDataCache, OrdersOfOneTimeAreAllKeptAndOnlyExactRepeatsDropped)
{
    const MDAPI_StockOrder first = Order(1000, 1);
    // Sorted by time, the order at 999 moves to the front and the one at 1001 to the end. The two
    // at 1000 differ in number, so both stay in order of arrival, while the second copy of the
    // first order is dropped.
    PushOrders({first, Order(1000, 2), Order(999, 3), Order(1001, 4), first});
    const auto records = Read({"600000", 1});
    EXPECT_EQ(Times(records), (std::vector<int>{999, 1000, 1000, 1001}));
    EXPECT_EQ(Indexes(records), (std::vector<std::uint32_t>{3, 1, 2, 4}));
}

TEST_F(OrderDataCache, OrderRecordsCarryTheApiFieldsAndTheCodeTable)
{
    // The second order has a code without an entry in the code table. It is stored under market 1
    // and found there, but comes out with an empty name and market 0.
    PushOrders({Order(93000100, 7), Order(93000100, 8, "999998")});
    const auto records = Read({"600000", 1});
    ASSERT_EQ(records.size(), 1u);
    const StockOrderRecord& r = records[0];
    EXPECT_EQ(+r.market, 1);
    EXPECT_STREQ(r.code, "600000");
    EXPECT_EQ(win32::gbkToUtf8(r.name), "浦发银行");
    EXPECT_EQ(+r.date, 20240603);
    EXPECT_EQ(+r.time, 93000100);
    EXPECT_EQ(+r.orderIndex, 7u);
    EXPECT_EQ(+r.price, 72800u);
    EXPECT_EQ(+r.volume, 700u);
    EXPECT_EQ(r.orderKind, '2');
    EXPECT_EQ(r.orderCode, '1');

    const auto unknown = Read({"999998", 1});
    ASSERT_EQ(unknown.size(), 1u);
    EXPECT_STREQ(unknown[0].name, "");
    EXPECT_EQ(+unknown[0].market, 0);
}

TEST_F(OrderDataCache, AnAnswerToAnotherTagIsStoredButLeadsToNoSubscription)
{
    AnswerReceiver window;
    ASSERT_EQ(Ask(window, {{"600004", 1}}), 0);
    Forget({&window});
    // The window asked for 600004, while this answer brings 600000 under a tag that is not the
    // window's handle.
    PushOrders({Order(93000100, 1)}, 4242);
    Deliver();
    EXPECT_EQ(Read({"600000", 1}).size(), 1u);
    EXPECT_TRUE(Subscriptions(m_server).empty());
    EXPECT_EQ(window.answers.size(), 1u) << "every window of the cache is told";
}

TEST_F(OrderDataCache, AFailedSubscriptionIsAskedForAgainUnderTheTagThatSubscribes)
{
    AnswerReceiver window;
    ASSERT_EQ(Ask(window, {{"600000", 1}}), 0);
    Step(SITE_DELAY_MS);
    RunFast(m_server, 10500);   // the retry clock has passed 10 s since the cache was made
    // Drops the requests recorded so far, so that the single one counted below can only be the
    // retry.
    quotewire::SeriesRequests::instance().clearReceived();
    // The log is started after the first subscription, so the line looked for at the end must come
    // from the second.
    StartLog();

    PushSubscriptionAnswer(m_server, MDAPI_SUBDATA_STOCK_ORDER, 0, MDAPI_SUB_ADD, {{"600000", 1}});
    RunFast(m_server, 250);
    const auto requests = SeriesRequestsOf(m_server);
    ASSERT_EQ(requests.size(), 1u);
    // The retry does not use the window's handle as its tag, unlike the first request. It covers
    // the same code and the same time range.
    EXPECT_EQ(requests[0].tag, MDAPI_BATCH_TAG);
    EXPECT_EQ(requests[0].codeKeys, (std::vector<std::string>{"6000001"}));
    EXPECT_EQ(requests[0].startTime, 90000000);
    EXPECT_EQ(requests[0].endTime, 160000000);

    Step(SITE_DELAY_MS);
    EXPECT_TRUE(LoggedText().contains(QString("订阅现货逐笔委托数据:订阅类型[1]数据类型[9]").toUtf8()))
        << "the retry's answer subscribes the code again";
}
