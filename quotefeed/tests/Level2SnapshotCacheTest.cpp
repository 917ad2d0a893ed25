/*
 * Checks how the Level2 book of a stock reaches callers who ask for ordinary stock snapshots. A
 * stock request subscribes both levels, a pushed book is stored in the Level2 cache, and the
 * market mode from the user configuration decides whether copy-outs of stock records show it. The
 * fixture logs in and fetches Level1 data first, so each test starts from a filled Level1 cache
 * and an empty answer list. Tests then switch the mode, push a book and compare the copied
 * records.
 */
#include "SnapshotFixture.h"

#include "platform/quotewire/MDApiSnapshotRecords.h"
#include "quotefeed/maintain/CMaintianLevel2StkSnapShot.h"
#include "quotefeed/maintain/CMaintianStkSnapShot.h"

namespace {

// Holds the logged-in stock server, its Level2 cache and one receiving window for all tests here.
// The base SetUp must run first, and a failed ASSERT in SetUp keeps the test body from running.
class Level2SnapshotCache : public SnapshotFixture
{
protected:
    void SetUp() override
    {
        SnapshotFixture::SetUp();
        m_server = LoggedIn(TZDCMARKET_STOCK);
        ASSERT_NE(m_server, nullptr);
        m_level2 = CacheOf<CMaintianLevel2StkSnapShot>(m_server, DATATYPE_LEVEL2_SNAPSHOT);
        ASSERT_NE(m_level2, nullptr);
        // Asks for Level1 snapshots alone; the Level2 subscription the tests rely on follows from
        // this request.
        ASSERT_EQ(Request(m_server, DATATYPE_STOCK_SNAPSHOT, m_window, {{"600000", 1}, {"000001", 0}}), 0);
        Deliver();
        // Drops the answers to this first request, so what a test finds later comes from its own
        // push.
        m_window.answers.clear();
    }

    // A Level2 book that no Level1 snapshot has: distinct prices and volumes on every level.
    static ApiLevel2SnapshotRecord Book(const char* code, int market)
    {
        // Asks run from 90000 up to 90900 and bids from 80000 down to 79100, with volumes 1000 to
        // 1009 and 2000 to 2009, so a swapped side or a shifted level is noticed. Fields not set
        // here stay zero. The time 93512345 serves the tests as the mark of a merged book.
        ApiLevel2SnapshotRecord r;
        std::memset(&r, 0, sizeof(r));
        r.market = market;
        std::strcpy(r.code, code);
        r.date = 20240603;
        r.time = 93512345;
        r.status = 3;
        for (int i = 0; i < 10; ++i) {
            r.askPrice[i] = 90000 + 100 * i;
            r.askVolume[i] = 1000 + i;
            r.bidPrice[i] = 80000 - 100 * i;
            r.bidVolume[i] = 2000 + i;
        }
        return r;
    }

    // A fast tick reads the mode from the user configuration.
    void SwitchTo(const char* mode)
    {
        // The file has to be written before the ticks run, as the new mode takes effect with a
        // tick and not with the write.
        WriteMarketMode(mode);
        RunFast(m_server, 250);
    }

    CTZ_DCMarketServer* m_server = nullptr;
    CMaintianLevel2StkSnapShot* m_level2 = nullptr;
    AnswerReceiver m_window;
};

} // namespace

TEST_F(Level2SnapshotCache, EveryStockRequestSubscribesLevel2Too)
{
    const std::int64_t identity = m_level2->SubscriptionIdentity();
    ASSERT_NE(identity, 0);
    EXPECT_NE(identity, CacheOf<CMaintianStkSnapShot>(m_server, DATATYPE_STOCK_SNAPSHOT)->SubscriptionIdentity());
    // A key is the code followed by the market: 000001 on market 0 gives 0000010. The keys are
    // looked up under the Level2 identity, which must differ from the Level1 one or this would
    // prove nothing.
    EXPECT_EQ(SubscribedKeys(m_server, identity), (std::vector<std::string>{"0000010", "6000001"}));
}

