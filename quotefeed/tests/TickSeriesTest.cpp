/*
 * These tests drive the tick caches of a futures and a Hong Kong market server through a simulated
 * exchange whose clock moves only as the tests step it. A window's request fetches a contract's
 * day as history, the answer turns it into a subscription, and pushed ticks then extend the same
 * series. Most checks compare the series read from the cache with the exchange's own ticks, or
 * look at the requests and subscriptions that reached the site. Others cover reconnects, closed
 * windows, failed codes and refused calls. Requests cross a delayed site, so a test has to step
 * past SITE_DELAY_MS before an answer can count.
 */
#include "StreamFixture.h"

#include "include/SeriesRecords.h"
#include "platform/quotewire/MDApiStreamRecords.h"
#include "quotefeed/maintain/CMaintianFutTickTrans.h"
#include "quotefeed/maintain/CMaintianHKStkTickTrans.h"

#include <algorithm>
#include <memory>

namespace {

constexpr int TICK = DATATYPE_TICK;

// The tick caches of the futures and the Hong Kong server.
class TickSeries : public StreamFixture
{
protected:
    // Sends the request in the window's name and returns the library's result, 0 when it was
    // accepted. The 88 is the size of one tick code record, so it must agree with what TickCodes
    // lays out.
    int Ask(CTZ_DCMarketServer* server, AnswerReceiver& window, const std::vector<Code>& codes)
    {
        std::vector<char> bytes = TickCodes(codes);
        return Send(server, TICK, window.handle(), bytes, static_cast<int>(codes.size()), 88);
    }

    // Reads the series of a single contract. An empty vector alone does not tell a missing series
    // from an empty one; pass result to see the -1 given when the cache holds none.
    std::vector<CTZDCM_struTickTransData> Read(CTZ_DCMarketServer* server, const Code& code, int* result = nullptr)
    {
        std::vector<char> bytes = TickCodes({code});
        return Get<CTZDCM_struTickTransData>(server, TICK, bytes, 1, result);
    }

    static std::vector<int> Times(const std::vector<CTZDCM_struTickTransData>& records)
    {
        std::vector<int> times;
        for (const auto& r : records)
            times.push_back(r.time);
        return times;
    }

    // The expected side of the comparisons. It is read from the exchange at the moment of the
    // call, so compare it with a Read made without a step in between, or newer ticks make the
    // lists differ.
    static std::vector<int> ExchangeTimes(const char* code, int market)
    {
        std::vector<int> times;
        for (const sim::Tick& t : sim::SimExchange::instance().ticks(code, market))
            times.push_back(t.time);
        return times;
    }

    // Zeroed first, so two calls with the same arguments give records equal in every byte; the
    // exact-repeat case depends on that. The copy stops one byte short of the field, which keeps
    // the code terminated.
    static MDAPI_FutureTick FutureTick(const char* code, int time, std::int64_t volume)
    {
        MDAPI_FutureTick t;
        std::memset(&t, 0, sizeof(t));
        t.market = 2;
        std::strncpy(t.code, code, sizeof(t.code) - 1);
        t.date = 20240603;
        t.time = time;
        t.price = 35900000;
        t.volume = volume;
        t.riseFlag = '1';
        t.tradeSide = 'B';
        return t;
    }

    // Lays the records end to end as a push carries them. Record must be trivially copyable; no
    // records give no bytes.
    template <class Record>
    static std::vector<char> Bytes(const std::vector<Record>& records)
    {
        std::vector<char> bytes(records.size() * sizeof(Record));
        if (!records.empty())
            std::memcpy(bytes.data(), records.data(), bytes.size());
        return bytes;
    }

    // Every subscribed code key of the service, over all its subscriptions.
    static std::vector<std::string> SubscribedKeys(CTZ_DCMarketServer* server)
    {
        std::vector<std::string> keys;
        for (const auto& codes : Subscriptions(server))
            keys.insert(keys.end(), codes.begin(), codes.end());
        // Sorted because the order of subscriptions is not under test. Doubles are kept on
        // purpose: a contract subscribed twice shows up twice and fails the comparison. Capitals
        // sort before small letters, so "IF24062" comes before "cu24073".
        std::sort(keys.begin(), keys.end());
        return keys;
    }
};

} // namespace

