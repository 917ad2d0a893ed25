/*
 * Checks the lists of convertible bonds and of new issues, both through a loaded server and with
 * single answers made by hand. Small builders make the records, pack them into answer groups and
 * read the cache back as a vector of copies, so the tests never hold on to a released buffer. The
 * server tests look at published offsets and at which markets are asked again after a group
 * without data, a failed group or a reconnect. The hand-made answers bring wrong record sizes,
 * foreign markets, repeated blocks and names that do not fit.
 */
#include "ReferenceFixture.h"

#include "include/ConvertibleBondRecords.h"
#include "include/NewIssueRecords.h"
#include "quotefeed/maintain/CMaintianCBList.h"
#include "quotefeed/maintain/CMaintianPurchaseOfNew.h"

namespace {

// The name is copied as raw bytes, up to the full width of its field. A shorter one is ended by
// the zeroed record, while one that fills the field has no terminating zero, which a test below
// relies on. The code always keeps its last byte for the zero.
MDAPI_CBItem bondItem(int market, int kind, const char* code, const char* utf8Name)
{
    MDAPI_CBItem item;
    std::memset(&item, 0, sizeof(item));
    item.market = market;
    item.kind = kind;
    std::strncpy(item.code, code, sizeof(item.code) - 1);
    std::memcpy(item.name, utf8Name, std::min(std::strlen(utf8Name), sizeof(item.name)));
    // Codes go in with the prefix of their exchange and are published without it: this one is read
    // back as 600000.
    std::strcpy(item.stockCode, "SH600000");
    std::strcpy(item.stockName, "浦发银行");
    item.conversionPrice = 12.5;
    item.conversionStart = 20240101;
    return item;
}

// Expects success even for an empty list: before its first answer this cache returns 0 with a
// count of 0, where the new issue cache returns -1. The records are copied out before the buffer
// is released, and nothing is copied for a count of 0.
std::vector<CTZMD_struCBInfo> bondsOf(CMaintianCBList& list)
{
    char* out = nullptr;
    int count = 0;
    EXPECT_EQ(list.GetData(MDAPI_KIND_CONVERTIBLE_BONDS, out, count, 0, nullptr, 0, TICKDATA_DEFAULT), 0);
    std::vector<CTZMD_struCBInfo> records(static_cast<std::size_t>(count));
    if (count > 0)
        std::memcpy(records.data(), out, records.size() * sizeof(CTZMD_struCBInfo));
    void* buffer = out;
    TZ_MarketReleaseData(buffer, true);
    return records;
}

// A size of 0 stands for the real size of an item. Any other value is declared as given, while the
// items keep their true layout.
void addBondGroup(HandAnswer<MDAPI_AnsCB>& answer, const std::vector<MDAPI_CBItem>& items, int size = 0)
{
    MDAPI_AnsCB& group = answer.AddGroup();
    group.count = static_cast<int>(items.size());
    group.size = size ? size : static_cast<int>(sizeof(MDAPI_CBItem));
    group.items = answer.Block(items);
}

CTZDCM_PurchaseOfNewData issue(int market, const char* purchaseCode)
{
    CTZDCM_PurchaseOfNewData record;
    std::memset(&record, 0, sizeof(record));
    record.market = market;
    std::strncpy(record.purchaseCode, purchaseCode, sizeof(record.purchaseCode) - 1);
    std::strcpy(record.code, purchaseCode);
    record.date = 20240603;
    record.priceHigh = 100000;
    record.priceLow = 100000;
    record.maxQty = 10000;
    record.minQty = 500;
    return record;
}

// The result belongs to the group and not to the whole answer, so one answer can bring records for
// Shanghai and a failure for Shenzhen.
void addIssueGroup(HandAnswer<MDAPI_AnsSecurityCode>& answer, int market, int result,
                   const std::vector<CTZDCM_PurchaseOfNewData>& records, int size = 0)
{
    MDAPI_AnsSecurityCode& group = answer.AddGroup();
    group.eMarketType = market;
    group.nAnsResult = result;
    group.count = static_cast<int>(records.size());
    group.size = size ? size : static_cast<int>(sizeof(CTZDCM_PurchaseOfNewData));
    group.records = answer.Block(records);
}

// Hands the return code to the caller instead of checking it, because a read before the first
// answer gives -1 here. The loop also tests the pointer, so a refused read yields an empty vector
// whatever the count says.
std::vector<CTZDCM_PurchaseOfNewData> issuesOf(CMaintianPurchaseOfNew& list, int* result = nullptr)
{
    char* out = nullptr;
    int count = 0;
    const int got = list.GetData(MDAPI_KIND_NEW_ISSUES, out, count, 0, nullptr, 0, TICKDATA_DEFAULT);
    if (result)
        *result = got;
    std::vector<CTZDCM_PurchaseOfNewData> records;
    for (int i = 0; out && i < count; ++i) {
        CTZDCM_PurchaseOfNewData record;
        std::memcpy(&record, out + static_cast<std::size_t>(i) * sizeof(record), sizeof(record));
        records.push_back(record);
    }
    void* buffer = out;
    TZ_MarketReleaseData(buffer, true);
    return records;
}

} // namespace

