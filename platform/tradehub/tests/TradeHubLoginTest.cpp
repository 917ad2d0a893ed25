/*
 * Runs the trade connection against a simulated exchange: a request sent on a server yields a key,
 * its answer reaches a window as a posted message carrying a head, and the answer's blocks are
 * then fetched from the store by that key. Simulated time moves in 5 ms steps, so waits are loops
 * that step the exchange and handle events. The fixtures build on each other, from a started
 * connection to a logged-in account whose link breaks, and then to answers made up by the test.
 * Exchange, router, answer store and refresh publisher are shared by the whole process, so tests
 * reset them and take back functions they registered.
 */
#include "include/AnswerHead.h"
#include "include/WindowMessageIds.h"
#include "platform/simexchange/SimExchange.h"
#include "platform/testkit/TestSupport.h"
#include "platform/tradehub/simulation/CSimFundFunctions.h"
#include "platform/tradehub/simulation/CSimLoginFunctions.h"
#include "platform/tradehub/CTZTradeNormal.h"
#include "platform/tradehub/CTZ_TradeManager.h"
#include "platform/tradehub/CTradeFunctionRouter.h"
#include "platform/tradehub/CTradeRefreshPublisher.h"
#include "platform/tradehub/StockTradeRecords.h"
#include "platform/tradehub/FundAnswerRecords.h"
#include "platform/tradehub/TradeHubRecords.h"
#include "platform/tradelink/TradeLink.h"
#include "platform/tradelink/simulation/TradeLinkSimulation.h"
#include "platform/win32/Clock.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WindowMessages.h"
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// A window that keeps a copy of every login answer head it is posted.
class AnswerWindow : public QWidget
{
public:
    // Heads in order of arrival. None is removed, so an answer that came in while another was
    // awaited can still be found by its key.
    std::vector<AnswerHead> heads;

protected:
    // Called while the message is handled, with the head it points to.
    virtual void received(const AnswerHead& head) { heads.push_back(head); }

    // The message's wParam is the address of the answer's head, which the store holds for the
    // window only until the message is handled. Returning true ends Qt's own handling of the
    // message.
    bool nativeEvent(const QByteArray& type, void* message, long* result) override
    {
        auto* msg = static_cast<MSG*>(message);
        if (type != "windows_generic_MSG" || msg->message != WM_LOGIN_ANSWER)
            return false;
        AnswerHead head;
        // Copied out before anything else, so that what the window keeps does not depend on how
        // long the answer stays in the store.
        std::memcpy(&head, reinterpret_cast<const void*>(msg->wParam), sizeof head);
        received(head);
        *result = 1;
        return true;
    }
};

// One server entry for TZ_DCTradeCreateServer, pointing at the local machine. The account type
// given here must match the one passed to that call, as connectServer does.
CTZDCTradeServerInfo tradeSite(int accountType, int port = 7801)
{
    CTZDCTradeServerInfo site;
    // Zeroed first, so that text fields not set below read as empty and no stack bytes reach the
    // connection.
    std::memset(&site, 0, sizeof site);
    std::strcpy(site.address, "127.0.0.1");
    site.port = port;
    site.accountType = accountType;
    site.rating = -1;
    site.delay = -1;
    return site;
}

// Texts in answers are GBK while the literals in this source are UTF-8, so an expected text has to
// be converted before it is compared byte for byte.
std::string gbk(const char* utf8)
{
    return win32::utf8ToGbk(utf8);
}

class TradeHubLoginTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The exchange gets the fixture's clock before the trade connection starts. If this fails,
        // SetUp ends here and the test body is skipped, but TearDown still runs.
        ASSERT_TRUE(sim::SimExchange::instance().resetDeterministic(7, std::string(), &clock));
        TZ_DCTradeStart();
        // the simulated broker's logins, as the program's back end registers them
        CSimLoginFunctions::registerInto(CTradeFunctionRouter::instance());
    }

    void TearDown() override { TZ_DCTradeStop(); }

    // Polls for the link for at most 50 rounds of 5 ms, that is 250 ms of simulated time. A link
    // that does not come up marks the test failed but still returns the id, so the caller goes on
    // with it.
    int connectServer(int accountType)
    {
        CTZDCTradeServerInfo site = tradeSite(accountType);
        const int id = TZ_DCTradeCreateServer(static_cast<TZDCTRADE_TYPE>(accountType), &site, 1, 0);
        for (int i = 0; i < 50 && state(id) != TZDCTRADE_STATE_CONNECTED; ++i)
            advance(5);
        EXPECT_EQ(state(id), TZDCTRADE_STATE_CONNECTED);
        return id;
    }

    static int state(int serverId)
    {
        // Starts at -1, so a call that leaves it unwritten is not mistaken for one of the awaited
        // states.
        int state = -1;
        TZ_DCTradeGetServerState(serverId, state);
        return state;
    }

    // Moves in whole steps of 5 ms and so rounds up: advance(7) makes two steps, 10 ms in all, and
    // advance(0) does nothing. Events are handled after each step, so messages posted in one step
    // are read before the next.
    void advance(int ms)
    {
        for (int done = 0; done < ms; done += 5) {
            sim::SimExchange::instance().step(5);
            testkit::processEvents();
        }
    }

    // Sends one record whose size is taken from its type, so Record must be the type the function
    // expects. The account is left zeroed, as a login has none yet; sendAs in the relink fixture
    // names one. The answer goes to the fixture's window as WM_LOGIN_ANSWER whatever the function,
    // since AnswerWindow listens for that message alone. The key returned is what awaitAnswer and
    // fetch take.
    template <typename Record>
    std::int64_t send(int serverId, int functionId, Record& record)
    {
        CTZTradeAccount zero;
        std::memset(&zero, 0, sizeof zero);
        // Five slots are described, but only the first is used: one record of sizeof(Record)
        // bytes.
        int counts[5] = {1, 0, 0, 0, 0};
        int sizes[5] = {static_cast<int>(sizeof(Record)), 0, 0, 0, 0};
        return CTZ_TradeManager::SendTradeRequest(serverId, win32::handleOf(&window), zero, functionId,
                                                  reinterpret_cast<char*>(&record), 1, 1, WM_LOGIN_ANSWER,
                                                  counts, 5, sizes, 5);
    }

    // Waits for the answer of one request and returns its head.
    AnswerHead awaitAnswer(std::int64_t key)
    {
        // Looks before it steps, so an answer already received costs no simulated time. The limit
        // is 200 rounds of 5 ms, one simulated second.
        for (int i = 0; i < 200; ++i) {
            for (const AnswerHead& head : window.heads)
                if (head.requestKey == key)
                    return head;
            advance(5);
        }
        // This failure does not stop the test: the caller gets an empty head and its further
        // checks still run.
        ADD_FAILURE() << "no answer to request " << key;
        return AnswerHead{};
    }

    // Copies the first record of one part of an answer into out. Block must be that part's record
    // type, because sizeof out bytes are read. Key 0 asks for the latest answer of the function on
    // that server. When nothing is found, out is left as it was.
    template <typename Block>
    bool fetch(int serverId, int functionId, int part, std::int64_t key, Block& out)
    {
        CTZTradeAccount zero;
        std::memset(&zero, 0, sizeof zero);
        char* data = nullptr;
        int count = 0;
        const int result = CTZ_TradeManager::GetTradeResponse(serverId, zero, functionId, data, count, 0, part,
                                                               key, false);
        const bool found = result == 0 && data && count > 0;
        if (found)
            std::memcpy(&out, data, sizeof out);
        // Released only after the copy above, since data points at what the call handed out. This
        // is also reached when nothing was found and data is still null.
        CTZ_TradeManager::TZ_ReleasePointer(data, true);
        return found;
    }

    // The step decides what the broker does with the record: the default logs the account in,
    // while LOGIN_STEP_ROUTE_PROBE only asks for its route. Both texts must fit their fields, as
    // strcpy does not check.
    static TradeLoginRecord tradeLogin(const char* account, const char* password, char step = LOGIN_STEP_LOGIN)
    {
        TradeLoginRecord record;
        std::memset(&record, 0, sizeof record);
        record.loginStep = step;
        record.verifyKind = 48;
        std::strcpy(record.account, account);
        std::strcpy(record.password, password);
        return record;
    }

    // The futures login has a record type of its own, so it cannot share tradeLogin although the
    // same fields are filled. It goes with TRADE_FUNC_FUTURES_LOGIN.
    static FuturesLoginRecord futuresLogin(const char* account, const char* password)
    {
        FuturesLoginRecord record;
        std::memset(&record, 0, sizeof record);
        record.loginStep = LOGIN_STEP_LOGIN;
        record.verifyKind = 48;
        std::strcpy(record.account, account);
        std::strcpy(record.password, password);
        return record;
    }

    // Whether the trade connection lists the fund account as logged in on the server.
    static bool listedAsLoggedIn(int serverId, const char* fundAccount)
    {
        CTZDCTradeServerAccountInfo* list = nullptr;
        int count = 0;
        bool listed = false;
        // Only a successful call that lists exactly one server entry counts. Otherwise the account
        // is reported as not listed.
        if (TZ_DCTradeGetServerAccoutInfo(list, count, serverId, nullptr) == 0 && list && count == 1) {
            const char* accounts = reinterpret_cast<const char*>(list[0].accounts);
            // The accounts are walked as raw records of 220 bytes with the fund account's text at
            // offset 24, so the third one is compared at 2 * 220 + 24 = 464. A change of that
            // record's layout must be followed here.
            for (int i = 0; accounts && i < list[0].accountCount; ++i)
                listed = listed || std::strcmp(accounts + i * 220 + 24, fundAccount) == 0;
        }
        TZ_DCTrade_ReleasePointer(list, true);
        return listed;
    }

    // Declared before scopedClock, which takes its address. Members are destroyed in reverse
    // order, so the clock outlives both its user and the window.
    win32::ManualClock clock;
    win32::ScopedClock scopedClock{&clock};
    AnswerWindow window;
};

// One account that must log in. functionId also decides which record type the test builds.
struct DemoLoginCase
{
    int accountType;
    const char* account;
    const char* password;
    int functionId;
};

// Type 10113 is the one that logs in through the futures function; the other three share
// TRADE_FUNC_LOGIN.
const DemoLoginCase demoLogins[] = {
    {10111, "880001", "111111", TRADE_FUNC_LOGIN},
    {10112, "880002", "222222", TRADE_FUNC_LOGIN},
    {10113, "880003", "333333", TRADE_FUNC_FUTURES_LOGIN},
    {10114, "880004", "444444", TRADE_FUNC_LOGIN},
};

} // namespace

