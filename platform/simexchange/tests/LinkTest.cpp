/*
 * Checks how links to the simulated exchange open, die and time their answers. A link belongs to
 * one site, and sessions, pending answers, subscriptions and deliveries hang on a link, so the
 * tests end links in different ways and look at what goes with them. Most tests step simulated
 * time by hand and probe the millisecond before an answer is due and the millisecond it is due.
 * The last test starts the exchange's own thread instead and moves time through the fixture's
 * clock.
 */
#include "SimFixture.h"

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

using namespace sim;

using Links = SimFixture;

TEST_F(Links, ConnectsOnlyToSitesOfTheTableThatAreUp)
{
    // Port and kind must match together: 7701 connects as a market site but is refused as a trade
    // site. Port 9999 covers a number that no site answers on.
    struct ConnectCase { int port; SiteKind kind; bool ok; };
    const ConnectCase cases[] = {
        {7701, SiteKind::Market, true}, {7703, SiteKind::Market, true}, {7704, SiteKind::Market, false},
        {7801, SiteKind::Trade, true}, {7804, SiteKind::Trade, false}, {7701, SiteKind::Trade, false},
        {9999, SiteKind::Market, false},
    };
    for (const ConnectCase& c : cases) {
        SCOPED_TRACE(c.port);
        const ConnectResult result = ex.connect("127.0.0.1", c.port, c.kind, nullptr);
        EXPECT_EQ(result.ok, c.ok);
        // A refused connection leaves the link at 0, so 0 can be read as "no link".
        EXPECT_EQ(result.link != 0, c.ok);
        if (!c.ok) {
            EXPECT_EQ(result.text, "连接被拒绝");
        }
    }
    EXPECT_FALSE(ex.connect("10.0.0.1", 7701, SiteKind::Market, nullptr).ok);
    EXPECT_EQ(ex.connect("127.0.0.1", 7703, SiteKind::Market, nullptr).delayMs, 450);
}

TEST_F(Links, ASiteGoingDownLosesItsLinksAndRefusesUntilUp)
{
    std::vector<LinkEvent> events;
    const ConnectResult link = ex.connect("127.0.0.1", 7801, SiteKind::Trade, [&](const LinkEvent& e) { events.push_back(e); });
    ASSERT_TRUE(link.ok);
    // The session must live on the site that is about to fail, because its death is checked below
    // along with the link's.
    const SessionId session = login(kAccountNormal, "880001", "111111");
    ASSERT_TRUE(ex.sessionAlive(session));

    ASSERT_TRUE(ex.setSiteUp("127.0.0.1", 7801, false));
    EXPECT_FALSE(ex.linkAlive(link.link));
    EXPECT_TRUE(events.empty()) << "the event comes on the stepping thread";
    // A step of zero moves no time but still hands out the events that are waiting. The link is
    // already dead before this call; only the news of it waits for the step.
    ex.step(0);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, LinkEventKind::Lost);
    EXPECT_EQ(events[0].link, link.link);
    EXPECT_FALSE(ex.sessionAlive(session));
    // An order on a dead session is turned down at once with request number 0, not through a later
    // answer.
    EXPECT_EQ(ex.placeOrder(session, limitOrder("600000", 1, kTradeBuy, 72800, 100), nullptr), 0u);
    EXPECT_FALSE(ex.connect("127.0.0.1", 7801, SiteKind::Trade, nullptr).ok);

    ASSERT_TRUE(ex.setSiteUp("127.0.0.1", 7801, true));
    EXPECT_TRUE(ex.connect("127.0.0.1", 7801, SiteKind::Trade, nullptr).ok);
    // The site's return does not revive the old link or report it again, so the event count stays
    // at one.
    ex.step(100);
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(Links, ALostLinkDropsItsAnswersAndSubscribers)
{
    const LinkId trade = connectTrade();
    const BrokerAnswer logged = await([&](auto cb) { return ex.login(trade, kAccountNormal, "880001", "111111", cb); });
    ASSERT_EQ(logged.result, 0);
    bool answered = false;
    // The non-zero number shows that the query was accepted and is pending, so the missing answer
    // below can only come from the lost link.
    ASSERT_NE(ex.query(logged.session, RequestKind::QueryFunds, [&](const BrokerAnswer&) { answered = true; }), 0u);
    std::optional<LinkEvent> lost;
    const ConnectResult market = ex.connect("127.0.0.1", 7702, SiteKind::Market, [&](const LinkEvent& e) { lost = e; });
    int pushes = 0;
    ex.subscribe(market.link, DataKind::Snapshot, {{"600000", 1}}, [&](const MarketBatch&) { ++pushes; });

    ASSERT_TRUE(ex.dropLink(trade));
    ASSERT_TRUE(ex.dropLink(market.link, "网络中断"));
    // Five seconds is far beyond the usual delay of an answer, and long enough for several
    // snapshot pushes if the subscriber had survived.
    ex.step(5000);
    EXPECT_FALSE(answered);
    EXPECT_EQ(pushes, 0);
    ASSERT_TRUE(lost.has_value());
    EXPECT_EQ(lost->text, "网络中断");
    // A link can be dropped once; for one that is already gone the call returns false.
    EXPECT_FALSE(ex.dropLink(trade));
}

