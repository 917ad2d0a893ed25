/*
 * Exercises the trade connection through its public calls, first over the simulated broker and at
 * the end over a recording far side. The fixture resets the exchange onto a manual clock, so
 * simulated time moves only when a test advances it, and answers arrive at exact milliseconds.
 * Automatic relinks and refreshes run on the connection's own worker thread, so tests move time
 * past the interval and then wait for the outcome instead of expecting it at once. The sites
 * differ by port: 7801, 7802 and 7803 answer with one-way delays of 5, 30 and 450 ms, while 7804
 * refuses.
 */
#include "include/AnswerHead.h"
#include "include/MarketRecords.h"
#include "include/WindowMessageIds.h"
#include "platform/simexchange/SimExchange.h"
#include "platform/testkit/TestSupport.h"
#include "platform/tradelink/TradeLink.h"
#include "platform/tradelink/simulation/TradeLinkSimulation.h"
#include "platform/win32/Clock.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WindowMessages.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// A window that counts the speed-test result messages it receives.
class ResultWindow : public QWidget
{
public:
    int results = 0;
    AnswerHead lastHead{};

protected:
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override
    {
        const MSG* msg = static_cast<const MSG*>(message);
        if (eventType == "windows_generic_MSG" && msg->message == WM_TRADE_SPEED_RESULT) {
            ++results;
            // Copied, so that a test can look at the head after the message has been handled.
            std::memcpy(&lastHead, reinterpret_cast<const void*>(msg->wParam), sizeof lastHead);
            return true;
        }
        return QWidget::nativeEvent(eventType, message, result);
    }
};

CTZDCTradeServerInfo tradeSite(int port, int accountType = TZDCTRADE_NORMAL, const char* name = "交易站点")
{
    CTZDCTradeServerInfo site;
    // Gives the unused bytes, such as those behind the name, a defined value; the speed test
    // compares whole site records with memcmp.
    std::memset(&site, 0, sizeof site);
    std::strcpy(site.address, "127.0.0.1");
    site.port = port;
    win32::copyGbk(site.name, sizeof site.name, QString::fromUtf8(name) + QString::number(port));
    site.accountType = accountType;
    site.rating = -1;
    site.delay = -1;
    return site;
}

MarketRequestHead speedHead(HWND window, int count)
{
    MarketRequestHead head;
    std::memset(&head, 0, sizeof head);
    head.size = MARKET_REQUEST_HEAD_SIZE;
    head.dataType = TRADE_SPEED_DATA_TYPE;
    head.codeCount = count;
    // The head describes the request's records, which are the 360-byte sites, not the 540-byte
    // results.
    head.recordSize = sizeof(CTZDCTradeServerInfo);
    head.replyMessage = WM_TRADE_SPEED_RESULT;
    head.replyWindow = window;
    head.value93 = 2000000;
    return head;
}

// Takes a copy of the current results and frees the handed-out buffer, so callers own nothing. A
// failed call gives an empty vector, which is why tests check the size before they index several
// records.
std::vector<TradeSpeedTestRecord> speedResults()
{
    char* data = nullptr;
    int count = 0;
    std::vector<TradeSpeedTestRecord> records;
    if (TZ_DCTradeGetSpeedData(nullptr, 0, data, count, 0) != 0)
        return records;
    records.resize(static_cast<size_t>(count));
    std::memcpy(records.data(), data, records.size() * sizeof(TradeSpeedTestRecord));
    TZ_DCTrade_ReleasePointer(data, true);
    return records;
}