// All four logins answer to the same window, and their heads are told apart by key. Each round
// ends its server before the next one connects.
TEST_F(TradeHubLoginTest, DemoAccountsLogInAndAreListed)
{
    for (const DemoLoginCase& c : demoLogins) {
        SCOPED_TRACE(c.account);
        const int server = connectServer(c.accountType);
        std::int64_t key = 0;
        // The record has to be built in the branch, because send takes the record's size from its
        // static type.
        if (c.functionId == TRADE_FUNC_FUTURES_LOGIN) {
            FuturesLoginRecord record = futuresLogin(c.account, c.password);
            key = send(server, c.functionId, record);
        } else {
            TradeLoginRecord record = tradeLogin(c.account, c.password);
            key = send(server, c.functionId, record);
        }
        // A request refused outright returns -1 and no message follows, so waiting for it would
        // only run into the time limit.
        ASSERT_GT(key, 0);
        const AnswerHead head = awaitAnswer(key);
        // The unary plus hands the macro a copy of the field. EXPECT_EQ binds its arguments by
        // reference, which a field of a packed record does not allow.
        EXPECT_EQ(+head.size, 237);
        EXPECT_EQ(+head.id, c.functionId);
        EXPECT_EQ(+head.result, 0) << win32::gbkToUtf8(head.failText);

        // Account and branch are two parts of the same answer, so both are fetched with the same
        // key.
        CTZTradeAccount account;
        ASSERT_TRUE(fetch(server, c.functionId, LOGIN_PART_ACCOUNT, key, account));
        EXPECT_STREQ(account.fundAccount, c.account);
        EXPECT_STREQ(account.account, c.account);
        EXPECT_EQ(+account.accountType, c.accountType);
        LoginBranchAnswer branch;
        ASSERT_TRUE(fetch(server, c.functionId, LOGIN_PART_BRANCH, key, branch));
        EXPECT_STREQ(branch.fundAccount, c.account);
        EXPECT_TRUE(listedAsLoggedIn(server, c.account));
        TZ_DCTradeEndServer(server);
    }
}

// A login the broker must turn down, with its text in UTF-8; the test converts it with gbk before
// comparing.
struct RefusalCase
{
    const char* name;
    int accountType;
    const char* account;
    const char* password;
    const char* text;   // the broker's refusal, as the head carries it
};

// The third case uses the correct login of the 10112 demo account on a 10111 server, so nothing
// but the account type can be the reason for the refusal.
const RefusalCase refusals[] = {
    {"wrong password", 10111, "880001", "000000", "账号或密码错误"},
    {"unknown account", 10111, "889999", "111111", "账号不存在"},
    {"account of another type", 10111, "880002", "222222", "账户类型不符"},
};

// A refusal is still a full answer with a head, result and text. What it lacks is the account
// part, and the connection must not list the account afterwards.
TEST_F(TradeHubLoginTest, RefusedLoginCarriesTheBrokersText)
{
    for (const RefusalCase& c : refusals) {
        SCOPED_TRACE(c.name);
        const int server = connectServer(c.accountType);
        TradeLoginRecord record = tradeLogin(c.account, c.password);
        const std::int64_t key = send(server, TRADE_FUNC_LOGIN, record);
        const AnswerHead head = awaitAnswer(key);
        EXPECT_NE(+head.result, 0);
        EXPECT_EQ(std::string(head.failText), gbk(c.text));
        CTZTradeAccount account;
        EXPECT_FALSE(fetch(server, TRADE_FUNC_LOGIN, LOGIN_PART_ACCOUNT, key, account));
        EXPECT_FALSE(listedAsLoggedIn(server, c.account));
        TZ_DCTradeEndServer(server);
    }
}

TEST_F(TradeHubLoginTest, InjectedRefusalAndDownServer)
{
    const int server = connectServer(10111);
    // Set before the request is sent. The login itself is correct, so the refusal can only come
    // from this injected text.
    sim::SimExchange::instance().failNextLogin("系统维护中");
    TradeLoginRecord record = tradeLogin("880001", "111111");
    AnswerHead head = awaitAnswer(send(server, TRADE_FUNC_LOGIN, record));
    EXPECT_EQ(std::string(head.failText), gbk("系统维护中"));

    // a request on a server that is not linked is answered with a failure, never left hanging
    TZ_DCTradeEndServer(server);
    // Reuses the id of the ended server on purpose. The request still gets a key and a posted
    // answer, so a caller waiting for a message needs no special case.
    head = awaitAnswer(send(server, TRADE_FUNC_LOGIN, record));
    EXPECT_NE(+head.result, 0);
    EXPECT_EQ(std::string(head.failText), gbk("交易服务器未连接"));
}

TEST_F(TradeHubLoginTest, RouteProbeNamesTheAccountsSubsystem)
{
    struct ProbeCase { int type; const char* account; const char* subsystem; };
    // The expected subsystem depends on the account: the 10111 and 10114 accounts give ZA1, the
    // 10112 account gives Z21.
    const ProbeCase probes[] = {{10111, "880001", "ZA1"}, {10112, "880002", "Z21"}, {10114, "880004", "ZA1"}};
    for (const ProbeCase& c : probes) {
        SCOPED_TRACE(c.account);
        const int server = connectServer(c.type);
        // the probe needs no password and logs nobody in
        TradeLoginRecord record = tradeLogin(c.account, "", LOGIN_STEP_ROUTE_PROBE);
        const std::int64_t key = send(server, TRADE_FUNC_LOGIN, record);
        const AnswerHead head = awaitAnswer(key);
        // Result 0 means here that the route was answered, not that anybody logged in, so the list
        // is checked as well.
        EXPECT_EQ(+head.result, 0);
        LoginRouteAnswer route;
        ASSERT_TRUE(fetch(server, TRADE_FUNC_LOGIN, LOGIN_PART_ROUTE, key, route));
        EXPECT_STREQ(route.subsystem, c.subsystem);
        EXPECT_FALSE(listedAsLoggedIn(server, c.account));
        TZ_DCTradeEndServer(server);
    }
}