TEST_F(Links, DisconnectEndsTheLinkWithoutALostEvent)
{
    int events = 0;
    const ConnectResult link = ex.connect("127.0.0.1", 7701, SiteKind::Market, [&](const LinkEvent&) { ++events; });
    int pushes = 0;
    ex.subscribe(link.link, DataKind::Snapshot, {{"600000", 1}}, [&](const MarketBatch&) { ++pushes; });
    ex.step(1000);
    EXPECT_EQ(pushes, 1);
    ex.disconnect(link.link);
    // The site goes down after the link has been given up, so there is no link left to report as
    // lost. In the opposite order the handler would see an event.
    ex.setSiteUp("127.0.0.1", 7701, false);
    ex.step(3000);
    EXPECT_EQ(pushes, 1);
    EXPECT_EQ(events, 0);
    EXPECT_FALSE(ex.deliver(link.link, [] {}));
}

TEST_F(Links, AnswersComeAfterTheSiteDelay)
{
    struct DelayCase { int port; int delay; };
    // Each due time is the site's own delay plus 20 ms for the login. For port 7803 that is 450 +
    // 20 = 470: nothing after 469 ms, the answer at 470.
    const DelayCase cases[] = {{7801, 5 + 20}, {7802, 30 + 20}, {7803, 450 + 20}};
    for (const DelayCase& c : cases) {
        SCOPED_TRACE(c.port);
        const LinkId link = connectTrade(c.port);
        std::optional<BrokerAnswer> answer;
        ex.login(link, kAccountNormal, "880001", "111111", [&](const BrokerAnswer& a) { answer = a; });
        ex.step(c.delay - 1);
        EXPECT_FALSE(answer.has_value());
        ex.step(1);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->result, 0);
    }
}

TEST_F(Links, ALateAnswerArrivesOnlyAfterTheExtraDelay)
{
    const SessionId session = login(kAccountNormal, "880001", "111111");
    const std::uint64_t clockBefore = win32::tickCount64();
    // The extra delay is tied to the request kind, so the positions query sent next keeps its
    // normal 25 ms. The funds answer is due at 25 + 500 = 525 ms, which the steps of 25, 499 and 1
    // reach exactly.
    ex.delayNextAnswer(RequestKind::QueryFunds, 500);
    std::optional<BrokerAnswer> late;
    ex.query(session, RequestKind::QueryFunds, [&](const BrokerAnswer& a) { late = a; });
    std::optional<BrokerAnswer> onTime;
    ex.query(session, RequestKind::QueryPositions, [&](const BrokerAnswer& a) { onTime = a; });
    ex.step(25);
    EXPECT_TRUE(onTime.has_value());
    EXPECT_FALSE(late.has_value());
    ex.step(499);
    EXPECT_FALSE(late.has_value());
    ex.step(1);
    ASSERT_TRUE(late.has_value());
    EXPECT_EQ(late->result, 0);
    ASSERT_EQ(late->funds.size(), 1u);
    // The terminal's clock moved with the simulation.
    EXPECT_EQ(win32::tickCount64() - clockBefore, 525u);
}

