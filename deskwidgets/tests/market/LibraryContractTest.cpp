// What the board, the access base and the ETF popup rely on of the market-data library's
// copy-out calls, checked on the library itself.
#include "include/AnswerHead.h"
#include "include/ETFRecords.h"
#include "quotefeed/tests/AnswerReceiver.h"
#include "quotefeed/tests/SnapshotFixture.h"
#include <cstring>
#include <gtest/gtest.h>

namespace {

using LibraryContractTest = SnapshotFixture;

TEST_F(LibraryContractTest, SnapshotCopyOutKeepsItsContract)
{
    CTZ_DCMarketServer* stock = LoggedIn(TZDCMARKET_STOCK);
    CTZ_DCMarketServer* future = LoggedIn(TZDCMARKET_FUTURE);
    CTZ_DCMarketServer* option = LoggedIn(TZDCMARKET_OPTION);
    ASSERT_TRUE(stock && future && option);
    AnswerReceiver window;
    ASSERT_EQ(Request(stock, DATATYPE_STOCK_SNAPSHOT, window, {{"600000", 1}, {"000001", 0}}), 0);
    for (int i = 0; i < 8; ++i) {
        Deliver();
        RunFast(stock, 250);
    }

    // No codes: -1 and nothing touched, for the three snapshot kinds; a count below 1 likewise
    // for stocks.
    const struct
    {
        CTZ_DCMarketServer* server;
        int dataType;
    } kinds[] = {{stock, DATATYPE_STOCK_SNAPSHOT}, {future, DATATYPE_FUTURE_SNAPSHOT}, {option, DATATYPE_OPTION_SNAPSHOT}};
    STTZ_SecurityCode one[1] = {};
    std::strcpy(one[0].code, "999998");
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.dataType);
        char marker[4] = {1, 2, 3, 4};
        char* out = marker;
        int count = 77;
        EXPECT_EQ(TZ_DCMarketGetMaintianData(k.server->ServiceHandle(), k.dataType, out, count, 0, nullptr, 1,
                                             TICKDATA_DEFAULT), -1);
        // The futures and option caches release the caller's block for a count below 1 (their
        // own callers may ask so); the board and the market objects always ask for a code or more.
        if (k.dataType == DATATYPE_STOCK_SNAPSHOT) {
            EXPECT_EQ(TZ_DCMarketGetMaintianData(k.server->ServiceHandle(), k.dataType, out, count, 0,
                                                 reinterpret_cast<char*>(one), 0, TICKDATA_DEFAULT), -1);
        }
        EXPECT_EQ(out, marker);
        EXPECT_EQ(count, 77);
        // None of the codes held: -1, a block is kept, the count 0.
        out = nullptr;
        EXPECT_EQ(TZ_DCMarketGetMaintianData(k.server->ServiceHandle(), k.dataType, out, count, 0,
                                             reinterpret_cast<char*>(one), 1, TICKDATA_DEFAULT), -1);
        // The futures cache hands nothing out then (a null block), which these callers take as
        // "no record" just the same.
        if (k.dataType != DATATYPE_FUTURE_SNAPSHOT) {
            EXPECT_NE(out, nullptr);
        }
        EXPECT_EQ(count, 0);
        void* block = out;
        TZ_MarketReleaseData(block, true);
        EXPECT_EQ(block, nullptr);
    }

    // Found records in request order without gaps, the rest of the block zeroed; the block
    // passed in is released by the call (the sanitizer build sees a leak or a double free).
    STTZ_SecurityCode three[3] = {};
    std::strcpy(three[0].code, "999998");
    three[0].market = 1;
    std::strcpy(three[1].code, "000001");
    three[1].market = 0;
    std::strcpy(three[2].code, "600000");
    three[2].market = 1;
    char* out = new char[16];
    int count = 0;
    ASSERT_EQ(TZ_DCMarketGetMaintianData(stock->ServiceHandle(), DATATYPE_STOCK_SNAPSHOT, out, count, 0,
                                         reinterpret_cast<char*>(three), 3, TICKDATA_DEFAULT), 0);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(out, "000001");
    EXPECT_STREQ(out + 412, "600000");
    const std::vector<char> zeros(412, 0);
    EXPECT_EQ(std::memcmp(out + 2 * 412, zeros.data(), 412), 0);
    void* block = out;
    TZ_MarketReleaseData(block, true);
    void* none = nullptr;
    TZ_MarketReleaseData(none, true);
    EXPECT_EQ(none, nullptr);
}

TEST_F(LibraryContractTest, EtfListCopiesAsManyComponentsAsTheHeadCounts)
{
    CTZ_DCMarketServer* stock = LoggedIn(TZDCMARKET_STOCK);
    ASSERT_NE(stock, nullptr);
    RunFast(stock, 4000);
    char* head = nullptr;
    char* list = nullptr;
    ASSERT_EQ(TZ_DCMarketETFInfo(stock->ServiceHandle(), const_cast<char*>("510050"), 1, head, list, 0), 0);
    ASSERT_NE(head, nullptr);
    CTZMD_struETFRedemptionHead h;
    std::memcpy(&h, head, sizeof h);
    ASSERT_GT(h.componentCount, 0);
    ASSERT_NE(list, nullptr);
    // Every counted component is there (the sanitizer build sees a read past the block).
    for (int i = 0; i < h.componentCount; ++i)
        EXPECT_NE(list[static_cast<std::size_t>(i) * sizeof(CTZMD_struETFRedemptionCodeList)], 0) << i;
    void* a = head;
    void* b = list;
    TZ_MarketReleaseData(a, true);
    TZ_MarketReleaseData(b, true);
}

TEST_F(LibraryContractTest, OptionBasicInformationRequestIsAnsweredBy1925)
{
    CTZ_DCMarketServer* option = LoggedIn(TZDCMARKET_OPTION);
    ASSERT_NE(option, nullptr);
    AnswerReceiver window;
    ASSERT_EQ(Request(option, DATATYPE_OPTION_BASICINFO, window, {}), 0);
    bool answered = false;
    for (int i = 0; i < 20 && !answered; ++i) {
        Deliver();
        RunFast(option, 250);
        for (const AnswerHead& h : window.answers)
            answered = answered || h.id == DATATYPE_OPTION_BASICINFO;
    }
    EXPECT_TRUE(answered);
}

} // namespace
