/*
 * Checks the code lists of the stock, futures, option and Hong Kong markets against the
 * instruments held by a simulated exchange. Most cases get a server from LoadedServer, read its
 * list with Fetch and compare the records by market, byte offset or pinyin initials. Others drive
 * a CMaintianStockCodeList directly, with timer ticks or a hand-built answer, to reach states a
 * normal login does not produce. The simulated exchange, the server factory and the pushed answers
 * are set up before the list is read, since the list shows what has arrived by then.
 */
#include "ReferenceFixture.h"

#include "quotefeed/maintain/CMaintianFutureCodeList.h"
#include "quotefeed/maintain/CMaintianHKStockCodeList.h"
#include "quotefeed/maintain/CMaintianOptionCodeList.h"
#include "quotefeed/maintain/CMaintianStockCodeList.h"

#include <algorithm>
#include <map>

namespace {

// One row per server type, tying together the three numberings the tests need: the server type,
// the data type to fetch and the class number used by the market's code tables.
struct MarketList
{
    TZDCMARKET_TYPE type;
    int dataType;
    // Selects the lookup in findIn and is also the argument of GetCodeCount, so both have to agree
    // on the numbering.
    int marketClass;
    std::vector<int> markets;   // in the order GetData hands them out
};

const MarketList marketLists[] = {
    {TZDCMARKET_STOCK, DATATYPE_STOCK_CODELIST, 0, {0, 1}},
    {TZDCMARKET_FUTURE, DATATYPE_FUTURE_CODELIST, 1, {2, 3, 4, 5}},
    {TZDCMARKET_OPTION, DATATYPE_OPTION_CODELIST, 2, {6, 7}},
    {TZDCMARKET_HKSTOCK, DATATYPE_HKSTOCK_CODELIST, 3, {8}},
};

// The stock code list carries the new issues' subscription codes after a market's instruments.
std::size_t stockListSize(int market)
{
    // A market with 100 instruments and 2 new issues of its own gives 102; new issues of another
    // market add nothing.
    std::size_t size = sim::SimExchange::instance().instruments(market).size();
    for (const sim::NewIssue& issue : sim::SimExchange::instance().newIssues())
        size += issue.market == market ? 1 : 0;
    return size;
}

// Tells only whether the key is known: the item that the lookup fills is dropped. Class 0, the
// stock row of marketLists, has no case of its own and goes through default, as would a number
// outside 0 to 3.
bool findIn(int marketClass, const std::string& key)
{
    MarketSingleton* market = MarketSingleton::GetInstance();
    MarketCodeItem item;
    switch (marketClass) {
    case 1: return market->FindFutureCode(key, &item);
    case 2: return market->FindOptionCode(key, &item);
    case 3: return market->FindHKStockCode(key, &item);
    default: return market->FindStockCode(key, &item);
    }
}

// Builds one list entry as the feed would carry it. The record is zeroed first, so the shorter
// code copied by strncpy keeps a terminating zero. The name is converted to GBK and cut at the
// field's size in bytes, which means that a name filling the whole field has no terminator.
MarketCodeItem itemOf(const char* code, int market, const char* utf8Name)
{
    MarketCodeItem item;
    std::memset(&item, 0, sizeof(item));
    item.market = market;
    std::strncpy(item.code, code, sizeof(item.code) - 1);
    const std::string gbk = win32::utf8ToGbk(utf8Name);
    std::memcpy(item.name, gbk.data(), std::min(gbk.size(), sizeof(item.name)));
    item.kind = 16;
    item.decimals = 2;
    return item;
}

std::string initials(const STTZ_SecurityCode& record)
{
    // The length is bounded by the field because 32 initials fill it and leave no zero to stop at.
    return std::string(record.pinyin, strnlen(record.pinyin, sizeof(record.pinyin)));
}

// The stock code list with its request interval in view.
class StockCodeListProbe : public CMaintianStockCodeList
{
public:
    using CMaintianCodeList::RequestInterval;
};

} // namespace