class TradeLink : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The exchange is reset before the connection starts, so no server can link to the state a
        // former test left behind.
        ASSERT_TRUE(sim::SimExchange::instance().resetDeterministic(7, std::string(), &clock));
        tradelink::installSimulatedLink();
        TZ_DCTradeStart();
    }
    // Runs before the fixture's members are destroyed, so the connection has stopped while the
    // clock still exists.
    void TearDown() override { TZ_DCTradeStop(); }

    // Moves the simulation in small steps, so that every answer comes at its own time,
    // and lets the posted messages arrive.
    void advance(int ms, int stepMs = 1)
    {
        // Time moves in whole steps, so a duration that is no multiple of stepMs is rounded up: 10
        // ms in steps of 4 gives 3 steps, 12 ms.
        for (int done = 0; done < ms; done += stepMs) {
            sim::SimExchange::instance().step(stepMs);
            testkit::processEvents();
        }
    }
    int state(int serverId)
    {
        // No server state has this value, so a call that succeeds without writing the state shows
        // up in the comparison.
        int value = -99;
        EXPECT_EQ(TZ_DCTradeGetServerState(serverId, value), 0);
        return value;
    }
    int linkedPort(int serverId)
    {
        CTZDCTradeServerInfo site;
        std::memset(&site, 0, sizeof site);
        EXPECT_EQ(TZ_DCTradeGetLinkServer(serverId, site), 0);
        return site.port;
    }

    // Declared before scopedClock, which takes its address: members are destroyed in reverse
    // order, so the clock outlives its user.
    win32::ManualClock clock;
    win32::ScopedClock scopedClock{&clock};
};

TEST_F(TradeLink, AServerIsConnectedOnceItsSiteAnswered)
{
    CTZDCTradeServerInfo sites[] = {tradeSite(7802), tradeSite(7801)};
    const int id = TZ_DCTradeCreateServer(TZDCTRADE_NORMAL, sites, 2, 0);
    ASSERT_GT(id, 0);
    // No simulated time has passed since the call, so the site cannot have answered yet.
    EXPECT_EQ(state(id), TZDCTRADE_STATE_CONNECTING);
    EXPECT_EQ(linkedPort(id), 7802);
    // More than the 30 ms one-way delay of site 7802, after which the server counts as connected.
    advance(40);
    EXPECT_EQ(state(id), TZDCTRADE_STATE_CONNECTED);
    EXPECT_NE(tradelink::linkOf(id), 0u);

    CTZDCTradeServerInfo* linked = nullptr;
    int* states = nullptr;
    int count = 0;
    ASSERT_EQ(TZ_DCTradeGetAllLinkServer(linked, states, count), 0);
    ASSERT_EQ(count, 1);
    // The unary plus passes a copy: EXPECT_EQ takes its arguments by reference, and a field of a
    // packed record may be unaligned.
    EXPECT_EQ(+linked[0].port, 7802);
    EXPECT_EQ(states[0], TZDCTRADE_STATE_CONNECTED);
    TZ_DCTrade_ReleasePointer(linked, true);
    TZ_DCTrade_ReleasePointer(states, true);
    // The typed overload nulls the caller's own pointer, not just its void* copy.
    EXPECT_EQ(linked, nullptr);
}

TEST_F(TradeLink, RefusedCallsAndUnknownServers)
{
    CTZDCTradeServerInfo site = tradeSite(7801);
    EXPECT_EQ(TZ_DCTradeCreateServer(TZDCTRADE_NORMAL, nullptr, 1, 0), -1);
    EXPECT_EQ(TZ_DCTradeCreateServer(TZDCTRADE_NORMAL, &site, 0, 0), -1);
    // One above TZDCTRADE_OPTION (10114), so it is no known account type.
    EXPECT_EQ(TZ_DCTradeCreateServer(static_cast<TZDCTRADE_TYPE>(10115), &site, 1, 0), -1);
    int value = 42;
    EXPECT_EQ(TZ_DCTradeGetServerState(12345, value), -1);
    // The value set beforehand is still there: a failed call leaves the output alone. The count of
    // 7 below checks the same for the list call.
    EXPECT_EQ(value, 42);
    CTZDCTradeServerInfo* linked = nullptr;
    int* states = nullptr;
    int count = 7;
    EXPECT_EQ(TZ_DCTradeGetAllLinkServer(linked, states, count), -1);
    EXPECT_EQ(count, 7);
    EXPECT_EQ(TZ_DCTradeEndServer(12345), -1);
    void* none = nullptr;
    // Passes when it simply returns, since releasing null has to do nothing.
    TZ_DCTrade_ReleasePointer(none, true);
}