// The outcome of this login is in its block, not in the head: a wrong password also gives
// head.result 0, with accepted 0 and the refusal text. Code that checks the head alone would take
// a refusal for a success.
TEST_F(TradeHubLoginTest, ServiceLoginAcceptsOrRefusesInItsBlock)
{
    struct ServiceCase { const char* password; char accepted; const char* refusal; };
    const ServiceCase cases[] = {{"111111", 1, ""}, {"123456", 0, "账号或密码错误"}};
    const int server = connectServer(10111);
    for (const ServiceCase& c : cases) {
        SCOPED_TRACE(c.password);
        ServiceLoginRecord record;
        std::memset(&record, 0, sizeof record);
        std::strcpy(record.account, "880001");
        std::strcpy(record.account2, "880001");
        std::strcpy(record.password, c.password);
        std::strcpy(record.version, "7");
        const std::int64_t key = send(server, TRADE_FUNC_STRATEGY_LOGIN, record);
        const AnswerHead head = awaitAnswer(key);
        EXPECT_EQ(+head.result, 0);
        ServiceLoginAnswer answer;
        ASSERT_TRUE(fetch(server, TRADE_FUNC_STRATEGY_LOGIN, LOGIN_PART_ACCOUNT, key, answer));
        EXPECT_EQ(answer.accepted, c.accepted);
        EXPECT_EQ(std::string(answer.refusal), gbk(c.refusal));
    }
}

TEST_F(TradeHubLoginTest, AnswersAreKeptPerRequest)
{
    const int server = connectServer(10111);
    TradeLoginRecord wrong = tradeLogin("880001", "999999");
    TradeLoginRecord right = tradeLogin("880001", "111111");
    // Both requests are under way before either answer is awaited, so a store that kept one answer
    // per function would mix them up.
    const std::int64_t first = send(server, TRADE_FUNC_LOGIN, wrong);
    const std::int64_t second = send(server, TRADE_FUNC_LOGIN, right);
    EXPECT_NE(first, second);
    EXPECT_NE(+awaitAnswer(first).result, 0);
    EXPECT_EQ(+awaitAnswer(second).result, 0);
    CTZTradeAccount account;
    EXPECT_FALSE(fetch(server, TRADE_FUNC_LOGIN, LOGIN_PART_ACCOUNT, first, account));
    EXPECT_TRUE(fetch(server, TRADE_FUNC_LOGIN, LOGIN_PART_ACCOUNT, second, account));
    // key 0: the latest answer of the function
    EXPECT_TRUE(fetch(server, TRADE_FUNC_LOGIN, LOGIN_PART_ACCOUNT, 0, account));
    // The latest answer is that of the second request. Had key 0 picked the first, the fetch would
    // have failed, since a refused login carries no account part.
    EXPECT_STREQ(account.fundAccount, "880001");
    // an unknown key has no answer
    char* data = nullptr;
    int count = 0;
    CTZTradeAccount zero{};
    EXPECT_EQ(CTZ_TradeManager::GetTradeResponse(server, zero, TRADE_FUNC_LOGIN, data, count, 0, 0, second + 1000,
                                                 false), -1);
    EXPECT_EQ(data, nullptr);
}

// Two kinds of refusal are told apart. A call without a usable record returns -1 at once and gives
// no key to wait for; a record that is too short, or an unknown function, gets a key and then a
// posted answer with a nonzero result.
TEST_F(TradeHubLoginTest, MalformedAndUnknownRequests)
{
    const int server = connectServer(10111);
    CTZTradeAccount zero{};
    int counts[5] = {1, 0, 0, 0, 0};
    int sizes[5] = {0, 0, 0, 0, 0};
    char byte = 0;
    EXPECT_EQ(CTZ_TradeManager::SendTradeRequest(server, win32::handleOf(&window), zero, TRADE_FUNC_LOGIN, &byte,
                                                 1, 1, WM_LOGIN_ANSWER, counts, 5, sizes, 5), -1);
    EXPECT_EQ(CTZ_TradeManager::SendTradeRequest(server, win32::handleOf(&window), zero, TRADE_FUNC_LOGIN, nullptr,
                                                 1, 1, WM_LOGIN_ANSWER, counts, 5, sizes, 5), -1);

    // a record shorter than the login record is refused with a message, not read past its end
    char shortRecord[100] = {};
    // Now the size is the true one, 100 bytes, so the call accepts the request and the refusal has
    // to come from the login function as an answer.
    sizes[0] = sizeof shortRecord;
    std::int64_t key = CTZ_TradeManager::SendTradeRequest(server, win32::handleOf(&window), zero, TRADE_FUNC_LOGIN,
                                                          shortRecord, 1, 1, WM_LOGIN_ANSWER, counts, 5, sizes, 5);
    EXPECT_NE(+awaitAnswer(key).result, 0);

    key = CTZ_TradeManager::SendTradeRequest(server, win32::handleOf(&window), zero, 999999, shortRecord, 1, 1,
                                             WM_LOGIN_ANSWER, counts, 5, sizes, 5);
    EXPECT_NE(+awaitAnswer(key).result, 0);
}

