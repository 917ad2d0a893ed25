/*
 * Drives the futures snapshot cache of a logged-in server against a simulated exchange and checks
 * which windows are told, which contracts are subscribed and what can be read back. A test
 * registers contracts for a window with Ask, moves time on with Step or RunFast, and compares
 * Subscriptions with lists of keys, where a key is the code followed by its market number and an
 * inner list is one subscription. Window answers are counted after Deliver has run. SetUp must
 * succeed first, because the tests reach the cache through m_server.
 */
#include "StreamFixture.h"

#include "include/FutureRecords.h"
#include "quotefeed/maintain/CMaintianFutureSnapShot.h"

#include <memory>

namespace {

constexpr int SNAPSHOT = DATATYPE_FUTURE_SNAPSHOT;

class FutureSnapShot : public StreamFixture
{
protected:
    // A negative count stands for the number of codes. An explicit one is sent as it is, so a
    // caller can pass 0 while the bytes still hold a code.
    int Ask(AnswerReceiver& window, const std::vector<Code>& codes, int count = -1)
    {
        std::vector<char> bytes = SecurityCodes(codes);
        return Send(m_server, SNAPSHOT, window.handle(), bytes, count < 0 ? static_cast<int>(codes.size()) : count, 136);
    }

    // The result pointer is optional and is handed on to Get; the tests expect -1 there when no
    // snapshot could be read.
    std::vector<CTZDCM_struFutureMarketData> Read(const std::vector<Code>& codes, int* result = nullptr)
    {
        std::vector<char> bytes = SecurityCodes(codes);
        return Get<CTZDCM_struFutureMarketData>(m_server, SNAPSHOT, bytes, static_cast<int>(codes.size()), result);
    }

    // The cast gives null if the server keeps a different type under SNAPSHOT. SetUp asserts on
    // that once, so the tests can dereference the pointer directly.
    CMaintianFutureSnapShot* Cache() { return dynamic_cast<CMaintianFutureSnapShot*>(m_server->FindMaintian(SNAPSHOT)); }

    void SetUp() override
    {
        StreamFixture::SetUp();
        m_server = LoggedInServer(TZDCMARKET_FUTURE);
        // This check has to precede the next one, because Cache() goes through m_server. A fatal
        // failure in SetUp also keeps the test body from running.
        ASSERT_NE(m_server, nullptr);
        ASSERT_NE(Cache(), nullptr);
    }

    CTZ_DCMarketServer* m_server = nullptr;
};

} // namespace

TEST_F(FutureSnapShot, TwoWindowsOnOneContractCauseOneSubscriptionAndTheSecondIsAnsweredAtOnce)
{
    AnswerReceiver first;
    AnswerReceiver second;
    ASSERT_EQ(Ask(first, {{"IF2406", 2}}), 0);
    Deliver();
    EXPECT_TRUE(first.answers.empty()) << "a new contract waits for its first push";
    // The contract is registered but has had no push yet, and still the second window gets its
    // answer now: what counts is that the contract is known, not that data is there.
    ASSERT_EQ(Ask(second, {{"IF2406", 2}}), 0);
    Deliver();
    ASSERT_EQ(second.answers.size(), 1u);
    EXPECT_EQ(+second.answers[0].id, SNAPSHOT);
    EXPECT_EQ(Subscriptions(m_server), (std::vector<std::vector<std::string>>{{"IF24062"}}));

    Step(SITE_DELAY_MS);
    Deliver();
    // The push reaches both windows: first goes from 0 answers to 1, second from 1 to 2.
    EXPECT_EQ(first.answers.size(), 1u);
    EXPECT_EQ(second.answers.size(), 2u);
    // The identity is the one the first answer gave.
    const auto identities = quotewire::SubscriptionService::instance().identities(m_server->ServiceHandle());
    ASSERT_EQ(identities.size(), 1u);
    EXPECT_EQ(Cache()->Identity(), identities[0]);

    const auto records = Read({{"IF2406", 2}});
    ASSERT_EQ(records.size(), 1u);
    sim::Snapshot snapshot;
    ASSERT_TRUE(sim::SimExchange::instance().snapshot("IF2406", 2, snapshot));
    EXPECT_STREQ(records[0].code, "IF2406");
    EXPECT_EQ(win32::gbkToUtf8(records[0].name), "沪深300股指2406");
    // Unary + yields a plain value, so the assertion does not bind a reference to the record's
    // field.
    EXPECT_EQ(+records[0].market, 2);
    EXPECT_STREQ(records[0].exchange, "CFFEX");
    EXPECT_EQ(+records[0].last, snapshot.last);
    EXPECT_EQ(+records[0].preSettle, 35864000);
    EXPECT_DOUBLE_EQ(+records[0].preOpenInterest, 85000.0);
    // The field itemValue carries the number of decimals.
    EXPECT_EQ(+records[0].itemValue, snapshot.decimals);
}

