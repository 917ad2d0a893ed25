/*
 * Checks rules shared by the tick, trade and order caches, mostly by walking tables of cases. The
 * tests send code records, push hand-built answers through the API's delivery path and then look
 * at what the caches registered, stored or asked for again. Rows that use the same server type
 * share one logged-in server within a test, so a row can meet state left by an earlier one. The
 * pushed answers are settled before a result is read.
 */
#include "SeriesCacheFixture.h"

#include "include/TickRecords.h"
#include "platform/quotewire/MDApiStockSeries.h"
#include "quotefeed/maintain/SubscribedSeriesMaintian.h"

#include <map>

namespace {

// Rules that the tick, trade and order caches share, checked on each of them.
class SeriesCacheRules : public SeriesCacheFixture
{
protected:
    // Logs a server of the type in at the first call and returns the same pointer afterwards, so
    // four of the five rows in subscribingCaches run on one stock server. A null result is stored
    // too and comes back at later calls.
    CTZ_DCMarketServer* Server(TZDCMARKET_TYPE type)
    {
        auto it = m_loggedIn.find(type);
        if (it != m_loggedIn.end())
            return it->second;
        CTZ_DCMarketServer* server = LoggedInServer(type);
        m_loggedIn[type] = server;
        return server;
    }

    // A subscription answer as the API would send it, whatever its failed-code fields hold.
    static void PushRawSubscriptionAnswer(CTZ_DCMarketServer* server, int subDataType, const MDAPI_CodeEntry* codes,
                                          int count)
    {
        std::vector<char> data(sizeof(MDAPI_AnsSubscription));
        MDAPI_AnsSubscription answer;
        std::memset(&answer, 0, sizeof(answer));
        answer.identity = 1;
        answer.subType = MDAPI_SUB_ADD;
        answer.subDataType = subDataType;
        // The answer carries the caller's pointer and not the entries, so the array has to outlive
        // the settle at the end of this function.
        answer.failedCodes = codes;
        answer.failedCount = count;
        std::memcpy(data.data(), &answer, sizeof(answer));
        quotewire::testing::pushData(server->ServiceHandle(),
                                     MDAPI_AnsHead{server->ServiceHandle(), 0, MDAPI_KIND_SUBSCRIBE, 1, 0},
                                     MDAPI_AnsLayout{1, sizeof(MDAPI_AnsSubscription)}, data);
        // A failed ASSERT leaves just this helper; the calling test goes on.
        ASSERT_TRUE(quotewire::testing::settle());
    }

    std::map<TZDCMARKET_TYPE, CTZ_DCMarketServer*> m_loggedIn;
};

struct SubscribingCache
{
    const char* name;
    TZDCMARKET_TYPE server;
    int dataType;
    int subDataType;
    bool requestsHistory;
    int codeOffset;
    StreamFixture::Code code;
};

const SubscribingCache subscribingCaches[] = {
    {"stock ticks", TZDCMARKET_STOCK, DATATYPE_TICK, MDAPI_SUBDATA_TICK, false, 16, {"600000", 1}},
    {"trades", TZDCMARKET_STOCK, DATATYPE_STOCK_TRANS, MDAPI_SUBDATA_STOCK_TRANS, false, 16, {"600000", 1}},
    {"orders", TZDCMARKET_STOCK, DATATYPE_STOCK_ORDER, MDAPI_SUBDATA_STOCK_ORDER, true, 16, {"600000", 1}},
    {"index ticks", TZDCMARKET_STOCK, DATATYPE_INDEX_TICK, MDAPI_SUBDATA_INDEX_TICK, true, 16, {"000001", 1}},
    {"option ticks", TZDCMARKET_OPTION, DATATYPE_TICK, MDAPI_SUBDATA_TICK, true, 0, {"10007001", 6}},
};

// Rows of one data type use different second codes, because the test runs them on one server: a
// code registered by an earlier row would make the later row pass without its stride being read.
struct StrideCase
{
    int dataType;
    int headRecordSize;   // what the head says; 0: nothing
    int stride;           // where the records really lie
    const char* second;   // the code of the second record
};

// The trade and order caches were given strides (84 and 76) that differ from the code
// record's 88; the head's record size, when it covers the code and the market, is the stride.
const StrideCase strideCases[] = {
    {DATATYPE_TICK, 88, 88, "600004"},
    {DATATYPE_TICK, 0, 88, "600009"},
    {DATATYPE_STOCK_TRANS, 0, 84, "600004"},
    {DATATYPE_STOCK_TRANS, 88, 88, "600009"},
    {DATATYPE_STOCK_ORDER, 0, 76, "600004"},
    {DATATYPE_STOCK_ORDER, 88, 88, "600009"},
    {DATATYPE_INDEX_TICK, 0, 88, "399001"},
    {DATATYPE_INDEX_TICK, 100, 100, "399006"},
};

} // namespace

