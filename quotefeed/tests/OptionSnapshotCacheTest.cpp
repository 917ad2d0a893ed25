/*
 * Tests the option server's snapshot and indicator caches against the simulated exchange, from the
 * request through the subscription to the records copied out. The fixture logs an option server in
 * and picks one contract from each of two markets. Tests then send a request, call Deliver so that
 * answers and notifications arrive, and read the result with CopyOut or inspect the subscribed
 * keys. Some tests push hand-made records or call a cache directly, to reach cases the simulator
 * does not produce on its own, such as odd codes and a service that is not connected.
 */
#include "SnapshotFixture.h"

#include "include/OptionSnapshotRecords.h"
#include "platform/quotewire/MDApiSnapshotRecords.h"
#include "quotefeed/maintain/CMaintianOptionIndicator.h"
#include "quotefeed/maintain/CMaintianOptionSnapShot.h"

#include <memory>

namespace {

// Holds a logged-in option server, its two caches and one contract each of markets 6 and 7. The
// tests take the contract codes from the simulator, so they do not depend on fixed option codes.
class OptionCaches : public SnapshotFixture
{
protected:
    void SetUp() override
    {
        SnapshotFixture::SetUp();
        m_server = LoggedIn(TZDCMARKET_OPTION);
        ASSERT_NE(m_server, nullptr);
        m_snapshots = CacheOf<CMaintianOptionSnapShot>(m_server, DATATYPE_OPTION_SNAPSHOT);
        m_indicators = CacheOf<CMaintianOptionIndicator>(m_server, DATATYPE_OPTION_INDICATOR);
        ASSERT_NE(m_snapshots, nullptr);
        ASSERT_NE(m_indicators, nullptr);
        // The first option found in each market is taken. An empty code means that none has been
        // found yet, which is also what the assertions after the loop check.
        for (const sim::Instrument& i : sim::SimExchange::instance().instruments()) {
            if (i.kind != sim::InstrumentKind::Option)
                continue;
            if (i.market == 6 && m_shanghai.code.empty())
                m_shanghai = i;
            if (i.market == 7 && m_shenzhen.code.empty())
                m_shenzhen = i;
        }
        ASSERT_FALSE(m_shanghai.code.empty());
        ASSERT_FALSE(m_shenzhen.code.empty());
    }

    // Market 6 comes first, and the tests rely on that order when they read records[0] as the
    // contract of market 6.
    std::vector<Code> BothContracts() const
    {
        return {{m_shanghai.code.c_str(), 6}, {m_shenzhen.code.c_str(), 7}};
    }

    // A cache of the option server's kind on a service that is not connected yet.
    template <class Cache>
    static int RefusedFirstRequest(Cache& cache, AnswerReceiver& window, const std::vector<Code>& codes, int& service)
    {
        // The service id goes back through the reference parameter, because the caller later
        // connects and disconnects this same service.
        service = MDApi_CreateService(nullptr);
        cache.SetServiceHandle(service);
        std::vector<STTZ_SecurityCode> records = Codes(codes);
        MarketRequestHead head;
        std::memset(&head, 0, sizeof(head));
        head.codeCount = static_cast<int>(records.size());
        head.replyWindow = window.handle();
        // The data kind comes from the cache itself, so the helper works for any cache type that
        // offers ApiKind.
        return cache.ReqData(1, cache.ApiKind(), &head, reinterpret_cast<char*>(records.data()), nullptr, nullptr,
                             nullptr, nullptr);
    }

    // The server and cache pointers are looked up in SetUp and are not deleted by this class.
    CTZ_DCMarketServer* m_server = nullptr;
    CMaintianOptionSnapShot* m_snapshots = nullptr;
    CMaintianOptionIndicator* m_indicators = nullptr;
    sim::Instrument m_shanghai;
    sim::Instrument m_shenzhen;
};

} // namespace