namespace {

// A logged-in normal account whose link the tests break and restore.
class TradeHubRelinkTest : public TradeHubLoginTest
{
protected:
    void SetUp() override
    {
        // The base part comes first: it resets the exchange and starts the connection that the
        // registration and login below depend on.
        TradeHubLoginTest::SetUp();
        CSimFundFunctions::registerInto(CTradeFunctionRouter::instance());
        server = connectServer(10111);
        TradeLoginRecord record = tradeLogin("880001", "111111");
        ASSERT_EQ(+awaitAnswer(send(server, TRADE_FUNC_LOGIN, record)).result, 0);
        ASSERT_TRUE(listedAsLoggedIn(server, "880001"));
    }

    void TearDown() override
    {
        // The router outlives the fixture and the recording function captures this, so it is taken
        // out before the fixture is destroyed. This also runs for tests that installed none.
        CTradeFunctionRouter::instance().registerFunction(recordingFunction, nullptr);
        TradeHubLoginTest::TearDown();
    }

    // Breaks the link at the exchange, then steps once so that the connection notices. A failed
    // ASSERT leaves only this helper, not the test that called it.
    void dropLink()
    {
        ASSERT_TRUE(sim::SimExchange::instance().dropLink(tradelink::linkOf(server)));
        advance(5);
        ASSERT_EQ(state(server), TZDCTRADE_STATE_LOST);
    }

    // The worker relinks on its own thread once the relink time has come.
    bool awaitState(int wanted)
    {
        // The full relink interval passes first, so that the worker finds its relink due. Its
        // thread runs in real time, so the state is then polled, and each poll moves simulated
        // time on by another 5 ms for the new link and login to be answered.
        advance(tradelink::relinkIntervalMs);
        return testkit::processEventsUntil([&] {
            advance(5);
            return state(server) == wanted;
        });
    }

    // Like send, but names the logged-in fund account, so that the request belongs to its session.
    // The 16 zero bytes only serve as a record; the functions used with it here are queries, the
    // recording function and made-up answers.
    std::int64_t sendAs(int functionId)
    {
        CTZTradeAccount account;
        std::memset(&account, 0, sizeof account);
        std::strcpy(account.fundAccount, "880001");
        char record[16] = {};
        int counts[5] = {1, 0, 0, 0, 0};
        int sizes[5] = {sizeof record, 0, 0, 0, 0};
        return CTZ_TradeManager::SendTradeRequest(server, win32::handleOf(&window), account, functionId, record, 1, 1,
                                                  WM_LOGIN_ANSWER, counts, 5, sizes, 5);
    }

    // A stand-in for an order function: counts what reaches the back end.
    void installRecordingFunction()
    {
        // Replies at once with an empty answer, which the window sees as result 0. The count
        // therefore tells whether a request got through, and the head tells what the caller heard.
        CTradeFunctionRouter::instance().registerFunction(
            recordingFunction, [this](const TradeRequest&, CTradeFunctionRouter::Reply reply) {
                ++sentToBackEnd;
                reply(TradeAnswer());
            });
    }

    static constexpr int recordingFunction = 119999;
    int server = -1;
    int sentToBackEnd = 0;
};

} // namespace

TEST_F(TradeHubRelinkTest, LoggedInAccountTradesAgainAfterTheLinkCameBack)
{
    // Kept to show that the relink made a new login: the session is 0 while the link is down and
    // must then be neither 0 nor this one, although the server id stays the same.
    const sim::SessionId before = tradelink::sessionOf(server);
    dropLink();
    // while the link is down the account stays listed, being logged in again
    EXPECT_TRUE(listedAsLoggedIn(server, "880001"));
    EXPECT_EQ(tradelink::sessionOf(server), 0u);
    ASSERT_TRUE(awaitState(TZDCTRADE_STATE_CONNECTED));
    EXPECT_TRUE(listedAsLoggedIn(server, "880001"));
    EXPECT_NE(tradelink::sessionOf(server), 0u);
    EXPECT_NE(tradelink::sessionOf(server), before);

    const AnswerHead head = awaitAnswer(sendAs(TRADE_FUNC_STOCK_FUNDS));
    EXPECT_EQ(+head.result, 0) << win32::gbkToUtf8(head.failText);
    CTZStockAnsFun0301 funds;
    EXPECT_TRUE(fetch(server, TRADE_FUNC_STOCK_FUNDS, 0, head.requestKey, funds));
}

TEST_F(TradeHubRelinkTest, RefusedNewLoginLeavesTheAccountLoggedOut)
{
    dropLink();
    // Set after the link dropped and with no login sent by the test, so the login it refuses is
    // the one the connection makes by itself when relinking.
    sim::SimExchange::instance().failNextLogin("密码已修改");
    ASSERT_TRUE(awaitState(TZDCTRADE_STATE_CONNECTED));
    // Link and login are separate states: the server is connected again, yet the account is no
    // longer listed and has no session.
    EXPECT_FALSE(listedAsLoggedIn(server, "880001"));
    EXPECT_EQ(tradelink::sessionOf(server), 0u);
    EXPECT_NE(+awaitAnswer(sendAs(TRADE_FUNC_STOCK_FUNDS)).result, 0);

    // the server is free for a new login of the account
    TradeLoginRecord record = tradeLogin("880001", "111111");
    // The injected refusal was used up by the automatic login, so the same account is accepted
    // now.
    EXPECT_EQ(+awaitAnswer(send(server, TRADE_FUNC_LOGIN, record)).result, 0);
    EXPECT_TRUE(listedAsLoggedIn(server, "880001"));
}

