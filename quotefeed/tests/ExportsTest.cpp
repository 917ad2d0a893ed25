/*
 * Calls the exported functions as a terminal would, then the code tables of MarketSingleton
 * directly. The Exports tests create servers, step them until they are connected, query them by id
 * and give the returned arrays back through release. Refused calls are checked for -1 and also for
 * what they do to their output arguments, which differs between the calls. The CodeTables tests
 * share one singleton for the whole process, so entries set by one test can still be there in the
 * next.
 */
#include "MarketFixture.h"

#include <cstring>

namespace {

// Clears the pointer's buffer with the library's release call.
template <typename T>
void release(T*& p)
{
    // The library call clears only the void pointer it is given, so the caller's typed pointer has
    // to be set to null separately. Otherwise a test could pass a freed array to its next call.
    void* buffer = p;
    TZ_MarketReleaseData(buffer, true);
    EXPECT_EQ(buffer, nullptr);
    p = nullptr;
}

MarketCodeItem codeItem(const char* code, int market, const char* name = "")
{
    MarketCodeItem item;
    std::memset(&item, 0, sizeof(item));
    item.market = market;
    // Copying at most size - 1 characters into a zeroed record leaves the last byte 0, so a longer
    // text is cut but still terminated.
    std::strncpy(item.code, code, sizeof(item.code) - 1);
    std::strncpy(item.name, name, sizeof(item.name) - 1);
    return item;
}

} // namespace

using Exports = MarketFixture;