using CodeLists = ReferenceFixture;

// Takes the four servers one after the other and compares each list with the exchange's own
// instruments, both in the fetched records and in the code tables of MarketSingleton.
TEST_F(CodeLists, AllFourMarketsArriveAndFillTheCodeTables)
{
    for (const MarketList& list : marketLists) {
        SCOPED_TRACE(list.dataType);
        CTZ_DCMarketServer* server = LoadedServer(list.type);
        ASSERT_NE(server, nullptr);
        const std::vector<STTZ_SecurityCode> records = Fetch<STTZ_SecurityCode>(server, list.dataType);

        // The market number expected at each position of the answer. For stocks this is a 0 for
        // each Shenzhen instrument, then a 0 for each Shenzhen new issue, and after those the same
        // for market 1.
        std::vector<int> expectedMarkets;
        for (int market : list.markets) {
            for (const sim::Instrument& instrument : sim::SimExchange::instance().instruments(market)) {
                expectedMarkets.push_back(market);
                // The key is the code followed by the market digit, so 600000 of market 1 is
                // looked up as 6000001.
                EXPECT_TRUE(findIn(list.marketClass, CTZ_MarketMaintian::CodeKey(instrument.code.c_str(), market)))
                    << instrument.code;
            }
            if (list.type == TZDCMARKET_STOCK)
                for (const sim::NewIssue& issue : sim::SimExchange::instance().newIssues())
                    if (issue.market == market)
                        expectedMarkets.push_back(market);
        }
        // Has to stop the test on a mismatch, because the loop below uses one index for both
        // vectors.
        ASSERT_EQ(records.size(), expectedMarkets.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].market, expectedMarkets[i]) << "markets one after the other, ascending";
            EXPECT_TRUE(ZeroBytes(&records[i], 48, 56));
            EXPECT_TRUE(ZeroBytes(&records[i], 132, 136));
            // Option records are exempt from this range since they carry a second code, the
            // trading code, next to the first.
            if (list.type != TZDCMARKET_OPTION) {
                EXPECT_TRUE(ZeroBytes(&records[i], 24, 48));
            }
        }
        if (list.type == TZDCMARKET_FUTURE || list.type == TZDCMARKET_OPTION) {
            EXPECT_EQ(MarketSingleton::GetInstance()->GetCodeCount(list.marketClass),
                      static_cast<int>(expectedMarkets.size()));
        }
        // Ends this server before the next type is loaded, so each pass starts with its own.
        TZ_DCMarketEndServer(server->ServiceHandle());
    }
}

// Reads the fields by byte offset instead of by member name. A moved or resized member would still
// compile and still agree with itself, whereas the callers of the list depend on the exact layout.
TEST_F(CodeLists, StockRecordsCarryTheItemsFieldsAtTheirOffsets)
{
    CTZ_DCMarketServer* server = LoadedServer(TZDCMARKET_STOCK);
    ASSERT_NE(server, nullptr);
    const sim::Instrument pufa = InstrumentOf("600000", 1);
    // Counts the matches, as the checks inside the loop would pass silently if 600000 never turned
    // up. Exactly one is expected.
    int seen = 0;
    for (const STTZ_SecurityCode& record : Fetch<STTZ_SecurityCode>(server, DATATYPE_STOCK_CODELIST)) {
        if (std::string(record.code) != "600000")
            continue;
        ++seen;
        EXPECT_EQ(TextAt(&record, 0, 24), "600000");
        EXPECT_EQ(TextAt(&record, 56, 32), "浦发银行");
        EXPECT_EQ(TextAt(&record, 88, 32), "pfyh");
        EXPECT_EQ(At<std::int32_t>(&record, 120), 1);
        EXPECT_EQ(At<std::int32_t>(&record, 124), pufa.securityType);
        EXPECT_EQ(At<std::int32_t>(&record, 128), pufa.decimals);
    }
    EXPECT_EQ(seen, 1);
    // The last digit is the market: the code is known in market 1 and must not be found under
    // market 0.
    EXPECT_TRUE(findIn(0, "6000001"));
    EXPECT_FALSE(findIn(0, "6000000"));
}

