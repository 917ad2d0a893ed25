/*
 * Checks the caches of one-minute series that the stock, option and Hong Kong servers keep for
 * their callers. Typically a test logs a server in, asks for codes on behalf of a reply window,
 * steps the simulated exchange until the answer is in, and reads the held points back.
 * SeriesRequests records what went out to the API, so the tests can also check the codes, the tag
 * and the start time of a request. Further tests cover refreshing, a new trading day, failing
 * calls and a reconnect.
 */
#include "SeriesCacheFixture.h"

#include "include/MinuteRecords.h"
#include "platform/quotewire/MDApiStockSeries.h"

#include <algorithm>
#include <map>

namespace {

// Where a class's caller point holds what the tests read.
struct MinuteClass
{
    const char* name;
    TZDCMARKET_TYPE server;
    int dataType;
    int subDataType;
    const char* code;
    int market;
    // The caller's code records are handled as plain bytes: the code text starts at byte 0 and the
    // market number at marketOffset, and records follow each other every codeStride bytes.
    int codeStride;           // of the caller's code record
    int marketOffset;
    // Points are read as plain bytes too, so one test body can serve point types of 96, 136 and
    // 152 bytes.
    std::size_t pointSize;    // of the caller's point
    std::size_t nameAt;
    std::size_t marketAt;
    std::size_t timeAt;
    std::size_t latestAt;     // latest (close) price
    const char* codeName;
};

// Sizes and market offsets are written as numbers and not taken from the types, so a change in the
// layout that callers rely on makes the test fail. Stock and index share the server and the point
// type and differ in data type and in the sub data type sent to the API.
const MinuteClass minuteClasses[] = {
    {"stock", TZDCMARKET_STOCK, DATATYPE_STOCK_MIN, MDAPI_SUBDATA_MINUTE, "600000", 1, 72, 56, 136,
     offsetof(StockMinutePoint, name), offsetof(StockMinutePoint, market), offsetof(StockMinutePoint, time),
     offsetof(StockMinutePoint, latest), "浦发银行"},
    {"index", TZDCMARKET_STOCK, DATATYPE_INDEX_MIN, MDAPI_SUBDATA_INDEX_MINUTE, "000001", 1, 72, 56, 136,
     offsetof(StockMinutePoint, name), offsetof(StockMinutePoint, market), offsetof(StockMinutePoint, time),
     offsetof(StockMinutePoint, latest), "上证指数"},
    {"option", TZDCMARKET_OPTION, DATATYPE_OPTION_MIN, MDAPI_SUBDATA_MINUTE, "10007001", 6, 88, 72, 152,
     offsetof(OptionMinutePoint, name), offsetof(OptionMinutePoint, market), offsetof(OptionMinutePoint, time),
     offsetof(OptionMinutePoint, latest), "50ETF购6月2450"},
    {"hong kong", TZDCMARKET_HKSTOCK, DATATYPE_HKSTOCK_MIN, MDAPI_SUBDATA_MINUTE, "00700", 8, 72, 56, 96,
     offsetof(HKStockMinutePoint, name), offsetof(HKStockMinutePoint, market), offsetof(HKStockMinutePoint, time),
     offsetof(HKStockMinutePoint, close), "腾讯控股"},
};

template <class Value>
Value ValueAt(const std::vector<char>& bytes, std::size_t at)
{
    Value value{};
    // Copied out because a field at a given offset of a char buffer need not be aligned for its
    // type.
    std::memcpy(&value, bytes.data() + at, sizeof(value));
    return value;
}

constexpr int STOCK_MIN = DATATYPE_STOCK_MIN;

// The request-only minute caches of the stock, option and Hong Kong servers.
class MinuteCache : public SeriesCacheFixture
{
protected:
    CTZ_DCMarketServer* Server(TZDCMARKET_TYPE type)
    {
        // A server is made on the first call for its type and kept for the rest of the test. Tests
        // can therefore ask for it in each loop without creating it twice.
        auto it = m_loggedIn.find(type);
        if (it != m_loggedIn.end())
            return it->second;
        CTZ_DCMarketServer* server = LoggedInServer(type);
        m_loggedIn[type] = server;
        return server;
    }

    // For calls made straight to a cache, past Send. The record size is fixed at 72, so the head
    // fits stock code records and not the option's, which take 88.
    static MarketRequestHead Head(int dataType, HWND hwnd, int count)
    {
        MarketRequestHead head;
        std::memset(&head, 0, sizeof(head));
        head.size = MARKET_REQUEST_HEAD_SIZE;
        head.dataType = dataType;
        head.codeCount = count;
        head.recordSize = 72;
        head.replyWindow = hwnd;
        return head;
    }