TEST_F(TickSeries, HistoryIsAskedOnceThenFollowedBySubscriptionWithoutGapsOrRepeats)
{
    CTZ_DCMarketServer* server = LoggedInServer(TZDCMARKET_FUTURE);
    ASSERT_NE(server, nullptr);
    // Lets the exchange trade for 20 s before anyone asks, so that there is a history to fetch.
    Step(20000);
    AnswerReceiver first;
    AnswerReceiver second;
    ASSERT_EQ(Ask(server, first, {{"IF2406", 2}}), 0);
    ASSERT_EQ(Ask(server, second, {{"IF2406", 2}}), 0);
    Deliver();
    EXPECT_TRUE(first.answers.empty());
    EXPECT_EQ(second.answers.size(), 1u) << "the second window is answered at once";

    const auto requests = SeriesRequestsOf(server);
    ASSERT_EQ(requests.size(), 1u) << "one history request for both windows";
    EXPECT_EQ(requests[0].tag, static_cast<std::int64_t>(first.handle()));
    // A code key is the code with its market appended: IF2406 on market 2 gives "IF24062".
    EXPECT_EQ(requests[0].codeKeys, (std::vector<std::string>{"IF24062"}));
    EXPECT_EQ(requests[0].startTime, 0);
    EXPECT_EQ(requests[0].endTime, 0);

    Step(SITE_DELAY_MS);
    Deliver();
    EXPECT_EQ(first.answers.size(), 1u) << "the answer goes to the window that asked";
    EXPECT_EQ(Times(Read(server, {"IF2406", 2})), ExchangeTimes("IF2406", 2));
    EXPECT_EQ(SubscribedKeys(server), (std::vector<std::string>{"IF24062"}));

    // From here the series can grow only through the subscription. Equality with the exchange
    // afterwards shows that nothing was lost or doubled where history and live ticks meet.
    Step(15000);
    Deliver();
    EXPECT_GT(first.answers.size(), 1u);
    EXPECT_GT(second.answers.size(), 1u);
    const auto records = Read(server, {"IF2406", 2});
    EXPECT_EQ(Times(records), ExchangeTimes("IF2406", 2));
    EXPECT_EQ(win32::gbkToUtf8(records.back().name), "沪深300股指2406");
    // The unary plus hands the check a promoted copy of the field instead of a reference into the
    // record.
    EXPECT_EQ(+records.back().market, 2);
    // Still the one request from the start: the live ticks came without asking again.
    EXPECT_EQ(SeriesRequestsOf(server).size(), 1u);
}

TEST_F(TickSeries, ContractAskedForBeforeTheCodeListCameIsSubscribedAllTheSame)
{
    CTZ_DCMarketServer* server = LoggedInServer(TZDCMARKET_FUTURE);
    ASSERT_NE(server, nullptr);
    Step(5000);
    // The window asks right after the login, before the futures code list has come.
    MarketSingleton::GetInstance()->SetFutureCodeTable({});
    AnswerReceiver window;
    ASSERT_EQ(Ask(server, window, {{"IF2406", 2}}), 0);
    Step(SITE_DELAY_MS);
    Deliver();
    EXPECT_EQ(Times(Read(server, {"IF2406", 2})), ExchangeTimes("IF2406", 2));
    EXPECT_EQ(SubscribedKeys(server), (std::vector<std::string>{"IF24062"}));

    Step(10000);
    Deliver();
    const auto records = Read(server, {"IF2406", 2});
    // Keeps the comparison below from passing on two nearly empty lists.
    EXPECT_GT(records.size(), 10u);
    EXPECT_EQ(Times(records), ExchangeTimes("IF2406", 2)) << "the live ticks follow the day's";
}