TEST_F(OptionCaches, SnapshotsOfBothExchangesGoOutInOneSubscription)
{
    AnswerReceiver window;
    // Two codes of markets 1 and 8 are mixed in between the options. The request still succeeds,
    // but only the two option contracts become subscribed keys.
    ASSERT_EQ(Request(m_server, DATATYPE_OPTION_SNAPSHOT, window,
                      {{m_shanghai.code.c_str(), 6}, {"600000", 1}, {"00700", 8}, {m_shenzhen.code.c_str(), 7}}),
              0);
    Deliver();
    ASSERT_EQ(window.answers.size(), 1u);
    EXPECT_EQ(+window.answers[0].id, DATATYPE_OPTION_SNAPSHOT);
    const std::int64_t identity = m_snapshots->SubscriptionIdentity();
    ASSERT_NE(identity, 0);
    // Comparing the whole list proves there is a single subscription for both exchanges, not one
    // for each.
    EXPECT_EQ(Subscriptions(m_server), (std::vector<std::int64_t>{identity}));
    EXPECT_EQ(SubscribedKeys(m_server, identity).size(), 2u);

    const auto records = CopyOut<OptionSnapshotRecord>(m_server, DATATYPE_OPTION_SNAPSHOT, BothContracts());
    ASSERT_EQ(records.size(), 2u);
    const OptionSnapshotRecord& r = records[0];
    EXPECT_EQ(Text(r.code, sizeof(r.code)), m_shanghai.code);
    EXPECT_EQ(Text(r.displayCode, sizeof(r.displayCode)), m_shanghai.code2);
    // The simulator keeps names in UTF-8 while the record carries GBK, so the expected text is
    // converted before comparing.
    EXPECT_EQ(Text(r.name, sizeof(r.name)), win32::utf8ToGbk(m_shanghai.name));
    EXPECT_EQ(r.market, 6);
    EXPECT_EQ(r.decimals, m_shanghai.decimals);
    EXPECT_GT(r.prevSettle, 0);
    EXPECT_GT(r.limitUp, r.limitDown);
    EXPECT_EQ(records[1].market, 7);
    // The auction's matching quantity never reaches the caller.
    const char zeros[8] = {};
    EXPECT_EQ(std::memcmp(r.reserved124, zeros, sizeof(zeros)), 0);
}

TEST_F(OptionCaches, APushedSnapshotIsCopiedFieldByField)
{
    AnswerReceiver window;
    ASSERT_EQ(Request(m_server, DATATYPE_OPTION_SNAPSHOT, window, {{m_shanghai.code.c_str(), 6}}), 0);
    // The answer to the request is delivered before the push, so that the hand-made record arrives
    // last and its values are the ones read back.
    Deliver();
    ApiOptionSnapshotRecord a;
    std::memset(&a, 0, sizeof(a));
    a.market = 6;
    std::strncpy(a.code, m_shanghai.code.c_str(), sizeof(a.code) - 1);
    a.time = 101500250;
    a.openInterest = 4321;
    a.virtualMatchQty = 999;
    a.last = 1234;
    // Every level and side gets different numbers, for example bids 1230 down to 1226 and asks
    // 1235 up to 1239, so a swapped side or shifted level would show.
    for (int i = 0; i < 5; ++i) {
        a.bidPrice[i] = 1230 - i;
        a.bidVolume[i] = 10 + i;
        a.askPrice[i] = 1235 + i;
        a.askVolume[i] = 20 + i;
    }
    std::memcpy(a.phase, "T111", 4);   // no terminator: the log line must not run on
    a.tradeCount = 77;
    a.limitUp = 2000;
    a.limitDown = 500;
    PushRecords(m_server, 9, 0, std::vector<ApiOptionSnapshotRecord>{a});
    const auto records = CopyOut<OptionSnapshotRecord>(m_server, DATATYPE_OPTION_SNAPSHOT, {{m_shanghai.code.c_str(), 6}});
    ASSERT_EQ(records.size(), 1u);
    const OptionSnapshotRecord& r = records[0];
    EXPECT_EQ(r.time, 101500250);
    EXPECT_EQ(+r.openInterest, 4321);
    EXPECT_EQ(r.last, 1234);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r.bidPrice[i], 1230 - i);
        EXPECT_EQ(+r.bidVolume[i], 10 + i);
        EXPECT_EQ(r.askPrice[i], 1235 + i);
        EXPECT_EQ(+r.askVolume[i], 20 + i);
    }
    // The length is given explicitly because the four characters have no terminator behind them.
    EXPECT_EQ(std::string(r.phase, 4), "T111");
    EXPECT_EQ(+r.tradeCount, 77);
    EXPECT_EQ(r.limitUp, 2000);
    EXPECT_EQ(r.limitDown, 500);
}