TEST_F(CodeLists, OptionRecordsKeepTheTradingCodeAndComeShanghaiFirst)
{
    CTZ_DCMarketServer* server = LoadedServer(TZDCMARKET_OPTION);
    ASSERT_NE(server, nullptr);
    const std::vector<STTZ_SecurityCode> records = Fetch<STTZ_SecurityCode>(server, DATATYPE_OPTION_CODELIST);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.front().market, 6);
    EXPECT_EQ(records.back().market, 7);
    // The first record's code is looked up in market 6, which is why the market order is checked
    // before it.
    const sim::Instrument option = InstrumentOf(records.front().code, 6);
    EXPECT_EQ(std::string(records.front().code2, strnlen(records.front().code2, 24)), option.code2);
}

TEST_F(CodeLists, PinyinInitialsOfTheRealList)
{
    CTZ_DCMarketServer* server = LoadedServer(TZDCMARKET_STOCK);
    ASSERT_NE(server, nullptr);
    // Code keys: 000001 of Shanghai is the index.
    const std::map<std::string, std::string> expected = {
        {"0000010", "payh"}, {"0000011", "szzs"}, {"6001321", "cqpj"}, {"6000001", "pfyh"},
        {"0004080", "cgky"}, {"6000361", "zsyh"},
    };
    // Compared as a whole with the expected map, so a code missing from the list fails just as
    // wrong initials do.
    std::map<std::string, std::string> found;
    for (const STTZ_SecurityCode& record : Fetch<STTZ_SecurityCode>(server, DATATYPE_STOCK_CODELIST)) {
        const std::string key = CTZ_MarketMaintian::CodeKey(record.code, record.market);
        if (expected.count(key))
            found[key] = initials(record);
    }
    EXPECT_EQ(found, expected);
}

TEST_F(CodeLists, PinyinCasesThroughTheListAnswer)
{
    CTZ_DCMarketServer* server = LoadedServer(TZDCMARKET_STOCK);
    ASSERT_NE(server, nullptr);
    struct Case
    {
        const char* code;
        const char* name;
        const char* initials;
    };
    // Several names hold a character whose reading depends on its word: 调 gives t in 空调 but d in
    // 调研, and 重 gives c in 重庆. Full-width letters and digits come out as plain lower-case ones,
    // ＡＢ１２ as ab12.
    const Case cases[] = {
        {"990001", "Ab-c (N)", "abcl"}, {"990002", "平安银行", "payh"}, {"990003", "重庆啤酒", "cqpj"},
        {"990004", "安庆", "aq"},        {"990005", "空调", "kt"},      {"990006", "调研", "dy"},
        {"990007", "西藏", "xz"},        {"990008", "ＡＢ１２", "ab12"},
    };
    std::vector<MarketCodeItem> items;
    for (const Case& c : cases)
        items.push_back(itemOf(c.code, 0, c.name));
    // A name of as many letters as its field: 32 initials and no terminating zero.
    items.push_back(itemOf("990009", 0, std::string(40, 'A').c_str()));

    MDAPI_AnsSecurityCode group;
    std::memset(&group, 0, sizeof(group));
    group.eMarketType = 0;
    group.count = static_cast<int>(items.size());
    group.size = sizeof(MarketCodeItem);
    // Taken only after the last push_back, because a growing vector may move its storage and leave
    // the pointer dangling. The items also have to live until the push has been processed.
    group.records = reinterpret_cast<const char*>(items.data());
    std::vector<char> data(sizeof(group));
    std::memcpy(data.data(), &group, sizeof(group));
    quotewire::testing::pushData(server->ServiceHandle(), MDAPI_AnsHead{server->ServiceHandle(), 0, 5, 1, 0},
                                 MDAPI_AnsLayout{1, sizeof(group)}, data);
    // The pushed answer must be worked off before the list is fetched, otherwise the read could
    // still show the earlier list.
    ASSERT_TRUE(quotewire::testing::settle());

    // Keyed by the code text alone, so 000001 of Shenzhen and of Shanghai share one entry. That
    // does no harm here, as only the 99000x codes are looked up.
    std::map<std::string, STTZ_SecurityCode> byCode;
    for (const STTZ_SecurityCode& record : Fetch<STTZ_SecurityCode>(server, DATATYPE_STOCK_CODELIST))
        byCode[record.code] = record;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Checked first because operator[] would insert an empty record for a missing code and
        // hide the real cause.
        ASSERT_EQ(byCode.count(c.code), 1u);
        EXPECT_EQ(initials(byCode[c.code]), c.initials);
    }
    ASSERT_EQ(byCode.count("990009"), 1u);
    EXPECT_EQ(std::string(byCode["990009"].pinyin, 32), std::string(32, 'a'));
}

