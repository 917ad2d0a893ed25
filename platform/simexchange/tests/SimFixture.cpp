/*
 * Gives each test the process-wide exchange in a known state and turns its callback requests into
 * calls that return the answer. SetUp installs the manual clock and resets the exchange; login,
 * order and cancel go through await, which advances the exchange in small steps until the callback
 * fires. Order and cancel need the session that login returns. Failed connections and unanswered
 * requests are recorded as test failures without ending the test.
 */
#include "SimFixture.h"

#include "platform/testkit/TestSupport.h"

void SimFixture::SetUp()
{
    scopedClock = std::make_unique<win32::ScopedClock>(&clock);
    sim::SimSettings settings;
    settings.deterministic = true;
    settings.seed = 42;
    resetWith(settings);
}

void SimFixture::TearDown()
{
    // The exchange outlives this fixture and was given a pointer to its clock, so it is stopped
    // before the scoped clock is released.
    ex.stop();
    scopedClock.reset();
}

std::string SimFixture::dataFolder()
{
    return testkit::sourceDir().toStdString() + "/resources/simmarket";
}

void SimFixture::resetWith(sim::SimSettings settings)
{
    // The caller's dataFolder and log are overwritten, and in deterministic mode its clock as
    // well; the other settings pass through.
    settings.dataFolder = dataFolder();
    if (settings.deterministic)
        settings.clock = &clock;
    settings.log = [](const std::string&) {};
    ASSERT_TRUE(ex.reset(settings));
}

sim::LinkId SimFixture::connectTrade(int port)
{
    const sim::ConnectResult result = ex.connect("127.0.0.1", port, sim::SiteKind::Trade, nullptr);
    EXPECT_TRUE(result.ok) << result.text;
    return result.link;
}

sim::LinkId SimFixture::connectMarket(int port)
{
    const sim::ConnectResult result = ex.connect("127.0.0.1", port, sim::SiteKind::Market, nullptr);
    EXPECT_TRUE(result.ok) << result.text;
    return result.link;
}

sim::BrokerAnswer SimFixture::await(const std::function<sim::RequestId(sim::SimExchange::AnswerCallback)>& send,
                                    int maxMs)
{
    std::optional<sim::BrokerAnswer> answer;
    const sim::RequestId id = send([&](const sim::BrokerAnswer& a) { answer = a; });
    EXPECT_NE(id, 0u);
    // An id of 0 has already failed the test and skips the wait. Otherwise each pass moves the
    // exchange by 5 ms, so the default 2000 allows at most 400 steps; an answer given inside send
    // needs none.
    for (int waited = 0; waited < maxMs && !answer && id != 0; waited += 5)
        ex.step(5);
    EXPECT_TRUE(answer.has_value()) << "no answer within " << maxMs << " ms";
    // Without an answer the caller gets a default one, so its later checks still run.
    return answer.value_or(sim::BrokerAnswer());
}

sim::BrokerAnswer SimFixture::loginAnswer(int type, const std::string& account, const std::string& password, int port)
{
    const sim::LinkId link = connectTrade(port);
    return await([&](auto cb) { return ex.login(link, type, account, password, cb); });
}

sim::SessionId SimFixture::login(int type, const std::string& account, const std::string& password)
{
    const sim::BrokerAnswer answer = loginAnswer(type, account, password);
    EXPECT_EQ(answer.result, 0) << answer.text;
    return answer.session;
}

sim::BrokerAnswer SimFixture::order(sim::SessionId session, const sim::OrderRequest& request)
{
    return await([&](auto cb) { return ex.placeOrder(session, request, cb); });
}

sim::BrokerAnswer SimFixture::cancel(sim::SessionId session, std::int64_t orderNo)
{
    return await([&](auto cb) { return ex.cancelOrder(session, orderNo, cb); });
}

sim::Snapshot SimFixture::snap(const std::string& code, int market)
{
    sim::Snapshot s;
    EXPECT_TRUE(ex.snapshot(code, market, s)) << code;
    return s;
}

sim::Funds SimFixture::funds(const std::string& account)
{
    sim::Funds f;
    EXPECT_TRUE(ex.accountFunds(account, f));
    return f;
}

sim::Position SimFixture::position(const std::string& account, const std::string& code, int market, char direction)
{
    sim::Position p;
    // The outcome is ignored, so a failed lookup is no test failure here, unlike in snap and
    // funds.
    ex.accountPosition(account, code, market, p, direction);
    return p;
}

std::int64_t SimFixture::held(const std::string& account, const std::string& code, int market, char direction)
{
    return position(account, code, market, direction).quantity;
}

sim::OrderRequest SimFixture::limitOrder(const std::string& code, int market, int tradeType, std::int64_t price,
                                         std::int64_t quantity)
{
    sim::OrderRequest r;
    r.code = code;
    r.market = market;
    r.tradeType = tradeType;
    r.priceType = sim::kPriceLimit;
    r.price = price;
    r.quantity = quantity;
    return r;
}