    int AskStock(CTZ_DCMarketServer* server, HWND hwnd, const std::vector<Code>& codes)
    {
        std::vector<char> bytes = CodeRecords(codes, 72, 0, 56);
        return Send(server, STOCK_MIN, hwnd, bytes, static_cast<int>(codes.size()), 72);
    }

    std::vector<StockMinutePoint> ReadStock(CTZ_DCMarketServer* server, const Code& code, int* result = nullptr)
    {
        std::vector<char> bytes = CodeRecords({code}, 72, 0, 56);
        return Get<StockMinutePoint>(server, STOCK_MIN, bytes, 1, result);
    }

    static MDAPI_StockMin Point(int date, int time, int latest)
    {
        auto p = ApiRecord<MDAPI_StockMin>("600000", 1, time, date);
        p.latest = latest;
        // The volume is derived from the time, so a point can be told by it: 93100 gives 93100000.
        // The long long factor has the product computed in 64 bits.
        p.totalVolume = 1000LL * time;
        return p;
    }

    std::map<TZDCMARKET_TYPE, CTZ_DCMarketServer*> m_loggedIn;
};

} // namespace

TEST_F(MinuteCache, SeriesOfEachClassComeOutAsItsOwnPoints)
{
    // The servers are all logged in before the five minutes pass, so bars exist for each class by
    // the time its series is asked for.
    for (const MinuteClass& c : minuteClasses) {
        SCOPED_TRACE(c.name);
        CTZ_DCMarketServer* server = Server(c.server);
        ASSERT_NE(server, nullptr);
    }
    Step(5 * 60 * 1000);
    for (const MinuteClass& c : minuteClasses) {
        SCOPED_TRACE(c.name);
        CTZ_DCMarketServer* server = Server(c.server);
        // Stock and index use the same server: without clearing, the index round would count the
        // stock request as well and find two.
        quotewire::SeriesRequests::instance().clearReceived();
        AnswerReceiver window;
        // The second code carries market 7, which none of the four classes has; their markets are
        // 1, 6 and 8.
        std::vector<char> codes = CodeRecords({{c.code, c.market}, {"600000", 7}}, c.codeStride, 0, c.marketOffset);
        ASSERT_EQ(Send(server, c.dataType, window.handle(), codes, 2, c.codeStride), 0);
        const auto requests = SeriesRequestsOf(server);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].subDataType, c.subDataType);
        EXPECT_EQ(requests[0].tag, static_cast<std::int64_t>(window.handle()));
        EXPECT_EQ(requests[0].codeKeys, (std::vector<std::string>{c.code + std::to_string(c.market)}))
            << "a code of another market is skipped";
        // A code that is not held yet is asked for from start time 0, the whole series. A held one
        // is asked for from its first minute, as a later test shows.
        EXPECT_EQ(requests[0].startTime, 0);

        Step(SITE_DELAY_MS);
        Deliver();
        EXPECT_EQ(window.answers.size(), 1u);
        const std::vector<sim::MinuteBar> bars = sim::SimExchange::instance().minuteBars(c.code, c.market);
        ASSERT_FALSE(bars.empty());
        // Both codes are handed in here as well, yet the count must equal the bars of the first
        // one alone.
        const RawCopy copy = GetRaw(server, c.dataType, codes, c.pointSize);
        EXPECT_EQ(copy.result, 0);
        ASSERT_EQ(copy.count, static_cast<int>(bars.size()));
        for (std::size_t i = 0; i < bars.size(); ++i) {
            // Points lie one behind the other without gaps: with the Hong Kong size of 96, point 2
            // starts at byte 192.
            const std::size_t at = i * c.pointSize;
            EXPECT_EQ(ValueAt<std::int32_t>(copy.bytes, at + c.timeAt), bars[i].time);
            EXPECT_EQ(ValueAt<std::int32_t>(copy.bytes, at + c.latestAt), bars[i].close);
        }
        EXPECT_STREQ(copy.bytes.data(), c.code);
        EXPECT_EQ(win32::gbkToUtf8(copy.bytes.data() + c.nameAt), c.codeName);
        EXPECT_EQ(ValueAt<std::int32_t>(copy.bytes, c.marketAt), c.market);
    }
}