// A site that refuses is left for the next one of the list after a while.
TEST_F(TradeLink, AServerMovesOnToTheNextSiteWhenALinkFails)
{
    CTZDCTradeServerInfo sites[] = {tradeSite(7804), tradeSite(7802)};
    const int id = TZ_DCTradeCreateServer(TZDCTRADE_CREDIT, sites, 2, 0);
    ASSERT_GT(id, 0);
    // The refusal is known within the create call itself, so the server is already lost before
    // time moves, yet it has a valid id and goes on trying.
    EXPECT_EQ(state(id), TZDCTRADE_STATE_LOST);
    advance(tradelink::relinkIntervalMs, 100);
    // The worker relinks on its own thread; the exchange answers once time moves on.
    ASSERT_TRUE(testkit::processEventsUntil([&] {
        advance(5);
        return state(id) == TZDCTRADE_STATE_CONNECTED;
    }));
    EXPECT_EQ(linkedPort(id), 7802);
}

TEST_F(TradeLink, ABrokenLinkIsLinkedAgain)
{
    CTZDCTradeServerInfo site = tradeSite(7801);
    const int id = TZ_DCTradeCreateServer(TZDCTRADE_NORMAL, &site, 1, 0);
    // Enough for site 7801, which answers after 5 ms.
    advance(10);
    ASSERT_EQ(state(id), TZDCTRADE_STATE_CONNECTED);
    ASSERT_TRUE(sim::SimExchange::instance().dropLink(tradelink::linkOf(id)));
    // The loss reaches the server as an event of the exchange, so a little time has to pass before
    // the state changes.
    advance(2);
    EXPECT_EQ(state(id), TZDCTRADE_STATE_LOST);
    advance(tradelink::relinkIntervalMs, 100);
    ASSERT_TRUE(testkit::processEventsUntil([&] {
        advance(5);
        return state(id) == TZDCTRADE_STATE_CONNECTED;
    }));
    // With a single site in the list, the next site after a loss is the same one again.
    EXPECT_EQ(linkedPort(id), 7801);
}