TEST_F(OptionCaches, ARefusedFirstRequestLeavesTheCacheUnsubscribedAndTheRetryOpensANewSubscription)
{
    CMaintianOptionSnapShot cache;
    AnswerReceiver window;
    int service = 0;
    // The request reports success even though the service is not connected. The codes are
    // remembered, which is what lets the timer ask again later without a new request.
    EXPECT_EQ(RefusedFirstRequest(cache, window, {{m_shanghai.code.c_str(), 6}}, service), 0);
    EXPECT_FALSE(cache.IsSubscribed()) << "an add to identity 0 would name no subscription";

    ASSERT_TRUE(MDApi_ConnectService(service, "127.0.0.1", FIRST_PORT, false, ""));
    ASSERT_TRUE(quotewire::testing::settle());
    Step(SITE_DELAY_MS);
    // Moves the clock on by 10000 before the timer call, so that the retry is due when OnTimer
    // looks at it.
    m_clock.advance(10000);
    cache.OnTimer(0);
    const auto identities = quotewire::SubscriptionService::instance().identities(service);
    ASSERT_EQ(identities.size(), 1u);
    // A key is the code followed directly by its market number. Finding the one expected key shows
    // that the retry carried the code of the first request.
    EXPECT_EQ(quotewire::SubscriptionService::instance().codeKeys(service, identities[0]),
              (std::vector<std::string>{m_shanghai.code + "6"}));
    MDApi_DisconnectService(service);
}

TEST_F(OptionCaches, ReSubscribeWndDropsAWindowsInterest)
{
    AnswerReceiver window;
    AnswerReceiver other;
    ASSERT_EQ(Request(m_server, DATATYPE_OPTION_SNAPSHOT, window, BothContracts()), 0);
    // The second window watches only the market 7 contract, which makes that one shared and leaves
    // the other to the first window alone.
    ASSERT_EQ(Request(m_server, DATATYPE_OPTION_SNAPSHOT, other, {{m_shenzhen.code.c_str(), 7}}), 0);
    Deliver();
    const std::int64_t identity = m_snapshots->SubscriptionIdentity();

    std::vector<STTZ_SecurityCode> shanghai = Codes({{m_shanghai.code.c_str(), 6}});
    // The handle outlives the inner scope, while the window it named is destroyed at the scope's
    // end.
    HWND dead = 0;
    {
        AnswerReceiver gone;
        dead = gone.handle();
    }
    // A window that no longer exists changes nothing.
    EXPECT_EQ(m_snapshots->ReSubscribeWnd(dead, reinterpret_cast<char*>(shanghai.data()), 1), -1);
    // A negative count only runs the check.
    EXPECT_EQ(m_snapshots->ReSubscribeWnd(window.handle(), reinterpret_cast<char*>(shanghai.data()), -1), 0);
    EXPECT_EQ(SubscribedKeys(m_server, identity).size(), 2u);

    // Only this window watched the market 6 contract, so its key leaves the subscription. The
    // identity stays the same and the other key remains.
    EXPECT_EQ(m_snapshots->ReSubscribeWnd(window.handle(), reinterpret_cast<char*>(shanghai.data()), 1), 0);
    Deliver();
    EXPECT_EQ(SubscribedKeys(m_server, identity), (std::vector<std::string>{m_shenzhen.code + "7"}));

    // Without codes every interest of the window goes; the contract the other watches stays.
    EXPECT_EQ(m_snapshots->ReSubscribeWnd(window.handle(), nullptr, 0), 0);
    Deliver();
    EXPECT_EQ(SubscribedKeys(m_server, identity), (std::vector<std::string>{m_shenzhen.code + "7"}));
}