TEST_F(MinuteCache, OptionPointsCarryTheTradingCodeAndZerosBetween)
{
    CTZ_DCMarketServer* server = Server(TZDCMARKET_OPTION);
    ASSERT_NE(server, nullptr);
    Step(3 * 60 * 1000);
    AnswerReceiver window;
    std::vector<char> codes = CodeRecords({{"10007001", 6}}, 88, 0, 72);
    ASSERT_EQ(Send(server, DATATYPE_OPTION_MIN, window.handle(), codes, 1, 88), 0);
    Step(SITE_DELAY_MS);
    const auto points = Get<OptionMinutePoint>(server, DATATYPE_OPTION_MIN, codes, 1);
    ASSERT_FALSE(points.empty());
    sim::Snapshot snapshot;
    ASSERT_TRUE(sim::SimExchange::instance().snapshot("10007001", 6, snapshot));
    const OptionMinutePoint& p = points.front();
    EXPECT_STREQ(p.code2, "510050C2406M02450");
    // The unary plus passes the field's value as a temporary. The macro takes its arguments by
    // reference, and a reference cannot be bound to a field of a packed record.
    EXPECT_EQ(+p.preSettle, snapshot.prevSettle);
    EXPECT_EQ(+p.openInterest, sim::SimExchange::instance().minuteBars("10007001", 6).front().openInterest);
    const char* bytes = reinterpret_cast<const char*>(&p);
    // Bytes 116 to 127 and the last eight of the 152 carry no value, and the caller must find
    // zeros there and not leftover memory.
    EXPECT_TRUE(std::all_of(bytes + 116, bytes + 128, [](char b) { return b == 0; }));
    EXPECT_TRUE(std::all_of(bytes + 144, bytes + 152, [](char b) { return b == 0; }));
}

TEST_F(MinuteCache, AHeldCodeIsToldAtOnceAndRefreshedFromItsFirstMinute)
{
    CTZ_DCMarketServer* server = Server(TZDCMARKET_STOCK);
    ASSERT_NE(server, nullptr);
    Step(3 * 60 * 1000);
    AnswerReceiver first;
    ASSERT_EQ(AskStock(server, first.handle(), {{"600000", 1}}), 0);
    Step(SITE_DELAY_MS);
    const auto held = ReadStock(server, {"600000", 1});
    ASSERT_FALSE(held.empty());
    quotewire::SeriesRequests::instance().clearReceived();

    AnswerReceiver second;
    ASSERT_EQ(AskStock(server, second.handle(), {{"600000", 1}}), 0);
    // Delivering without a Step leaves the exchange's answer outstanding, so this message can only
    // be about the points already held.
    Deliver();
    EXPECT_EQ(second.answers.size(), 1u) << "told before the refresh is answered";
    const auto requests = SeriesRequestsOf(server);
    ASSERT_EQ(requests.size(), 1u);
    // The refresh starts at the first held minute and not after the last one, so minutes already
    // stored are fetched again and renewed.
    EXPECT_EQ(requests[0].startTime, +held.front().time);
    EXPECT_EQ(requests[0].tag, static_cast<std::int64_t>(second.handle()));

    // Two more minutes give the exchange more bars than the cache holds. Equal counts afterwards
    // show that new bars were added and repeated ones were not stored twice.
    Step(2 * 60 * 1000);
    ASSERT_EQ(AskStock(server, second.handle(), {{"600000", 1}}), 0);
    Step(SITE_DELAY_MS);
    const auto bars = sim::SimExchange::instance().minuteBars("600000", 1);
    EXPECT_EQ(ReadStock(server, {"600000", 1}).size(), bars.size()) << "the refresh renews and extends the series";
}

TEST_F(MinuteCache, AFailedRequestIsReportedToTheCaller)
{
    CTZ_DCMarketServer* server = Server(TZDCMARKET_STOCK);
    ASSERT_NE(server, nullptr);
    Step(60 * 1000);
    AnswerReceiver window;
    // This code is fetched while the link still works, because the second half of the test needs a
    // series that is already held.
    ASSERT_EQ(AskStock(server, window.handle(), {{"600000", 1}}), 0);
    Step(SITE_DELAY_MS);
    ASSERT_FALSE(ReadStock(server, {"600000", 1}).empty());

    // The link is gone, the server not yet aware of it: the cache's calls fail.
    SetSiteUp(server->CurrentIndex(), false);
    // A step of 0 ms moves no time; it just lets the API take in that the site went down.
    Step(0);
    CTZ_MarketMaintian* cache = server->FindMaintian(STOCK_MIN);
    ASSERT_NE(cache, nullptr);
    std::vector<char> fresh = CodeRecords({{"600004", 1}}, 72, 0, 56);
    MarketRequestHead head = Head(STOCK_MIN, window.handle(), 1);
    // The cache is called directly, so the -1 is its own result and not one the server gave before
    // reaching it.
    EXPECT_EQ(cache->ReqData(1, cache->ApiKind(), &head, fresh.data(), nullptr, nullptr, nullptr, nullptr), -1);
    std::vector<char> held = CodeRecords({{"600000", 1}}, 72, 0, 56);
    // Forgets what the window has received so far, so that the single answer counted below belongs
    // to the held series.
    Forget({&window});
    // Two things happen in this one call: the refresh fails and is returned as -1, while the
    // window is still told about the points in the cache.
    EXPECT_EQ(cache->ReqData(1, cache->ApiKind(), &head, held.data(), nullptr, nullptr, nullptr, nullptr), -1)
        << "the refresh of a held code failed too";
    Deliver();
    EXPECT_EQ(window.answers.size(), 1u) << "the held series is there to be read all the same";
}