// Ticks every 250 ms for 4000 rounds, 1000 s of simulated time. Climbing from 250 to 30000 in
// steps of 500 takes 60 steps; if each waits out the interval before it, that is 900 s, so the
// ceiling is reached within the run.
TEST_F(CodeLists, NoServedMarketBacksOffBy500msUpTo30s)
{
    StockCodeListProbe list;   // served-market table all zero: nothing to ask
    std::vector<int> intervals{list.RequestInterval()};
    for (int tick = 0; tick < 4000; ++tick) {
        m_clock.advance(250);
        list.OnTimer(0);
        // Only changes are recorded, which is why the 30000 at the ceiling appears once however
        // long it lasts.
        if (list.RequestInterval() != intervals.back())
            intervals.push_back(list.RequestInterval());
    }
    ASSERT_GE(intervals.size(), 4u);
    EXPECT_EQ(intervals[0], 250);
    EXPECT_EQ(intervals[1], 750);
    EXPECT_EQ(intervals[2], 1250);
    EXPECT_EQ(intervals[3], 1750);
    for (std::size_t i = 1; i < intervals.size(); ++i)
        EXPECT_EQ(intervals[i], std::min(250 + 500 * static_cast<int>(i), 30000));
    EXPECT_EQ(intervals.back(), 30000);

    // No request went out: the list is empty.
    char* out = nullptr;
    // Starts at a value other than 0, so the zero found afterwards proves that GetData wrote it.
    // An empty list counts as success, with no buffer handed out.
    int count = 7;
    EXPECT_EQ(list.GetData(MDAPI_KIND_CODE_LIST, out, count, 0, nullptr, 0, TICKDATA_DEFAULT), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(count, 0);
}

TEST_F(CodeLists, ShenzhenOnlyServerPublishesShenzhenAlone)
{
    std::vector<sim::Site> sites = TestSites();
    // Changed on all sites, so the outcome does not depend on which one the server connects to.
    for (sim::Site& site : sites)
        site.markets = {0};
    sim::SimSettings settings = sim::SimExchange::instance().settings();
    settings.sites = sites;
    // The reset comes before the server is loaded, since the login and the first request must
    // already meet the reduced sites.
    ASSERT_TRUE(sim::SimExchange::instance().reset(settings));

    CTZ_DCMarketServer* server = LoadedServer(TZDCMARKET_STOCK);
    ASSERT_NE(server, nullptr);
    const std::vector<STTZ_SecurityCode> records = Fetch<STTZ_SecurityCode>(server, DATATYPE_STOCK_CODELIST);
    EXPECT_EQ(records.size(), stockListSize(0));
    for (const STTZ_SecurityCode& record : records)
        EXPECT_EQ(record.market, 0);
}

TEST_F(CodeLists, AFailedShanghaiGroupIsAskedForAloneAfter30s)
{
    // Shared between the test, the factory and the server, so the record of requests stays valid
    // whichever of them goes first.
    auto answers = std::make_shared<ListAnswers>();
    answers->tamperFirst = [](MDAPI_AnsSecurityCode& group) {
        if (group.eMarketType == 1) {
            group.nAnsResult = -1;
            std::strcpy(group.Info, "busy");
        }
    };
    // Has to be installed before LoadedServer, which then gets the tampering server instead of the
    // ordinary one.
    MarketSingleton::SetServerFactory([this, answers](TZDCMARKET_TYPE type, const char* name) -> CTZ_DCMarketServer* {
        auto* server = new TamperStockServer(type, name, MDAPI_KIND_CODE_LIST, answers);
        m_servers[type] = server;
        return server;
    });
    CTZ_DCMarketServer* server = LoadedServer(TZDCMARKET_STOCK);
    ASSERT_NE(server, nullptr);
    ASSERT_EQ(answers->markets, (std::vector<std::vector<int>>{{0, 1}}));
    const std::size_t shenzhen = stockListSize(0);
    const std::size_t shanghai = stockListSize(1);
    // The failed group does not spoil the answer: Shenzhen, which came in the same one, is already
    // readable.
    EXPECT_EQ(Fetch<STTZ_SecurityCode>(server, DATATYPE_STOCK_CODELIST).size(), shenzhen);

    RunFast(server, 24000);
    EXPECT_EQ(answers->markets.size(), 1u) << "no request within 30 s of the last one";
    RunFast(server, 4000);
    ASSERT_EQ(answers->markets.size(), 2u);
    // Only the market still missing is asked for again. Its codes join those already held, as the
    // sum of both sizes in the next check shows.
    EXPECT_EQ(answers->markets[1], std::vector<int>{1});
    EXPECT_EQ(Fetch<STTZ_SecurityCode>(server, DATATYPE_STOCK_CODELIST).size(), shenzhen + shanghai);
}

TEST_F(CodeLists, GroupsThatDoNotHoldWhatTheyDeclareAreSkipped)
{
    CMaintianStockCodeList list;
    HandAnswer<MDAPI_AnsSecurityCode> answer;
    answer.head.apiKind = MDAPI_KIND_CODE_LIST;

    // Shenzhen declares 40-byte entries: reading them as 84-byte items would run past its block.
    std::vector<char> small(10 * 40, 'x');
    MDAPI_AnsSecurityCode& shenzhen = answer.AddGroup();
    shenzhen.eMarketType = 0;
    // The block holds 10 entries of 40 bytes, 400 in all, while ten items of 84 bytes would need
    // 840.
    shenzhen.count = 10;
    shenzhen.size = 40;
    shenzhen.records = answer.Block(small.data(), small.size());
    const std::vector<MarketCodeItem> items{itemOf("600000", 1, "浦发银行")};
    MDAPI_AnsSecurityCode& shanghai = answer.AddGroup();
    shanghai.eMarketType = 1;
    shanghai.count = 1;
    shanghai.size = sizeof(MarketCodeItem);
    shanghai.records = answer.Block(items);
    answer.DeliverTo(list);

    char* out = nullptr;
    int count = 0;
    ASSERT_EQ(list.GetData(MDAPI_KIND_CODE_LIST, out, count, 0, nullptr, 0, TICKDATA_DEFAULT), 0);
    // The refusal is per group: Shanghai's one good item survives beside the rejected Shenzhen
    // group.
    ASSERT_EQ(count, 1);
    STTZ_SecurityCode record;
    std::memcpy(&record, out, sizeof(record));
    EXPECT_STREQ(record.code, "600000");
    // The buffer handed out by GetData belongs to the caller, who gives it back through
    // TZ_MarketReleaseData.
    void* buffer = out;
    TZ_MarketReleaseData(buffer, true);

    // A negative count, a missing block and groups closer than a group are refused too.
    CMaintianStockCodeList other;
    HandAnswer<MDAPI_AnsSecurityCode> broken;
    MDAPI_AnsSecurityCode& negative = broken.AddGroup();
    negative.count = -3;
    negative.size = sizeof(MarketCodeItem);
    negative.records = broken.Block(items);
    // Declares two items but is given no records pointer, the case of the missing block.
    MDAPI_AnsSecurityCode& missing = broken.AddGroup();
    missing.eMarketType = 1;
    missing.count = 2;
    missing.size = sizeof(MarketCodeItem);
    broken.DeliverTo(other);
    // The same answer again, now with 100 as the distance between groups, too little for one
    // group.
    broken.DeliverTo(other, 100);
    // GetData frees the buffer it is handed, so the pointer released above must not be passed in
    // again.
    out = nullptr;
    EXPECT_EQ(other.GetData(MDAPI_KIND_CODE_LIST, out, count, 0, nullptr, 0, TICKDATA_DEFAULT), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(out, nullptr);
}

TEST_F(CodeLists, RequestsRegisterTheWindowAndAreAnsweredOnceTheListIsHeld)
{
    CTZ_DCMarketServer* server = LoadedServer(TZDCMARKET_STOCK);
    ASSERT_NE(server, nullptr);
    AnswerReceiver window;
    MarketRequestHead head = RequestHead(DATATYPE_STOCK_CODELIST, window.handle());
    const int id = server->ServiceHandle();
    ASSERT_EQ(TZ_DCMarketSendReqData(id, reinterpret_cast<char*>(&head), nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(TZ_DCMarketSendReqData(id, reinterpret_cast<char*>(&head), nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    // Answers reach the window through the event loop and can be counted only after it has run.
    testkit::processEvents();
    ASSERT_EQ(window.answers.size(), 2u) << "each request is answered at once while the list is held";
    // The unary plus makes a temporary value, so the macro does not bind a reference to the
    // record's member.
    EXPECT_EQ(+window.answers[0].id, DATATYPE_STOCK_CODELIST);
    EXPECT_EQ(+window.answers[0].result, 0);

    // After a reconnect the window hears of it, keeps reading the old list, and hears of the
    // new one once: it is registered once.
    window.answers.clear();
    server->FindMaintian(DATATYPE_STOCK_CODELIST)->ReUpdate();
    // Read straight after ReUpdate, before any new answer can have been processed: the old list is
    // still served.
    const std::size_t before = Fetch<STTZ_SecurityCode>(server, DATATYPE_STOCK_CODELIST).size();
    EXPECT_GT(before, 0u);
    RunFast(server, 1000);
    testkit::processEvents();
    // One answer for the reconnect and one for the new list. A window registered once for each of
    // its two requests would hear more.
    EXPECT_EQ(window.answers.size(), 2u);
    EXPECT_EQ(Fetch<STTZ_SecurityCode>(server, DATATYPE_STOCK_CODELIST).size(), before);
}

// Each refused request differs in one argument from a plausible one: a zero first argument, a kind
// the list does not serve, and a missing head.
TEST_F(CodeLists, RefusalsOfRequestsAndReads)
{
    CMaintianStockCodeList list;
    MarketRequestHead head = RequestHead(DATATYPE_STOCK_CODELIST, 0);
    EXPECT_EQ(list.ReqData(0, MDAPI_KIND_CODE_LIST, &head, nullptr, nullptr, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(list.ReqData(1, MDAPI_KIND_BASICINFO, &head, nullptr, nullptr, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(list.ReqData(1, MDAPI_KIND_CODE_LIST, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), -1);
    // Not freed in this test, as ownership passes to GetData with the call; the null pointer
    // afterwards shows that it was taken.
    char* out = new char[16];
    int count = 5;
    // The buffer passed in is freed even when the kind is refused.
    EXPECT_EQ(list.GetData(MDAPI_KIND_BASICINFO, out, count, 0, nullptr, 0, TICKDATA_DEFAULT), -1);
    EXPECT_EQ(out, nullptr);
}