TEST_F(Links, AFailedAnswerCarriesItsTextAndChangesNothing)
{
    const SessionId session = login(kAccountNormal, "880001", "111111");
    // The failure is used up by one answer: the same order succeeds at the end of the test, with
    // nothing reset in between.
    ex.failNextAnswer(RequestKind::PlaceOrder, "柜台系统繁忙");
    const Snapshot s = snap("600000", 1);
    const BrokerAnswer failed = order(session, limitOrder("600000", 1, kTradeBuy, s.askPrice[0], 100));
    EXPECT_EQ(failed.result, -1);
    EXPECT_EQ(failed.text, "柜台系统繁忙");
    EXPECT_EQ(failed.kind, RequestKind::PlaceOrder);
    // The refused order must leave no trace in the account, not even as a rejected entry.
    EXPECT_TRUE(ex.accountOrders("880001").empty());
    EXPECT_EQ(order(session, limitOrder("600000", 1, kTradeBuy, s.askPrice[0], 100)).result, 0);
}

TEST_F(Links, MarketLinksReportTheirMarketsAndLogins)
{
    const LinkId stocksOnly = connectMarket(7705);
    EXPECT_EQ(ex.servedMarkets(stocksOnly), (std::vector<int>{0, 1}));
    EXPECT_EQ(ex.servedMarkets(connectMarket(7701)).size(), 9u);
    std::string refusal;
    EXPECT_TRUE(ex.marketLogin(stocksOnly, "user", "pass", refusal));
    // The refusal applies to the next login only, and its text comes back through the last
    // argument. The login after it on the same link succeeds again.
    ex.failNextLogin("行情账号已过期");
    EXPECT_FALSE(ex.marketLogin(stocksOnly, "user", "pass", refusal));
    EXPECT_EQ(refusal, "行情账号已过期");
    EXPECT_TRUE(ex.marketLogin(stocksOnly, "user", "pass", refusal));
}

TEST_F(Links, DeliverRunsAfterTheLinkDelayUnlessTheLinkDies)
{
    const LinkId slow = connectMarket(7703);
    int runs = 0;
    // The extra 50 ms adds to the 450 ms of this site, so the call is due at 500 ms.
    ASSERT_TRUE(ex.deliver(slow, [&] { ++runs; }, 50));
    ex.step(499);
    EXPECT_EQ(runs, 0);
    ex.step(1);
    EXPECT_EQ(runs, 1);
    // Being accepted is no promise to run: the link dies before the delay is over, and the waiting
    // call goes with it.
    ASSERT_TRUE(ex.deliver(slow, [&] { ++runs; }));
    ex.dropLink(slow);
    ex.step(1000);
    EXPECT_EQ(runs, 1);
}

TEST_F(Links, LiveAnswersComeOnTheSimulationThreadAfterTheirDelay)
{
    SimSettings settings;
    resetWith(settings);
    ASSERT_TRUE(ex.start());
    const LinkId link = connectTrade();
    std::atomic<bool> answered{false};
    std::atomic<int> result{-2};
    // Not atomic, but written before answered is set and read only after answered was seen true,
    // which orders the two threads.
    std::thread::id answerThread;
    ex.login(link, kAccountNormal, "880001", "111111", [&](const BrokerAnswer& a) {
        answerThread = std::this_thread::get_id();
        result = a.result;
        answered = true;
    });
    // One millisecond short of the due time. The real sleep gives the simulation thread a chance
    // to answer too early.
    clock.advance(24);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(answered.load()) << "the answer is due 25 ms after the request";
    clock.advance(1);
    // The wait is limited in real time because the other thread needs real time to run, even
    // though the due time follows the fixture's clock.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!answered && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ex.stop();
    ASSERT_TRUE(answered.load());
    EXPECT_EQ(result.load(), 0);
    EXPECT_NE(answerThread, std::this_thread::get_id());
}