TEST_F(TradeHubRelinkTest, RequestWhileTheLinkIsDownIsRefusedAtOnceAndNeverSentLater)
{
    installRecordingFunction();
    dropLink();
    const std::int64_t key = sendAs(recordingFunction);
    // Handles events without stepping the exchange. awaitAnswer would move time on and could hide
    // a refusal that came late.
    testkit::processEvents();
    // answered without time moving on: nothing waits for the link
    bool answered = false;
    for (const AnswerHead& head : window.heads) {
        if (head.requestKey != key)
            continue;
        answered = true;
        EXPECT_NE(+head.result, 0);
        EXPECT_EQ(std::string(head.failText), gbk("交易连接已断开或账户未登录，请求未发送"));
    }
    EXPECT_TRUE(answered);
    ASSERT_TRUE(awaitState(TZDCTRADE_STATE_CONNECTED));
    // Gives a request that had been queued time to go out after the relink, so that the zero below
    // means dropped and not merely delayed.
    advance(tradelink::refreshIntervalMs);
    EXPECT_EQ(sentToBackEnd, 0);

    // once logged in again the same function goes out
    EXPECT_EQ(+awaitAnswer(sendAs(recordingFunction)).result, 0);
    // Exactly one: the request sent after the relink, and not the refused one as well.
    EXPECT_EQ(sentToBackEnd, 1);
}

TEST_F(TradeHubRelinkTest, LatestAnswersOfALostSessionAreNotHandedOut)
{
    const AnswerHead head = awaitAnswer(sendAs(TRADE_FUNC_STOCK_FUNDS));
    ASSERT_EQ(+head.result, 0);
    CTZStockAnsFun0301 funds;
    // Key 0 has to work before the link drops; otherwise the failed fetches below would prove
    // nothing about the lost session.
    ASSERT_TRUE(fetch(server, TRADE_FUNC_STOCK_FUNDS, 0, 0, funds));
    dropLink();
    EXPECT_FALSE(fetch(server, TRADE_FUNC_STOCK_FUNDS, 0, 0, funds));
    ASSERT_TRUE(awaitState(TZDCTRADE_STATE_CONNECTED));
    // a new session has no latest answer until it is asked again
    EXPECT_FALSE(fetch(server, TRADE_FUNC_STOCK_FUNDS, 0, 0, funds));
    // the answer of a key stays readable by its key
    EXPECT_TRUE(fetch(server, TRADE_FUNC_STOCK_FUNDS, 0, head.requestKey, funds));
}

namespace {

// A window that reads its login answer's blocks while it handles the message, as the
// login dialog does.
class ReadingWindow : public AnswerWindow
{
public:
    // Must be set before the login message is handled, as the fetch in received uses it.
    int serverId = -1;
    int handled = 0;
    bool accountRead = false;

protected:
    // Fetches from inside the message handler, when the store must still have the whole answer and
    // not just its head. The base method is not called, so heads stays empty for this window.
    void received(const AnswerHead& head) override
    {
        CTZTradeAccount zero{};
        char* data = nullptr;
        int count = 0;
        // data is tested before the text is compared, as a failed fetch may leave it null. The
        // block is read as raw bytes at TRADE_ACCOUNT_TEXT_OFFSET.
        accountRead = CTZ_TradeManager::GetTradeResponse(serverId, zero, head.id, data, count, 0, LOGIN_PART_ACCOUNT,
                                                         head.requestKey, false) == 0
            && data && count == 1 && std::strcmp(data + TRADE_ACCOUNT_TEXT_OFFSET, "880001") == 0;
        CTZ_TradeManager::TZ_ReleasePointer(data, true);
        // Counted whether or not the fetch worked, so a test waiting for the message does not hang
        // and accountRead tells the outcome.
        ++handled;
    }
};

} // namespace

TEST_F(TradeHubLoginTest, AnswerHeadOutlivesAThousandNewerAnswers)
{
    const int server = connectServer(10111);
    ReadingWindow reader;
    reader.serverId = server;
    TradeLoginRecord record = tradeLogin("880001", "111111");
    CTZTradeAccount zero{};
    int counts[5] = {1, 0, 0, 0, 0};
    int sizes[5] = {sizeof record, 0, 0, 0, 0};
    // Sent directly rather than through send, which would name the fixture's own window as the
    // receiver.
    CTZ_TradeManager::SendTradeRequest(server, win32::handleOf(&reader), zero, TRADE_FUNC_LOGIN,
                                       reinterpret_cast<char*>(&record), 1, 1, WM_LOGIN_ANSWER, counts, 5, sizes, 5);
    // the answer comes on the exchange's step; the window hears of it only later
    for (int i = 0; i < 40; ++i)
        sim::SimExchange::instance().step(5);
    // The loop above stepped the exchange for 40 * 5 = 200 ms without handling events, unlike
    // advance, so the login's message is still queued while the store fills up.
    CTradeAnswerStore& answers = CTradeFunctionRouter::instance().answers();
    for (int i = 0; i < 1000; ++i)
        answers.put(server, TRADE_FUNC_STOCK_FUNDS, 0, TradeAnswer());
    // Guards the test itself: had the message been read already, the thousand newer answers would
    // have proved nothing.
    ASSERT_EQ(reader.handled, 0);
    ASSERT_TRUE(testkit::processEventsUntil([&] { return reader.handled == 1; }));
    EXPECT_TRUE(reader.accountRead);
    // handled: the head is an ordinary old answer again and goes with the next ones
    EXPECT_LE(answers.size(), 512u);
}

