/*
 * Drives market servers through the exported TZ_DCMarket calls against simulated sites, from
 * connecting and login to routing and shutdown. The tests move the clock with Step and run the
 * workers' passes themselves through OnFastTimer, OnSlowTimer or RunFast, so they decide when a
 * pass happens. A created server first needs StepUntilConnected and then fast passes before it is
 * logged in; LoggedInStockServer returns one that has been through both. What reaches the
 * maintainers is read from probe counters kept per data type, often as a difference before and
 * after an action.
 */
#include "MarketFixture.h"

#include <cstring>

namespace {

// Returns the port of the site the server is linked to. The struct is filled with 0xFF first, so a
// port the call left unwritten reads as all-one bits and not as whatever lay on the stack.
int linkedPort(CTZ_DCMarketServer* server)
{
    CTZDCMarketServerInfo info;
    std::memset(&info, 0xFF, sizeof(info));
    EXPECT_EQ(TZ_DCMarketGetLinkServer(server->ServiceHandle(), info), 0);
    return info.port;
}

// Starts from -99, which is none of the states the tests expect, so a call that reports success
// without writing the state shows up in the caller's comparison.
int serverState(CTZ_DCMarketServer* server)
{
    int state = -99;
    EXPECT_EQ(TZ_DCMarketGetServerState(server->ServiceHandle(), state), 0);
    return state;
}

} // namespace

using ServerConnection = MarketFixture;

TEST_F(ServerConnection, ConnectsToTheFirstSiteUpAndLogsIn)
{
    // The start index is 0, so the server has to get past two dead sites to reach index 2 at
    // FIRST_PORT + 2.
    SetSiteUp(0, false);
    SetSiteUp(1, false);
    std::vector<CTZDCMarketServerInfo> sites = SiteList();
    ASSERT_EQ(TZ_DCMarketCreateServer(TZDCMARKET_STOCK, sites.data(), 3, 0), 0);
    CTZ_DCMarketServer* server = m_servers[TZDCMARKET_STOCK];
    ASSERT_NE(server, nullptr);

    ASSERT_TRUE(StepUntilConnected(server));
    EXPECT_EQ(linkedPort(server), FIRST_PORT + 2);
    EXPECT_EQ(server->CurrentIndex(), 2);
    // Being connected is not being logged in: the login is sent from a fast pass, and none has
    // been run here yet.
    EXPECT_FALSE(server->IsLoggedIn());

    // Longer than the three seconds between login attempts, so an attempt and its answer fit in.
    RunFast(server, 4000);
    EXPECT_TRUE(server->IsLoggedIn());
    EXPECT_EQ(serverState(server), 1);
    // The first connection of a server starts nothing over.
    EXPECT_EQ(m_stockProbes->at(DATATYPE_STOCK_SNAPSHOT).reUpdates.load(), 0);
}

// Follows a server from the last site in the list back to the first, and checks that the move
// restarts the maintainers once and holds them back until the new login.
TEST_F(ServerConnection, LostSiteMovesOnWrapsToTheFirstAndEveryMaintainerStartsOver)
{
    SetSiteUp(0, false);
    SetSiteUp(1, false);
    CTZ_DCMarketServer* server = LoggedInStockServer();
    ASSERT_NE(server, nullptr);
    ASSERT_EQ(linkedPort(server), FIRST_PORT + 2);

    // Site 0 comes up before site 2 goes down, and site 1 stays down. The step after index 2 wraps
    // to index 0, which is then the one site that can take the link.
    SetSiteUp(0, true);
    SetSiteUp(2, false);
    Step(SITE_DELAY_MS);
    EXPECT_NE(serverState(server), 1);
    ASSERT_TRUE(StepUntilConnected(server));
    // Reconnecting to the last site failed, so the server went on with the first one.
    EXPECT_EQ(linkedPort(server), FIRST_PORT);
    for (const auto& probe : m_stockProbes->byType) {
        SCOPED_TRACE(probe.first);
        // One restart in total: the failed attempt to reconnect to site 2 does not add a second
        // one to the restart for site 0.
        EXPECT_EQ(probe.second->reUpdates.load(), 1);
    }
    // The login maintainer started over too: no one but it works until it logged in again.
    // Its last attempt lies long back, so it tries at the first pass.
    EXPECT_FALSE(server->IsLoggedIn());
    const int timersBefore = m_stockProbes->at(DATATYPE_STOCK_SNAPSHOT).timers.load();
    Step(250);
    // This pass sends the login, but its answer has not arrived yet, so the snapshot maintainer's
    // timer must still stand where it was.
    server->OnFastTimer();
    EXPECT_EQ(m_stockProbes->at(DATATYPE_STOCK_SNAPSHOT).timers.load(), timersBefore);
    // Gives the simulated site time to answer the login; no further fast pass is needed for the
    // server to count as logged in.
    Step(SITE_DELAY_MS);
    EXPECT_TRUE(server->IsLoggedIn());
    EXPECT_EQ(serverState(server), 1);
    // One 250 ms pass after the login works the snapshot maintainer once again.
    RunFast(server, 250);
    EXPECT_EQ(m_stockProbes->at(DATATYPE_STOCK_SNAPSHOT).timers.load(), timersBefore + 1);
}

