/*
 * Follows stock snapshots from request to copy-out: a request subscribes its codes at the API,
 * answers and pushes fill the cache and post a message to the windows that asked, and copy-out
 * returns the cached records. SetUp logs the stock server in and finds its cache; only the test of
 * a refused call builds a cache of its own. After a request the tests call Deliver before they
 * look at the subscription, since it has to cross the simulated link. The identity ties the tests
 * together: it stays when codes are added or cancelled and changes after a reconnect or a full
 * removal.
 */
#include "SnapshotFixture.h"

#include "platform/quotewire/MDApiSnapshotRecords.h"
#include "quotefeed/maintain/CMaintianStkSnapShot.h"

#include <memory>

namespace {

class StockSnapshotCache : public SnapshotFixture
{
protected:
    void SetUp() override
    {
        SnapshotFixture::SetUp();
        m_server = LoggedIn(TZDCMARKET_STOCK);
        // A fatal failure in SetUp keeps the test body from running, so the tests use both
        // pointers without checking them.
        ASSERT_NE(m_server, nullptr);
        m_cache = CacheOf<CMaintianStkSnapShot>(m_server, DATATYPE_STOCK_SNAPSHOT);
        ASSERT_NE(m_cache, nullptr);
    }

    // Borrowed like m_cache, which belongs to this server and is not to be used after it is gone.
    CTZ_DCMarketServer* m_server = nullptr;
    CMaintianStkSnapShot* m_cache = nullptr;
};

// The order is the reverse of the sorted keys, so a test can tell records in the order asked from
// records in key order.
const std::vector<SnapshotFixture::Code> twoCodes{{"600000", 1}, {"000001", 0}};

} // namespace

TEST_F(StockSnapshotCache, TwoCodesMakeOneSubscriptionOneAnswerAndTwoNamedRecords)
{
    AnswerReceiver window;
    ASSERT_EQ(Request(m_server, DATATYPE_STOCK_SNAPSHOT, window, twoCodes), 0);
    // Nothing is cached yet, so nothing to tell.
    testkit::processEvents();
    EXPECT_TRUE(window.answers.empty());

    Deliver();
    // The identity of the first answer is kept although the accepted call set the flag first.
    const std::int64_t identity = m_cache->SubscriptionIdentity();
    ASSERT_NE(identity, 0);
    // Both codes stand under a single identity, so they went out as one subscription and not one
    // each.
    EXPECT_EQ(SubscribedKeys(m_server, identity), (std::vector<std::string>{"0000010", "6000001"}));
    ASSERT_EQ(window.answers.size(), 1u);
    EXPECT_EQ(+window.answers[0].id, DATATYPE_STOCK_SNAPSHOT);
    EXPECT_EQ(+window.answers[0].result, 0);

    // Starts as a failure value, so a call that never sets it does not pass as a success.
    int result = -1;
    const auto records = CopyOut<CTZDCM_struStockMarketData>(m_server, DATATYPE_STOCK_SNAPSHOT, twoCodes, &result);
    EXPECT_EQ(result, 0);
    ASSERT_EQ(records.size(), 2u);
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(twoCodes[i].code);
        EXPECT_EQ(Text(records[i].code, sizeof(records[i].code)), twoCodes[i].code);
        EXPECT_EQ(Text(records[i].name, sizeof(records[i].name)), GbkName(twoCodes[i].code, twoCodes[i].market));
        EXPECT_EQ(records[i].market, twoCodes[i].market);
        EXPECT_EQ(records[i].decimals, 2);
        EXPECT_GT(records[i].last, 0u);
        // Index 9 is the tenth bid price, so the test also sees that the deepest level was filled.
        EXPECT_GT(records[i].bidPrice[9], 0u);
    }

    // A later code is added to the subscription the first answer named.
    AnswerReceiver other;
    ASSERT_EQ(Request(m_server, DATATYPE_STOCK_SNAPSHOT, other, {{"600004", 1}}), 0);
    Deliver();
    EXPECT_EQ(m_cache->SubscriptionIdentity(), identity);
    EXPECT_EQ(SubscribedKeys(m_server, identity), (std::vector<std::string>{"0000010", "6000001", "6000041"}));
}

