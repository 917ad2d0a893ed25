#include "deskwidgets/market/CTZ_TradeGroupBase.h"
#include "deskwidgets/market/TZQBiz_QMarketBoard.h"
#include "include/WindowMessageIds.h"
#include "platform/testkit/TestSupport.h"
#include "platform/win32/WindowMessages.h"
#include "quotefeed/TZDCMarketApi.h"
#include "quotefeed/tests/SnapshotFixture.h"
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <set>

namespace {

// A stock board that counts the market answers its window took.
class CountingBoard : public TZQBiz_QMarketBoard
{
public:
    CountingBoard()
        : TZQBiz_QMarketBoard(nullptr)
    {
        OnSetMarketBoardType(TZTRADE_STOCK);
    }

    int answers = 0;

    bool shows(const char* code) const { return std::strncmp(currentSnapshotData(), code, 7) == 0; }

protected:
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override
    {
        if (eventType == "windows_generic_MSG" && static_cast<MSG*>(message)->message == WM_MARKET_ANSWER)
            ++answers;
        return TZQBiz_QMarketBoard::nativeEvent(eventType, message, result);
    }
};

// The servers the boards fetched records from.
std::set<int> g_servedBy;

int recordingFetch(int serverId, int dataType, char*& out, int& count, int reserved, char* codes, int codeCount,
                   TZ_ENUM_TICKDATA tick)
{
    const int got = TZ_DCMarketGetMaintianData(serverId, dataType, out, count, reserved, codes, codeCount, tick);
    if (got == 0 && out && count > 0)
        g_servedBy.insert(serverId);
    return got;
}

class BoardServerChangeTest : public SnapshotFixture
{
protected:
    void TearDown() override
    {
        TZQBiz_QMarketBoard::setFetchFunction(nullptr);
        SnapshotFixture::TearDown();
    }

    // Runs the server and the boards' windows (whose timers run on the application's own time)
    // until the condition holds.
    bool runUntil(CTZ_DCMarketServer* server, const std::function<bool()>& done)
    {
        for (int i = 0; i < 80 && !done(); ++i) {
            Deliver();
            RunFast(server, 250);
            testkit::processEventsUntil(done, std::chrono::milliseconds(50));
        }
        return done();
    }
};

// After the market link is lost the market can come back as another server under a new id:
// the shared access object and the boards must follow it, both a board that was showing its
// code on the first server and one created after the change.
TEST_F(BoardServerChangeTest, BoardsBeforeAndAfterFollowTheNextMarketServer)
{
    CTZ_DCMarketServer* first = LoggedIn(TZDCMARKET_STOCK);
    ASSERT_NE(first, nullptr);
    const int firstId = first->ServiceHandle();
    CountingBoard before;
    before.SetStockCode("600000", 1);
    ASSERT_TRUE(runUntil(first, [&] { return before.answers > 0 && before.shows("600000"); }))
        << "the board shows its code on the first server";
    EXPECT_EQ(TZQBiz_TradeGroupBase()->stockServerId, firstId);

    ASSERT_EQ(TZ_DCMarketEndServer(firstId), 0);
    ASSERT_TRUE(quotewire::testing::settle());
    testkit::processEvents();
    CTZ_DCMarketServer* second = LoggedIn(TZDCMARKET_STOCK);
    ASSERT_NE(second, nullptr);
    const int secondId = second->ServiceHandle();
    ASSERT_NE(secondId, firstId) << "the market came back under a new id";

    TZQBiz_QMarketBoard::setFetchFunction(recordingFetch);
    g_servedBy.clear();
    before.answers = 0;
    CountingBoard after;
    after.SetStockCode("600036", 1);
    EXPECT_TRUE(runUntil(second, [&] {
        return before.answers > 0 && before.shows("600000") && after.answers > 0 && after.shows("600036");
    }));
    EXPECT_GT(before.answers, 0) << "the board made before the change asked the new server again";
    EXPECT_TRUE(before.shows("600000"));
    EXPECT_GT(after.answers, 0) << "the board made after the change asked the new server";
    EXPECT_TRUE(after.shows("600036"));
    EXPECT_EQ(g_servedBy, std::set<int>{secondId}) << "every record came from the new server";
    CTZ_TradeGroupBase* access = TZQBiz_TradeGroupBase();
    EXPECT_EQ(access->stockServerId, secondId);
    ASSERT_NE(access->stockAccountList, nullptr);
    EXPECT_EQ(access->stockAccountList[0].serverId, secondId);
    EXPECT_EQ(access->marketServerId(TZTRADE_STOCK), secondId);
    EXPECT_EQ(access->CTZMarketStock::m_nMarketServerId, secondId);
}

// The market object of one market finds its server again when the one it held is gone; while
// there is no server of the market it has none to ask.
TEST_F(BoardServerChangeTest, TheMarketObjectFindsTheNextServer)
{
    CTZMarketStock stock;
    EXPECT_EQ(stock.currentMarketServerId(), -1);
    CTZ_DCMarketServer* first = LoggedIn(TZDCMARKET_STOCK);
    ASSERT_NE(first, nullptr);
    const int firstId = first->ServiceHandle();
    EXPECT_EQ(stock.GetMarketAccountInfo(), 1);
    EXPECT_EQ(stock.currentMarketServerId(), firstId);
    ASSERT_EQ(TZ_DCMarketEndServer(firstId), 0);
    ASSERT_TRUE(quotewire::testing::settle());
    EXPECT_EQ(stock.currentMarketServerId(), -1) << "a server that is gone is no server to ask";
    EXPECT_EQ(stock.GetMarketSnapShot("600000", 1), -1);
    CTZ_DCMarketServer* second = LoggedIn(TZDCMARKET_STOCK);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(stock.currentMarketServerId(), second->ServiceHandle());
    EXPECT_EQ(stock.m_nMarketServerId, second->ServiceHandle());
    EXPECT_EQ(stock.GetMarketCodeTable() > 0, true) << "the code table comes from the new server";
}

} // namespace