// A link that comes back to the same site is treated like a change of site: the maintainers start
// over and the login is lost.
TEST_F(ServerConnection, ReconnectToTheSameSiteStartsEveryMaintainerOver)
{
    CTZ_DCMarketServer* server = LoggedInStockServer();
    ASSERT_NE(server, nullptr);
    ASSERT_EQ(linkedPort(server), FIRST_PORT);
    for (const auto& probe : m_stockProbes->byType)
        EXPECT_EQ(probe.second->reUpdates.load(), 0);

    // The link drops and the site is back before the first retry: the API reconnects to it.
    SetSiteUp(0, false);
    Step(SITE_DELAY_MS);
    // State 5 is reported between the loss of the link and the first retry. The site has to come
    // back after this check, or the reconnect could hide the state.
    EXPECT_EQ(serverState(server), 5);
    SetSiteUp(0, true);
    ASSERT_TRUE(StepUntilConnected(server));
    EXPECT_EQ(linkedPort(server), FIRST_PORT);
    for (const auto& probe : m_stockProbes->byType) {
        SCOPED_TRACE(probe.first);
        EXPECT_EQ(probe.second->reUpdates.load(), 1);
    }
    EXPECT_FALSE(server->IsLoggedIn());
}

// The server goes on to the index after the one that failed, modulo the list: from 0 to 1, from 1
// to 2, and from 2 back to 0.
TEST_F(ServerConnection, ReconnectFailedMovesToTheNextSite)
{
    struct Case
    {
        int start;
        int expectedIndex;
    };
    const Case cases[] = {{0, 1}, {1, 2}, {2, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        // The row before took its start site down, so the sites are brought up again before a new
        // server is created.
        for (int i = 0; i < 3; ++i)
            SetSiteUp(i, true);
        std::vector<CTZDCMarketServerInfo> sites = SiteList();
        ASSERT_EQ(TZ_DCMarketCreateServer(TZDCMARKET_STOCK, sites.data(), 3, c.start), 0);
        CTZ_DCMarketServer* server = m_servers[TZDCMARKET_STOCK];
        ASSERT_TRUE(StepUntilConnected(server));
        ASSERT_EQ(linkedPort(server), FIRST_PORT + c.start);

        // Just the current site fails. The other two are up, so the index reached shows the order
        // of the search and not which site happened to be reachable.
        SetSiteUp(c.start, false);
        Step(SITE_DELAY_MS);
        ASSERT_TRUE(StepUntilConnected(server));
        EXPECT_EQ(server->CurrentIndex(), c.expectedIndex);
        EXPECT_EQ(linkedPort(server), FIRST_PORT + c.expectedIndex);
        // Ends the server so that the next row creates a fresh one at its own start index, instead
        // of giving a new list to a connected server. The pointer is read from m_servers again for
        // the same reason.
        ASSERT_EQ(TZ_DCMarketEndServer(-1), 0);
        ASSERT_TRUE(quotewire::testing::settle());
    }
}

// A start index outside the list falls back to site 0. With two sites, 2 lies one past the end and
// -1 before the beginning, so both lead to FIRST_PORT, while 1 leads to FIRST_PORT + 1.
TEST_F(ServerConnection, StartIndexChoosesTheSite)
{
    struct Case
    {
        int start;
        int expectedIndex;
    };
    // With two sites only 1 is a valid start besides 0.
    const Case cases[] = {{2, 0}, {1, 1}, {0, 0}, {-1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        std::vector<CTZDCMarketServerInfo> sites = {SiteInfo(0), SiteInfo(1)};
        ASSERT_EQ(TZ_DCMarketCreateServer(TZDCMARKET_STOCK, sites.data(), 2, c.start), 0);
        CTZ_DCMarketServer* server = m_servers[TZDCMARKET_STOCK];
        ASSERT_TRUE(StepUntilConnected(server));
        EXPECT_EQ(linkedPort(server), FIRST_PORT + c.expectedIndex);
        ASSERT_EQ(TZ_DCMarketEndServer(-1), 0);
        ASSERT_TRUE(quotewire::testing::settle());
    }
}

// Creating a server of a type that already has one reuses it: the handle stays valid for its
// holders while the site list, the link and the cached data are replaced.
TEST_F(ServerConnection, NewListForAConnectedServerConnectsToTheChosenSite)
{
    CTZ_DCMarketServer* server = LoggedInStockServer();
    ASSERT_NE(server, nullptr);
    const int id = server->ServiceHandle();
    ASSERT_EQ(linkedPort(server), FIRST_PORT);

    std::vector<CTZDCMarketServerInfo> sites = SiteList();
    // The new list holds the same sites as before, so it is the start index 1 that moves the link
    // from FIRST_PORT to FIRST_PORT + 1.
    ASSERT_EQ(TZ_DCMarketCreateServer(TZDCMARKET_STOCK, sites.data(), 3, 1), 0);
    ASSERT_TRUE(quotewire::testing::settle());
    ASSERT_TRUE(StepUntilConnected(server));
    // The same server, now on the site that the new list chose, with its caches started over.
    EXPECT_EQ(server->ServiceHandle(), id);
    EXPECT_EQ(server->CurrentIndex(), 1);
    EXPECT_EQ(linkedPort(server), FIRST_PORT + 1);
    EXPECT_EQ(m_stockProbes->at(DATATYPE_STOCK_SNAPSHOT).reUpdates.load(), 1);

    CTZDCMarketServerAccountInfo* infos = nullptr;
    int count = 0;
    ASSERT_EQ(TZ_DCMarketGetServerAccoutInfo(infos, count, 0), 0);
    // One account entry shows that no second server was created beside the first.
    EXPECT_EQ(count, 1);
    // The library handed this array out, so it goes back through TZ_MarketReleaseData and not
    // through delete.
    void* buffer = infos;
    TZ_MarketReleaseData(buffer, true);
}

// Edits the list under a live link. The sites start as 0, 1, 2 with index 2; removing site 0
// leaves 1, 2 with index 1; adding 0 and 1 gives 1, 2, 0, 1 and leaves the index at 1. The link
// stays on site 2 through these edits.
TEST_F(ServerConnection, SiteListEditsKeepTheCurrentSite)
{
    std::vector<CTZDCMarketServerInfo> sites = SiteList();
    ASSERT_EQ(TZ_DCMarketCreateServer(TZDCMARKET_STOCK, sites.data(), 3, 2), 0);
    CTZ_DCMarketServer* server = m_servers[TZDCMARKET_STOCK];
    ASSERT_TRUE(StepUntilConnected(server));
    ASSERT_EQ(server->CurrentIndex(), 2);

    CTZDCMarketServerInfo other = SiteInfo(0);
    // The port alone tells this entry from site 0. Deleting something that matches no site still
    // returns 0 and leaves the list as it was.
    other.port = 1;   // matches no site
    EXPECT_EQ(TZ_DCMarketDelServerInfo(TZDCMARKET_STOCK, &other), 0);
    EXPECT_EQ(server->SiteCount(), 3);

    // Removing a site before the current one moves the index with it.
    CTZDCMarketServerInfo first = SiteInfo(0);
    EXPECT_EQ(TZ_DCMarketDelServerInfo(TZDCMARKET_STOCK, &first), 0);
    EXPECT_EQ(server->SiteCount(), 2);
    EXPECT_EQ(server->CurrentIndex(), 1);
    EXPECT_EQ(linkedPort(server), FIRST_PORT + 2);

    // Site 1 is already in the list and is added again: duplicates are kept, which gives 2 + 2 = 4
    // sites. New entries go to the end, so the current index need not move.
    CTZDCMarketServerInfo added[2] = {SiteInfo(0), SiteInfo(1)};
    EXPECT_EQ(TZ_DCMarketAddServerInfo(TZDCMARKET_STOCK, added, 2), 0);
    EXPECT_EQ(server->SiteCount(), 4);
    EXPECT_EQ(server->CurrentIndex(), 1);

    // Refused with -1 are a null list, a count of 0 and a type for which no server was created;
    // the stock list is not touched by these calls.
    EXPECT_EQ(TZ_DCMarketAddServerInfo(TZDCMARKET_STOCK, nullptr, 1), -1);
    EXPECT_EQ(TZ_DCMarketAddServerInfo(TZDCMARKET_STOCK, added, 0), -1);
    EXPECT_EQ(TZ_DCMarketAddServerInfo(TZDCMARKET_FUTURE, added, 1), -1);
    EXPECT_EQ(TZ_DCMarketDelServerInfo(TZDCMARKET_STOCK, nullptr), -1);
    EXPECT_EQ(TZ_DCMarketDelServerInfo(TZDCMARKET_OPTION, &first), -1);

    // The moved index still leads to the next site after the current one.
    SetSiteUp(2, false);
    Step(SITE_DELAY_MS);
    ASSERT_TRUE(StepUntilConnected(server));
    // The list is now 1, 2, 0, 1, so the index after 1 is 2, and that entry is site 0 at
    // FIRST_PORT.
    EXPECT_EQ(server->CurrentIndex(), 2);
    EXPECT_EQ(linkedPort(server), FIRST_PORT);
}

TEST_F(ServerConnection, WorkersLeaveMaintainersAloneWhileNotConnected)
{
    for (int i = 0; i < 3; ++i)
        SetSiteUp(i, false);
    std::vector<CTZDCMarketServerInfo> sites = SiteList();
    ASSERT_EQ(TZ_DCMarketCreateServer(TZDCMARKET_STOCK, sites.data(), 3, 0), 0);
    CTZ_DCMarketServer* server = m_servers[TZDCMARKET_STOCK];
    ASSERT_TRUE(quotewire::testing::settle());
    RunFast(server, 5000);
    // The slow pass is run as well, because the window checks come from it while the timers come
    // from the fast pass.
    server->OnSlowTimer();
    for (const auto& probe : m_stockProbes->byType) {
        EXPECT_EQ(probe.second->timers.load(), 0);
        EXPECT_EQ(probe.second->checkWnds.load(), 0);
    }
    EXPECT_EQ(m_stockProbes->loginAnswers.load(), 0);
    int state = 77;
    ASSERT_EQ(TZ_DCMarketGetServerState(server->ServiceHandle(), state), 0);
    EXPECT_NE(state, 1);
}

// Checks two limits of the fast pass: before login it leaves the snapshot maintainer alone, and
// after login it does its work no sooner than 250 ms after the last pass that did.
TEST_F(ServerConnection, FastPassAtMostEvery250msAndOnlyTheLoginBeforeLogin)
{
    std::vector<CTZDCMarketServerInfo> sites = SiteList();
    ASSERT_EQ(TZ_DCMarketCreateServer(TZDCMARKET_STOCK, sites.data(), 3, 0), 0);
    CTZ_DCMarketServer* server = m_servers[TZDCMARKET_STOCK];
    ASSERT_TRUE(StepUntilConnected(server));
    ProbeCounters& snapshot = m_stockProbes->at(DATATYPE_STOCK_SNAPSHOT);

    // Gives the login up to 40 passes of 250 ms, which is 10 seconds of test time, and stops as
    // soon as it is through.
    for (int pass = 0; pass < 40 && !server->IsLoggedIn(); ++pass) {
        RunFast(server, 250);
        // The login may come through within the RunFast above, and the snapshot timer may then
        // have run, so the zero is checked just while the server is still not logged in.
        if (!server->IsLoggedIn()) {
            EXPECT_EQ(snapshot.timers.load(), 0);
        }
    }
    ASSERT_TRUE(server->IsLoggedIn());

    // Makes the next pass due whatever the loop above left of the interval.
    Step(250);
    const int before = snapshot.timers.load();
    server->OnFastTimer();
    EXPECT_EQ(snapshot.timers.load(), before + 1);
    // With the working pass at time t, this call at t and the one at t + 249 do nothing, and the
    // call at t + 250 works. So the limit itself counts as due, and a call that came too early
    // does not restart the interval.
    server->OnFastTimer();
    Step(249);
    server->OnFastTimer();
    EXPECT_EQ(snapshot.timers.load(), before + 1);
    Step(1);
    server->OnFastTimer();
    EXPECT_EQ(snapshot.timers.load(), before + 2);
}

TEST_F(ServerConnection, SlowPassChecksTheWindowCheckListOnlyWhenLoggedIn)
{
    std::vector<CTZDCMarketServerInfo> sites = SiteList();
    ASSERT_EQ(TZ_DCMarketCreateServer(TZDCMARKET_STOCK, sites.data(), 3, 0), 0);
    CTZ_DCMarketServer* server = m_servers[TZDCMARKET_STOCK];
    ASSERT_TRUE(StepUntilConnected(server));
    // Connected but not logged in: the slow pass must not reach the maintainers yet.
    server->OnSlowTimer();
    EXPECT_EQ(m_stockProbes->at(DATATYPE_STOCK_SNAPSHOT).checkWnds.load(), 0);

    RunFast(server, 4000);
    ASSERT_TRUE(server->IsLoggedIn());
    // One slow pass gives one check per maintainer on the list; the snapshot and the Level2
    // snapshot are on it.
    server->OnSlowTimer();
    EXPECT_EQ(m_stockProbes->at(DATATYPE_STOCK_SNAPSHOT).checkWnds.load(), 1);
    EXPECT_EQ(m_stockProbes->at(DATATYPE_LEVEL2_SNAPSHOT).checkWnds.load(), 1);
    // The index tick series keeps every window it has seen.
    EXPECT_EQ(m_stockProbes->at(DATATYPE_INDEX_TICK).checkWnds.load(), 0);
}

// Compares the login maintainer, which is given the account, with the snapshot maintainer, which
// is given the served markets but not the account.
TEST_F(ServerConnection, LoginHandsOutTheAccountAndTheServedMarkets)
{
    CTZ_DCMarketServer* server = LoggedInStockServer();
    ASSERT_NE(server, nullptr);
    CTZ_MarketMaintian* login = server->FindMaintian(DATATYPE_LOGIN);
    CTZ_MarketMaintian* snapshot = server->FindMaintian(DATATYPE_STOCK_SNAPSHOT);
    ASSERT_NE(login, nullptr);
    ASSERT_NE(snapshot, nullptr);
    // The served-market table of the login answer reaches every maintainer.
    for (int market = 0; market <= 8; ++market) {
        EXPECT_GT(login->ServedMarket(market), 0);
        EXPECT_GT(snapshot->ServedMarket(market), 0);
    }
    // Market 9 is the first one past the served range 0 to 8 and reads as 0.
    EXPECT_EQ(snapshot->ServedMarket(9), 0);
    // The account goes to the maintainers of the login-account list only.
    EXPECT_STREQ(login->LoginAccount().userId, "EENO82431");
    EXPECT_STREQ(snapshot->LoginAccount().userId, "");
}

// Refuses the login twice and accepts the third, recording the time of the pass that sent each
// attempt, so that the gaps between attempts can be measured.
TEST_F(ServerConnection, RefusedLoginKeepsTryingEveryThreeSeconds)
{
    std::vector<CTZDCMarketServerInfo> sites = SiteList();
    ASSERT_EQ(TZ_DCMarketCreateServer(TZDCMARKET_STOCK, sites.data(), 3, 0), 0);
    CTZ_DCMarketServer* server = m_servers[TZDCMARKET_STOCK];
    const std::uint64_t created = m_clock.nowMs();
    ASSERT_TRUE(StepUntilConnected(server));

    // Arms one refusal. The second is armed in the loop after the first answer came, which gives
    // two refusals and one success, hence the three attempts expected below.
    sim::SimExchange::instance().failNextLogin("用户名或密码错误");
    std::vector<std::uint64_t> attempts;
    bool refusedTwice = false;
    for (int pass = 0; pass < 80 && m_stockProbes->acceptedLogins.load() == 0; ++pass) {
        Step(250);
        const int answersBefore = m_stockProbes->loginAnswers.load();
        // The time is taken before the pass, since the answer that proves an attempt was made
        // arrives only after the step that follows.
        const std::uint64_t at = m_clock.nowMs();
        server->OnFastTimer();
        Step(SITE_DELAY_MS);
        // A pass that sent no login leaves the answer count unchanged and is not recorded.
        if (m_stockProbes->loginAnswers.load() > answersBefore)
            attempts.push_back(at);
        // refusedTwice keeps this from running again in the passes between the first and second
        // attempts, where the size is still 1; otherwise a further refusal could be armed on each
        // of them.
        if (attempts.size() == 1 && !refusedTwice) {
            sim::SimExchange::instance().failNextLogin("用户名或密码错误");
            refusedTwice = true;
        }
    }
    ASSERT_TRUE(server->IsLoggedIn());
    ASSERT_EQ(attempts.size(), 3u);
    EXPECT_LE(attempts[0] - created, 3000u) << "the first attempt is the link's first pass";
    for (size_t i = 1; i < attempts.size(); ++i)
        EXPECT_GT(attempts[i] - attempts[i - 1], 3000u);

    // Logged in: no more attempts.
    const int answers = m_stockProbes->loginAnswers.load();
    // Ten seconds would hold three more attempts if the login were still being repeated.
    RunFast(server, 10000);
    EXPECT_EQ(m_stockProbes->loginAnswers.load(), answers);
}

// Follows requests from the exported call to the probes: which maintainer gets them, with which
// API kind, and what the caller sees when nobody serves the data type.
TEST_F(ServerConnection, RequestsGoToTheMaintainerOfTheirDataType)
{
    CTZ_DCMarketServer* server = LoggedInStockServer();
    ASSERT_NE(server, nullptr);
    MarketRequestHead head;
    std::memset(&head, 0, sizeof(head));
    head.size = MARKET_REQUEST_HEAD_SIZE;
    head.dataType = DATATYPE_STOCK_SNAPSHOT;

    // A stock snapshot request is also a Level2 snapshot request.
    EXPECT_EQ(TZ_DCMarketSendReqData(server->ServiceHandle(), reinterpret_cast<char*>(&head), nullptr, nullptr,
                                     nullptr, nullptr, nullptr),
              0);
    ProbeCounters& snapshot = m_stockProbes->at(DATATYPE_STOCK_SNAPSHOT);
    ProbeCounters& level2 = m_stockProbes->at(DATATYPE_LEVEL2_SNAPSHOT);
    EXPECT_EQ(snapshot.reqData.load(), 1);
    EXPECT_EQ(snapshot.lastApiKind.load(), 9);
    EXPECT_EQ(snapshot.lastLoggedIn.load(), 1);
    EXPECT_EQ(level2.reqData.load(), 1);
    EXPECT_EQ(level2.lastApiKind.load(), 27);
    // The Level2 maintainer sees its own data type in the head, so the second request works on a
    // changed head, while the caller's head keeps the type it was sent with.
    EXPECT_EQ(level2.lastHeadType.load(), DATATYPE_LEVEL2_SNAPSHOT);
    // The unary plus hands EXPECT_EQ a temporary value instead of a reference to the field.
    EXPECT_EQ(+head.dataType, DATATYPE_STOCK_SNAPSHOT);

    // The index tick series has no kind of its own in the table and goes as kind 4.
    head.dataType = DATATYPE_INDEX_TICK;
    EXPECT_EQ(TZ_DCMarketSendReqData(server->ServiceHandle(), reinterpret_cast<char*>(&head), nullptr, nullptr,
                                     nullptr, nullptr, nullptr),
              0);
    EXPECT_EQ(m_stockProbes->at(DATATYPE_INDEX_TICK).lastApiKind.load(), 4);

    // A data type that the stock server does not serve is refused with -1, and so is a null head.
    head.dataType = DATATYPE_FUTURE_SNAPSHOT;
    EXPECT_EQ(TZ_DCMarketSendReqData(server->ServiceHandle(), reinterpret_cast<char*>(&head), nullptr, nullptr,
                                     nullptr, nullptr, nullptr),
              -1);
    EXPECT_EQ(TZ_DCMarketSendReqData(server->ServiceHandle(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              -1);

    char* out = nullptr;
    int count = 0;
    EXPECT_EQ(TZ_DCMarketGetMaintianData(server->ServiceHandle(), DATATYPE_STOCK_SNAPSHOT, out, count, 0, nullptr, 0,
                                         TICKDATA_DEFAULT),
              0);
    EXPECT_EQ(count, 1);
    // The returned buffer belongs to the library's allocator and is released here before out is
    // used for the next call.
    void* buffer = out;
    TZ_MarketReleaseData(buffer, true);
    EXPECT_EQ(TZ_DCMarketGetMaintianData(server->ServiceHandle(), DATATYPE_STOCK_MIN, out, count, 0, nullptr, 0,
                                         TICKDATA_DEFAULT),
              -1);
    // The ETF list, loaded once the server logged in, answers through its own export.
    out = nullptr;
    EXPECT_EQ(TZ_DCMarketAllETFInfo(server->ServiceHandle(), out, count, 0), 0);
    EXPECT_GT(count, 0);
    buffer = out;
    TZ_MarketReleaseData(buffer, true);
}

// A request sent right after the server was created is accepted with 0 and kept, then passed on
// once the login is through.
TEST_F(ServerConnection, RequestsBeforeLoginWaitForItAndThenReachTheirMaintainer)
{
    std::vector<CTZDCMarketServerInfo> sites = SiteList();
    ASSERT_EQ(TZ_DCMarketCreateServer(TZDCMARKET_STOCK, sites.data(), 3, 0), 0);
    CTZ_DCMarketServer* server = m_servers[TZDCMARKET_STOCK];
    MarketRequestHead head;
    std::memset(&head, 0, sizeof(head));
    head.dataType = DATATYPE_STOCK_SNAPSHOT;
    EXPECT_EQ(TZ_DCMarketSendReqData(server->ServiceHandle(), reinterpret_cast<char*>(&head), nullptr, nullptr,
                                     nullptr, nullptr, nullptr),
              0);
    EXPECT_EQ(m_stockProbes->at(DATATYPE_STOCK_SNAPSHOT).reqData.load(), 0);
    // One kept request stands for two deliveries: it is split into stock and Level2 snapshot when
    // it is passed on, as the counters at the end show.
    EXPECT_EQ(server->KeptRequestCount(), 1u);

    ASSERT_TRUE(StepUntilConnected(server));
    RunFast(server, 4000);
    ASSERT_TRUE(server->IsLoggedIn());
    EXPECT_EQ(server->KeptRequestCount(), 0u);
    EXPECT_EQ(m_stockProbes->at(DATATYPE_STOCK_SNAPSHOT).reqData.load(), 1);
    // The request was passed on with the server already logged in, not merely connected.
    EXPECT_EQ(m_stockProbes->at(DATATYPE_STOCK_SNAPSHOT).lastLoggedIn.load(), 1);
    EXPECT_EQ(m_stockProbes->at(DATATYPE_LEVEL2_SNAPSHOT).reqData.load(), 1);
}

// Pushes answers at two servers and checks that the pair of kind and sub-kind, together with the
// server, picks the one probe that is reached.
TEST_F(ServerConnection, AnswersGoByKindAndSubKind)
{
    CTZ_DCMarketServer* stock = LoggedInStockServer();
    ASSERT_NE(stock, nullptr);
    std::vector<CTZDCMarketServerInfo> sites = SiteList(TZDCMARKET_FUTURE);
    ASSERT_EQ(TZ_DCMarketCreateServer(TZDCMARKET_FUTURE, sites.data(), 3, 0), 0);
    CTZ_DCMarketServer* future = m_servers[TZDCMARKET_FUTURE];
    // The future server is just connected here. No fast pass is run for it, so its routing is
    // checked without a login.
    ASSERT_TRUE(StepUntilConnected(future));

    struct Case
    {
        CTZ_DCMarketServer* server;
        int apiKind;
        int subKind;
        ProbeCounters* reached;   // null: no probe
    };
    ProbeCounters* snapshot = &m_stockProbes->at(DATATYPE_STOCK_SNAPSHOT);
    ProbeCounters* indexTick = &m_stockProbes->at(DATATYPE_INDEX_TICK);
    ProbeCounters* level2 = &m_stockProbes->at(DATATYPE_LEVEL2_SNAPSHOT);
    ProbeCounters* futureSnapshot = &m_futureProbes->at(DATATYPE_FUTURE_SNAPSHOT);
    // Kind 9 with sub-kind 0 appears for both servers and has to end at the snapshot of the server
    // it was pushed to. The same kind with sub-kind 3 or 2, and the unknown kind 99, reach no
    // probe.
    const Case cases[] = {
        {stock, 9, 0, snapshot},     {stock, 4, 1, indexTick},      {stock, 27, 0, level2},
        {stock, 99, 0, nullptr},     {stock, 9, 3, nullptr},        {future, 9, 0, futureSnapshot},
        {future, 1, 2, nullptr},     {future, 9, 2, nullptr},
    };
    // The four counters are compared for each row, so an answer that reaches a second maintainer
    // fails the row as well as one that goes astray.
    std::vector<ProbeCounters*> all = {snapshot, indexTick, level2, futureSnapshot};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.apiKind << "/" << c.subKind);
        std::vector<int> before;
        for (ProbeCounters* p : all)
            before.push_back(p->rspData.load());
        MDAPI_AnsHead head{c.server->ServiceHandle(), c.subKind, c.apiKind, 1, 0};
        // Four zero bytes are enough as a payload, since the check rests on the probes' counters
        // and not on the content.
        quotewire::testing::pushData(c.server->ServiceHandle(), head, MDAPI_AnsLayout{1, 4}, std::vector<char>(4));
        ASSERT_TRUE(quotewire::testing::settle());
        for (size_t i = 0; i < all.size(); ++i)
            EXPECT_EQ(all[i]->rspData.load(), before[i] + (all[i] == c.reached ? 1 : 0));
    }
}

// Subscription answers share one kind, so the subDataType inside the answer chooses the
// maintainer: 0, 13 and 5 each reach one, while 11, 12 and 42 reach none.
TEST_F(ServerConnection, SubscriptionAnswersGoBySubscribedDataType)
{
    CTZ_DCMarketServer* server = LoggedInStockServer();
    ASSERT_NE(server, nullptr);
    struct Case
    {
        int subDataType;
        int reachedType;   // -1: nobody
    };
    const Case cases[] = {{0, DATATYPE_STOCK_SNAPSHOT}, {13, DATATYPE_LEVEL2_SNAPSHOT}, {5, DATATYPE_INDEX_TICK},
                          {11, -1}, {12, -1}, {42, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subDataType);
        // Counts are taken afresh for each row, because the probes go on counting through the
        // whole table.
        std::map<int, int> before;
        for (const auto& probe : m_stockProbes->byType)
            before[probe.first] = probe.second->rspSubscribe.load();
        MDAPI_AnsSubscription answer;
        std::memset(&answer, 0, sizeof(answer));
        answer.identity = 7;
        answer.subDataType = c.subDataType;
        std::vector<char> data(sizeof(answer));
        std::memcpy(data.data(), &answer, sizeof(answer));
        MDAPI_AnsHead head{server->ServiceHandle(), 0, MDAPI_KIND_SUBSCRIBE, 1, 0};
        quotewire::testing::pushData(server->ServiceHandle(), head, MDAPI_AnsLayout{1, sizeof(answer)}, data);
        ASSERT_TRUE(quotewire::testing::settle());
        for (const auto& probe : m_stockProbes->byType)
            EXPECT_EQ(probe.second->rspSubscribe.load(), before[probe.first] + (probe.first == c.reachedType ? 1 : 0));
    }
    // A subscription answer without data reaches no one.
    MDAPI_AnsHead head{server->ServiceHandle(), 0, MDAPI_KIND_SUBSCRIBE, 0, -1};
    quotewire::testing::pushData(server->ServiceHandle(), head, MDAPI_AnsLayout{0, 0}, std::vector<char>());
    ASSERT_TRUE(quotewire::testing::settle());
    // The 1 comes from the first row of the table, whose subDataType is 0; the empty answer added
    // nothing to it.
    EXPECT_EQ(m_stockProbes->at(DATATYPE_STOCK_SNAPSHOT).rspSubscribe.load(), 1);
}

// Ending a server clears each maintainer's cache once and deletes it once. The counters are read
// after the maintainers are gone, so they have to live in the fixture and not in the maintainers.
TEST_F(ServerConnection, EndingAServerClearsAndDeletesItsMaintainers)
{
    CTZ_DCMarketServer* server = LoggedInStockServer();
    ASSERT_NE(server, nullptr);
    const int id = server->ServiceHandle();
    ASSERT_EQ(TZ_DCMarketEndServer(id), 0);
    for (const auto& probe : m_stockProbes->byType) {
        EXPECT_EQ(probe.second->clearCaches.load(), 1);
        EXPECT_EQ(probe.second->deleted.load(), 1);
    }
    // The handle is dead after the first call: ending it again gives -1.
    EXPECT_EQ(TZ_DCMarketEndServer(id), -1);
    int state = 5;
    EXPECT_EQ(TZ_DCMarketGetServerState(id, state), -1);
    // A failed query leaves the caller's variable as it was, here the 5 set above.
    EXPECT_EQ(state, 5);
}