TEST_F(TradeLink, AccountListHasOneRecordPerServerWithItsLoggedInAccounts)
{
    CTZDCTradeServerAccountInfo* list = nullptr;
    int count = 5;
    // Asking for all servers when there are none is a success with an empty list, and the count is
    // reset from 5 to 0. Only an unknown id fails, as checked further down.
    EXPECT_EQ(TZ_DCTradeGetServerAccoutInfo(list, count, 0, nullptr), 0);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(count, 0);

    CTZDCTradeServerInfo normal = tradeSite(7801);
    CTZDCTradeServerInfo credit = tradeSite(7802, TZDCTRADE_CREDIT);
    const int normalId = TZ_DCTradeCreateServer(TZDCTRADE_NORMAL, &normal, 1, 0);
    const int creditId = TZ_DCTradeCreateServer(TZDCTRADE_CREDIT, &credit, 1, 0);
    ASSERT_NE(normalId, creditId);
    // Long enough for both servers, the slower one needing 30 ms.
    advance(40);

    // The business core logs in over the server's link and tells the connection.
    sim::SessionId session = 0;
    // The answer arrives in the lambda only while the exchange is stepped, so session stays 0
    // until the advance below. The round trip to this site is about 10 ms, well within those 60
    // ms.
    sim::SimExchange::instance().login(tradelink::linkOf(normalId), sim::kAccountNormal, "880001", "111111",
                                       [&](const sim::BrokerAnswer& answer) { session = answer.session; });
    advance(60);
    ASSERT_NE(session, 0u);
    char account[TRADE_ACCOUNT_RECORD_SIZE] = {};
    std::strcpy(account + TRADE_ACCOUNT_TEXT_OFFSET, "880001");
    ASSERT_TRUE(tradelink::setLoggedIn(normalId, session, account));
    EXPECT_EQ(tradelink::sessionOf(normalId), session);

    ASSERT_EQ(TZ_DCTradeGetServerAccoutInfo(list, count, 0, nullptr), 0);
    ASSERT_EQ(count, 2);
    // Keyed by server id, so the checks do not depend on the order of the records.
    std::map<int, CTZDCTradeServerAccountInfo> byId;
    for (int i = 0; i < count; ++i)
        byId[list[i].serverId] = list[i];
    EXPECT_EQ(byId[normalId].accountType, TZDCTRADE_NORMAL);
    ASSERT_EQ(byId[normalId].accountCount, 1);
    ASSERT_NE(byId[normalId].accounts, nullptr);
    // The account type is only declared, not defined, here, so its text is read through the byte
    // offset.
    EXPECT_STREQ(reinterpret_cast<const char*>(byId[normalId].accounts) + TRADE_ACCOUNT_TEXT_OFFSET, "880001");
    EXPECT_EQ(byId[creditId].accountType, TZDCTRADE_CREDIT);
    EXPECT_EQ(byId[creditId].accountCount, 0);
    EXPECT_EQ(byId[creditId].accounts, nullptr);

    // The list passed in is given back first.
    ASSERT_EQ(TZ_DCTradeGetServerAccoutInfo(list, count, creditId, nullptr), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(list[0].serverId, creditId);
    // The list passed in is freed and nulled even though the id is unknown, so a caller must not
    // go on using the old list after a failure.
    EXPECT_EQ(TZ_DCTradeGetServerAccoutInfo(list, count, 9999, nullptr), -1);
    EXPECT_EQ(list, nullptr);

    EXPECT_EQ(TZ_DCTradeEndServer(normalId), 0);
    // The ended server is gone together with its account; the one record left is the credit
    // server's.
    ASSERT_EQ(TZ_DCTradeGetServerAccoutInfo(list, count, 0, nullptr), 0);
    EXPECT_EQ(count, 1);
    TZ_DCTrade_ReleasePointer(list, true);
}

// Delays 5, 30 and 450 ms and a site that is down: the half round trip of each probe is
// the site's delay.
TEST_F(TradeLink, SpeedTestMeasuresEverySite)
{
    ResultWindow window;
    CTZDCTradeServerInfo sites[] = {tradeSite(7801), tradeSite(7802), tradeSite(7803), tradeSite(7804)};
    MarketRequestHead head = speedHead(win32::handleOf(&window), 4);
    ASSERT_EQ(TZ_DCTradeSpeedServer(sites, 4, reinterpret_cast<char*>(&head)), 0);
    // Site 7803 decides the time: 450 ms to connect and 900 ms for the probe's round trip make
    // 1350 ms. The default step of 1 ms keeps the measured delays exact.
    advance(1400);

    const auto records = speedResults();
    ASSERT_EQ(records.size(), 4u);
    struct Expected { int port; int delay; int rating; const char* text; };
    // 450 ms is rated fair, while 5 and 30 ms are both good. The site that is down has no rating
    // text, because a failed connection is not a rating.
    const Expected expected[] = {{7801, 5, 1, "良好"}, {7802, 30, 1, "良好"}, {7803, 450, 2, "一般"}, {7804, -1, -1, ""}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(expected[i].port);
        EXPECT_EQ(+records[i].site.port, expected[i].port);
        EXPECT_EQ(+records[i].delay, expected[i].delay);
        EXPECT_EQ(+records[i].rating, expected[i].rating);
        EXPECT_EQ(win32::fromGbk(records[i].ratingText, 128), QString::fromUtf8(expected[i].text));
        // The site comes back byte for byte, including the -1 the caller put in its own rating and
        // delay; the measured values stand in the outer record.
        EXPECT_EQ(std::memcmp(&records[i].site, &sites[i], sizeof sites[i]), 0);
    }
    EXPECT_GE(window.results, 4);   // the failure and three ratings
    EXPECT_EQ(+window.lastHead.id, TRADE_SPEED_DATA_TYPE);
    EXPECT_EQ(+window.lastHead.result, 0);
    EXPECT_EQ(+window.lastHead.size, 237);

    // Every site is measured again about every 3 s.
    const int before = window.results;
    advance(4000, 5);
    // One more round of the three reachable sites brings at least three messages.
    EXPECT_GE(window.results, before + 3);

    TZ_DCEndAllSpeedTradeServer();
    const int ended = window.results;
    // Longer than the 3 s between measurements, so a test that went on running would have posted
    // again.
    advance(4000, 50);
    EXPECT_EQ(window.results, ended);
    char* data = nullptr;
    int count = 3;
    EXPECT_EQ(TZ_DCTradeGetSpeedData(nullptr, 0, data, count, 0), -1);
    // Unlike the state call, this one resets the count when it fails.
    EXPECT_EQ(count, 0);
}

TEST_F(TradeLink, RepeatingTheSameRequestKeepsTheMeasurements)
{
    ResultWindow window;
    CTZDCTradeServerInfo sites[] = {tradeSite(7801), tradeSite(7804)};
    MarketRequestHead head = speedHead(win32::handleOf(&window), 2);
    TZ_DCTradeSpeedServer(sites, 2, reinterpret_cast<char*>(&head));
    advance(100);
    // After 100 ms the first site has long been measured: 5 ms to connect and 10 ms for the probe.
    ASSERT_EQ(+speedResults()[0].rating, 1);
    TZ_DCTradeSpeedServer(sites, 2, reinterpret_cast<char*>(&head));
    // Read without advancing time: had the same request started the test over, the rating would be
    // -2 (connecting) and the delay 0.
    EXPECT_EQ(+speedResults()[0].rating, 1);
    EXPECT_EQ(+speedResults()[0].delay, 5);

    // The site that was down is tried again, and measured once it is up.
    sim::SimExchange::instance().setSiteUp("127.0.0.1", 7804, true);
    TZ_DCTradeSpeedServer(sites, 2, reinterpret_cast<char*>(&head));
    advance(200);
    EXPECT_EQ(+speedResults()[1].rating, 1);

    // Other sites start the test over.
    CTZDCTradeServerInfo other = tradeSite(7803);
    TZ_DCTradeSpeedServer(&other, 1, reinterpret_cast<char*>(&head));
    const auto replaced = speedResults();
    ASSERT_EQ(replaced.size(), 1u);
    // The reverse of the check above: a different list drops the old results, and the new site has
    // had no time to answer.
    EXPECT_EQ(+replaced[0].rating, -2);
    EXPECT_EQ(+replaced[0].delay, 0);
}

TEST_F(TradeLink, AProbeWithoutAnswerTimesOut)
{
    // Starts from the settings in use, so the usual sites stay and one very slow site is added.
    sim::SimSettings settings = sim::SimExchange::instance().settings();
    sim::Site far;
    far.address = "127.0.0.1";
    far.port = 7899;
    far.name = "远端交易站点";
    far.kind = sim::SiteKind::Trade;
    // The probe's round trip takes 18000 ms, longer than the 15000 ms a probe is given.
    far.delayMs = 9000;
    settings.sites.push_back(far);
    settings.deterministic = true;
    // The exchange is rebuilt here, so it is told again to be stepped by the test on the fixture's
    // clock.
    settings.clock = &clock;
    ASSERT_TRUE(sim::SimExchange::instance().reset(settings));

    ResultWindow window;
    CTZDCTradeServerInfo site = tradeSite(7899);
    MarketRequestHead head = speedHead(win32::handleOf(&window), 1);
    TZ_DCTradeSpeedServer(&site, 1, reinterpret_cast<char*>(&head));
    // 9000 ms to connect, 15000 ms until the probe times out and 100 ms of margin: 24100 ms in 482
    // steps.
    advance(9000 + 15000 + 100, 50);
    auto records = speedResults();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(+records[0].rating, 0);
    EXPECT_EQ(+records[0].delay, -1);
    EXPECT_EQ(win32::fromGbk(records[0].ratingText, 128), QString::fromUtf8("超时"));
    // The time-out is the one event that posts here; the connect before it did not count as a
    // result.
    EXPECT_EQ(window.results, 1);
    // The late answer of the timed-out probe rates nothing.
    advance(3000, 50);
    // The probe left at about 9000 ms, so its answer is due at about 27000 ms, and the clock now
    // stands at 27100 ms.
    EXPECT_EQ(+speedResults()[0].rating, 0);
}

TEST_F(TradeLink, TheSiteOfALinkedServerIsCurrent)
{
    CTZDCTradeServerInfo sites[] = {tradeSite(7801), tradeSite(7802)};
    // Start index 1 links the server to the second entry, 7802, so the current mark cannot come
    // from a default of the first site.
    TZ_DCTradeCreateServer(TZDCTRADE_NORMAL, sites, 2, 1);
    ResultWindow window;
    MarketRequestHead head = speedHead(win32::handleOf(&window), 2);
    TZ_DCTradeSpeedServer(sites, 2, reinterpret_cast<char*>(&head));
    advance(200);
    const auto records = speedResults();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(+records[0].current, 0);
    EXPECT_EQ(+records[1].current, 1);
}

TEST_F(TradeLink, TheAutomaticRefreshQueriesTheLoggedInAccount)
{
    CTZDCTradeServerInfo site = tradeSite(7801);
    const int id = TZ_DCTradeCreateServer(TZDCTRADE_NORMAL, &site, 1, 0);
    advance(10);
    sim::SessionId session = 0;
    sim::SimExchange::instance().login(tradelink::linkOf(id), sim::kAccountNormal, "880001", "111111",
                                       [&](const sim::BrokerAnswer& answer) { session = answer.session; });
    // The login's round trip to this site is about 10 ms; the session must be known before the
    // server is told of it.
    advance(40);
    ASSERT_NE(session, 0u);
    char account[TRADE_ACCOUNT_RECORD_SIZE] = {};
    std::strcpy(account + TRADE_ACCOUNT_TEXT_OFFSET, "880001");
    tradelink::setLoggedIn(id, session, account);

    // Seven of the ten entries are set, and the count of 7 passed below keeps the trailing zeros
    // out. The last two ids, ending in 801 and 802, have no query behind them.
    int functions[10] = {110306, 110304, 110302, 110301, 110303, 110801, 110802};
    EXPECT_EQ(TZ_DCTradeSetAutoMaintian(account, TZDCTRADE_NORMAL, functions, 7), 0);
    EXPECT_EQ(TZ_DCTradeSetAutoMaintian(account, TZDCTRADE_FUTURES, functions, 7), -1);   // no such server
    char clientInfo[512] = {1, 2, 3};
    EXPECT_EQ(TZ_DCTradeSetClientInfo(TZDCTRADE_FUTURES, clientInfo, 3), 0);
    // Only the given length is kept, 3 bytes of the 512-byte buffer.
    EXPECT_EQ(tradelink::clientInfo(TZDCTRADE_FUTURES), std::vector<char>({1, 2, 3}));
    // A length of 0 is accepted and replaces the earlier information with nothing.
    EXPECT_EQ(TZ_DCTradeSetClientInfo(TZDCTRADE_FUTURES, clientInfo, 0), 0);   // the login's empty information
    EXPECT_TRUE(tradelink::clientInfo(TZDCTRADE_FUTURES).empty());

    sim::BrokerAnswer funds;
    // Setting up the refresh does not query at once; the first answer comes after an interval has
    // passed.
    EXPECT_FALSE(tradelink::refreshedAnswer(id, 110301, funds));
    advance(tradelink::refreshIntervalMs, 100);
    // The worker sends the queries in its own time, so the exchange is stepped until the answer to
    // one of them has come back.
    ASSERT_TRUE(testkit::processEventsUntil([&] {
        sim::SimExchange::instance().step(5);
        return tradelink::refreshedAnswer(id, 110301, funds);
    }));
    // 110301 % 1000 is 301, which names the funds query.
    EXPECT_EQ(funds.kind, sim::RequestKind::QueryFunds);
    EXPECT_EQ(funds.result, 0);
    EXPECT_FALSE(funds.funds.empty());
    sim::BrokerAnswer unknown;
    // 801 maps to no query, so nothing is ever stored for this id, although it was accepted in the
    // list.
    EXPECT_FALSE(tradelink::refreshedAnswer(id, 110801, unknown));

    // Listed once, however often the account is told.
    CTZDCTradeServerAccountInfo* list = nullptr;
    int count = 0;
    ASSERT_EQ(TZ_DCTradeGetServerAccoutInfo(list, count, id, nullptr), 0);
    EXPECT_EQ(list[0].accountCount, 1);
    TZ_DCTrade_ReleasePointer(list, true);
}

} // namespace