TEST_F(TradeHubLoginTest, AnswerOfAWindowThatDiedIsLetGo)
{
    const int server = connectServer(10111);
    CTradeAnswerStore& answers = CTradeFunctionRouter::instance().answers();
    // Emptied so that the exact count of 600 below includes no answers from before.
    answers.clear();
    {
        // The scope ends the window's life while its messages are still queued, as no events are
        // handled inside it.
        ReadingWindow reader;
        char record[16] = {};
        CTZTradeAccount zero{};
        int counts[5] = {1, 0, 0, 0, 0};
        int sizes[5] = {sizeof record, 0, 0, 0, 0};
        for (int i = 0; i < 600; ++i)
            CTZ_TradeManager::SendTradeRequest(server, win32::handleOf(&reader), zero, 999999, record, 1, 1,
                                               WM_LOGIN_ANSWER, counts, 5, sizes, 5);
        // 600 is more than the 512 the store is expected to come down to, so answers a window
        // still waits for are not dropped to make room.
        EXPECT_EQ(answers.size(), 600u);   // every one waits for the window
    }
    // One more answer makes the store trim itself. With the window gone nothing holds the 600, so
    // the size must fall to 512 or less.
    answers.put(server, TRADE_FUNC_STOCK_FUNDS, 0, TradeAnswer());
    EXPECT_LE(answers.size(), 512u);
}

namespace {

// The logged-in account's order answers made up by the test, so that the business core is
// seen handing out (or refusing) exactly what an adapter put into a part.
class CraftedAnswerTest : public TradeHubRelinkTest
{
protected:
    void SetUp() override
    {
        TradeHubRelinkTest::SetUp();
        // Replaces the order function of the back end. nextPart is read when the request arrives,
        // not when this is registered, so each request is answered with the part set just before
        // it.
        CTradeFunctionRouter::instance().registerFunction(
            TRADE_FUNC_STOCK_ENTRUST, [this](const TradeRequest&, CTradeFunctionRouter::Reply reply) {
                TradeAnswer answer;
                answer.parts[0] = nextPart;
                reply(std::move(answer));
            });
        // The account comes from the login made in the base SetUp, so this has to run after it.
        ASSERT_EQ(trade.GetTradeAccountInfo(), 1);
    }

    void TearDown() override
    {
        // The function captures this, so it is removed before the fixture goes, and before the
        // base shuts the connection down.
        CTradeFunctionRouter::instance().registerFunction(TRADE_FUNC_STOCK_ENTRUST, nullptr);
        TradeHubRelinkTest::TearDown();
    }

    // A part of count records of recordSize bytes as the adapter claims it, holding bytes
    // bytes; each record's entrust number is its position from 1.
    static TradeAnswer::Part part(int recordSize, int count, int bytes)
    {
        TradeAnswer::Part p;
        p.recordSize = recordSize;
        p.count = count;
        p.bytes.assign(static_cast<std::size_t>(bytes), '\0');
        // count plays no role here, so the claim and the content can disagree. For part(320, 2,
        // 640), "1" goes to offset 100 and "2" to 420, and the next round stops because 640 + 108
        // is past the end. A record size of 0 would never move on, so it writes nothing.
        for (int at = 0, n = 1; recordSize > 0 && at + 100 + 8 <= bytes; at += recordSize, ++n)
            std::snprintf(p.bytes.data() + at + 100, 8, "%d", n);
        return p;
    }

    // Sends an order that the made-up part answers; the key, once its answer arrived.
    std::int64_t answeredWith(const TradeAnswer::Part& p)
    {
        // Has to be set before the request goes out, since the registered function copies it into
        // the answer.
        nextPart = p;
        const AnswerHead head = awaitAnswer(sendAs(TRADE_FUNC_STOCK_ENTRUST));
        // Holds for badly made parts too: the request itself succeeds, and the part is refused
        // only when it is fetched.
        EXPECT_EQ(+head.result, 0);
        return head.requestKey;
    }

    TradeAnswer::Part nextPart;
    CTZTradeNormal trade;
};

struct CraftedPartCase
{
    const char* name;
    int recordSize;
    int count;
    int bytes;
};

// A part passes only if its record size is the reader's 320 and count * recordSize equals the
// bytes held. 300 * 1 = 300 adds up but has the wrong record size, while 320 * 3 = 960 against 320
// held, and 320 * 1 against 640, have the right size but do not add up.
const CraftedPartCase refusedParts[] = {
    {"one record of 320 bytes holding 1 byte", 320, 1, 1},
    {"one record claimed, none held", 320, 1, 0},
    {"records of 300 bytes, smaller than the order answer", 300, 1, 300},
    {"records of 400 bytes, larger than the order answer", 400, 1, 400},
    {"three records claimed, one held", 320, 3, 320},
    {"one record claimed, two held", 320, 1, 640},
    {"no record size", 0, 1, 320},
};

} // namespace

