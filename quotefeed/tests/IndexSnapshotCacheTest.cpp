/*
 * Checks the index snapshot cache of the stock server, which hands indices out in the same record
 * type as stocks. Request registers indices for a window, pushes from the simulated exchange or
 * from PushRecords fill the cache, and CopyOut reads the result. Name, kind and decimals depend on
 * the code table, while prices come from the push, so a snapshot can exist before its code is
 * known. The tests also follow the subscription's identity over a reconnect and count the messages
 * a window gets for one push.
 */
#include "SnapshotFixture.h"

#include "platform/quotewire/MDApiSnapshotRecords.h"
#include "quotefeed/maintain/CMaintianIndexSnapShot.h"

#include <memory>

namespace {

class IndexSnapshotCache : public SnapshotFixture
{
protected:
    void SetUp() override
    {
        SnapshotFixture::SetUp();
        m_server = LoggedIn(TZDCMARKET_STOCK);
        ASSERT_NE(m_server, nullptr);
        m_cache = CacheOf<CMaintianIndexSnapShot>(m_server, DATATYPE_INDEX_SNAPSHOT);
        ASSERT_NE(m_cache, nullptr);
    }

    // Takes the first index in the exchange's list for the market, so the tests need no fixed
    // code. It returns an empty string if the market has none.
    static std::string FirstIndex(int market)
    {
        for (const sim::Instrument& i : sim::SimExchange::instance().instruments(market)) {
            if (i.kind == sim::InstrumentKind::Index)
                return i.code;
        }
        return std::string();
    }

    CTZ_DCMarketServer* m_server = nullptr;
    CMaintianIndexSnapShot* m_cache = nullptr;
};

} // namespace

TEST_F(IndexSnapshotCache, IndicesAreSubscribedAndCopiedOutWithoutBook)
{
    const std::string sh = FirstIndex(1);
    const std::string sz = FirstIndex(0);
    ASSERT_FALSE(sh.empty());
    ASSERT_FALSE(sz.empty());
    AnswerReceiver window;
    ASSERT_EQ(Request(m_server, DATATYPE_INDEX_SNAPSHOT, window, {{sh.c_str(), 1}, {sz.c_str(), 0}}), 0);
    Deliver();
    ASSERT_EQ(window.answers.size(), 1u);
    EXPECT_EQ(+window.answers[0].id, DATATYPE_INDEX_SNAPSHOT);
    ASSERT_NE(m_cache->SubscriptionIdentity(), 0);
    EXPECT_EQ(SubscribedKeys(m_server, m_cache->SubscriptionIdentity()).size(), 2u);

    const auto records =
        CopyOut<CTZDCM_struStockMarketData>(m_server, DATATYPE_INDEX_SNAPSHOT, {{sh.c_str(), 1}, {sz.c_str(), 0}});
    ASSERT_EQ(records.size(), 2u);
    const CTZDCM_struStockMarketData& r = records[0];
    EXPECT_EQ(Text(r.code, sizeof(r.code)), sh);
    EXPECT_EQ(Text(r.name, sizeof(r.name)), GbkName(sh.c_str(), 1));
    EXPECT_GT(r.last, 0u);
    EXPECT_GT(r.preClose, 0u);
    // The stock record also has room for trade count, price limits and a ten-level book. For an
    // index these must read 0.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.tradeCount, 0u);
    EXPECT_EQ(r.limitUp, 0u);
    EXPECT_EQ(r.limitDown, 0u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(r.askPrice[i], 0u);
        EXPECT_EQ(+r.bidVolume[i], 0);
    }
}

