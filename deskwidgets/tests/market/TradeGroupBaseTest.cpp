/*
 * Checks the trade group object against the market servers of SnapshotFixture: server ids, cached
 * snapshots, basic information and request lists. A test logs a server in, lets the group find it
 * with GetMarketAccountInfo, sets a request list, sends the snapshot requests and pumps the
 * fixture until the answers are cached. GetMarketData then copies the listed codes into the
 * group's public members, which the tests read directly. Nothing arrives by itself, so the waiting
 * loops have to run the fixture's steps and the event queue in turn.
 */
#include "deskwidgets/market/CTZ_TradeGroupBase.h"
#include "include/AnswerHead.h"
#include "include/WindowMessageIds.h"
#include "platform/testkit/TestSupport.h"
#include "platform/win32/WindowMessages.h"
#include "quotefeed/tests/SnapshotFixture.h"
#include <cstring>
#include <gtest/gtest.h>

namespace {

// An access object that counts the answer messages its window consumed.
class CountingGroup : public CTZ_TradeGroupBase
{
public:
    int consumed = 0;

protected:
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override
    {
        // The base class handles the message first, so only answers it reports as handled are
        // counted, not every message that reaches the window.
        const bool handled = CTZ_TradeGroupBase::nativeEvent(eventType, message, result);
        if (handled && static_cast<MSG*>(message)->message == WM_MARKET_ANSWER)
            ++consumed;
        return handled;
    }
};

// Zeroes the whole record before filling it, so the unused bytes are defined when it is passed on
// as raw memory. The text must fit the code field with its terminating zero, as strcpy does not
// check.
STTZ_SecurityCode code(const char* text, int market)
{
    STTZ_SecurityCode record;
    std::memset(&record, 0, sizeof record);
    std::strcpy(record.code, text);
    record.market = market;
    return record;
}

using TradeGroupBaseTest = SnapshotFixture;

TEST_F(TradeGroupBaseTest, FreshObjectAndTypesWithoutAMarket)
{
    CTZ_TradeGroupBase group;
    EXPECT_EQ(group.stockServerId, -1);
    EXPECT_EQ(group.futureServerId, -1);
    EXPECT_EQ(group.optionServerId, -1);
    EXPECT_EQ(group.stockAccountList, nullptr);
    EXPECT_EQ(group.stockSnapshots, nullptr);
    EXPECT_EQ(group.optionBasicInfo, nullptr);
    // Type 7 belongs to no market and must give 0. The calls after it run without any login and
    // must leave the member pointers null.
    EXPECT_EQ(group.GetMarketAccountInfo(7), 0);
    EXPECT_EQ(group.GetMarketData(2), 0);
    EXPECT_EQ(group.GetMarketSnapShot_Index(2, "000001", 1), 0);
    EXPECT_EQ(group.indexSnapshots, nullptr);
    group.GetMarketBasicInfo(1);
    EXPECT_EQ(group.optionBasicInfo, nullptr);
    group.ReqMarketSnapShot(1, nullptr, 0);   // nothing to send
}

TEST_F(TradeGroupBaseTest, AccountsSnapshotsAndBasicInformation)
{
    CTZ_DCMarketServer* stock = LoggedIn(TZDCMARKET_STOCK);
    ASSERT_NE(stock, nullptr);
    CTZ_DCMarketServer* option = LoggedIn(TZDCMARKET_OPTION);
    ASSERT_NE(option, nullptr);
    CountingGroup group;
    EXPECT_EQ(group.GetMarketAccountInfo(2), 1);
    EXPECT_EQ(group.stockServerId, stock->ServiceHandle());
    ASSERT_NE(group.stockAccountList, nullptr);
    EXPECT_EQ(group.stockAccountCount, 1);
    // Types 1 and 2 both lead to the stock server, so asking with the other type must not change
    // the id.
    const int viaTwo = group.stockServerId;
    EXPECT_EQ(group.GetMarketAccountInfo(1), 1);
    EXPECT_EQ(group.stockServerId, viaTwo);
    EXPECT_EQ(group.GetMarketAccountInfo(4), 1);
    EXPECT_EQ(group.optionServerId, option->ServiceHandle());
    // Only the stock and option servers were logged in, so the futures id keeps its initial -1.
    EXPECT_EQ(group.futureServerId, -1);

    // Nothing cached yet: the list-wide fetch keeps what the members held.
    const STTZ_SecurityCode pufa = code("600000", 1);
    STTZ_SecurityCode list[1] = {pufa};
    group.SetStockReqMarketData(list, 1);
    EXPECT_EQ(group.GetMarketData(1), 0);
    EXPECT_EQ(group.stockSnapshots, nullptr);

    group.ReqMarketSnapShot(1, reinterpret_cast<const char*>(&pufa), 0);
    // Each round delivers what is pending, runs the server and then processes the posted window
    // messages. It stops at the first consumed answer, and the limit of 10 rounds lets a missing
    // answer fail the test instead of hanging it.
    for (int i = 0; i < 10 && group.consumed == 0; ++i) {
        Deliver();
        RunFast(stock, 250);
        testkit::processEvents();
    }
    EXPECT_GT(group.consumed, 0) << "the answer reached the object's own window and was consumed";
    EXPECT_EQ(group.GetMarketData(1), 1);
    ASSERT_NE(group.stockSnapshots, nullptr);
    EXPECT_EQ(group.stockSnapshotCount, 1);
    EXPECT_EQ(group.stockSnapshotSize, 412);
    // A snapshot record begins with its code, so the buffer can be compared as a string.
    EXPECT_STREQ(group.stockSnapshots, "600000");
    // The address is kept to show that a fetch that finds nothing neither replaces nor clears the
    // earlier block.
    char* kept = group.stockSnapshots;
    const STTZ_SecurityCode unknown = code("999998", 1);
    STTZ_SecurityCode none[1] = {unknown};
    group.SetStockReqMarketData(none, 1);
    EXPECT_EQ(group.GetMarketData(1), 0);
    EXPECT_EQ(group.stockSnapshots, kept) << "the previous records stay";

    group.GetMarketBasicInfo(4);
    EXPECT_NE(group.optionBasicInfo, nullptr);
    EXPECT_GT(group.optionBasicInfoCount, 0);
    group.GetMarketCodeTable(1);
    EXPECT_GT(group.stockCodeCount, 0);
}

// A shorter list after a longer one is all the list-wide fetch reads: the codes left over from
// the longer list are no longer asked for.
TEST_F(TradeGroupBaseTest, AShorterRequestListReplacesALongerOne)
{
    CTZ_DCMarketServer* stock = LoggedIn(TZDCMARKET_STOCK);
    ASSERT_NE(stock, nullptr);
    CountingGroup group;
    ASSERT_EQ(group.GetMarketAccountInfo(2), 1);
    const char* codes[5] = {"600000", "600036", "600519", "601318", "600028"};
    STTZ_SecurityCode five[5];
    for (int i = 0; i < 5; ++i)
        five[i] = code(codes[i], 1);
    group.SetStockReqMarketData(five, 5);
    for (const STTZ_SecurityCode& each : five)
        group.ReqMarketSnapShot(1, reinterpret_cast<const char*>(&each), 0);
    // The condition itself fetches again in every round, so the loop ends once all five codes are
    // cached, or after 20 rounds.
    for (int i = 0; i < 20 && !(group.GetMarketData(1) == 1 && group.stockSnapshotCount == 5); ++i) {
        Deliver();
        RunFast(stock, 250);
        testkit::processEvents();
    }
    ASSERT_EQ(group.stockSnapshotCount, 5) << "every code of the long list is cached";

    // The same array with a count of 3: all five codes are still cached, so only the shorter list
    // can bring the result down to three records.
    group.SetStockReqMarketData(five, 3);
    ASSERT_EQ(group.GetMarketData(1), 1);
    ASSERT_EQ(group.stockSnapshotCount, 3);
    ASSERT_EQ(group.stockSnapshotSize, 412);
    // The records lie one after another in the order of the list, 412 bytes each, so the third
    // starts at byte 824.
    for (int i = 0; i < 3; ++i)
        EXPECT_STREQ(group.stockSnapshots + i * group.stockSnapshotSize, codes[i]);
}

TEST_F(TradeGroupBaseTest, TheFuturesAndOptionsListsLeaveTheCallersListAlone)
{
    STTZ_SecurityCode five[5];
    for (int i = 0; i < 5; ++i)
        five[i] = code(("60000" + std::to_string(i)).c_str(), 1);
    CTZ_TradeGroupBase group;
    // Both setters get these variables themselves, and the checks at the end prove that neither
    // the pointer nor the count was changed.
    STTZ_SecurityCode* list = five;
    int count = 2;
    group.SetOptReqMarketData(list, count);
    EXPECT_EQ(group.CTZMarketOption::m_nReqListCount, 2);
    EXPECT_EQ(group.CTZMarketOption::m_nReqList2Count, 2);
    // The option side fills two lists from the one call; the second entry shows that the codes
    // were copied along with the count.
    EXPECT_STREQ(group.CTZMarketOption::m_pReqList2[1].code, "600001");
    group.SetFutReqMarketData(list, count);
    EXPECT_EQ(group.CTZMarketFuture::m_nReqListCount, 2);
    EXPECT_EQ(list, five);
    EXPECT_EQ(count, 2);
}

} // namespace