TEST_F(TickSeries, ReconnectAsksForTheWholeDayAgain)
{
    CTZ_DCMarketServer* server = LoggedInServer(TZDCMARKET_FUTURE);
    ASSERT_NE(server, nullptr);
    Step(5000);
    AnswerReceiver window;
    ASSERT_EQ(Ask(server, window, {{"IF2406", 2}, {"cu2407", 3}}), 0);
    Step(SITE_DELAY_MS);
    ASSERT_FALSE(Read(server, {"IF2406", 2}).empty());
    // Forgets the window's own request, so that what is seen below was sent because of the
    // reconnect.
    quotewire::SeriesRequests::instance().clearReceived();

    Relink(server);
    int result = 0;
    Read(server, {"IF2406", 2}, &result);
    EXPECT_EQ(result, -1) << "the day is gone until it has been answered again";
    LogIn(server);
    const auto requests = SeriesRequestsOf(server);
    ASSERT_FALSE(requests.empty());
    // The batch tag stands where a window's handle stood in the first request: the cache asks on
    // its own behalf, for both contracts at once.
    EXPECT_EQ(requests.back().tag, MDAPI_BATCH_TAG);
    // The whole trading day, not 09:00-16:00: a night session's ticks come back too.
    EXPECT_EQ(requests.back().startTime, 0);
    EXPECT_EQ(requests.back().endTime, 0);
    EXPECT_EQ(requests.back().codeKeys, (std::vector<std::string>{"IF24062", "cu24073"}));

    Step(SITE_DELAY_MS);
    EXPECT_EQ(Times(Read(server, {"IF2406", 2})), ExchangeTimes("IF2406", 2));
    EXPECT_EQ(SubscribedKeys(server), (std::vector<std::string>{"IF24062", "cu24073"}));
    // Both contracts share one subscription, as they came back in one answer.
    EXPECT_EQ(Subscriptions(server).size(), 1u);
}

TEST_F(TickSeries, SeriesStaysInTimeOrderWithoutExactRepeats)
{
    CTZ_DCMarketServer* server = LoggedInServer(TZDCMARKET_FUTURE);
    ASSERT_NE(server, nullptr);
    // Times read as HHMMSSmmm, so 93001000 is 09:30:01.000. Of the six ticks five stay: 93002000
    // arrives after 93003000 and is put before it, the second volume 3 is dropped, and volume 4 at
    // the same time is kept behind volume 3.
    const std::vector<MDAPI_FutureTick> ticks{
        FutureTick("IF2407", 93001000, 1), FutureTick("IF2407", 93003000, 3), FutureTick("IF2407", 93002000, 2),
        FutureTick("IF2407", 93003000, 3),   // an exact repeat
        FutureTick("IF2407", 93003000, 4),   // the same time, another trade
        FutureTick("IF2407", 93004000, 4294967296LL + 5),
    };
    PushRecords(server, 3, 1, 0, Bytes(ticks), sizeof(MDAPI_FutureTick));

    const auto records = Read(server, {"IF2407", 2});
    EXPECT_EQ(Times(records), (std::vector<int>{93001000, 93002000, 93003000, 93003000, 93004000}));
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(+records[3].volume, 4);
    // 4294967296 is 2^32, so 2^32 + 5 leaves 5 in the 32-bit field.
    EXPECT_EQ(+records[4].volume, 5) << "the low 32 bits of the volume";
    EXPECT_EQ(+records[0].riseFlag, '1');
    EXPECT_EQ(+records[0].tradeSide, 'B');
    EXPECT_EQ(+records[0].price, 35900000u);
    // A push is no answer to a request: nothing gets subscribed for it.
    EXPECT_TRUE(Subscriptions(server).empty());
}

TEST_F(TickSeries, DeadWindowsContractsAreCancelledAndTheirSeriesDropped)
{
    CTZ_DCMarketServer* server = LoggedInServer(TZDCMARKET_FUTURE);
    ASSERT_NE(server, nullptr);
    Step(5000);
    AnswerReceiver keeper;
    // Held by pointer so that this window can be destroyed in the middle of the test.
    auto leaver = std::make_unique<AnswerReceiver>();
    ASSERT_EQ(Ask(server, keeper, {{"IF2406", 2}}), 0);
    ASSERT_EQ(Ask(server, *leaver, {{"cu2407", 3}}), 0);
    Step(SITE_DELAY_MS);
    ASSERT_FALSE(Read(server, {"cu2407", 3}).empty());
    leaver.reset();

    // The slow timer is what finds the closed window; the step after it gives the cancellation
    // time to reach the site.
    server->OnSlowTimer();
    Step(SITE_DELAY_MS);
    EXPECT_EQ(SubscribedKeys(server), (std::vector<std::string>{"IF24062"}));
    int result = 0;
    EXPECT_TRUE(Read(server, {"cu2407", 3}, &result).empty());
    EXPECT_EQ(result, -1);
    EXPECT_FALSE(Read(server, {"IF2406", 2}).empty());
}