TEST_F(CraftedAnswerTest, APartIsHandedOutOnlyAsWholeRecordsOfTheReadersSize)
{
    // A well-made part goes first, so that the refusals below are known to come from the parts and
    // not from the setup. The second record's number shows that the reader moves on by whole
    // records.
    const std::int64_t sound = answeredWith(part(320, 2, 640));
    ASSERT_EQ(trade.GetEntrustAns(sound), 2);
    EXPECT_STREQ(trade.m_pEntrustAns[1].entrustNo, "2");

    for (const CraftedPartCase& c : refusedParts) {
        SCOPED_TRACE(c.name);
        const std::int64_t key = answeredWith(part(c.recordSize, c.count, c.bytes));
        // the modules' getter and the business core's own call see the same refusal
        EXPECT_EQ(trade.GetEntrustAns(key), -1);
        EXPECT_EQ(trade.GetAnsFun0200Ptr(), nullptr);
        EXPECT_EQ(trade.GetAnsFun0200Num(), 0);
        // Deliberately not null, and count not 0, so that the checks below show the failed call
        // cleared both and did not just leave them alone.
        char* data = reinterpret_cast<char*>(1);
        int count = -1;
        EXPECT_EQ(CTZ_TradeManager::GetTradeResponse(server, *trade.currentAccount(), TRADE_FUNC_STOCK_ENTRUST, data,
                                                     count, 0, 0, key, false), -1);
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(count, 0);
    }
}

TEST_F(CraftedAnswerTest, AFailedFetchLeavesNothingOfTheEarlierAnswer)
{
    const std::int64_t first = answeredWith(part(320, 1, 320));
    ASSERT_EQ(trade.GetEntrustAns(first), 1);
    ASSERT_NE(trade.m_pEntrustAns, nullptr);

    struct FailedFetchCase { const char* name; std::int64_t key; };
    // The second key is made while this table is filled, before the loop starts. The first answer
    // stays readable by its own key although a newer one of the same function has arrived.
    const FailedFetchCase failures[] = {
        {"a key the business core never gave", first + 100000},
        {"an answer whose part is refused", answeredWith(part(320, 1, 1))},
    };
    for (const FailedFetchCase& c : failures) {
        SCOPED_TRACE(c.name);
        // Fetched anew in each round, so that there is an earlier answer for the failing fetch to
        // clear.
        ASSERT_EQ(trade.GetEntrustAns(first), 1);
        EXPECT_EQ(trade.GetEntrustAns(c.key), -1);
        EXPECT_EQ(trade.m_pEntrustAns, nullptr);
        EXPECT_EQ(trade.m_nEntrustAnsCount, 0);
    }
}

TEST_F(TradeHubLoginTest, ARefreshedAnswerIsHeldUntilEveryWindowItWasPostedToHasReadIt)
{
    const int server = connectServer(10111);
    CTradeAnswerStore& answers = CTradeFunctionRouter::instance().answers();
    CTradeRefreshPublisher& publisher = CTradeRefreshPublisher::instance();
    // Watches and answers left from before would change the number of posts and the store's size
    // checked below.
    publisher.clear();
    answers.clear();
    AnswerWindow second;
    // Held by pointer so that it can be destroyed in the middle of the test, with its message
    // still unread.
    auto gone = std::make_unique<AnswerWindow>();
    for (QWidget* w : {static_cast<QWidget*>(&window), static_cast<QWidget*>(&second),
                       static_cast<QWidget*>(gone.get())})
        publisher.watch(server, TRADE_FUNC_STOCK_HOLD, win32::handleOf(w), WM_LOGIN_ANSWER);
    TradeAnswer holdings;
    holdings.addPart(0, CTZStockAnsFun0302{});
    // publish returns the number of windows it posted to, here all three, and one stored answer is
    // then held for each of them.
    ASSERT_EQ(publisher.publish(server, TRADE_FUNC_STOCK_HOLD, std::move(holdings)), 3);
    // one window dies before it reads: its message is dropped and lets go of its hold
    gone.reset();

    // 600 other answers come before the windows read theirs
    for (int i = 0; i < 600; ++i)
        answers.put(server, 9999, 1512, TradeAnswer());
    // No events have been handled since publish, so the 600 newer answers, more than the 512
    // limit, came while the refreshed one was still unread.
    ASSERT_TRUE(window.heads.empty());
    ASSERT_TRUE(testkit::processEventsUntil([&] { return !window.heads.empty() && !second.heads.empty(); }));
    for (const AnswerWindow* w : {&window, &second}) {
        ASSERT_EQ(w->heads.size(), 1u);
        EXPECT_EQ(+w->heads[0].id, TRADE_FUNC_STOCK_HOLD);
        // A refresh answers no request, so its head carries key 0.
        EXPECT_EQ(+w->heads[0].requestKey, 0);
        EXPECT_EQ(+w->heads[0].size, 237);
    }
    // read by all: an ordinary old answer again, which goes with the next ones
    answers.put(server, 9999, 1512, TradeAnswer());
    EXPECT_LE(answers.size(), 512u);
    // The publisher outlives this test, so the watches are dropped before the windows are
    // destroyed.
    publisher.clear();
}