TEST_F(FutureSnapShot, MixedRequestSubscribesOnlyTheNewContract)
{
    AnswerReceiver window;
    ASSERT_EQ(Ask(window, {{"IF2406", 2}}), 0);
    Step(SITE_DELAY_MS);
    Forget({&window});

    // IF2406 is registered, cu2407 is new and 600000 of market 1 is no future, so the three codes
    // add one key to the subscription.
    ASSERT_EQ(Ask(window, {{"IF2406", 2}, {"cu2407", 3}, {"600000", 1}}), 0);
    Deliver();
    EXPECT_EQ(window.answers.size(), 1u) << "one message at once for the registered contract";
    // The new contract joined the one subscription, which now carries both.
    EXPECT_EQ(Subscriptions(m_server), (std::vector<std::vector<std::string>>{{"IF24062", "cu24073"}}));

    Step(1000);
    // Records come in the order of the codes asked for. XX0000 is skipped, so IF2406, third in the
    // request, becomes records[1].
    const auto records = Read({{"cu2407", 3}, {"XX0000", 2}, {"IF2406", 2}});
    ASSERT_EQ(records.size(), 2u) << "codes without a snapshot leave no gap";
    EXPECT_STREQ(records[0].code, "cu2407");
    EXPECT_STREQ(records[1].code, "IF2406");
}

TEST_F(FutureSnapShot, RequestsWithoutFuturesRegisterNothing)
{
    AnswerReceiver window;
    // A return of 0 does not mean that something was registered: codes of other markets are passed
    // over without an error.
    EXPECT_EQ(Ask(window, {{"600000", 1}, {"00700", 8}}), 0);
    EXPECT_EQ(Ask(window, {{"IF2406", 2}}, 0), 0) << "a code count of 0";
    Step(SITE_DELAY_MS);
    Deliver();
    EXPECT_TRUE(window.answers.empty());
    EXPECT_TRUE(Subscriptions(m_server).empty());
    int result = 0;
    EXPECT_TRUE(Read({{"IF2406", 2}}, &result).empty());
    EXPECT_EQ(result, -1);
}

TEST_F(FutureSnapShot, DeadWindowsContractsAreCancelledAtTheNextCheck)
{
    AnswerReceiver keeper;
    auto leaver = std::make_unique<AnswerReceiver>();
    ASSERT_EQ(Ask(keeper, {{"IF2406", 2}}), 0);
    ASSERT_EQ(Ask(*leaver, {{"IF2406", 2}, {"cu2407", 3}}), 0);
    Step(SITE_DELAY_MS);
    // Destroying this window leaves cu2407 without a watcher, while keeper still holds IF2406.
    leaver.reset();

    m_server->OnSlowTimer();
    Step(SITE_DELAY_MS);
    EXPECT_EQ(Subscriptions(m_server), (std::vector<std::vector<std::string>>{{"IF24062"}}));
    // A cancelled contract's last snapshot can still be read, with its own market.
    const auto cancelled = Read({{"cu2407", 3}});
    ASSERT_EQ(cancelled.size(), 1u);
    EXPECT_EQ(+cancelled[0].market, 3) << "not Shenzhen's 0";

    // Pushes of the contract that is left reach the live window only.
    Forget({&keeper});
    Step(2000);
    Deliver();
    EXPECT_FALSE(keeper.answers.empty());
}

TEST_F(FutureSnapShot, LastWindowGoneEndsTheSubscriptionAndANewRequestOpensOneAgain)
{
    {
        AnswerReceiver window;
        ASSERT_EQ(Ask(window, {{"IF2406", 2}}), 0);
        Step(SITE_DELAY_MS);
    }
    m_server->OnSlowTimer();
    Step(SITE_DELAY_MS);
    EXPECT_TRUE(Subscriptions(m_server).empty());
    EXPECT_EQ(Cache()->Identity(), 0) << "the end of the subscription came with identity 0";

    // The refresh that the ended subscription asked for must not open a second subscription.
    AnswerReceiver next;
    ASSERT_EQ(Ask(next, {{"cu2407", 3}}), 0);
    // A second subscription would show up as a second inner list, so the comparison below would
    // catch it.
    RunFast(m_server, 1000);
    EXPECT_EQ(Subscriptions(m_server), (std::vector<std::vector<std::string>>{{"cu24073"}}));
    Deliver();
    EXPECT_FALSE(next.answers.empty());
}