TEST_F(OptionCaches, IndicatorsAreCopiedOutWhetherRegisteredOrNot)
{
    AnswerReceiver window;
    ASSERT_EQ(Request(m_server, DATATYPE_OPTION_INDICATOR, window, BothContracts()), 0);
    Deliver();
    ASSERT_EQ(window.answers.size(), 1u);
    EXPECT_EQ(+window.answers[0].id, DATATYPE_OPTION_INDICATOR);
    ASSERT_NE(m_indicators->SubscriptionIdentity(), 0);

    auto records = CopyOut<OptionIndicatorRecord>(m_server, DATATYPE_OPTION_INDICATOR, BothContracts());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(Text(records[0].code, sizeof(records[0].code)), m_shanghai.code);
    EXPECT_EQ(records[0].market, 6);
    EXPECT_NE(+records[0].delta, 0.0);
    EXPECT_GT(+records[0].theoreticalPrice, 0.0);

    // A pushed record with a market out of range is handed out with market -1 (its key, code
    // "1000700" and market 10, is that of code "10007001" of market 0), and a code of 16
    // characters comes out terminated within its field.
    ApiOptionIndicatorRecord odd;
    std::memset(&odd, 0, sizeof(odd));
    odd.market = 10;
    std::strcpy(odd.code, "1000700");
    odd.delta = 0.5;
    ApiOptionIndicatorRecord full = odd;
    full.market = 6;
    // Fills the whole field, leaving no terminator, so the cache must limit the length by itself.
    std::memset(full.code, '9', sizeof(full.code));
    PushRecords(m_server, 2, 2, std::vector<ApiOptionIndicatorRecord>{odd, full});
    const std::string nines(16, '9');
    // Neither code was requested by a window, yet both records are found. The second is looked up
    // by all 16 nines, although the code copied out has only 15 because the last byte holds the
    // terminator.
    records = CopyOut<OptionIndicatorRecord>(m_server, DATATYPE_OPTION_INDICATOR, {{"10007001", 0}, {nines.c_str(), 6}});
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].market, -1);
    EXPECT_EQ(+records[0].delta, 0.5);
    EXPECT_EQ(records[1].market, 6);
    EXPECT_EQ(Text(records[1].code, sizeof(records[1].code)), std::string(15, '9'));
}

TEST_F(OptionCaches, AReconnectResubscribesIndicatorsAsANewSubscription)
{
    AnswerReceiver window;
    ASSERT_EQ(Request(m_server, DATATYPE_OPTION_INDICATOR, window, BothContracts()), 0);
    Deliver();
    // Kept for the comparison after the reconnect, since ReUpdate gives the subscription up.
    const std::int64_t before = m_indicators->SubscriptionIdentity();
    // The re-update leaves nothing subscribed: the re-subscription opens a new one.
    m_indicators->ReUpdate();
    EXPECT_FALSE(m_indicators->IsSubscribed());

    // Taking the site down and up again breaks the connection, so the server has to connect and
    // log in anew before it can subscribe.
    SetSiteUp(0, false);
    Step(SITE_DELAY_MS);
    SetSiteUp(0, true);
    ASSERT_TRUE(StepUntilConnected(m_server));
    // Runs in steps of 250 until the login is done, at most 40 times or 10000 in total, so a
    // failed login ends in a failed check and not in an endless loop.
    for (int i = 0; i < 40 && !m_server->IsLoggedIn(); ++i)
        RunFast(m_server, 250);
    // The login alone is not enough: the server gets some further time to send the new
    // subscription.
    RunFast(m_server, 500);
    const std::int64_t after = m_indicators->SubscriptionIdentity();
    EXPECT_GT(after, 0);
    EXPECT_NE(after, before);
    // No window asks again after the reconnect, so both keys must come from what the cache
    // remembered.
    EXPECT_EQ(SubscribedKeys(m_server, after), (std::vector<std::string>{m_shanghai.code + "6", m_shenzhen.code + "7"}));
    EXPECT_EQ(CopyOut<OptionIndicatorRecord>(m_server, DATATYPE_OPTION_INDICATOR, BothContracts()).size(), 2u);
}