TEST_F(StockSnapshotCache, ASecondWindowHearsAtOnceAndCausesNoSubscription)
{
    AnswerReceiver first;
    ASSERT_EQ(Request(m_server, DATATYPE_STOCK_SNAPSHOT, first, twoCodes), 0);
    Deliver();
    // Taken before the second window asks, so that a new subscription or an added key would show
    // as a difference below.
    const auto subscriptions = Subscriptions(m_server);
    const std::int64_t identity = m_cache->SubscriptionIdentity();
    const auto keys = SubscribedKeys(m_server, identity);

    AnswerReceiver second;
    ASSERT_EQ(Request(m_server, DATATYPE_STOCK_SNAPSHOT, second, {{"600000", 1}}), 0);
    // No time has passed since the request, so a message arriving here comes from what is already
    // cached and not from the link.
    testkit::processEvents();
    // One message, from the stock snapshot cache only, before any push.
    ASSERT_EQ(second.answers.size(), 1u);
    EXPECT_EQ(+second.answers[0].id, DATATYPE_STOCK_SNAPSHOT);
    // Gives a subscription that should not have been sent the time to appear before the lists are
    // compared.
    Deliver();
    EXPECT_EQ(Subscriptions(m_server), subscriptions);
    EXPECT_EQ(SubscribedKeys(m_server, identity), keys);
}

TEST_F(StockSnapshotCache, CodesOfOtherMarketsAndUnknownCodes)
{
    AnswerReceiver window;
    // Markets other than Shenzhen and Shanghai are skipped without a word.
    ASSERT_EQ(Request(m_server, DATATYPE_STOCK_SNAPSHOT, window, {{"00700", 8}, {"10007001", 6}}), 0);
    Deliver();
    EXPECT_TRUE(window.answers.empty());
    EXPECT_EQ(m_cache->SubscriptionIdentity(), 0);

    // A code the exchange does not know fails and waits for the retry.
    ASSERT_EQ(Request(m_server, DATATYPE_STOCK_SNAPSHOT, window, {{"600000", 1}, {"699999", 1}}), 0);
    Deliver();
    // The known code of the same request is not held back by the unknown one; only the latter
    // waits for a retry.
    EXPECT_EQ(m_cache->RetryKeys(), (std::vector<std::string>{"6999991"}));
    int result = 0;
    const auto records =
        CopyOut<CTZDCM_struStockMarketData>(m_server, DATATYPE_STOCK_SNAPSHOT, {{"699999", 1}, {"600000", 1}}, &result);
    // Records come in the order of the asked codes, without those that have no snapshot.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(Text(records[0].code, sizeof(records[0].code)), "600000");
}

TEST_F(StockSnapshotCache, CopyOutWithoutSnapshotReturnsMinusOneAndAZeroedBuffer)
{
    std::vector<STTZ_SecurityCode> codes = Codes({{"600000", 1}, {"000001", 0}});
    // Starts with a tiny buffer and a wrong count to show that the call replaces both: the
    // comparison below reads two whole records, far more than 7 bytes.
    char* out = new char[7];
    int count = 5;
    EXPECT_EQ(TZ_DCMarketGetMaintianData(m_server->ServiceHandle(), DATATYPE_STOCK_SNAPSHOT, out, count, 0,
                                         reinterpret_cast<char*>(codes.data()), 2, TICKDATA_DEFAULT),
              -1);
    EXPECT_EQ(count, 0);
    ASSERT_NE(out, nullptr);
    // The buffer is sized by the two codes asked, not by the count of 0 that comes back.
    const std::vector<char> zeros(2 * sizeof(CTZDCM_struStockMarketData), 0);
    EXPECT_EQ(std::memcmp(out, zeros.data(), zeros.size()), 0);
    void* buffer = out;
    // The caller has to release the buffer even though the call returned -1.
    TZ_MarketReleaseData(buffer, true);
}

TEST_F(StockSnapshotCache, ARefusedSubscriptionIsRetriedOnlyAfterTenSeconds)
{
    // A cache on a service that is not connected yet: the API refuses the call.
    CMaintianStkSnapShot cache;
    const int service = MDApi_CreateService(nullptr);
    cache.SetServiceHandle(service);
    AnswerReceiver window;
    std::vector<STTZ_SecurityCode> codes = Codes(twoCodes);
    MarketRequestHead head;
    std::memset(&head, 0, sizeof(head));
    head.dataType = DATATYPE_STOCK_SNAPSHOT;
    head.codeCount = 2;
    head.replyWindow = window.handle();
    ASSERT_EQ(cache.ReqData(1, 9, &head, reinterpret_cast<char*>(codes.data()), nullptr, nullptr, nullptr, nullptr),
              0);
    // The request returned 0 although the API refused it: the codes are kept for a retry and the
    // caller is not told of a failure.
    EXPECT_EQ(cache.RetryKeys(), (std::vector<std::string>{"0000010", "6000001"}));

    // The service is connected only now, so the next attempt can succeed and just the waiting time
    // decides when it is made.
    ASSERT_TRUE(MDApi_ConnectService(service, "127.0.0.1", FIRST_PORT, false, ""));
    ASSERT_TRUE(quotewire::testing::settle());
    Step(SITE_DELAY_MS);
    ASSERT_EQ(MDApi_GetServiceStatus(service), MDAPI_STATUS_CONNECTED);

    struct Tick
    {
        int advanceMs;
        bool sent;
    };
    // The stamp is the construction time; the retry goes once more than 10 s have passed.
    const Tick ticks[] = {{4000, false}, {6000 - SITE_DELAY_MS, false}, {1, true}};
    for (const Tick& t : ticks) {
        SCOPED_TRACE(t.advanceMs);
        m_clock.advance(t.advanceMs);
        // Called by hand, because this cache belongs to no server that would tick it.
        cache.OnTimer(0);
        EXPECT_EQ(quotewire::SubscriptionService::instance().identities(service).empty(), !t.sent);
    }
    EXPECT_TRUE(cache.RetryKeys().empty());
    // The test made this service itself, so it also disconnects it.
    MDApi_DisconnectService(service);
}