TEST_F(TickSeries, FailedCodeOfASubscriptionAnswerIsAskedForAgainAfterTenSeconds)
{
    CTZ_DCMarketServer* server = LoggedInServer(TZDCMARKET_FUTURE);
    ASSERT_NE(server, nullptr);
    Step(5000);
    AnswerReceiver window;
    ASSERT_EQ(Ask(server, window, {{"IF2406", 2}}), 0);
    Step(SITE_DELAY_MS);
    RunFast(server, 10500);   // the retry clock has passed 10 s since the last retry
    quotewire::SeriesRequests::instance().clearReceived();

    // Names IF2406 as a code whose subscription failed. Since the retry clock has already run out,
    // the next fast passes ask for it at once.
    PushSubscriptionAnswer(server, MDAPI_SUBDATA_TICK, 77, MDAPI_SUB_ADD, {{"IF2406", 2}});
    RunFast(server, 250);
    auto requests = SeriesRequestsOf(server);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].tag, MDAPI_BATCH_TAG);
    EXPECT_EQ(requests[0].codeKeys, (std::vector<std::string>{"IF24062"}));

    // The next failure waits the 10 s from this retry.
    PushSubscriptionAnswer(server, MDAPI_SUBDATA_TICK, 77, MDAPI_SUB_ADD, {{"IF2406", 2}});
    // The retry fell somewhere within the 250 ms run above, so at most 9750 ms have passed after
    // this run and at least 10250 ms after the next: the 10 s limit lies between the two checks.
    RunFast(server, 9500);
    EXPECT_EQ(SeriesRequestsOf(server).size(), 1u);
    RunFast(server, 750);
    EXPECT_EQ(SeriesRequestsOf(server).size(), 2u);
}

TEST_F(TickSeries, NoDataContractIsSubscribedFromTheStart)
{
    CTZ_DCMarketServer* server = LoggedInServer(TZDCMARKET_FUTURE);
    ASSERT_NE(server, nullptr);
    AnswerReceiver window;
    // Before anything traded the answer names the contract as without ticks.
    ASSERT_EQ(Ask(server, window, {{"IF2406", 2}}), 0);
    Step(SITE_DELAY_MS);
    // An answer without ticks must still lead to the subscription, or the contract's first trades
    // would never arrive.
    EXPECT_EQ(SubscribedKeys(server), (std::vector<std::string>{"IF24062"}));
    Step(3000);
    EXPECT_EQ(Times(Read(server, {"IF2406", 2})), ExchangeTimes("IF2406", 2));
}

TEST_F(TickSeries, HongKongTicksAreKeptUnlessEarlierOrExactRepeats)
{
    CTZ_DCMarketServer* server = LoggedInServer(TZDCMARKET_HKSTOCK);
    ASSERT_NE(server, nullptr);
    Step(10000);
    AnswerReceiver window;
    // 600000 on market 1 is not a Hong Kong stock. It is left out of the request to the site
    // without failing the call for 00700.
    ASSERT_EQ(Ask(server, window, {{"00700", 8}, {"600000", 1}}), 0);
    const auto requests = SeriesRequestsOf(server);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].codeKeys, (std::vector<std::string>{"007008"}));
    // Unlike the futures request with 0 and 0, this one names its span: 09:00 to 17:00.
    EXPECT_EQ(requests[0].startTime, 90000000);
    EXPECT_EQ(requests[0].endTime, 170000000);
    Step(SITE_DELAY_MS);
    Step(5000);
    const auto records = Read(server, {"00700", 8});
    EXPECT_EQ(Times(records), ExchangeTimes("00700", 8));
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(win32::gbkToUtf8(records[0].name), "腾讯控股");
    EXPECT_EQ(+records[0].priceDirection, 0);

    // Another trade at the last tick's time is kept; its exact repeat and an earlier tick are not.
    MDAPI_HKStockTick repeat;
    std::memset(&repeat, 0, sizeof(repeat));
    repeat.market = 8;
    std::strncpy(repeat.code, "00700", sizeof(repeat.code) - 1);
    // Takes the last tick's time but has zero volume and price, so it counts as another trade at
    // that time.
    repeat.time = records.back().time;
    MDAPI_HKStockTick earlier = repeat;
    // Earlier than the whole series. The futures cache sorts a late tick in; this one drops it, so
    // the three pushed records add just one.
    earlier.time = records.front().time - 1;
    PushRecords(server, 3, 1, 0, Bytes(std::vector<MDAPI_HKStockTick>{repeat, repeat, earlier}),
                sizeof(MDAPI_HKStockTick));
    EXPECT_EQ(Read(server, {"00700", 8}).size(), records.size() + 1);

    // A stock the code table does not know carries its own market and no name.
    MDAPI_HKStockTick unknown = repeat;
    // The time is still that of the 00700 tick, which does not matter: repeats and order are
    // judged within one stock's series.
    std::strncpy(unknown.code, "99999", sizeof(unknown.code) - 1);
    unknown.tradeSide = 'S';
    PushRecords(server, 3, 1, 0, Bytes(std::vector<MDAPI_HKStockTick>{unknown}), sizeof(MDAPI_HKStockTick));
    const auto foreign = Read(server, {"99999", 8});
    ASSERT_EQ(foreign.size(), 1u);
    EXPECT_EQ(+foreign[0].market, 8);
    EXPECT_EQ(foreign[0].name[0], 0);
    EXPECT_EQ(+foreign[0].tradeSide, 'S');
}

