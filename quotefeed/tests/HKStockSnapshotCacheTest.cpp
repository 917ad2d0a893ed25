/*
 * Checks how the Hong Kong stock snapshot cache turns pushed API records into the records handed
 * to callers, and how its subscription follows the windows that watch a code. Request registers
 * codes for a window, Deliver lets the exchange's answers through, and CopyOut reads the stored
 * snapshots back. PushRecords puts a hand-made record in place of the exchange's when exact
 * figures matter. The identity kept by the cache ties these steps together: it is 0 without a
 * subscription and changes after a reconnect.
 */
#include "SnapshotFixture.h"

#include "include/HKStockSnapshotRecords.h"
#include "platform/quotewire/MDApiSnapshotRecords.h"
#include "quotefeed/maintain/CMaintianHKStockSnapShot.h"

#include <memory>

namespace {

class HKStockSnapshotCache : public SnapshotFixture
{
protected:
    void SetUp() override
    {
        SnapshotFixture::SetUp();
        m_server = LoggedIn(TZDCMARKET_HKSTOCK);
        ASSERT_NE(m_server, nullptr);
        m_cache = CacheOf<CMaintianHKStockSnapShot>(m_server, DATATYPE_HKSTOCK_SNAPSHOT);
        ASSERT_NE(m_cache, nullptr);
    }

    // Distinct figures on every level of both sides.
    static ApiHKStockSnapshotRecord Levels(const char* code)
    {
        ApiHKStockSnapshotRecord r;
        // Zeroing first gives the fields not set below a known value and pads the code with zero
        // bytes.
        std::memset(&r, 0, sizeof(r));
        r.market = 8;
        std::strcpy(r.code, code);
        r.date = 20240603;
        r.time = 100000000;
        r.figure28 = 'T';
        r.preClose = 3682000;
        r.nominal = 3690000;
        r.last = 3690000;
        r.totalVolume = 123456;
        r.turnover = 4.5e8;
        // Asks rise and bids fall by 2000 a level: level 0 is 3692000 against 3688000, level 9 is
        // 3710000 against 3670000. Orders run from 1 to 10 and from 20 to 29, so a swapped side or
        // shifted level cannot go unnoticed.
        for (int i = 0; i < 10; ++i) {
            r.askPrice[i] = 3692000 + 2000 * i;
            r.askVolume[i] = 100 * (i + 1);
            r.askOrders[i] = i + 1;
            r.bidPrice[i] = 3688000 - 2000 * i;
            r.bidVolume[i] = 200 * (i + 1);
            r.bidOrders[i] = 20 + i;
        }
        // These bytes are deliberately not 0, so that copying them into the output record would
        // break the zero checks at the end of the test.
        std::memset(r.reserved232, 0x5a, sizeof(r.reserved232));
        std::memset(r.reserved432, 0x5a, sizeof(r.reserved432));
        r.lastVolume = 300;
        r.figure476 = 7;
        return r;
    }

    CTZ_DCMarketServer* m_server = nullptr;
    CMaintianHKStockSnapShot* m_cache = nullptr;
};

} // namespace

TEST_F(HKStockSnapshotCache, HongKongRecordsCarryAllTenLevelsPerSide)
{
    AnswerReceiver window;
    ASSERT_EQ(Request(m_server, DATATYPE_HKSTOCK_SNAPSHOT, window, {{"00700", 8}}), 0);
    Deliver();
    ASSERT_EQ(window.answers.size(), 1u);
    EXPECT_EQ(+window.answers[0].id, DATATYPE_HKSTOCK_SNAPSHOT);
    ASSERT_NE(m_cache->SubscriptionIdentity(), 0);

    // What the exchange pushed: ten levels on both sides.
    auto records = CopyOut<CTZDCM_struHKStockMarketData>(m_server, DATATYPE_HKSTOCK_SNAPSHOT, {{"00700", 8}});
    ASSERT_EQ(records.size(), 1u);
    EXPECT_GT(records[0].askPrice[9], 0u);
    EXPECT_GT(records[0].bidPrice[9], 0u);
    EXPECT_GT(+records[0].bidVolume[9], 0);

    // The pushed record replaces the exchange's snapshot of 00700, so the same read now has to
    // return the figures of Levels.
    PushRecords(m_server, 9, 0, std::vector<ApiHKStockSnapshotRecord>{Levels("00700")});
    records = CopyOut<CTZDCM_struHKStockMarketData>(m_server, DATATYPE_HKSTOCK_SNAPSHOT, {{"00700", 8}});
    ASSERT_EQ(records.size(), 1u);
    const CTZDCM_struHKStockMarketData& r = records[0];
    EXPECT_EQ(Text(r.code, sizeof(r.code)), "00700");
    EXPECT_EQ(r.market, 8);
    // Levels sets no kind, so this value does not come from the pushed figures.
    EXPECT_EQ(r.kind, sim::kSecHkStock);
    // The 'T' stored in figure28 of the API record arrives here as figure68, just as figure476
    // arrives as figure516.
    EXPECT_EQ(r.figure68, 'T');
    EXPECT_EQ(r.preClose, 3682000u);
    EXPECT_EQ(r.nominal, 3690000u);
    EXPECT_EQ(+r.totalVolume, 123456);
    EXPECT_EQ(r.lastVolume, 300u);
    EXPECT_EQ(r.figure516, 7);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r.askPrice[i], 3692000u + 2000 * i);
        EXPECT_EQ(+r.askVolume[i], 100 * (i + 1));
        // The order counts of the API record end up in askFigures and bidFigures, for example 1
        // and 20 at level 0.
        EXPECT_EQ(r.askFigures[i], static_cast<std::uint32_t>(i + 1));
        EXPECT_EQ(r.bidPrice[i], 3688000u - 2000 * i);
        EXPECT_EQ(+r.bidVolume[i], 200 * (i + 1));
        EXPECT_EQ(r.bidFigures[i], static_cast<std::uint32_t>(20 + i));
    }
    // The unread ranges of the API record stay 0.
    const char zeros[40] = {};
    EXPECT_EQ(std::memcmp(r.reserved272, zeros, sizeof(zeros)), 0);
    EXPECT_EQ(std::memcmp(r.reserved472, zeros, sizeof(zeros)), 0);
}