using ConvertibleBonds = ReferenceFixture;

TEST_F(ConvertibleBonds, TheListComesThroughTheExportFieldByField)
{
    CTZ_DCMarketServer* server = LoadedServer(TZDCMARKET_STOCK);
    ASSERT_NE(server, nullptr);
    const auto records = Fetch<CTZMD_struCBInfo>(server, DATATYPE_CB_LIST);
    ASSERT_EQ(records.size(), sim::SimExchange::instance().convertibleBonds().size());
    EXPECT_EQ(At<std::int32_t>(&records.front(), 108), 0) << "Shenzhen bonds first";
    EXPECT_EQ(At<std::int32_t>(&records.back(), 108), 1);
    // Matches are counted, so a bond that is listed twice fails just like one that is missing.
    int seen = 0;
    for (const CTZMD_struCBInfo& record : records) {
        if (TextAt(&record, 0, 16) != "113050")
            continue;
        ++seen;
        EXPECT_EQ(TextAt(&record, 16, 32), "南银转债");
        EXPECT_EQ(TextAt(&record, 48, 16), "601009");
        EXPECT_EQ(TextAt(&record, 64, 32), "南京银行");
        EXPECT_DOUBLE_EQ(At<double>(&record, 96), 9.68);
        EXPECT_EQ(At<std::int32_t>(&record, 104), 20230101);
        EXPECT_EQ(At<std::int32_t>(&record, 108), 1);
        // These are the last two bytes of the 16-byte code fields at 0 and 48. They have to be
        // zero, so that no stray bytes are published behind the six digits.
        EXPECT_TRUE(ZeroBytes(&record, 14, 16));
        EXPECT_TRUE(ZeroBytes(&record, 62, 64));
    }
    EXPECT_EQ(seen, 1);
}

TEST_F(ConvertibleBonds, EveryGroupAddsItsBondsAndOnlyListedBondsArePublished)
{
    CMaintianCBList list;
    EXPECT_TRUE(bondsOf(list).empty()) << "nothing before the first answer";
    HandAnswer<MDAPI_AnsCB> answer;
    answer.head.apiKind = MDAPI_KIND_CONVERTIBLE_BONDS;
    addBondGroup(answer, {bondItem(1, 1, "SH113050", "南银转债"), bondItem(1, 2, "SH113999", "未上市转债")});
    addBondGroup(answer, {bondItem(0, 1, "SZ128136", "立讯转债"), bondItem(5, 1, "XX100000", "别处转债")});
    // The block really holds the 100 bytes the group declares, so only the difference from the
    // size of MDAPI_CBItem can rule it out.
    std::vector<char> wrong(100, 'w');
    MDAPI_AnsCB& odd = answer.AddGroup();
    odd.count = 1;
    odd.size = 100;
    odd.items = answer.Block(wrong.data(), wrong.size());
    answer.DeliverTo(list);

    const auto records = bondsOf(list);
    ASSERT_EQ(records.size(), 2u) << "both groups count, kind 2 and market 5 do not";
    // The Shenzhen bond came in the second group and is published first: the list is ordered by
    // market and not by arrival.
    EXPECT_STREQ(records[0].code, "128136");
    EXPECT_EQ(records[0].market, 0);
    EXPECT_STREQ(records[1].code, "113050");
    // The name went in as UTF-8 and is published as GBK, so it is converted back before the
    // comparison.
    EXPECT_EQ(win32::gbkToUtf8(records[1].name), "南银转债");
    EXPECT_STREQ(records[1].stockCode, "600000");
}