TEST_F(IndexSnapshotCache, ACodeMissingFromTheTableIsRepairedOnceTheTableHasIt)
{
    AnswerReceiver window;
    // The code is not in the table yet, but the request is accepted all the same.
    ASSERT_EQ(Request(m_server, DATATYPE_INDEX_SNAPSHOT, window, {{"399999", 0}}), 0);

    ApiIndexSnapshotRecord pushed;
    std::memset(&pushed, 0, sizeof(pushed));
    pushed.market = 0;
    std::strcpy(pushed.code, "399999");
    pushed.last = 21000000;
    PushRecords(m_server, 10, 0, std::vector<ApiIndexSnapshotRecord>{pushed});
    auto records = CopyOut<CTZDCM_struStockMarketData>(m_server, DATATYPE_INDEX_SNAPSHOT, {{"399999", 0}});
    ASSERT_EQ(records.size(), 1u);
    // The push was stored without a table entry: the price is there, while name, kind and decimals
    // are still empty.
    EXPECT_EQ(records[0].name[0], '\0');
    EXPECT_EQ(records[0].kind, 0);
    EXPECT_EQ(records[0].decimals, 0);

    MarketCodeItem item;
    std::memset(&item, 0, sizeof(item));
    item.market = 0;
    std::strcpy(item.code, "399999");
    std::strcpy(item.code2, "399999");
    // The converted string is a temporary that lives until the end of this statement, long enough
    // for the copy.
    std::strcpy(item.name, win32::utf8ToGbk("测试指数").c_str());
    item.kind = sim::kSecIndex;
    item.decimals = 2;
    MarketSingleton::GetInstance()->SetStockCodeTable({{0, {item}}});
    // No second push is made, so the name, kind and decimals must now come from the table, while
    // the price of 21000000 is still that of the first push.
    records = CopyOut<CTZDCM_struStockMarketData>(m_server, DATATYPE_INDEX_SNAPSHOT, {{"399999", 0}});
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(Text(records[0].name, sizeof(records[0].name)), win32::utf8ToGbk("测试指数"));
    EXPECT_EQ(records[0].kind, sim::kSecIndex);
    EXPECT_EQ(records[0].decimals, 2);
    EXPECT_EQ(records[0].last, 21000000u);
}

TEST_F(IndexSnapshotCache, AReconnectResubscribesAndLearnsTheNewIdentity)
{
    const std::string sh = FirstIndex(1);
    AnswerReceiver window;
    ASSERT_EQ(Request(m_server, DATATYPE_INDEX_SNAPSHOT, window, {{sh.c_str(), 1}}), 0);
    Deliver();
    const std::int64_t before = m_cache->SubscriptionIdentity();

    SetSiteUp(0, false);
    Step(SITE_DELAY_MS);
    SetSiteUp(0, true);
    ASSERT_TRUE(StepUntilConnected(m_server));
    // Logged in again, a fast tick re-subscribes with identity -1 and keeps the answer's.
    for (int i = 0; i < 40 && !m_server->IsLoggedIn(); ++i)
        RunFast(m_server, 250);
    // Needed because the loop also ends after 40 runs without a login, and the identity checks
    // below would then mean nothing.
    ASSERT_TRUE(m_server->IsLoggedIn());
    RunFast(m_server, 500);
    const std::int64_t after = m_cache->SubscriptionIdentity();
    EXPECT_NE(after, before);
    EXPECT_GT(after, 0);
    EXPECT_EQ(SubscribedKeys(m_server, after), (std::vector<std::string>{sh + "1"}));
}

TEST_F(IndexSnapshotCache, OneMessagePerAnswerForAWindowOfSeveralIndices)
{
    AnswerReceiver window;
    AnswerReceiver other;
    ASSERT_EQ(Request(m_server, DATATYPE_INDEX_SNAPSHOT, window, {{"399998", 0}, {"399997", 0}}), 0);
    ASSERT_EQ(Request(m_server, DATATYPE_INDEX_SNAPSHOT, other, {{"399997", 0}}), 0);
    testkit::processEvents();
    // Registering 399997, already known through the first window, can have brought this window an
    // answer at once. It is dropped so that the count below covers the push alone. The first
    // window is not cleared, so its count of 1 also shows that it had heard nothing before.
    other.answers.clear();
    ApiIndexSnapshotRecord a;
    std::memset(&a, 0, sizeof(a));
    std::strcpy(a.code, "399998");
    // The copy keeps market 0 from the zeroed record and differs from it in the code alone.
    ApiIndexSnapshotRecord b = a;
    std::strcpy(b.code, "399997");
    // Both records travel in one push. The first window watches both codes and must still get one
    // message, not two.
    PushRecords(m_server, 10, 0, std::vector<ApiIndexSnapshotRecord>{a, b});
    testkit::processEvents();
    EXPECT_EQ(window.answers.size(), 1u);
    EXPECT_EQ(other.answers.size(), 1u);
}

TEST_F(IndexSnapshotCache, ACopyOutWithoutCodesLeavesTheBufferAlone)
{
    char marker[4] = {};
    char* out = marker;
    int count = 3;
    // With a null code pointer the call returns -1 before it touches its outputs: out still points
    // at marker and count is still 3, so there is no buffer to release.
    EXPECT_EQ(TZ_DCMarketGetMaintianData(m_server->ServiceHandle(), DATATYPE_INDEX_SNAPSHOT, out, count, 0, nullptr, 2,
                                         TICKDATA_DEFAULT),
              -1);
    EXPECT_EQ(out, marker);
    EXPECT_EQ(count, 3);
}