// Sends the two ways in which the failed-code array and its count can disagree: a count of 4 with
// no array, and an array with a count of 0.
TEST_F(SeriesCacheRules, ANullFailedCodeArrayWithACountCrashesNothingAndRetriesNothing)
{
    for (const SubscribingCache& c : subscribingCaches) {
        SCOPED_TRACE(c.name);
        CTZ_DCMarketServer* server = Server(c.server);
        ASSERT_NE(server, nullptr);
        AnswerReceiver window;
        std::vector<char> codes = CodeRecords({c.code}, 88, c.codeOffset);
        ASSERT_EQ(Send(server, c.dataType, window.handle(), codes, 1, 88), 0);
        Step(SITE_DELAY_MS);
        RunFast(server, 10500);
        // Requests made up to here belong to the normal start of the subscription. Forgetting them
        // leaves what the pushed answers cause.
        quotewire::SeriesRequests::instance().clearReceived();
        const auto subscriptions = Subscriptions(server);

        PushRawSubscriptionAnswer(server, c.subDataType, nullptr, 4);
        const MDAPI_CodeEntry entry{c.code.second, {}};
        PushRawSubscriptionAnswer(server, c.subDataType, &entry, 0);
        // A cache of another class gives null here and skips the check of its retry keys; the
        // request and subscription checks below still cover it.
        if (auto* subscribed = dynamic_cast<SubscribedSeriesMaintian*>(server->FindMaintian(c.dataType))) {
            EXPECT_TRUE(subscribed->RetryKeys().empty());
        }
        RunFast(server, 10500);
        EXPECT_TRUE(SeriesRequestsOf(server).empty()) << "no code was waiting to be asked for again";
        EXPECT_EQ(Subscriptions(server), subscriptions);
    }
}

TEST_F(SeriesCacheRules, CodeRecordsLieAtTheStrideTheHeadGives)
{
    CTZ_DCMarketServer* server = Server(TZDCMARKET_STOCK);
    ASSERT_NE(server, nullptr);
    for (const StrideCase& c : strideCases) {
        SCOPED_TRACE(std::to_string(c.dataType) + " head " + std::to_string(c.headRecordSize));
        AnswerReceiver asker;
        // A second code starting with 3 gets market 0, others market 1. At stride 76 the second
        // record starts at byte 76, its code at 92 and its market at 148, so reading at 88 would
        // miss both.
        std::vector<char> two = CodeRecords({{"600000", 1}, {c.second, c.second[0] == '3' ? 0 : 1}}, c.stride);
        ASSERT_EQ(Send(server, c.dataType, asker.handle(), two, 2, c.headRecordSize), 0);

        // The second code is registered when a window that asks for it alone is told at once.
        AnswerReceiver checker;
        // The checking request uses 88 in both the head and the records, so its own reading does
        // not depend on the stride under test.
        std::vector<char> one = CodeRecords({{c.second, c.second[0] == '3' ? 0 : 1}}, 88);
        ASSERT_EQ(Send(server, c.dataType, checker.handle(), one, 1, 88), 0);
        Deliver();
        EXPECT_EQ(checker.answers.size(), 1u);
        Step(SITE_DELAY_MS);
    }
}

TEST_F(SeriesCacheRules, AnAnswerIsWalkedOnceWhateverTheHeadsCount)
{
    CTZ_DCMarketServer* server = Server(TZDCMARKET_STOCK);
    ASSERT_NE(server, nullptr);
    auto stockTick = ApiRecord<MDAPI_StockTick>("600000", 1, 93000000);
    // The head counts 2 while the layout holds one group, and 3 in the index answer below. A walk
    // repeated by the head's count would store the single record more than once.
    PushCounted(server, 3, 1, 2, 0, Bytes(std::vector<MDAPI_StockTick>{stockTick}), sizeof(stockTick));
    auto indexTick = ApiRecord<MDAPI_IndexTick>("000001", 1, 93000000);
    PushCounted(server, 4, 1, 3, 0, Bytes(std::vector<MDAPI_IndexTick>{indexTick}), sizeof(indexTick));

    std::vector<char> stock = CodeRecords({{"600000", 1}}, 88);
    EXPECT_EQ(Get<TickRecord>(server, DATATYPE_TICK, stock, 1).size(), 1u);
    std::vector<char> index = CodeRecords({{"000001", 1}}, 88);
    EXPECT_EQ(Get<TickRecord>(server, DATATYPE_INDEX_TICK, index, 1).size(), 1u);
}