// Trading goes on over the link of a logged-in account: a new site list for its type, as a
// login dialog gives one, neither ends nor moves it.
TEST_F(TradeLink, ServerOfALoggedInAccountKeepsItsLinkAndSite)
{
    CTZDCTradeServerInfo site = tradeSite(7802);
    const int id = TZ_DCTradeCreateServer(TZDCTRADE_NORMAL, &site, 1, 0);
    advance(80);
    ASSERT_EQ(state(id), TZDCTRADE_STATE_CONNECTED);
    const sim::LinkId link = tradelink::linkOf(id);
    char account[TRADE_ACCOUNT_RECORD_SIZE] = {};
    std::strcpy(account + TRADE_ACCOUNT_TEXT_OFFSET, "880001");
    // Session 0 is enough here: no broker login takes place, and it is the listed account that
    // makes the server keep its link.
    ASSERT_TRUE(tradelink::setLoggedIn(id, 0, account));

    CTZDCTradeServerInfo preferred[] = {tradeSite(7801), tradeSite(7802)};
    // The new list would start at 7801, so the port shows that the server did not move.
    EXPECT_EQ(TZ_DCTradeCreateServer(TZDCTRADE_NORMAL, preferred, 2, 0), id);
    advance(80);
    EXPECT_EQ(state(id), TZDCTRADE_STATE_CONNECTED);
    EXPECT_EQ(linkedPort(id), 7802);
    // The same port could also come from a fresh link to 7802; the unchanged link id rules that
    // out.
    EXPECT_EQ(tradelink::linkOf(id), link);
}