TEST_F(StockSnapshotCache, CodesOfADestroyedWindowAreCancelledAtTheNextCheck)
{
    auto leaving = std::make_unique<AnswerReceiver>();
    AnswerReceiver staying;
    ASSERT_EQ(Request(m_server, DATATYPE_STOCK_SNAPSHOT, *leaving, twoCodes), 0);
    // Code 000001 is now wanted by both windows and 600000 only by the one about to go, so just
    // 600000 may be cancelled.
    ASSERT_EQ(Request(m_server, DATATYPE_STOCK_SNAPSHOT, staying, {{"000001", 0}}), 0);
    Deliver();
    const std::int64_t identity = m_cache->SubscriptionIdentity();
    ASSERT_EQ(SubscribedKeys(m_server, identity).size(), 2u);

    leaving.reset();
    // Destroying the window does not cancel anything by itself; the slow timer finds that it is
    // gone.
    m_server->OnSlowTimer();
    Deliver();
    EXPECT_EQ(SubscribedKeys(m_server, identity), (std::vector<std::string>{"0000010"}));
    int result = 0;
    // The cached record goes together with the subscription, so the old snapshot is no longer
    // given out.
    EXPECT_TRUE(CopyOut<CTZDCM_struStockMarketData>(m_server, DATATYPE_STOCK_SNAPSHOT, {{"600000", 1}}, &result).empty());
    EXPECT_EQ(result, -1);
    EXPECT_EQ(CopyOut<CTZDCM_struStockMarketData>(m_server, DATATYPE_STOCK_SNAPSHOT, {{"000001", 0}}).size(), 1u);

    // A later request for the cancelled code subscribes it again as a new code.
    ASSERT_EQ(Request(m_server, DATATYPE_STOCK_SNAPSHOT, staying, {{"600000", 1}}), 0);
    Deliver();
    // The code returns under the same identity, because the subscription lived on with the other
    // code.
    EXPECT_EQ(SubscribedKeys(m_server, identity), (std::vector<std::string>{"0000010", "6000001"}));
}

TEST_F(StockSnapshotCache, AReconnectResubscribesEverything)
{
    AnswerReceiver window;
    const std::vector<Code> codes{{"600000", 1}, {"000001", 0}, {"600004", 1}};
    ASSERT_EQ(Request(m_server, DATATYPE_STOCK_SNAPSHOT, window, codes), 0);
    Deliver();
    const std::int64_t before = m_cache->SubscriptionIdentity();
    // Drops the messages of the first answer, so that those counted below stem from the reconnect.
    window.answers.clear();

    SetSiteUp(0, false);
    // The step between down and up lets the loss reach the server; without it there might be
    // nothing to reconnect.
    Step(SITE_DELAY_MS);
    SetSiteUp(0, true);
    ASSERT_TRUE(StepUntilConnected(m_server));
    testkit::processEvents();
    // Every window hears that its snapshots were dropped.
    ASSERT_FALSE(window.answers.empty());
    int result = 0;
    EXPECT_TRUE(CopyOut<CTZDCM_struStockMarketData>(m_server, DATATYPE_STOCK_SNAPSHOT, codes, &result).empty());
    EXPECT_EQ(result, -1);

    // Being connected is not enough: the server needs these ticks to log in again and send the
    // codes once more.
    RunFast(m_server, 4000);
    testkit::processEvents();
    const std::int64_t after = m_cache->SubscriptionIdentity();
    ASSERT_NE(after, 0);
    // The old identity belonged to the lost connection, so keeping it would address a subscription
    // that no longer exists.
    EXPECT_NE(after, before);
    EXPECT_EQ(SubscribedKeys(m_server, after), (std::vector<std::string>{"0000010", "6000001", "6000041"}));
    EXPECT_EQ(CopyOut<CTZDCM_struStockMarketData>(m_server, DATATYPE_STOCK_SNAPSHOT, codes).size(), 3u);
}