TEST_F(Level2SnapshotCache, Level2ModeMergesTheTenLevelBookIntoStockRecords)
{
    SwitchTo("1");
    ASSERT_EQ(m_level2->MarketMode(), 1);
    // Taken before the book arrives, as the yardstick for the fields the merge must leave alone.
    const auto level1 = CopyOut<CTZDCM_struStockMarketData>(m_server, DATATYPE_STOCK_SNAPSHOT, {{"600000", 1}});
    ASSERT_EQ(level1.size(), 1u);
    m_window.answers.clear();

    PushRecords(m_server, 27, 0, std::vector<ApiLevel2SnapshotRecord>{Book("600000", 1)});
    testkit::processEvents();
    // The stock snapshot windows hear of it, with the stock snapshot's record.
    ASSERT_EQ(m_window.answers.size(), 1u);
    // The plus makes a copy of the packed field, because EXPECT_EQ takes its arguments by
    // reference and a packed field cannot be bound to one.
    EXPECT_EQ(+m_window.answers[0].id, DATATYPE_STOCK_SNAPSHOT);

    const auto records =
        CopyOut<CTZDCM_struStockMarketData>(m_server, DATATYPE_STOCK_SNAPSHOT, {{"600000", 1}, {"000001", 0}});
    ASSERT_EQ(records.size(), 2u);
    const CTZDCM_struStockMarketData& merged = records[0];
    EXPECT_EQ(merged.date, 20240603);
    EXPECT_EQ(merged.time, 93512345);
    EXPECT_EQ(merged.status, 3);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(merged.askPrice[i], 90000u + 100 * i);
        EXPECT_EQ(+merged.askVolume[i], 1000 + i);
        EXPECT_EQ(merged.bidPrice[i], 80000u - 100 * i);
        EXPECT_EQ(+merged.bidVolume[i], 2000 + i);
    }
    // Everything else stays Level1.
    EXPECT_EQ(merged.last, level1[0].last);
    EXPECT_EQ(+merged.totalVolume, +level1[0].totalVolume);
    // The name is still the Level1 one, so the merge takes over chosen fields and does not replace
    // the record.
    EXPECT_EQ(Text(merged.name, sizeof(merged.name)), GbkName("600000", 1));
    // A code without a Level2 book keeps its Level1 book.
    EXPECT_NE(records[1].time, 93512345);
}

TEST_F(Level2SnapshotCache, Level1ModeStoresTheBookButNeitherMergesNorNotifies)
{
    SwitchTo("0");
    PushRecords(m_server, 27, 0, std::vector<ApiLevel2SnapshotRecord>{Book("600000", 1)});
    testkit::processEvents();
    EXPECT_TRUE(m_window.answers.empty());
    auto records = CopyOut<CTZDCM_struStockMarketData>(m_server, DATATYPE_STOCK_SNAPSHOT, {{"600000", 1}});
    ASSERT_EQ(records.size(), 1u);
    EXPECT_NE(records[0].time, 93512345);

    // Switching the file on shows the stored book at the next copy-out after the next tick.
    SwitchTo("1");
    // No second push came in between, so the book shown now must have been stored while the mode
    // was 0.
    records = CopyOut<CTZDCM_struStockMarketData>(m_server, DATATYPE_STOCK_SNAPSHOT, {{"600000", 1}});
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].time, 93512345);
}

TEST_F(Level2SnapshotCache, MissingFileOrOtherValuesReadAsLevel1)
{
    // The valid value stands last on purpose: the mode is 1 when the file is removed, so the final
    // 0 shows a real fall back and not a leftover.
    const char* const values[] = {"2", "", "abc", "1"};
    const int expected[] = {0, 0, 0, 1};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(values[i]);
        SwitchTo(values[i]);
        EXPECT_EQ(m_level2->MarketMode(), expected[i]);
    }
    QFile::remove(m_folder.file("UserConfig.ini"));
    RunFast(m_server, 250);
    EXPECT_EQ(m_level2->MarketMode(), 0);
}

// The call succeeds without handing anything out: Level2 data reaches callers through the stock
// records instead. Pointer and count start with recognisable values, and 7 differs from the one
// code asked for, so a write to either would be seen.
TEST_F(Level2SnapshotCache, ACopyOutOfLevel2DataLeavesTheBufferAlone)
{
    std::vector<STTZ_SecurityCode> codes = Codes({{"600000", 1}});
    char marker[4] = {'a', 'b', 'c', 'd'};
    char* out = marker;
    int count = 7;
    EXPECT_EQ(TZ_DCMarketGetMaintianData(m_server->ServiceHandle(), DATATYPE_LEVEL2_SNAPSHOT, out, count, 0,
                                         reinterpret_cast<char*>(codes.data()), 1, TICKDATA_DEFAULT),
              0);
    EXPECT_EQ(out, marker);
    EXPECT_EQ(count, 7);
}