TEST_F(FutureSnapShot, FailedSubscriptionIsRetriedAfterTenSeconds)
{
    const int service = m_server->ServiceHandle();
    RunFast(m_server, 10500);   // the retry clock has passed 10 s since the cache was made
    AnswerReceiver window;
    // A service handle that the API does not know makes every call fail.
    Cache()->SetServiceHandle(service + 1000);
    ASSERT_EQ(Ask(window, {{"IF2406", 2}}), 0);
    RunFast(m_server, 250);   // the first retry fails too and starts the 10 s wait
    Cache()->SetServiceHandle(service);
    EXPECT_TRUE(Subscriptions(m_server).empty());

    // The failed retry lies somewhere in the 250 ms just run, so at most 9750 ms have passed since
    // it after this line. The next 750 ms bring that to at least 10250 ms, past the wait.
    RunFast(m_server, 9500);
    EXPECT_TRUE(Subscriptions(m_server).empty()) << "no retry within 10 s";
    RunFast(m_server, 750);
    EXPECT_EQ(Subscriptions(m_server), (std::vector<std::vector<std::string>>{{"IF24062"}}));
    Step(SITE_DELAY_MS);
    Deliver();
    EXPECT_FALSE(window.answers.empty());
    EXPECT_EQ(Read({{"IF2406", 2}}).size(), 1u);
}

TEST_F(FutureSnapShot, FailedCodeOfAnAnswerIsSubscribedAgain)
{
    AnswerReceiver window;
    ASSERT_EQ(Ask(window, {{"IF2406", 2}, {"cu2407", 3}}), 0);
    Step(SITE_DELAY_MS);
    const auto identities = quotewire::SubscriptionService::instance().identities(m_server->ServiceHandle());
    ASSERT_EQ(identities.size(), 1u);
    // The answer of an add names cu2407 as failed; an empty code is no failure.
    PushSubscriptionAnswer(m_server, MDAPI_SUBDATA_SNAPSHOT, identities[0], MDAPI_SUB_ADD, {{"cu2407", 3}, {"", 3}});
    // Take cu2407 out of the subscription, as a failed code would not be in it.
    MarketCodeItem copper = ItemOf([] {
        sim::Instrument i;
        sim::SimExchange::instance().findInstrument("cu2407", 3, i);
        return i;
    }());
    MDAPI_ReqSubscription removal;
    std::memset(&removal, 0, sizeof(removal));
    removal.marketType = 1;
    removal.identity = identities[0];
    removal.subType = MDAPI_SUB_REMOVE;
    removal.items = &copper;
    removal.count = 1;
    removal.market = -1;
    // This call goes to the API directly, not through the cache, and names the existing identity
    // so that cu2407 leaves that very subscription.
    ASSERT_EQ(MDApi_SubscribeData(m_server->ServiceHandle(), &removal), 0);
    Step(SITE_DELAY_MS);
    // Without this check the last comparison could pass although nothing had been subscribed
    // again.
    ASSERT_EQ(Subscriptions(m_server), (std::vector<std::vector<std::string>>{{"IF24062"}}));

    RunFast(m_server, 10500);
    EXPECT_EQ(Subscriptions(m_server), (std::vector<std::vector<std::string>>{{"IF24062", "cu24073"}}));
}

TEST_F(FutureSnapShot, ReconnectSubscribesEveryContractAgainInOneSubscription)
{
    AnswerReceiver window;
    ASSERT_EQ(Ask(window, {{"IF2406", 2}, {"cu2407", 3}}), 0);
    Step(SITE_DELAY_MS);
    ASSERT_EQ(Read({{"IF2406", 2}}).size(), 1u);
    Forget({&window});

    Relink(m_server);
    Deliver();
    EXPECT_EQ(window.answers.size(), 1u) << "the windows hear that their snapshots are gone";
    int result = 0;
    // The old snapshot must already be gone between the new link and the login, which is why LogIn
    // comes after this read.
    Read({{"IF2406", 2}}, &result);
    EXPECT_EQ(result, -1);
    LogIn(m_server);
    EXPECT_EQ(Subscriptions(m_server), (std::vector<std::vector<std::string>>{{"IF24062", "cu24073"}}));
    Step(SITE_DELAY_MS);
    EXPECT_EQ(Read({{"IF2406", 2}, {"cu2407", 3}}).size(), 2u);
    const auto identities = quotewire::SubscriptionService::instance().identities(m_server->ServiceHandle());
    ASSERT_EQ(identities.size(), 1u);
    // The cache must hold the identity of the new subscription, not the one from before the link
    // was lost.
    EXPECT_EQ(Cache()->Identity(), identities[0]);
}