TEST_F(HKStockSnapshotCache, OnlyHongKongCodesAreTaken)
{
    AnswerReceiver window;
    ASSERT_EQ(Request(m_server, DATATYPE_HKSTOCK_SNAPSHOT, window, {{"600000", 1}, {"10007001", 6}}), 0);
    Deliver();
    EXPECT_TRUE(window.answers.empty());
    // The request itself returned 0, so the identity of 0 is what shows that no subscription was
    // opened.
    EXPECT_EQ(m_cache->SubscriptionIdentity(), 0);
}

TEST_F(HKStockSnapshotCache, AnUnwatchedCodeIsCancelledButKeepsItsSnapshot)
{
    auto window = std::make_unique<AnswerReceiver>();
    ASSERT_EQ(Request(m_server, DATATYPE_HKSTOCK_SNAPSHOT, *window, {{"00700", 8}, {"09988", 8}}), 0);
    AnswerReceiver other;
    ASSERT_EQ(Request(m_server, DATATYPE_HKSTOCK_SNAPSHOT, other, {{"09988", 8}}), 0);
    Deliver();
    // Taken before the window goes, because the cancel must shrink this same subscription rather
    // than open another.
    const std::int64_t identity = m_cache->SubscriptionIdentity();
    ASSERT_EQ(SubscribedKeys(m_server, identity).size(), 2u);

    // 00700 loses its last watcher here. 09988 is also watched by other and therefore has to stay
    // subscribed.
    window.reset();
    m_server->OnSlowTimer();
    Deliver();
    EXPECT_EQ(SubscribedKeys(m_server, identity), (std::vector<std::string>{"099888"}));
    // Not registered any more: the API's code and market, kind and decimals 0.
    const auto records = CopyOut<CTZDCM_struHKStockMarketData>(m_server, DATATYPE_HKSTOCK_SNAPSHOT, {{"00700", 8}});
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(Text(records[0].code, sizeof(records[0].code)), "00700");
    EXPECT_EQ(records[0].market, 8);
    EXPECT_EQ(records[0].kind, 0);
    EXPECT_EQ(records[0].decimals, 0);
}

TEST_F(HKStockSnapshotCache, AReconnectResubscribesEveryCodeInOneRequest)
{
    AnswerReceiver window;
    ASSERT_EQ(Request(m_server, DATATYPE_HKSTOCK_SNAPSHOT, window, {{"00700", 8}, {"09988", 8}}), 0);
    Deliver();
    const std::int64_t before = m_cache->SubscriptionIdentity();
    // Cleared so that an answer found after the reconnect cannot be one from before it.
    window.answers.clear();

    SetSiteUp(0, false);
    Step(SITE_DELAY_MS);
    SetSiteUp(0, true);
    ASSERT_TRUE(StepUntilConnected(m_server));
    testkit::processEvents();
    EXPECT_FALSE(window.answers.empty());
    // Waits at most 40 runs of 250 ms, 10 s in all, and stops as soon as the login is done.
    for (int i = 0; i < 40 && !m_server->IsLoggedIn(); ++i)
        RunFast(m_server, 250);
    RunFast(m_server, 500);
    const std::int64_t after = m_cache->SubscriptionIdentity();
    EXPECT_GT(after, 0);
    EXPECT_NE(after, before);
    // The list holds nothing but the new identity, so both codes share one subscription and the
    // old one is gone.
    EXPECT_EQ(Subscriptions(m_server), (std::vector<std::int64_t>{after}));
    EXPECT_EQ(SubscribedKeys(m_server, after), (std::vector<std::string>{"007008", "099888"}));
}

TEST_F(HKStockSnapshotCache, ACopyOutOfNoCodesHandsOutAnEmptyBuffer)
{
    std::vector<STTZ_SecurityCode> codes = Codes({{"00700", 8}});
    char* out = nullptr;
    int count = 4;
    // The code pointer is valid but the code count is -3. The call fails with -1, yet it resets
    // count from 4 to 0 and sets out, so the caller has a buffer to release.
    EXPECT_EQ(TZ_DCMarketGetMaintianData(m_server->ServiceHandle(), DATATYPE_HKSTOCK_SNAPSHOT, out, count, 0,
                                         reinterpret_cast<char*>(codes.data()), -3, TICKDATA_DEFAULT),
              -1);
    EXPECT_EQ(count, 0);
    EXPECT_NE(out, nullptr);
    void* buffer = out;
    TZ_MarketReleaseData(buffer, true);
}