TEST_F(ConvertibleBonds, NamesThatDoNotConvertOrDoNotFit)
{
    CMaintianCBList list;
    HandAnswer<MDAPI_AnsCB> answer;
    answer.head.apiKind = MDAPI_KIND_CONVERTIBLE_BONDS;
    const std::string letters(32, 'A');   // fills the field: no terminating zero
    // The bytes FF and FE never occur in UTF-8, so the first name cannot be converted. The second
    // converts, but its 32 letters leave no room for the zero.
    addBondGroup(answer, {bondItem(1, 1, "SH110001", "\xff\xfe broken"), bondItem(1, 1, "SH110002", letters.c_str())});
    answer.DeliverTo(list);
    const auto records = bondsOf(list);
    ASSERT_EQ(records.size(), 2u) << "a name that does not convert leaves the bond listed";
    EXPECT_STREQ(records[0].code, "110001");
    // The failed name becomes an empty string, and the stock name and price of the same bond still
    // come through.
    EXPECT_STREQ(records[0].name, "");
    EXPECT_EQ(win32::gbkToUtf8(records[0].stockName), "浦发银行");
    EXPECT_DOUBLE_EQ(records[0].conversionPrice, 12.5);
    // The published field has 32 bytes: 31 letters and the zero that ends them.
    EXPECT_EQ(std::string(records[1].name), std::string(31, 'A'));
}

using NewIssues = ReferenceFixture;

TEST_F(NewIssues, TheListComesThroughTheExportFieldByField)
{
    CTZ_DCMarketServer* server = LoadedServer(TZDCMARKET_STOCK);
    ASSERT_NE(server, nullptr);
    const auto records = Fetch<CTZDCM_PurchaseOfNewData>(server, DATATYPE_NEWSTOCK_LIST);
    ASSERT_EQ(records.size(), sim::SimExchange::instance().newIssues().size());
    EXPECT_EQ(At<std::int32_t>(&records.front(), 0), 0) << "Shenzhen first";
    int seen = 0;
    for (const CTZDCM_PurchaseOfNewData& record : records) {
        if (TextAt(&record, 4, 16) != "787231")
            continue;
        ++seen;
        EXPECT_EQ(At<std::int32_t>(&record, 0), 1);
        EXPECT_EQ(TextAt(&record, 20, 32), "华辰申购");
        EXPECT_EQ(TextAt(&record, 52, 16), "688231");
        EXPECT_EQ(TextAt(&record, 68, 32), "华辰智能");
        EXPECT_EQ(At<std::int32_t>(&record, 100), 20240603);
        EXPECT_EQ(At<std::int32_t>(&record, 104), 283600);
        EXPECT_EQ(At<std::int32_t>(&record, 108), 283600);
        EXPECT_EQ(At<std::int32_t>(&record, 112), 12500);
        EXPECT_EQ(At<std::int32_t>(&record, 116), 500);
    }
    EXPECT_EQ(seen, 1);
}

TEST_F(NewIssues, AMarketWithoutDataIsNotAskedAgainAFailedOneIs)
{
    for (int shenzhenResult : {MDAPI_GROUP_NO_DATA, MDAPI_GROUP_FAILED}) {
        SCOPED_TRACE(shenzhenResult);
        auto answers = std::make_shared<ListAnswers>();
        answers->tamperFirst = [shenzhenResult](MDAPI_AnsSecurityCode& group) {
            if (group.eMarketType == 0) {
                // The count is cleared for both results, so the group brings no records either way
                // and only its result tells the two turns apart.
                group.nAnsResult = shenzhenResult;
                group.count = 0;
            }
        };
        // The factory is set before the server is loaded, so the stock server of this turn notes
        // the markets it asks for in answers. Capturing the shared pointer by value keeps that
        // record alive as long as the factory.
        MarketSingleton::SetServerFactory([this, answers](TZDCMARKET_TYPE type, const char* name) {
            auto* server = new TamperStockServer(type, name, MDAPI_KIND_NEW_ISSUES, answers);
            m_servers[type] = server;
            return static_cast<CTZ_DCMarketServer*>(server);
        });
        CTZ_DCMarketServer* server = LoadedServer(TZDCMARKET_STOCK);
        ASSERT_NE(server, nullptr);
        // Each inner list is one request, so this is a single request for both markets.
        ASSERT_EQ(answers->markets, (std::vector<std::vector<int>>{{0, 1}}));
        // Both turns run for the same time, so a second request can only come from the difference
        // in the result. It names market 0 alone, because Shanghai had already answered.
        RunFast(server, 31000);
        if (shenzhenResult == MDAPI_GROUP_NO_DATA) {
            EXPECT_EQ(answers->markets.size(), 1u);
        } else {
            ASSERT_EQ(answers->markets.size(), 2u);
            EXPECT_EQ(answers->markets[1], std::vector<int>{0});
        }
        // Ends the server of this turn before the loop sets up another factory and loads the next
        // one.
        TZ_DCMarketEndServer(server->ServiceHandle());
    }
}

