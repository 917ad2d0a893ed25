/*
 * Tests the ETF arbitrage monitor of a stock server: when a request is answered, what a read
 * returns and which codes stay subscribed. Ask registers a window for some ETFs, Step lets
 * simulated time pass so that records arrive, and Read copies out what the cache holds. Deliver
 * comes before a window's answers are counted.
 */
#include "StreamFixture.h"

#include "include/ETFMonitorRecords.h"
#include "quotefeed/maintain/CMaintianETFArbMonitor.h"

#include <memory>

namespace {

constexpr int MONITOR = DATATYPE_ETF_ARBMONITOR;

class ETFArbMonitor : public StreamFixture
{
protected:
    void SetUp() override
    {
        StreamFixture::SetUp();
        m_server = LoggedInServer(TZDCMARKET_STOCK);
        ASSERT_NE(m_server, nullptr);
    }

    int Ask(AnswerReceiver& window, const std::vector<Code>& codes)
    {
        std::vector<char> bytes = MonitorCodes(codes);
        return Send(m_server, MONITOR, window.handle(), bytes, static_cast<int>(codes.size()), 28);
    }

    // Codes without a record are left out of the result, so it can be shorter than the request;
    // the optional result receives the call's return code.
    std::vector<CTZDCM_struETFArbMonitorData> Read(const std::vector<Code>& codes, int* result = nullptr)
    {
        std::vector<char> bytes = MonitorCodes(codes);
        return Get<CTZDCM_struETFArbMonitorData>(m_server, MONITOR, bytes, static_cast<int>(codes.size()), result);
    }

    CTZ_DCMarketServer* m_server = nullptr;
};

} // namespace

TEST_F(ETFArbMonitor, FiguresComeInRequestOrderWithoutGaps)
{
    AnswerReceiver window;
    ASSERT_EQ(Ask(window, {{"510300", 1}, {"510050", 1}}), 0);
    Deliver();
    EXPECT_TRUE(window.answers.empty()) << "new ETFs wait for their first record";
    Step(SITE_DELAY_MS);
    Deliver();
    EXPECT_FALSE(window.answers.empty());

    // Three codes are asked for and two come back, in the order of this read rather than of the
    // request above. 159919 was never requested, so it has no record and leaves no gap.
    const auto records = Read({{"510050", 1}, {"159919", 0}, {"510300", 1}});
    ASSERT_EQ(records.size(), 2u);
    EXPECT_STREQ(records[0].code, "510050");
    EXPECT_STREQ(records[1].code, "510300");
    EXPECT_EQ(win32::gbkToUtf8(records[0].name), "上证50ETF");
    EXPECT_EQ(records[0].market, 1);
    sim::Snapshot etf;
    ASSERT_TRUE(sim::SimExchange::instance().snapshot("510050", 1, etf));
    // The ninth figure is the cash-substitution effect: 510050's one must-substitute component,
    // 600606, at its creation substitution amount times its change.
    sim::Snapshot mustCash;
    ASSERT_TRUE(sim::SimExchange::instance().snapshot("600606", 1, mustCash));
    ASSERT_GT(mustCash.prevClose, 0);
    // With a previous close of 100000 and a last price of 101000 the change is 0.01, and the
    // figure expected below is 165250.80 * 0.01 * 10000 = 16525080. The check above keeps the
    // divisor from being zero.
    const double change = static_cast<double>(mustCash.last - mustCash.prevClose) / static_cast<double>(mustCash.prevClose);
    EXPECT_NEAR(static_cast<double>(records[0].ninthFigure), 165250.80 * change * 10000, 1.0);
    EXPECT_GT(+records[0].premiumEtfValue, 0);
    EXPECT_GT(+records[0].discountBasketValue, 0);
    const auto identities = quotewire::SubscriptionService::instance().identities(m_server->ServiceHandle());
    // Both ETFs share a single subscription, whose identity is the one the cache holds.
    ASSERT_EQ(identities.size(), 1u);
    EXPECT_EQ(dynamic_cast<CMaintianETFArbMonitor*>(m_server->FindMaintian(MONITOR))->Identity(), identities[0]);
}

TEST_F(ETFArbMonitor, AtOnceOnlyWhenTheRequestBringsNoNewEtf)
{
    AnswerReceiver window;
    ASSERT_EQ(Ask(window, {{"510300", 1}}), 0);
    Step(SITE_DELAY_MS);
    Forget({&window});

    ASSERT_EQ(Ask(window, {{"510300", 1}}), 0);
    Deliver();
    EXPECT_EQ(window.answers.size(), 1u) << "all registered: answered at once";

    window.answers.clear();
    ASSERT_EQ(Ask(window, {{"510300", 1}, {"510050", 1}}), 0);
    Deliver();
    EXPECT_TRUE(window.answers.empty()) << "a new ETF: the next record tells";
    // The new ETF joins the existing subscription instead of opening a second one.
    EXPECT_EQ(Subscriptions(m_server), (std::vector<std::vector<std::string>>{{"5100501", "5103001"}}));

    AnswerReceiver other;
    // A futures code leaves nothing to subscribe to, so no record could ever trigger the answer
    // later.
    ASSERT_EQ(Ask(other, {{"IF2406", 2}}), 0);
    Deliver();
    EXPECT_EQ(other.answers.size(), 1u) << "no code of its markets: answered at once";
}

TEST_F(ETFArbMonitor, CancelledEtfLosesItsRecordAtOnce)
{
    AnswerReceiver keeper;
    ASSERT_EQ(Ask(keeper, {{"510300", 1}}), 0);
    {
        // Lives only in this block: its end destroys the window, and the slow timer below then
        // finds it dead.
        AnswerReceiver gone;
        ASSERT_EQ(Ask(gone, {{"510050", 1}}), 0);
        // Added once the opening answer named the subscription: one more round trip.
        Step(SITE_DELAY_MS);
        Step(SITE_DELAY_MS);
        ASSERT_EQ(Read({{"510050", 1}}).size(), 1u);
    }
    m_server->OnSlowTimer();
    int result = 0;
    // Read before any further Step: the record goes with the cancellation itself, while the
    // subscription list is checked after another round trip.
    EXPECT_TRUE(Read({{"510050", 1}}, &result).empty());
    EXPECT_EQ(result, -1);
    Step(SITE_DELAY_MS);
    EXPECT_EQ(Subscriptions(m_server), (std::vector<std::vector<std::string>>{{"5103001"}}));
}

TEST_F(ETFArbMonitor, ReconnectTellsEveryLiveWindow)
{
    AnswerReceiver first;
    AnswerReceiver second;
    ASSERT_EQ(Ask(first, {{"510300", 1}}), 0);
    ASSERT_EQ(Ask(second, {{"510050", 1}}), 0);
    Step(SITE_DELAY_MS);
    Forget({&first, &second});

    Relink(m_server);
    Deliver();
    EXPECT_EQ(first.answers.size(), 1u);
    EXPECT_EQ(second.answers.size(), 1u);
    int result = 0;
    Read({{"510300", 1}}, &result);
    // The old records are dropped on the reconnect, so reads fail until the new login has brought
    // fresh ones.
    EXPECT_EQ(result, -1);
    LogIn(m_server);
    Step(SITE_DELAY_MS);
    EXPECT_EQ(Read({{"510300", 1}, {"510050", 1}}).size(), 2u);
    // Both ETFs are subscribed again together, without either window repeating its request.
    EXPECT_EQ(Subscriptions(m_server).size(), 1u);
}