TEST_F(StockSnapshotCache, TwoPushesOfACodeInOneAnswerKeepTheLaterAndPostOnce)
{
    AnswerReceiver window;
    ASSERT_EQ(Request(m_server, DATATYPE_STOCK_SNAPSHOT, window, twoCodes), 0);
    Deliver();
    window.answers.clear();

    ApiStockSnapshotRecord a;
    std::memset(&a, 0, sizeof(a));
    a.market = 1;
    std::strcpy(a.code, "600000");
    a.last = 71000;
    ApiStockSnapshotRecord b = a;
    b.last = 72000;
    ApiStockSnapshotRecord c = a;
    c.market = 0;
    std::strcpy(c.code, "000001");
    // The order matters: 600000 at 71000, then the other code, then 600000 at 72000. The later
    // record has to win although the two are not neighbours, and the three records make one
    // message.
    PushRecords(m_server, 9, 0, std::vector<ApiStockSnapshotRecord>{a, c, b});
    testkit::processEvents();
    EXPECT_EQ(window.answers.size(), 1u);
    const auto records = CopyOut<CTZDCM_struStockMarketData>(m_server, DATATYPE_STOCK_SNAPSHOT, {{"600000", 1}});
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].last, 72000u);
}

TEST_F(StockSnapshotCache, ARemovalOfTheWholeSubscriptionStartsOver)
{
    AnswerReceiver window;
    ASSERT_EQ(Request(m_server, DATATYPE_STOCK_SNAPSHOT, window, twoCodes), 0);
    Deliver();
    window.answers.clear();
    const std::int64_t before = m_cache->SubscriptionIdentity();

    MDAPI_AnsSubscription removal;
    std::memset(&removal, 0, sizeof(removal));
    removal.subType = 2;
    removal.identity = 0;
    // Handed straight to the cache, so nothing has to cross the link and running the event queue
    // is enough to see the message.
    m_cache->OnRspSubscribe(&removal);
    testkit::processEvents();
    EXPECT_EQ(window.answers.size(), 1u);
    EXPECT_FALSE(m_cache->IsSubscribed());
    EXPECT_TRUE(CopyOut<CTZDCM_struStockMarketData>(m_server, DATATYPE_STOCK_SNAPSHOT, twoCodes).empty());

    // Back at 0, the cache can take over the identity that the next answer brings.
    EXPECT_EQ(m_cache->SubscriptionIdentity(), 0);
    // The next fast tick sends every registered code as a new subscription.
    RunFast(m_server, 500);
    Deliver();
    EXPECT_NE(m_cache->SubscriptionIdentity(), 0);
    EXPECT_NE(m_cache->SubscriptionIdentity(), before);
    EXPECT_EQ(SubscribedKeys(m_server, m_cache->SubscriptionIdentity()),
              (std::vector<std::string>{"0000010", "6000001"}));
}

TEST_F(StockSnapshotCache, AWindowAskingTheSameCodesEveryCycleIsToldAtOnceEachTimeAndSubscribesOnce)
{
    AnswerReceiver window;
    ASSERT_EQ(Request(m_server, DATATYPE_STOCK_SNAPSHOT, window, twoCodes), 0);
    Step(SITE_DELAY_MS);
    Deliver();
    const std::int64_t identity = m_cache->SubscriptionIdentity();
    ASSERT_EQ(SubscribedKeys(m_server, identity), (std::vector<std::string>{"0000010", "6000001"}));
    for (int cycle = 0; cycle < 3; ++cycle) {
        SCOPED_TRACE(cycle);
        // Cleared in every cycle, so the count of 1 below belongs to this cycle alone.
        window.answers.clear();
        ASSERT_EQ(Request(m_server, DATATYPE_STOCK_SNAPSHOT, window, twoCodes), 0);
        Deliver();
        // One message for the request, not one per code, although both codes are already cached.
        EXPECT_EQ(window.answers.size(), 1u);
        EXPECT_EQ(m_cache->SubscriptionIdentity(), identity);
        EXPECT_EQ(SubscribedKeys(m_server, identity), (std::vector<std::string>{"0000010", "6000001"}));
        EXPECT_EQ(CopyOut<CTZDCM_struStockMarketData>(m_server, DATATYPE_STOCK_SNAPSHOT, twoCodes).size(), 2u);
    }
    // Another code from the same window is read and subscribed as a new one.
    const std::vector<Code> threeCodes{{"600000", 1}, {"000001", 0}, {"600004", 1}};
    // Two of the three codes are subscribed already, so only 600004 is added and the identity
    // stays the same.
    ASSERT_EQ(Request(m_server, DATATYPE_STOCK_SNAPSHOT, window, threeCodes), 0);
    Deliver();
    EXPECT_EQ(SubscribedKeys(m_server, identity), (std::vector<std::string>{"0000010", "6000001", "6000041"}));
}