TEST_F(TickSeries, HongKongFailedRetryKeepsItsStocks)
{
    CTZ_DCMarketServer* server = LoggedInServer(TZDCMARKET_HKSTOCK);
    ASSERT_NE(server, nullptr);
    auto* cache = dynamic_cast<CMaintianHKStkTickTrans*>(server->FindMaintian(TICK));
    ASSERT_NE(cache, nullptr);
    const int service = server->ServiceHandle();
    Step(5000);
    AnswerReceiver window;
    // With a handle that is not the server's, the cache's request fails, yet the window's call is
    // still accepted: the stock is left for the retry.
    cache->SetServiceHandle(service + 1000);
    ASSERT_EQ(Ask(server, window, {{"00700", 8}}), 0);
    RunFast(server, 250);   // the retry fails as well
    cache->SetServiceHandle(service);
    EXPECT_TRUE(SeriesRequestsOf(server).empty());

    // Long enough for the next retry to fall due after the failed one.
    RunFast(server, 10500);
    const auto requests = SeriesRequestsOf(server);
    ASSERT_EQ(requests.size(), 1u) << "the stock of the failed retry is asked for again";
    EXPECT_EQ(requests[0].codeKeys, (std::vector<std::string>{"007008"}));
    Step(SITE_DELAY_MS);
    EXPECT_FALSE(Read(server, {"00700", 8}).empty());
}

TEST_F(TickSeries, RequestsThatAreRefused)
{
    CTZ_DCMarketServer* server = LoggedInServer(TZDCMARKET_FUTURE);
    ASSERT_NE(server, nullptr);
    auto* cache = server->FindMaintian(TICK);
    ASSERT_NE(cache, nullptr);
    std::vector<char> codes = TickCodes({{"IF2406", 2}});
    MarketRequestHead head;
    std::memset(&head, 0, sizeof(head));
    head.dataType = TICK;
    head.codeCount = 1;
    AnswerReceiver window;
    head.replyWindow = window.handle();
    // The four calls each spoil one thing in an otherwise complete request: the login state, the
    // kind, the head and the codes.
    EXPECT_EQ(cache->ReqData(0, 3, &head, codes.data(), nullptr, nullptr, nullptr, nullptr), -1) << "not logged in";
    EXPECT_EQ(cache->ReqData(1, 9, &head, codes.data(), nullptr, nullptr, nullptr, nullptr), -1) << "another kind";
    EXPECT_EQ(cache->ReqData(1, 3, nullptr, codes.data(), nullptr, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(cache->ReqData(1, 3, &head, nullptr, nullptr, nullptr, nullptr, nullptr), -1);
    EXPECT_TRUE(SeriesRequestsOf(server).empty());
    char* out = nullptr;
    // Starts at a value the call would not leave by chance, so that an untouched count can be told
    // from one reset to 0.
    int count = 5;
    EXPECT_EQ(cache->GetData(3, out, count, 0, nullptr, 1, TICKDATA_DEFAULT), -1);
    EXPECT_EQ(count, 5) << "without codes nothing is touched";
}