TEST_F(NewIssues, GroupsAreWalkedOnceAndForeignOrOversizedRecordsAreLeftOut)
{
    CMaintianPurchaseOfNew list;
    int result = 0;
    EXPECT_TRUE(issuesOf(list, &result).empty());
    EXPECT_EQ(result, -1);

    HandAnswer<MDAPI_AnsSecurityCode> answer;
    answer.head.apiKind = MDAPI_KIND_NEW_ISSUES;
    answer.head.count = 2;   // two blocks would repeat the same groups
    // The record with market 5 sits inside a group of market 0, so the market of each record has
    // to be checked and not only that of its group.
    addIssueGroup(answer, 0, 0, {issue(0, "301528"), issue(5, "999999")});
    addIssueGroup(answer, 1, 0, {issue(1, "787231")});
    std::vector<char> large(2 * 200, 'q');
    // This group names Shanghai again after a usable one, so skipping it must not throw away the
    // 787231 already taken.
    MDAPI_AnsSecurityCode& oversized = answer.AddGroup();
    oversized.eMarketType = 1;
    oversized.count = 2;
    oversized.size = 200;
    oversized.records = answer.Block(large.data(), large.size());
    answer.DeliverTo(list);

    auto records = issuesOf(list);
    // Walking the groups a second time and adding up would turn these two records into four.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_STREQ(records[0].purchaseCode, "301528");
    EXPECT_STREQ(records[1].purchaseCode, "787231");

    // An answer with Shanghai alone replaces Shanghai and keeps Shenzhen.
    HandAnswer<MDAPI_AnsSecurityCode> later;
    later.head.apiKind = MDAPI_KIND_NEW_ISSUES;
    addIssueGroup(later, 1, 0, {issue(1, "732365"), issue(1, "787231")});
    later.DeliverTo(list);
    records = issuesOf(list);
    // One record is kept from Shenzhen and two are new from Shanghai. 787231 was in both answers;
    // adding without replacing would hold it twice and give 4.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_STREQ(records[0].purchaseCode, "301528");
    EXPECT_STREQ(records[1].purchaseCode, "732365");

    char* out = nullptr;
    int count = 0;
    // The list holds three records at this point, so the read is refused for its kind alone.
    EXPECT_EQ(list.GetData(MDAPI_KIND_CODE_LIST, out, count, 0, nullptr, 0, TICKDATA_DEFAULT), -1);
    EXPECT_EQ(out, nullptr);
}

TEST_F(NewIssues, AReconnectTellsTheWindowsAndAsksBothMarketsAgain)
{
    auto answers = std::make_shared<ListAnswers>();
    MarketSingleton::SetServerFactory([this, answers](TZDCMARKET_TYPE type, const char* name) {
        auto* server = new TamperStockServer(type, name, MDAPI_KIND_NEW_ISSUES, answers);
        m_servers[type] = server;
        return static_cast<CTZ_DCMarketServer*>(server);
    });
    CTZ_DCMarketServer* server = LoadedServer(TZDCMARKET_STOCK);
    ASSERT_NE(server, nullptr);
    AnswerReceiver window;
    MarketRequestHead head = RequestHead(DATATYPE_NEWSTOCK_LIST, window.handle());
    ASSERT_EQ(TZ_DCMarketSendReqData(server->ServiceHandle(), reinterpret_cast<char*>(&head), nullptr, nullptr,
                                     nullptr, nullptr, nullptr),
              0);
    testkit::processEvents();
    EXPECT_EQ(window.answers.size(), 1u);

    // The window is told and the list is emptied before the server gets time to ask again, so a
    // widget that reads on this message finds nothing yet.
    server->FindMaintian(DATATYPE_NEWSTOCK_LIST)->ReUpdate();
    testkit::processEvents();
    EXPECT_EQ(window.answers.size(), 2u);
    EXPECT_TRUE(Fetch<CTZDCM_PurchaseOfNewData>(server, DATATYPE_NEWSTOCK_LIST).empty());
    RunFast(server, 500);
    testkit::processEvents();
    ASSERT_EQ(answers->markets.size(), 2u);
    // Neither market had failed, yet both are asked again, and in one request: a reconnect forgets
    // which of them were already answered.
    EXPECT_EQ(answers->markets[1], (std::vector<int>{0, 1}));
    EXPECT_EQ(window.answers.size(), 3u);
    EXPECT_EQ(Fetch<CTZDCM_PurchaseOfNewData>(server, DATATYPE_NEWSTOCK_LIST).size(),
              sim::SimExchange::instance().newIssues().size());
}