namespace {

// A far side that records what the trade connection asks of it and answers only when told.
// The connection's worker calls it too, hence the lock.
class RecordingLink : public tradelink::TradeServerLink
{
public:
    void start() override { record("start"); }
    tradelink::ConnectOutcome connect(const std::string& address, int port,
                                      std::function<void(tradelink::LinkId)> onLost) override
    {
        // Called before m_lock is taken, because record() locks the same non-recursive mutex.
        record("connect " + address + ":" + std::to_string(port));
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_lost = std::move(onLost);
        }
        tradelink::ConnectOutcome outcome;
        outcome.ok = true;
        // Each connect gives the same id, so a relinked server has link 41 again.
        outcome.link = 41;
        return outcome;
    }
    void disconnect(tradelink::LinkId link) override { record("disconnect " + std::to_string(link)); }
    bool deliver(tradelink::LinkId, std::function<void()> fn, int) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The link and the delay are ignored: the callback waits until the test calls answer(), so
        // no clock decides when a site replies.
        m_pending.push_back(std::move(fn));
        return true;
    }
    int linkDelay(tradelink::LinkId) const override { return 5; }
    bool login(tradelink::LinkId, int, const std::string&, const std::string&, LoginAnswer) override { return false; }
    bool canRefresh(int) const override { return false; }
    void refresh(int, tradelink::SessionId, int) override {}

    std::vector<std::string> calls() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_calls;
    }
    // The site answers what was sent to it.
    void answer()
    {
        std::vector<std::function<void()>> due;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            // The callbacks are taken out under the lock and run after it is released, since the
            // connection may call back into this object from them.
            due.swap(m_pending);
        }
        for (auto& fn : due)
            fn();
    }
    // The far side drops the link.
    void dropLink(tradelink::LinkId link)
    {
        std::function<void(tradelink::LinkId)> lost;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            // Copied rather than moved, so the handler of the latest connect stays in place; it is
            // called without the lock for the same reason as in answer().
            lost = m_lost;
        }
        ASSERT_TRUE(lost);
        lost(link);
    }