TEST_F(MinuteCache, ANullReplyWindowIsRefused)
{
    CTZ_DCMarketServer* server = Server(TZDCMARKET_STOCK);
    ASSERT_NE(server, nullptr);
    Step(60 * 1000);
    EXPECT_EQ(AskStock(server, 0, {{"600000", 1}}), -1);
    // The refusal comes before the API is called: no request was recorded.
    EXPECT_TRUE(SeriesRequestsOf(server).empty());
}

TEST_F(MinuteCache, APointOfANewTradingDayStartsANewSeries)
{
    CTZ_DCMarketServer* server = Server(TZDCMARKET_STOCK);
    ASSERT_NE(server, nullptr);
    const std::vector<MDAPI_StockMin> today{Point(20240603, 93100, 72800), Point(20240603, 93200, 72900)};
    // The points are pushed in as records, without a request or a reply window, which lets the
    // test choose their dates freely.
    PushRecords(server, 1, 1, 0, Bytes(today), sizeof(MDAPI_StockMin));
    ASSERT_EQ(ReadStock(server, {"600000", 1}).size(), 2u);

    // The first point of June 4 has the same time, 93100, as one held for June 3. Compared by time
    // alone it would replace that point and leave two in the series; the later date empties the
    // series first.
    PushRecords(server, 1, 1, 0, Bytes(std::vector<MDAPI_StockMin>{Point(20240604, 93100, 73000)}),
                sizeof(MDAPI_StockMin));
    auto points = ReadStock(server, {"600000", 1});
    ASSERT_EQ(points.size(), 1u) << "yesterday's minutes are not today's";
    EXPECT_EQ(+points[0].date, 20240604);
    EXPECT_EQ(+points[0].latest, 73000);

    // A stored minute is replaced; a point of an earlier day has no place in the series.
    PushRecords(server, 1, 1, 0,
                Bytes(std::vector<MDAPI_StockMin>{Point(20240604, 93100, 73100), Point(20240603, 93300, 1)}),
                sizeof(MDAPI_StockMin));
    points = ReadStock(server, {"600000", 1});
    // Still one point: 93100 was replaced by the pushed price 73100, and 93300 was dropped for its
    // earlier date although its time is later than the one held.
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(+points[0].latest, 73100);
    EXPECT_EQ(+points[0].totalVolume, 93100000LL);
}

TEST_F(MinuteCache, ReconnectAsksForEveryWindowsCodesAgain)
{
    CTZ_DCMarketServer* server = Server(TZDCMARKET_STOCK);
    ASSERT_NE(server, nullptr);
    Step(2 * 60 * 1000);
    AnswerReceiver window;
    ASSERT_EQ(AskStock(server, window.handle(), {{"600000", 1}, {"600004", 1}}), 0);
    Step(SITE_DELAY_MS);
    ASSERT_FALSE(ReadStock(server, {"600000", 1}).empty());
    // Cleared before the link is renewed, so the request found after the login is the one the
    // cache made by itself.
    quotewire::SeriesRequests::instance().clearReceived();
    Forget({&window});

    Relink(server);
    Deliver();
    EXPECT_FALSE(window.answers.empty()) << "the window hears that its series were dropped";
    int result = 0;
    EXPECT_TRUE(ReadStock(server, {"600000", 1}, &result).empty());
    // The result is -1 when the series is gone, which tells a caller more than the empty list
    // alone.
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(SeriesRequestsOf(server).empty()) << "nothing is asked for before the login";
    LogIn(server);
    const auto requests = SeriesRequestsOf(server);
    // One request covers the window: both codes go out together under its handle as the tag, each
    // key being the code followed by the market, as in 6000041 for 600004 on market 1.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].tag, static_cast<std::int64_t>(window.handle()));
    EXPECT_EQ(requests[0].codeKeys, (std::vector<std::string>{"6000001", "6000041"}));
    Step(SITE_DELAY_MS);
    // The repeated request fills the cache again without the window having to ask.
    EXPECT_EQ(ReadStock(server, {"600000", 1}).size(), sim::SimExchange::instance().minuteBars("600000", 1).size());
}