TEST_F(Exports, CreateServerRefusesBadArgumentsAndCreatesNothing)
{
    std::vector<CTZDCMarketServerInfo> sites = SiteList();
    // Each row has one bad argument and is otherwise valid, so a refusal can be put down to that
    // argument.
    struct Case
    {
        const char* what;
        int type;
        CTZDCMarketServerInfo* infos;
        int count;
    };
    const Case cases[] = {
        {"null list", TZDCMARKET_STOCK, nullptr, 3},
        {"count 0", TZDCMARKET_STOCK, sites.data(), 0},
        {"count -1", TZDCMARKET_STOCK, sites.data(), -1},
        {"unknown type", 10215, sites.data(), 3},
        {"type 0", 0, sites.data(), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TZ_DCMarketCreateServer(static_cast<TZDCMARKET_TYPE>(c.type), c.infos, c.count, 0), -1);
    }
    CTZDCMarketServerAccountInfo* infos = nullptr;
    // Starts at 5 to show that the call writes 0. Id 0 asks for all servers, and having none
    // counts as success.
    int count = 5;
    EXPECT_EQ(TZ_DCMarketGetServerAccoutInfo(infos, count, 0), 0);
    EXPECT_EQ(infos, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(m_servers.empty());
}

TEST_F(Exports, UnknownIdsAndNoServers)
{
    // Id -1 stands for all servers and succeeds even when there are none, while an unknown id is
    // an error.
    EXPECT_EQ(TZ_DCMarketEndServer(-1), 0);
    EXPECT_EQ(TZ_DCMarketEndServer(12345), -1);

    CTZDCMarketServerInfo info;
    std::memset(&info, 0x5A, sizeof(info));
    EXPECT_EQ(TZ_DCMarketGetLinkServer(12345, info), -1);
    int state = 42;
    EXPECT_EQ(TZ_DCMarketGetServerState(12345, state), -1);
    EXPECT_EQ(state, 42);

    CTZDCMarketServerInfo* infos = nullptr;
    int* states = nullptr;
    // This call leaves all three outputs alone when there is no server, so count keeps its 3.
    int count = 3;
    EXPECT_EQ(TZ_DCMarketGetAllLinkServer(infos, states, count), -1);
    EXPECT_EQ(infos, nullptr);
    EXPECT_EQ(states, nullptr);
    EXPECT_EQ(count, 3);

    CTZDCMarketServerAccountInfo* accounts = nullptr;
    // Unlike the call above, this one sets count to 0 on an unknown id even though it fails.
    EXPECT_EQ(TZ_DCMarketGetServerAccoutInfo(accounts, count, 12345), -1);
    EXPECT_EQ(accounts, nullptr);
    EXPECT_EQ(count, 0);

    char head[MARKET_REQUEST_HEAD_SIZE] = {};
    char* out = nullptr;
    EXPECT_EQ(TZ_DCMarketSendReqData(12345, head, nullptr, nullptr, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(TZ_DCMarketGetMaintianData(12345, DATATYPE_STOCK_SNAPSHOT, out, count, 0, nullptr, 0,
                                         TICKDATA_DEFAULT),
              -1);
    char* list = nullptr;
    EXPECT_EQ(TZ_DCMarketETFInfo(12345, nullptr, 0, out, list, 0), -1);
    EXPECT_EQ(TZ_DCMarketAllETFInfo(12345, out, count, 0), -1);
    // These two take a market type instead of an id, and fail because no stock server has been
    // created.
    EXPECT_EQ(TZ_DCMarketAddServerInfo(TZDCMARKET_STOCK, &info, 1), -1);
    EXPECT_EQ(TZ_DCMarketDelServerInfo(TZDCMARKET_STOCK, &info), -1);
}

TEST_F(Exports, ServerIdsStatesAndLinkedSites)
{
    std::vector<CTZDCMarketServerInfo> stockSites = SiteList();
    std::vector<CTZDCMarketServerInfo> futureSites = SiteList(TZDCMARKET_FUTURE);
    // The last argument is the index of the site to start with: 1 leads to FIRST_PORT + 1, and 2
    // for the futures server to FIRST_PORT + 2, the site named site3.
    ASSERT_EQ(TZ_DCMarketCreateServer(TZDCMARKET_STOCK, stockSites.data(), 3, 1), 0);
    ASSERT_EQ(TZ_DCMarketCreateServer(TZDCMARKET_FUTURE, futureSites.data(), 3, 2), 0);
    CTZ_DCMarketServer* stock = m_servers[TZDCMARKET_STOCK];
    CTZ_DCMarketServer* future = m_servers[TZDCMARKET_FUTURE];
    ASSERT_TRUE(StepUntilConnected(stock));
    ASSERT_TRUE(StepUntilConnected(future));

    CTZDCMarketServerAccountInfo* accounts = nullptr;
    int count = 0;
    ASSERT_EQ(TZ_DCMarketGetServerAccoutInfo(accounts, count, 0), 0);
    ASSERT_EQ(count, 2);
    // The unary plus makes a temporary value. The EXPECT macros take references, and a field of a
    // packed record cannot be bound to one.
    EXPECT_EQ(+accounts[0].serverId, stock->ServiceHandle());
    EXPECT_EQ(+accounts[0].marketType, TZDCMARKET_STOCK);
    EXPECT_EQ(+accounts[1].serverId, future->ServiceHandle());
    EXPECT_EQ(+accounts[1].marketType, TZDCMARKET_FUTURE);
    // The array of the previous call is freed by the next one.
    ASSERT_EQ(TZ_DCMarketGetServerAccoutInfo(accounts, count, future->ServiceHandle()), 0);
    // An id other than 0 narrows the result to that one server.
    ASSERT_EQ(count, 1);
    EXPECT_EQ(+accounts[0].marketType, TZDCMARKET_FUTURE);
    // The single record is an array like every other buffer.
    release(accounts);

    CTZDCMarketServerInfo* infos = nullptr;
    int* states = nullptr;
    ASSERT_EQ(TZ_DCMarketGetAllLinkServer(infos, states, count), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(+infos[0].port, FIRST_PORT + 1);
    EXPECT_EQ(+infos[1].port, FIRST_PORT + 2);
    EXPECT_STREQ(infos[1].name, "site3");
    // The two arrays run in parallel: states[i] belongs to the site in infos[i].
    EXPECT_EQ(states[0], 1);
    EXPECT_EQ(states[1], 1);
    release(infos);
    release(states);

    // A service that is idle has no state code of its own: it counts as not connected.
    MDApi_DisconnectService(future->ServiceHandle());
    // Starts at 1, the code of a connected server, so the 0 below must have been written by the
    // call.
    int state = 1;
    ASSERT_EQ(TZ_DCMarketGetServerState(future->ServiceHandle(), state), 0);
    EXPECT_EQ(state, 0);
    ASSERT_EQ(TZ_DCMarketGetAllLinkServer(infos, states, count), 0);
    // The same idle service reads as 0 from the single query but as -1 in the list, so callers
    // cannot compare the codes of the two calls.
    EXPECT_EQ(states[1], -1);
    release(infos);
    release(states);
}

TEST_F(Exports, CreatingTheSameTypeTwiceKeepsOneServer)
{
    std::vector<CTZDCMarketServerInfo> sites = SiteList();
    ASSERT_EQ(TZ_DCMarketCreateServer(TZDCMARKET_STOCK, sites.data(), 3, 0), 0);
    CTZ_DCMarketServer* first = m_servers[TZDCMARKET_STOCK];
    // Passes only the last two sites. Index 0 now means the second site of the full list, which is
    // why the port below is FIRST_PORT + 1.
    ASSERT_EQ(TZ_DCMarketCreateServer(TZDCMARKET_STOCK, sites.data() + 1, 2, 0), 0);
    // The object stays the same and only its site list is exchanged, so pointers and ids held by
    // others remain valid.
    EXPECT_EQ(m_servers[TZDCMARKET_STOCK], first);
    EXPECT_EQ(first->SiteCount(), 2);
    ASSERT_TRUE(StepUntilConnected(first));
    EXPECT_EQ(+first->CurrentSite().port, FIRST_PORT + 1);

    CTZDCMarketServerAccountInfo* accounts = nullptr;
    int count = 0;
    ASSERT_EQ(TZ_DCMarketGetServerAccoutInfo(accounts, count, 0), 0);
    EXPECT_EQ(count, 1);
    release(accounts);
}

TEST_F(Exports, EachMarketTypeGetsItsOwnServer)
{
    // The account list is expected in exactly this order.
    const int types[] = {TZDCMARKET_STOCK, TZDCMARKET_FUTURE, TZDCMARKET_OPTION, TZDCMARKET_HKSTOCK};
    for (int type : types) {
        std::vector<CTZDCMarketServerInfo> sites = SiteList(type);
        ASSERT_EQ(TZ_DCMarketCreateServer(static_cast<TZDCMARKET_TYPE>(type), sites.data(), 3, 0), 0);
    }
    CTZDCMarketServerAccountInfo* accounts = nullptr;
    int count = 0;
    ASSERT_EQ(TZ_DCMarketGetServerAccoutInfo(accounts, count, 0), 0);
    ASSERT_EQ(count, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(+accounts[i].marketType, types[i]);
        EXPECT_NE(+accounts[i].serverId, 0);
        EXPECT_NE(m_servers[types[i]]->FindMaintian(DATATYPE_LOGIN), nullptr);
    }
    release(accounts);
    EXPECT_STREQ(m_servers[TZDCMARKET_HKSTOCK]->ServerName().c_str(), "港股现货行情");
    // Ends all four servers in one call, after which the account query still succeeds with a count
    // of 0.
    ASSERT_EQ(TZ_DCMarketEndServer(-1), 0);
    ASSERT_EQ(TZ_DCMarketGetServerAccoutInfo(accounts, count, 0), 0);
    EXPECT_EQ(count, 0);
}

TEST_F(Exports, ReleaseDataOfNullDoesNothing)
{
    void* p = nullptr;
    TZ_MarketReleaseData(p, true);
    TZ_MarketReleaseData(p, false);
    EXPECT_EQ(p, nullptr);
    // Allocated as a char array, the form of the library's own buffers. With false as the second
    // argument the pointer is set to null as well.
    void* q = new char[8];
    TZ_MarketReleaseData(q, false);
    EXPECT_EQ(q, nullptr);
}

TEST_F(Exports, SpeedTestRefusesBadArgumentsAndHoldsNothingBeforeATest)
{
    std::vector<CTZDCMarketServerInfo> sites = SiteList();
    char head[MARKET_REQUEST_HEAD_SIZE] = {};
    EXPECT_EQ(TZ_DCMarketSpeedServer(nullptr, 3, head), -1);
    EXPECT_EQ(TZ_DCMarketSpeedServer(sites.data(), 0, head), -1);
    EXPECT_EQ(TZ_DCMarketSpeedServer(sites.data(), 3, nullptr), -1);
    EXPECT_EQ(TZ_DCEndAllSpeedMarketServer(), 0);
    // Both outputs start with other values, so the null pointer and the 0 prove that the call
    // wrote them.
    char* out = new char[4];
    int count = 9;
    EXPECT_EQ(TZ_DCMarketGetSpeedData(out, count), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(count, 0);
}

TEST(CodeTables, KeysAreCodeAndMarket)
{
    MarketSingleton* market = MarketSingleton::GetInstance();
    // A key is the code with the market digit behind it: 600000 on market 1 gives 6000001, and
    // 000001 on market 0 gives 0000010.
    market->SetStockCodeTable({{1, {codeItem("600000", 1, "PFYH")}}, {0, {codeItem("000001", 0)}}});
    MarketCodeItem found;
    std::memset(&found, 0, sizeof(found));
    EXPECT_TRUE(market->FindStockCode("6000001", &found));
    EXPECT_STREQ(found.name, "PFYH");
    MarketCodeItem untouched;
    // Filling every byte with 0x11 makes the four-byte market 0x11111111, so any write on a failed
    // lookup would show.
    std::memset(&untouched, 0x11, sizeof(untouched));
    EXPECT_FALSE(market->FindStockCode("6000000", &untouched));
    EXPECT_EQ(+untouched.market, 0x11111111);
    // The output may be null when only the existence of a code matters.
    EXPECT_TRUE(market->FindStockCode("0000010", nullptr));
    // Each kind of market has its own table; a stock key is not found among the futures.
    EXPECT_FALSE(market->FindFutureCode("6000001", nullptr));
}

TEST(CodeTables, FuturesAndOptionsAreReplacedStocksAndHongKongGrow)
{
    MarketSingleton* market = MarketSingleton::GetInstance();
    market->SetFutureCodeTable({{2, {codeItem("IF2406", 2), codeItem("IF2407", 2)}}});
    // Replaces the whole table, not just market 2: IF2406 is gone, and IF2407 and cu2407 make the
    // count of 2.
    market->SetFutureCodeTable({{2, {codeItem("IF2407", 2)}}, {3, {codeItem("cu2407", 3)}}});
    EXPECT_FALSE(market->FindFutureCode("IF24062", nullptr));
    EXPECT_TRUE(market->FindFutureCode("IF24072", nullptr));
    EXPECT_EQ(market->GetCodeCount(1), 2);

    market->SetOptionCodeTable({{6, {codeItem("10007001", 6)}}});
    market->SetOptionCodeTable({{7, {codeItem("90001234", 7)}}});
    EXPECT_FALSE(market->FindOptionCode("100070016", nullptr));
    // The replacement holds for options even though the second call brings another market than the
    // first.
    EXPECT_EQ(market->GetCodeCount(2), 1);

    market->SetStockCodeTable({{0, {codeItem("300750", 0)}}});
    market->SetStockCodeTable({{0, {codeItem("300751", 0)}}});
    EXPECT_TRUE(market->FindStockCode("3007500", nullptr));
    EXPECT_TRUE(market->FindStockCode("3007510", nullptr));

    market->SetHKStockCodeTable({{8, {codeItem("00700", 8)}}});
    market->SetHKStockCodeTable({{8, {codeItem("09988", 8)}}});
    // the Hong Kong table only grows; earlier logins of the process may have filled it too
    EXPECT_TRUE(market->FindHKStockCode("007008", nullptr));
    EXPECT_TRUE(market->FindHKStockCode("099888", nullptr));
    // Only a lower bound can be checked for the tables that grow, because the singleton outlives
    // each test.
    EXPECT_GE(market->GetCodeCount(3), 2);
    EXPECT_GE(market->GetCodeCount(0), 2);
    // An unknown kind is counted as kind 0, the stocks.
    EXPECT_EQ(market->GetCodeCount(99), market->GetCodeCount(0));
}

TEST(CodeTables, HongKongRoundLotsComeFromTheBasicTable)
{
    MarketSingleton* market = MarketSingleton::GetInstance();
    // Two records of 256 bytes each, zeroed so that the codes copied in are terminated. The table
    // reads the market at offset 0, the code at 8 and the round lot at 172.
    std::vector<char> records(2 * 256, 0);
    const std::int32_t hk = 8;
    const std::int32_t lots[] = {100, 500};
    const char* codes[] = {"00700", "09988"};
    for (int i = 0; i < 2; ++i) {
        char* record = records.data() + i * 256;
        std::memcpy(record, &hk, sizeof(hk));
        std::strcpy(record + 8, codes[i]);
        std::memcpy(record + 172, &lots[i], sizeof(lots[i]));
    }
    market->SetHKStockBasicTable(records.data(), 2);
    EXPECT_EQ(TZ_GetHKStockRoundLot(8, "00700"), 100);
    EXPECT_EQ(TZ_GetHKStockRoundLot(8, "09988"), 500);
    // A lot of 0 means not found, whether the code is unknown or, as in the next line, the market
    // does not match.
    EXPECT_EQ(TZ_GetHKStockRoundLot(8, "00001"), 0);
    EXPECT_EQ(TZ_GetHKStockRoundLot(0, "00700"), 0);
    // A new table replaces the old one; an empty one empties it.
    market->SetHKStockBasicTable(records.data() + 256, 1);
    // The table was set from byte 256 on, where the record of 09988 starts, so 00700 is no longer
    // in it.
    EXPECT_EQ(TZ_GetHKStockRoundLot(8, "00700"), 0);
    // A null pointer counts as an empty table whatever the count says; the 3 is not used.
    market->SetHKStockBasicTable(nullptr, 3);
    EXPECT_EQ(TZ_GetHKStockRoundLot(8, "09988"), 0);
}