private:
    void record(std::string call)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_calls.push_back(std::move(call));
    }

    mutable std::mutex m_lock;
    std::vector<std::string> m_calls;
    std::vector<std::function<void()>> m_pending;
    std::function<void(tradelink::LinkId)> m_lost;
};

} // namespace

// The trade servers reach the broker only through the far side installed at start-up: a link
// installed into a running connection is started, carries the server's connect, answer, loss
// and end, and without one every connect fails.
TEST_F(TradeLink, TheServersTalkOnlyThroughTheInstalledFarSide)
{
    using Calls = std::vector<std::string>;
    // The test holds its own reference, so the recorded calls can still be read after the link has
    // been uninstalled.
    auto far = std::make_shared<RecordingLink>();
    tradelink::installServerLink(far);
    // The fixture has already started the connection, so installing alone has to start the new far
    // side.
    EXPECT_EQ(far->calls(), Calls{"start"});

    CTZDCTradeServerInfo site = tradeSite(7801);
    const int id = TZ_DCTradeCreateServer(TZDCTRADE_NORMAL, &site, 1, 0);
    ASSERT_GT(id, 0);
    EXPECT_EQ(far->calls(), (Calls{"start", "connect 127.0.0.1:7801"}));
    EXPECT_EQ(state(id), TZDCTRADE_STATE_CONNECTING);
    // Runs the held callback on this thread, so the new state can be checked right away.
    far->answer();
    EXPECT_EQ(state(id), TZDCTRADE_STATE_CONNECTED);
    EXPECT_EQ(tradelink::linkOf(id), 41u);

    far->dropLink(41);
    EXPECT_EQ(state(id), TZDCTRADE_STATE_LOST);
    // The dead link is not handed out while the server waits to relink.
    EXPECT_EQ(tradelink::linkOf(id), 0u);
    // The manual clock is moved directly; the exchange plays no part with this far side, so it
    // needs no stepping.
    clock.advance(tradelink::relinkIntervalMs);
    EXPECT_TRUE(testkit::processEventsUntil([&] { return far->calls().size() == 3; })) << "the lost link is tried again";
    EXPECT_EQ(far->calls().back(), "connect 127.0.0.1:7801");
    far->answer();
    EXPECT_EQ(state(id), TZDCTRADE_STATE_CONNECTED);
    EXPECT_EQ(TZ_DCTradeEndServer(id), 0);
    EXPECT_EQ(far->calls().back(), "disconnect 41");

    tradelink::installServerLink(nullptr);
    const int alone = TZ_DCTradeCreateServer(TZDCTRADE_NORMAL, &site, 1, 0);
    // Creating a server succeeds even without a far side; just its link fails, which leaves it
    // lost at once.
    ASSERT_GT(alone, 0);
    EXPECT_EQ(state(alone), TZDCTRADE_STATE_LOST);
    // Still the start, two connects and one disconnect from before.
    EXPECT_EQ(far->calls().size(), 4u) << "nothing reaches a far side no longer installed";
}
