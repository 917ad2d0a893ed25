/*
 * Drives the market-data API through its public calls, with time moved by hand, and checks what it
 * calls back. The registered callbacks copy what they are handed into one global recorder under
 * its mutex; a test moves time or releases queued answers, waits until the API has settled, and
 * then compares the recorder with the expected sequence. One fixture puts the simulated exchange
 * behind the API, the other a link that records requests and holds its answers until flushed, or
 * no link at all. Both install the test clock first and take it away last, after the API has
 * stopped and settled.
 */
#include "EncoderTestKit.h"
#include "platform/quotewire/MDApi.h"
#include "platform/quotewire/MDApiSeries.h"
#include "platform/quotewire/MarketServerLink.h"
#include "platform/quotewire/QuoteWireTesting.h"
#include "platform/quotewire/simulation/QuoteWireSimulation.h"
#include "platform/simexchange/SimExchange.h"
#include "platform/win32/Clock.h"
#include "platform/win32/CodePage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// One callback, copied out of the pointers it was given so that a test can look at it after the
// callback has returned. Events and data share the type; fields that a kind of callback does not
// fill keep the defaults below.
struct Delivery
{
    int service = 0;
    int code = -1;          // event code, or -1 for data
    int apiKind = -1;
    int result = 0;
    std::string msg;        // GBK
    std::vector<char> data;
    std::thread::id thread;
};

// Everything the API called back, in order.
struct Recorder
{
    // Taken by the callbacks, which run on another thread than the test. It is not recursive, so a
    // test that holds it must let go before calling clear() or eventCodes(), or it would block
    // itself.
    std::mutex mutex;
    // Order is kept within each of the three lists, not between them: nothing here tells whether
    // an event came before a data answer.
    std::vector<Delivery> events;
    std::vector<Delivery> data;
    std::vector<std::string> logs;

    void clear()
    {
        std::lock_guard<std::mutex> guard(mutex);
        events.clear();
        data.clear();
        logs.clear();
    }
    // Picks one service's events in arrival order, so that a second service in the same test does
    // not disturb the comparison. Returns a copy, which stays valid while further callbacks
    // arrive.
    std::vector<int> eventCodes(int service)
    {
        std::lock_guard<std::mutex> guard(mutex);
        std::vector<int> codes;
        for (const auto& e : events) {
            if (e.service == service)
                codes.push_back(e.code);
        }
        return codes;
    }
};

// Global because the callbacks are plain functions registered with a null user pointer. It
// outlives each test, which is why both fixtures clear it in SetUp.
Recorder g_recorder;

// Builds the whole delivery before taking the lock, so the mutex is held just for the append. The
// code field stays -1, which marks the entry as data.
void onData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data, const char* msg, int msgLen,
            void*)
{
    Delivery d;
    d.service = head->service;
    d.apiKind = head->apiKind;
    d.result = head->result;
    // The text is taken by its length and not up to a terminator; a null pointer becomes an empty
    // string.
    d.msg = msg ? std::string(msg, msgLen) : std::string();
    // The size of the payload is stride times count from the layout: one group of 40 bytes gives
    // 40 bytes. Without a layout the size is unknown, so the data stays empty.
    if (data && layout)
        d.data.assign(data, data + layout->groupStride * layout->groupCount);
    d.thread = std::this_thread::get_id();
    std::lock_guard<std::mutex> guard(g_recorder.mutex);
    g_recorder.data.push_back(d);
}

// Fills the event code and leaves apiKind at -1. Unlike the data callback it gets no length, so
// the text is read up to its terminator.
void onEvent(const MDAPI_ConnectEvent* event, const char* msg, void*, void*)
{
    Delivery d;
    d.service = event->service;
    d.code = event->code;
    d.msg = msg ? msg : "";
    d.thread = std::this_thread::get_id();
    std::lock_guard<std::mutex> guard(g_recorder.mutex);
    g_recorder.events.push_back(d);
}

void onLog(int, const char* text, void*, void*)
{
    std::lock_guard<std::mutex> guard(g_recorder.mutex);
    g_recorder.logs.push_back(text ? text : "");
}

// Runs the API against the simulated exchange with two sites: one that accepts connects and serves
// markets 0 and 1, and one that is down from the start.
class QuoteWire : public ::testing::Test
{
protected:
    static constexpr int PORT_UP = 7921;
    static constexpr int PORT_DOWN = 7922;
    // One-way delay of a site. A connect or login answer is due after 20 ms, a speed probe after
    // there and back, 40 ms.
    static constexpr int DELAY_MS = 20;

    void SetUp() override
    {
        // The clock must be in place before the exchange is reset and the API started, so that
        // both run on the test's time from their first moment.
        m_scoped = std::make_unique<win32::ScopedClock>(&m_clock);
        sim::SimSettings settings = encodertest::steppedSettings(m_clock);
        settings.sites = {site(PORT_UP, true, {0, 1}), site(PORT_DOWN, false, {2})};
        sim::SimExchange::instance().reset(settings);
        quotewire::installSimulatedLink();
        MDApi_RegisterCallback(MDAPI_CALLBACK_DATA, &onData, nullptr);
        MDApi_RegisterCallback(MDAPI_CALLBACK_EVENT, &onEvent, nullptr);
        MDApi_RegisterCallback(MDAPI_CALLBACK_LOG, &onLog, nullptr);
        ASSERT_EQ(MDApi_Start(), 0);
        // Drops whatever the start itself reported, so a test sees just what it caused.
        g_recorder.clear();
    }

    // Stopping and settling come before the clock is given back, so that no work of the API still
    // runs on the test's clock when the fixture is destroyed.
    void TearDown() override
    {
        MDApi_Stop();
        quotewire::testing::settle();
        m_scoped.reset();
    }

    static sim::Site site(int port, bool up, std::vector<int> markets)
    {
        sim::Site s;
        s.address = "127.0.0.1";
        s.port = port;
        s.name = "站点" + std::to_string(port);
        s.delayMs = DELAY_MS;
        s.up = up;
        s.markets = std::move(markets);
        return s;
    }

    // Moves the exchange's time and then waits until the API has worked through what fell due;
    // without the wait a check would race the API's thread. A failed ASSERT here leaves this
    // helper but does not end the calling test.
    void step(int ms)
    {
        sim::SimExchange::instance().step(ms);
        ASSERT_TRUE(quotewire::testing::settle());
    }

    // Connects to the running site and steps over its delay. It uses EXPECT because ASSERT cannot
    // be used in a function that returns a value. The connecting and connected events stay in the
    // recorder, so callers clear it when they compare later events.
    int connectedService()
    {
        const int service = MDApi_CreateService(nullptr);
        MDApi_SetReconnect(service, 10, 3);
        EXPECT_TRUE(MDApi_ConnectService(service, "127.0.0.1", PORT_UP, false, ""));
        EXPECT_TRUE(quotewire::testing::settle());
        step(DELAY_MS);
        EXPECT_EQ(MDApi_GetServiceStatus(service), MDAPI_STATUS_CONNECTED);
        return service;
    }

    // Declared before the scoped clock that points to it, so it is destroyed after it.
    win32::ManualClock m_clock{5000000};
    std::unique_ptr<win32::ScopedClock> m_scoped;
};

} // namespace

TEST_F(QuoteWire, VersionAndServices)
{
    char version[256];
    // Filled with a non-zero byte so that the search below depends on the terminator the call
    // writes, not on zeros that happened to be there.
    std::memset(version, 'X', sizeof(version));
    MDApi_GetVersion(version);
    EXPECT_NE(std::strstr(version, "quotewire"), nullptr);

    const int a = MDApi_CreateService(nullptr);
    const int b = MDApi_CreateService(this);
    EXPECT_NE(a, 0);
    EXPECT_NE(b, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(MDApi_GetServiceStatus(a), MDAPI_STATUS_IDLE);
    // An unknown service reads as idle, the same as a new one; the two differ on disconnect, which
    // is false for the unknown number and true for a service that exists but never connected.
    EXPECT_EQ(MDApi_GetServiceStatus(987654), MDAPI_STATUS_IDLE);
    EXPECT_FALSE(MDApi_DisconnectService(987654));
    EXPECT_TRUE(MDApi_DisconnectService(a));
}

TEST_F(QuoteWire, ConnectReportsConnectingThenConnectedOnTheApiThread)
{
    const int service = MDApi_CreateService(nullptr);
    ASSERT_TRUE(MDApi_ConnectService(service, "127.0.0.1", PORT_UP, false, ""));
    // A second connect while the first is under way is refused by its return value at once, and
    // the exact event list below shows that it leaves no event of its own.
    EXPECT_FALSE(MDApi_ConnectService(service, "127.0.0.1", PORT_UP, false, ""));
    ASSERT_TRUE(quotewire::testing::settle());
    // Settling moves no time: the site's answer is still 20 ms away, so the service must be seen
    // connecting here.
    EXPECT_EQ(MDApi_GetServiceStatus(service), MDAPI_STATUS_CONNECTING);
    step(DELAY_MS);
    EXPECT_EQ(MDApi_GetServiceStatus(service), MDAPI_STATUS_CONNECTED);
    EXPECT_EQ(g_recorder.eventCodes(service), (std::vector<int>{MDAPI_EVENT_CONNECTING, MDAPI_EVENT_CONNECTED}));
    std::lock_guard<std::mutex> guard(g_recorder.mutex);
    // Callbacks must come from the API's own thread, not from inside the calls the test makes.
    EXPECT_NE(g_recorder.events.front().thread, std::this_thread::get_id());
}

TEST_F(QuoteWire, RefusedConnectRetriesThenGivesUp)
{
    const int service = MDApi_CreateService(nullptr);
    // Three attempts 1 s apart after the first connect.
    MDApi_SetReconnect(service, 10, 3);
    ASSERT_TRUE(MDApi_ConnectService(service, "127.0.0.1", PORT_DOWN, false, ""));
    ASSERT_TRUE(quotewire::testing::settle());
    // The bare numbers in these lists are event codes: 0 connecting, 2 connected, 3 connect
    // failed, 4 disconnected, 5 heartbeat, 8 reconnect failed. A refusal arrives without time
    // passing, so both events are there after settling alone.
    EXPECT_EQ(g_recorder.eventCodes(service), (std::vector<int>{0, 3}));
    EXPECT_EQ(MDApi_GetServiceStatus(service), MDAPI_STATUS_RECONNECTING);

    // One millisecond short of the interval nothing may happen; the next millisecond completes
    // 1000 ms and brings the first retry, which fails at once.
    step(999);
    EXPECT_EQ(g_recorder.eventCodes(service).size(), 2u);
    step(1);
    EXPECT_EQ(g_recorder.eventCodes(service), (std::vector<int>{0, 3, 0, 3}));
    step(1000);
    step(1000);
    // The first connect and the retries at 1, 2 and 3 s give four pairs of 0 and 3. The 8 comes
    // together with the last failure and not an interval later, which makes nine events.
    EXPECT_EQ(g_recorder.eventCodes(service), (std::vector<int>{0, 3, 0, 3, 0, 3, 0, 3, 8}));
    EXPECT_EQ(MDApi_GetServiceStatus(service), MDAPI_STATUS_IDLE);
    // Given up: nothing more happens by itself.
    step(60000);
    EXPECT_EQ(g_recorder.eventCodes(service).size(), 9u);
    // An address outside the exchange's table is refused as well.
    const int other = MDApi_CreateService(nullptr);
    ASSERT_TRUE(MDApi_ConnectService(other, "10.1.2.3", 80, true, ""));
    ASSERT_TRUE(quotewire::testing::settle());
    EXPECT_EQ(g_recorder.eventCodes(other), (std::vector<int>{0, 3}));
}

TEST_F(QuoteWire, LostLinkReconnectsToTheSameSite)
{
    const int service = connectedService();
    g_recorder.clear();
    // Taking the site down cuts the open link. The loss is reported in the next step and the
    // service waits as lost, not as idle, because it is going to retry.
    ASSERT_TRUE(sim::SimExchange::instance().setSiteUp("127.0.0.1", PORT_UP, false));
    step(1);
    EXPECT_EQ(g_recorder.eventCodes(service), (std::vector<int>{MDAPI_EVENT_DISCONNECTED}));
    EXPECT_EQ(MDApi_GetServiceStatus(service), MDAPI_STATUS_LOST);

    ASSERT_TRUE(sim::SimExchange::instance().setSiteUp("127.0.0.1", PORT_UP, true));
    // The site is up again, yet the API still waits out its interval before it tries. The second
    // step covers the connect delay, since the clock has to reach the answer of the new attempt.
    step(1000);
    step(DELAY_MS);
    EXPECT_EQ(g_recorder.eventCodes(service), (std::vector<int>{4, 0, 2}));
    EXPECT_EQ(MDApi_GetServiceStatus(service), MDAPI_STATUS_CONNECTED);
}

TEST_F(QuoteWire, LostLinkTriesThreeTimesOneSecondApartThenReportsReconnectFailed)
{
    const int service = connectedService();
    g_recorder.clear();
    ASSERT_TRUE(sim::SimExchange::instance().setSiteUp("127.0.0.1", PORT_UP, false));
    step(1);   // the loss, at t = 1 ms
    // One row of the timeline: stepMs is added to the time so far, while events is the complete
    // list since the link was lost, not just what this step adds.
    struct Moment
    {
        int stepMs;
        std::vector<int> events;
    };
    // Time counts from the moment the site goes down, including the 1 ms step above: 1 + 998 = 999
    // ms shows the loss alone, and 1 ms more makes 1000 ms and the first attempt. The last row
    // proves that nothing follows the giving up.
    const Moment moments[] = {
        {998, {4}},
        {1, {4, 0, 3}},                       // first attempt at 1 s
        {999, {4, 0, 3}},
        {1, {4, 0, 3, 0, 3}},                 // second at 2 s
        {1000, {4, 0, 3, 0, 3, 0, 3, 8}},     // third at 3 s, and with it the end
        {10000, {4, 0, 3, 0, 3, 0, 3, 8}},
    };
    for (const Moment& m : moments) {
        step(m.stepMs);
        EXPECT_EQ(g_recorder.eventCodes(service), m.events);
    }
    EXPECT_EQ(MDApi_GetServiceStatus(service), MDAPI_STATUS_IDLE);
}

TEST_F(QuoteWire, SilentLinkIsClosedByTheHeartbeatWithinItsInterval)
{
    const int service = connectedService();
    // A value of 10 means one heartbeat a second. The first one is answered, which shows that the
    // link was sound before the site goes silent.
    MDApi_SetHeartbeatTime(service, 10);
    g_recorder.clear();
    step(1000);
    EXPECT_EQ(g_recorder.eventCodes(service), (std::vector<int>{MDAPI_EVENT_HEARTBEAT}));

    // The site hangs: the link stays open on its side, but the next heartbeat goes unanswered.
    ASSERT_TRUE(sim::SimExchange::instance().setSiteSilent("127.0.0.1", PORT_UP, true));
    // The hang itself causes no event. It is noticed at the next heartbeat, 1000 ms after the last
    // one, so 999 ms must still show the old list.
    step(999);
    EXPECT_EQ(g_recorder.eventCodes(service), (std::vector<int>{5}));
    step(1);
    EXPECT_EQ(g_recorder.eventCodes(service), (std::vector<int>{5, MDAPI_EVENT_DISCONNECTED}));
    EXPECT_EQ(MDApi_GetServiceStatus(service), MDAPI_STATUS_LOST);
    {
        // The block ends the lock before eventCodes() takes the same mutex further down.
        std::lock_guard<std::mutex> guard(g_recorder.mutex);
        ASSERT_FALSE(g_recorder.events.empty());
        // The API hands out its texts in GBK while the literals here are UTF-8, so one side has to
        // be converted before comparing.
        EXPECT_EQ(g_recorder.events.back().msg, win32::utf8ToGbk("心跳超时"));
    }

    // While it hangs a connect gets no answer; once it answers again the API is back on it.
    step(1000);
    EXPECT_EQ(g_recorder.eventCodes(service), (std::vector<int>{5, 4, 0, 3}));
    ASSERT_TRUE(sim::SimExchange::instance().setSiteSilent("127.0.0.1", PORT_UP, false));
    step(1000);
    step(DELAY_MS);
    EXPECT_EQ(g_recorder.eventCodes(service), (std::vector<int>{5, 4, 0, 3, 0, 2}));
    EXPECT_EQ(MDApi_GetServiceStatus(service), MDAPI_STATUS_CONNECTED);
}

TEST_F(QuoteWire, DisconnectDropsWhatTheOldConnectionHadQueued)
{
    const int service = connectedService();
    MDApi_SetHeartbeatTime(service, 10);
    g_recorder.clear();
    // A null account is turned down at the call, before anything is sent.
    ASSERT_TRUE(MDApi_LoginServiceBC(service, nullptr) == false);
    MarketLoginAccount account;
    std::memset(&account, 0, sizeof(account));
    std::strcpy(account.userId, "U1");
    ASSERT_TRUE(MDApi_LoginServiceBC(service, &account));
    // The login was accepted but its answer is still 20 ms away when the link is closed. There is
    // no settle or step in between, so the answer is certain to be outstanding.
    ASSERT_TRUE(MDApi_DisconnectService(service));
    EXPECT_EQ(MDApi_GetServiceStatus(service), MDAPI_STATUS_IDLE);
    // A minute would hold the login answer and 60 heartbeats if anything of the old connection
    // lived on. The empty event list also shows that a disconnect asked for by the caller is not
    // reported as an event.
    step(60000);
    EXPECT_TRUE(g_recorder.eventCodes(service).empty());
    std::lock_guard<std::mutex> guard(g_recorder.mutex);
    EXPECT_TRUE(g_recorder.data.empty());
}

TEST_F(QuoteWire, HeartbeatEveryIntervalWhileConnected)
{
    const int service = connectedService();
    MDApi_SetHeartbeatTime(service, 10);
    g_recorder.clear();
    // 10: every second.
    step(999);
    EXPECT_TRUE(g_recorder.eventCodes(service).empty());
    step(1);
    step(1000);
    EXPECT_EQ(g_recorder.eventCodes(service), (std::vector<int>{5, 5}));
}

TEST_F(QuoteWire, LoginAnswerCarriesTheServedMarkets)
{
    const int service = connectedService();
    MarketLoginAccount account;
    std::memset(&account, 0, sizeof(account));
    std::strcpy(account.orgId, "TZKJ");
    std::strcpy(account.userId, "EENO82431");
    std::strcpy(account.password, "517302");
    ASSERT_TRUE(MDApi_LoginServiceBC(service, &account));
    // Settled without moving time, the answer must not be there yet; it is due one site delay
    // later.
    ASSERT_TRUE(quotewire::testing::settle());
    {
        std::lock_guard<std::mutex> guard(g_recorder.mutex);
        EXPECT_TRUE(g_recorder.data.empty());
    }
    step(DELAY_MS);
    std::lock_guard<std::mutex> guard(g_recorder.mutex);
    ASSERT_EQ(g_recorder.data.size(), 1u);
    const Delivery& answer = g_recorder.data.front();
    EXPECT_EQ(answer.apiKind, MDAPI_KIND_LOGIN);
    EXPECT_EQ(answer.result, 0);
    ASSERT_EQ(answer.data.size(), sizeof(MDAPI_AnsLogin));
    MDAPI_AnsLogin login;
    // Copied out because the bytes lie in a char vector, which cannot simply be read as the
    // struct.
    std::memcpy(&login, answer.data.data(), sizeof(login));
    // The array is indexed by market number: a site serving 0 and 1 gives ones at those places and
    // a zero at 2.
    EXPECT_EQ(login.servedMarkets[0], 1);
    EXPECT_EQ(login.servedMarkets[1], 1);
    EXPECT_EQ(login.servedMarkets[2], 0);
    EXPECT_NE(answer.thread, std::this_thread::get_id());
    // The password must not reach any log line. It is plain ASCII and so has the same bytes in
    // GBK, which lets the raw lines be searched without converting them.
    for (const std::string& line : g_recorder.logs)
        EXPECT_EQ(line.find("517302"), std::string::npos);
}

TEST_F(QuoteWire, RefusedLoginCarriesTheRefusalText)
{
    const int service = connectedService();
    // Has to be set before the login is sent, as it applies to the next one. The text goes in as
    // UTF-8 and comes back in GBK.
    sim::SimExchange::instance().failNextLogin("用户名或密码错误");
    MarketLoginAccount account;
    std::memset(&account, 0, sizeof(account));
    std::strcpy(account.userId, "U1");
    ASSERT_TRUE(MDApi_LoginServiceBC(service, &account));
    step(DELAY_MS);
    std::lock_guard<std::mutex> guard(g_recorder.mutex);
    ASSERT_EQ(g_recorder.data.size(), 1u);
    EXPECT_NE(g_recorder.data.front().result, 0);
    EXPECT_EQ(win32::gbkToUtf8(g_recorder.data.front().msg), "用户名或密码错误");
}

// Without a connection both calls fail by their return value, false for the login and -1 for the
// speed probe.
TEST_F(QuoteWire, LoginNeedsAConnection)
{
    const int service = MDApi_CreateService(nullptr);
    MarketLoginAccount account;
    std::memset(&account, 0, sizeof(account));
    EXPECT_FALSE(MDApi_LoginServiceBC(service, &account));
    EXPECT_EQ(MDApi_NetworkSpeed(service, nullptr), -1);
}

TEST_F(QuoteWire, NetworkSpeedAnswersAfterTheRoundTrip)
{
    const int service = connectedService();
    char buffer[16] = {};
    ASSERT_EQ(MDApi_NetworkSpeed(service, buffer), 0);
    // The round trip is 2 * 20 = 40 ms: at 39 ms there must be no answer, at 40 ms exactly one.
    step(2 * DELAY_MS - 1);
    {
        std::lock_guard<std::mutex> guard(g_recorder.mutex);
        EXPECT_TRUE(g_recorder.data.empty());
    }
    step(1);
    std::lock_guard<std::mutex> guard(g_recorder.mutex);
    ASSERT_EQ(g_recorder.data.size(), 1u);
    EXPECT_EQ(g_recorder.data.front().apiKind, MDAPI_KIND_NETWORK_SPEED);
    EXPECT_EQ(g_recorder.data.front().result, 0);
}

// The service is connected, so a missing link is not the reason for the refusal. Both calls are
// passed null and refuse at once, one with -1 and the other with false.
TEST_F(QuoteWire, KindsNotServedYetAreRefused)
{
    const int service = connectedService();
    EXPECT_EQ(MDApi_SubscribeData(service, nullptr), -1);
    EXPECT_FALSE(MDApi_Level2AuthService(service, nullptr));
}

TEST_F(QuoteWire, ClearedCallbacksAreNotCalled)
{
    // The cast names the callback type, which a bare nullptr would not. Clearing replaces the
    // callback that SetUp registered; the next test's SetUp registers it again.
    MDApi_RegisterCallback(MDAPI_CALLBACK_EVENT, static_cast<MDApi_EventCallback>(nullptr), nullptr);
    const int service = MDApi_CreateService(nullptr);
    ASSERT_TRUE(MDApi_ConnectService(service, "127.0.0.1", PORT_UP, false, ""));
    ASSERT_TRUE(quotewire::testing::settle());
    step(DELAY_MS);
    // The connection must come up just the same: the status does not depend on anyone listening
    // for events.
    EXPECT_EQ(MDApi_GetServiceStatus(service), MDAPI_STATUS_CONNECTED);
    EXPECT_TRUE(g_recorder.eventCodes(service).empty());
    // A function of the event type under the data kind is turned down, so a callback cannot be
    // called with another kind's arguments.
    EXPECT_EQ(MDApi_RegisterCallback(MDAPI_CALLBACK_DATA, &onEvent, nullptr), -1);
}

namespace {

// A far side that only records what the API asks of it: what the API does over a link is
// checked without any exchange behind it. Answers of the site (delivered calls) run when the
// test flushes them.
class RecordingServerLink : public quotewire::MarketServerLink
{
public:
    // One call as it reached the link. The arguments pointer is kept for comparing identity and is
    // not read through, so it says nothing about the contents.
    struct Request
    {
        int service = 0;
        std::string what;
        int count = 0;
        const void* arguments = nullptr;
    };

    bool start() override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        ++starts;
        return true;
    }
    // Notes the address before looking at the refusal, so refused connects are counted too. An
    // accepted one takes the next link number and stores the loss handler; a refused one returns
    // the text and uses up no number.
    quotewire::MarketConnectOutcome connect(const std::string& address, int port,
                                            std::function<void(quotewire::LinkId, const std::string&)> onLost) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        connects.push_back(address + ":" + std::to_string(port));
        quotewire::MarketConnectOutcome outcome;
        if (!refusal.empty()) {
            outcome.text = refusal;
            return outcome;
        }
        outcome.ok = true;
        outcome.link = m_nextLink++;
        m_onLost[outcome.link] = std::move(onLost);
        return outcome;
    }
    // Forgets the handler without calling it: a close that the API asked for is not a loss.
    void disconnect(quotewire::LinkId link) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        disconnected.push_back(link);
        m_onLost.erase(link);
    }
    // Queues the call instead of running it, and returns false for a link that is not open. The
    // extra delay is just written down, as no time passes on this link; a test reads it from
    // extraDelays.
    bool deliver(quotewire::LinkId link, std::function<void()> fn, int extraDelayMs) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (m_onLost.count(link) == 0)
            return false;
        m_queued.push_back(std::move(fn));
        extraDelays.push_back(extraDelayMs);
        return true;
    }
    // A fixed delay for an open link, which tests can recognise in what the API makes of it, and
    // -1 for one that is not open.
    int linkDelay(quotewire::LinkId link) const override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_onLost.count(link) != 0 ? 7 : -1;
    }
    bool linkAnswers(quotewire::LinkId) const override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return answering;
    }
    // Accepts just the password "good"; "bad" for user U7 gives the text "密码错误:U7". The served
    // markets are read when the answer is flushed, and go out with a refusal as well. It takes no
    // lock itself because deliver() does, and the mutex is not recursive.
    bool login(quotewire::LinkId link, const std::string& user, const std::string& password,
               LoginAnswer answer) override
    {
        return deliver(link, [this, user, password, answer = std::move(answer)] {
            const bool accepted = password == "good";
            answer(accepted, servedMarkets, accepted ? std::string() : "密码错误:" + user);
        }, 0);
    }
    // The list's number becomes part of the recorded name, so one record type can tell the lists
    // apart.
    int requestReference(int service, quotewire::ReferenceList list, const std::int32_t* markets, int count) override
    {
        return record(service, "reference" + std::to_string(static_cast<int>(list)), markets, count);
    }
    bool requestLevel2Auth(int service, const Level2AuthPayload* payload) override
    {
        return record(service, "level2", payload, 0) == 0;
    }
    int requestSeries(int service, int subDataType, const void* request, int count) override
    {
        return record(service, "series" + std::to_string(subDataType), request, count);
    }
    // Two pointers arrive but a record holds one: the kind is kept as the arguments, and the count
    // tells just whether a request came with it, 1 or 0.
    int requestMarketData(int service, const void* kind, const void* request) override
    {
        return record(service, "marketdata", kind, request ? 1 : 0);
    }
    int subscribe(int service, const MDAPI_ReqSubscription* request) override
    {
        return record(service, "subscribe", request, 0);
    }

    // Runs the site's answers queued so far, as its link would.
    void flush()
    {
        std::vector<std::function<void()>> queued;
        {
            // Taken out under the lock but run outside it, because an answer may come back into
            // this link and would block on the mutex. Calls queued meanwhile wait for the next
            // flush.
            std::lock_guard<std::mutex> guard(m_mutex);
            queued.swap(m_queued);
        }
        for (auto& fn : queued)
            fn();
    }
    // The site drops a link.
    void lose(quotewire::LinkId link, const std::string& text)
    {
        std::function<void(quotewire::LinkId, const std::string&)> onLost;
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            auto it = m_onLost.find(link);
            if (it == m_onLost.end())
                return;
            // The handler is moved out and the link forgotten before the call, so the link already
            // counts as closed while the handler runs, and the handler may use this link without
            // blocking on the mutex. Losing an unknown link does nothing.
            onLost = std::move(it->second);
            m_onLost.erase(it);
        }
        onLost(link, text);
    }
    // Hands over the requests and leaves the list empty, so a second call returns just what came
    // since.
    std::vector<Request> takeRequests()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        std::vector<Request> out;
        out.swap(m_requests);
        return out;
    }

    // Read and set by the test while the API is settled.
    int starts = 0;
    std::string refusal;                     // set: every connect is refused with it
    // Holds for all links at once; false makes the link look hung while it stays open.
    std::atomic<bool> answering{true};
    std::vector<int> servedMarkets{0, 3};
    std::vector<std::string> connects;
    std::vector<quotewire::LinkId> disconnected;
    std::vector<int> extraDelays;

private:
    // Shared end of the request calls. It returns 0, which stands for success, so the API sees
    // each request as sent.
    int record(int service, const std::string& what, const void* arguments, int count)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_requests.push_back(Request{service, what, count, arguments});
        return 0;
    }

    // Mutable because const queries such as linkDelay() lock it as well.
    mutable std::mutex m_mutex;
    // Tests rely on this start: the first link of a test is 501 and the one after a reconnect 502.
    quotewire::LinkId m_nextLink = 501;
    // Serves as the list of open links too: a link is open exactly as long as it has an entry
    // here.
    std::map<quotewire::LinkId, std::function<void(quotewire::LinkId, const std::string&)>> m_onLost;
    std::vector<std::function<void()>> m_queued;
    std::vector<Request> m_requests;
};

// The API over a far side of the test's choosing (none, or a recording one); the simulated
// exchange is the far side again when a test ends.
class QuoteWireFarSide : public ::testing::Test
{
protected:
    // Does not start the API, unlike the other fixture: each test first chooses its far side and
    // then calls MDApi_Start itself.
    void SetUp() override
    {
        m_scoped = std::make_unique<win32::ScopedClock>(&m_clock);
        // The simulation installed again afterwards starts at once: it finds the exchange
        // stepped by hand, as the other tests leave it.
        sim::SimSettings settings = encodertest::steppedSettings(m_clock);
        sim::SimExchange::instance().reset(settings);
        MDApi_RegisterCallback(MDAPI_CALLBACK_DATA, &onData, nullptr);
        MDApi_RegisterCallback(MDAPI_CALLBACK_EVENT, &onEvent, nullptr);
        MDApi_RegisterCallback(MDAPI_CALLBACK_LOG, &onLog, nullptr);
        g_recorder.clear();
    }

    void TearDown() override
    {
        // The API is stopped and settled before the far side is exchanged, and settled again
        // before the clock goes, as the simulated link is installed while the test's clock is
        // still in place.
        MDApi_Stop();
        quotewire::testing::settle();
        quotewire::installSimulatedLink();
        quotewire::testing::settle();
        m_scoped.reset();
    }

    // Moves the clock alone. The exchange is not stepped, since it is not the far side here;
    // timers such as retry and heartbeat fall due on this clock.
    void advance(int ms)
    {
        m_clock.advance(ms);
        ASSERT_TRUE(quotewire::testing::settle());
    }

    // Stands in for the site's reply: flush() runs the queued calls on the test's thread, and
    // settling then lets the API finish and call back.
    void answer()
    {
        m_far->flush();
        ASSERT_TRUE(quotewire::testing::settle());
    }

    // Looks for the whole line, not a part of it, so the wording and punctuation have to match
    // exactly once converted to GBK.
    bool logged(const std::string& utf8Line)
    {
        std::lock_guard<std::mutex> guard(g_recorder.mutex);
        const std::string line = win32::utf8ToGbk(utf8Line);
        return std::find(g_recorder.logs.begin(), g_recorder.logs.end(), line) != g_recorder.logs.end();
    }

    // A service connected over the recording far side.
    int connectedService()
    {
        const int service = MDApi_CreateService(nullptr);
        // One retry, 1 s after a loss, is enough for the reconnect test. The far side must be
        // installed and the API started before this helper is called.
        MDApi_SetReconnect(service, 10, 1);
        EXPECT_TRUE(MDApi_ConnectService(service, "10.0.0.9", 7300, false, ""));
        EXPECT_TRUE(quotewire::testing::settle());
        // Runs what the API has queued on the new link; with this far side nothing arrives by
        // moving the clock alone.
        answer();
        EXPECT_EQ(MDApi_GetServiceStatus(service), MDAPI_STATUS_CONNECTED);
        return service;
    }

    void installRecording()
    {
        quotewire::installServerLink(m_far);
        ASSERT_EQ(MDApi_Start(), 0);
    }

    win32::ManualClock m_clock{7000000};
    std::unique_ptr<win32::ScopedClock> m_scoped;
    // A new one for each test, so link numbers and recorded calls begin afresh.
    std::shared_ptr<RecordingServerLink> m_far = std::make_shared<RecordingServerLink>();
};

} // namespace

TEST_F(QuoteWireFarSide, WithoutOneTheApiStartsButConnectsAndRequestsFailSayingSo)
{
    quotewire::installServerLink(nullptr);
    ASSERT_EQ(MDApi_Start(), 0);
    const int service = MDApi_CreateService(nullptr);
    // No retries: the first failure is at once the last, so the list ends with reconnect failed
    // without any time passing.
    MDApi_SetReconnect(service, 10, 0);
    ASSERT_TRUE(MDApi_ConnectService(service, "10.0.0.9", 7300, false, ""));
    ASSERT_TRUE(quotewire::testing::settle());
    EXPECT_EQ(g_recorder.eventCodes(service),
              (std::vector<int>{MDAPI_EVENT_CONNECTING, MDAPI_EVENT_CONNECT_FAILED, MDAPI_EVENT_RECONNECT_FAILED}));
    {
        std::lock_guard<std::mutex> guard(g_recorder.mutex);
        ASSERT_EQ(g_recorder.events.size(), 3u);
        EXPECT_EQ(win32::gbkToUtf8(g_recorder.events[1].msg), "未安装行情服务端连接");
    }
    EXPECT_TRUE(logged("连接行情服务器[10.0.0.9:7300]失败，未安装行情服务端连接"));
    EXPECT_EQ(MDApi_GetServiceStatus(service), MDAPI_STATUS_IDLE);

    const std::int32_t markets[] = {0};
    MDAPI_ReqSubscription subscription{};
    // The name is also the start of the log line expected for that call, so it must match the
    // function exactly. The level 2 call returns bool and is mapped to 0 or -1 so that one check
    // fits the whole table.
    const struct
    {
        const char* call;
        std::function<int()> send;
    } requests[] = {
        {"MDApi_ReqSecurityCode", [&] { return MDApi_ReqSecurityCode(service, markets, 1); }},
        {"MDApi_ReqBasicInfoData", [&] { return MDApi_ReqBasicInfoData(service, markets, 1); }},
        {"MDApi_ReqOptionBasicInfo", [&] { return MDApi_ReqOptionBasicInfo(service, markets, 1); }},
        {"MDApi_ReqETF", [&] { return MDApi_ReqETF(service, markets, 1); }},
        {"MDApi_ReqCB", [&] { return MDApi_ReqCB(service, markets, 1); }},
        {"MDApi_ReqIPOCodeInfo", [&] { return MDApi_ReqIPOCodeInfo(service, markets, 1); }},
        {"MDApi_Level2AuthService", [&] { return MDApi_Level2AuthService(service, nullptr) ? 0 : -1; }},
        {"MDApi_ReqMin", [&] { return MDApi_ReqMin(service, nullptr, 1); }},
        {"MDApi_ReqIndexMin", [&] { return MDApi_ReqIndexMin(service, nullptr, 1); }},
        {"MDApi_ReqTickTransaction", [&] { return MDApi_ReqTickTransaction(service, nullptr, 1); }},
        {"MDApi_ReqIndexTickTransaction", [&] { return MDApi_ReqIndexTickTransaction(service, nullptr, 1); }},
        {"MDApi_ReqGetMarketData", [&] { return MDApi_ReqGetMarketData(service, nullptr, nullptr); }},
        {"MDApi_SubscribeData", [&] { return MDApi_SubscribeData(service, &subscription); }},
    };
    for (const auto& request : requests) {
        SCOPED_TRACE(request.call);
        EXPECT_EQ(request.send(), -1);
        // The log line comes through the callback, so the API has to settle before it can be
        // looked for. Calls with null arguments must log the missing far side too.
        ASSERT_TRUE(quotewire::testing::settle());
        EXPECT_TRUE(logged(std::string(request.call) + "失败，未安装行情服务端连接"));
    }
}

TEST_F(QuoteWireFarSide, OneInstalledAfterTheStartIsStartedAndServesTheNextConnect)
{
    quotewire::installServerLink(nullptr);
    ASSERT_EQ(MDApi_Start(), 0);
    EXPECT_EQ(m_far->starts, 0);
    quotewire::installServerLink(m_far);
    // Installing it while the API runs starts it within the call, exactly once; before that the
    // count was 0.
    EXPECT_EQ(m_far->starts, 1);
    const int service = connectedService();
    EXPECT_EQ(m_far->connects, (std::vector<std::string>{"10.0.0.9:7300"}));
    EXPECT_EQ(g_recorder.eventCodes(service), (std::vector<int>{MDAPI_EVENT_CONNECTING, MDAPI_EVENT_CONNECTED}));
    // Nothing failed for want of the far side, so no line says it was missing.
    std::lock_guard<std::mutex> guard(g_recorder.mutex);
    for (const std::string& line : g_recorder.logs)
        EXPECT_EQ(win32::gbkToUtf8(line).find("未安装行情服务端连接"), std::string::npos) << win32::gbkToUtf8(line);
}

TEST_F(QuoteWireFarSide, RefusedConnectCarriesTheFarSidesReason)
{
    installRecording();
    m_far->refusal = "站点维护中";
    const int service = MDApi_CreateService(nullptr);
    // With no retries the sequence is connecting, failed, given up. The reason belongs to the
    // middle one, hence events[1] below.
    MDApi_SetReconnect(service, 10, 0);
    ASSERT_TRUE(MDApi_ConnectService(service, "10.0.0.9", 7300, false, ""));
    ASSERT_TRUE(quotewire::testing::settle());
    EXPECT_EQ(g_recorder.eventCodes(service), (std::vector<int>{0, 3, 8}));
    std::lock_guard<std::mutex> guard(g_recorder.mutex);
    ASSERT_GE(g_recorder.events.size(), 2u);
    EXPECT_EQ(win32::gbkToUtf8(g_recorder.events[1].msg), "站点维护中");
}

TEST_F(QuoteWireFarSide, LoginAnswerIsPackedFromTheFarSidesAnswer)
{
    installRecording();
    const int service = connectedService();
    struct Case
    {
        const char* password;
        int result;
        const char* msg;
    };
    const Case cases[] = {{"good", 0, ""}, {"bad", -1, "密码错误:U7"}};
    // Both logins go over the same connection, one after the other. The recorder is cleared each
    // time so that exactly one answer is there, and the lock taken at the end of a round is
    // released before the next clear().
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password);
        g_recorder.clear();
        MarketLoginAccount account;
        std::memset(&account, 0, sizeof(account));
        std::strcpy(account.userId, "U7");
        std::strcpy(account.password, c.password);
        ASSERT_TRUE(MDApi_LoginServiceBC(service, &account));
        answer();
        std::lock_guard<std::mutex> guard(g_recorder.mutex);
        ASSERT_EQ(g_recorder.data.size(), 1u);
        const Delivery& delivered = g_recorder.data.front();
        EXPECT_EQ(delivered.service, service);
        EXPECT_EQ(delivered.apiKind, MDAPI_KIND_LOGIN);
        EXPECT_EQ(delivered.result, c.result);
        EXPECT_EQ(win32::gbkToUtf8(delivered.msg), c.msg);
        // A refused login carries the full record as well, not just the text.
        ASSERT_EQ(delivered.data.size(), sizeof(MDAPI_AnsLogin));
        MDAPI_AnsLogin login;
        std::memcpy(&login, delivered.data.data(), sizeof(login));
        // The number in the answer is the link's, 501 for the first link. The far side's list {0,
        // 3} becomes ones at places 0 and 3 and zeros elsewhere, such as place 1.
        EXPECT_EQ(login.serverNumber, 501);
        EXPECT_EQ(login.servedMarkets[0], 1);
        EXPECT_EQ(login.servedMarkets[1], 0);
        EXPECT_EQ(login.servedMarkets[3], 1);
    }
}

TEST_F(QuoteWireFarSide, SpeedProbeWaitsTheRoundTripOfTheLink)
{
    installRecording();
    const int service = connectedService();
    // Connecting may have left delays in the list, and just the probe's own is wanted.
    m_far->extraDelays.clear();
    ASSERT_EQ(MDApi_NetworkSpeed(service, nullptr), 0);
    // There and back: the answer waits the link's one-way delay once more.
    EXPECT_EQ(m_far->extraDelays, (std::vector<int>{7}));
    answer();
    std::lock_guard<std::mutex> guard(g_recorder.mutex);
    ASSERT_EQ(g_recorder.data.size(), 1u);
    EXPECT_EQ(g_recorder.data.front().apiKind, MDAPI_KIND_NETWORK_SPEED);
    int delay = 0;
    std::memcpy(&delay, g_recorder.data.front().data.data(), sizeof(delay));
    // The payload begins with the delay as an int. It is the one-way figure of the link, 7, not
    // the 14 of the round trip.
    EXPECT_EQ(delay, 7);
}

TEST_F(QuoteWireFarSide, LinkLostOrSilentAtTheFarSideIsReconnected)
{
    installRecording();
    const int service = connectedService();
    g_recorder.clear();
    // 501 is the link that connectedService() got. The loss starts at the far side, so its own
    // text must arrive with the event.
    m_far->lose(501, "对端关闭连接");
    ASSERT_TRUE(quotewire::testing::settle());
    EXPECT_EQ(g_recorder.eventCodes(service), (std::vector<int>{MDAPI_EVENT_DISCONNECTED}));
    {
        std::lock_guard<std::mutex> guard(g_recorder.mutex);
        EXPECT_EQ(win32::gbkToUtf8(g_recorder.events.back().msg), "对端关闭连接");
    }
    advance(1000);
    answer();
    EXPECT_EQ(g_recorder.eventCodes(service), (std::vector<int>{4, 0, 2}));
    // The connect made at first and one retry, which got link 502.
    EXPECT_EQ(m_far->connects.size(), 2u);

    // The far side stops answering: the heartbeat closes its link there.
    MDApi_SetHeartbeatTime(service, 10);
    g_recorder.clear();
    m_far->answering = false;
    advance(1000);
    // The first heartbeat already goes unanswered, so there is a disconnect and no heartbeat event
    // before it.
    EXPECT_EQ(g_recorder.eventCodes(service), (std::vector<int>{MDAPI_EVENT_DISCONNECTED}));
    // Just 502 is closed by the API. Link 501 was dropped by the far side, and the API does not
    // close it again.
    EXPECT_EQ(m_far->disconnected, (std::vector<quotewire::LinkId>{502}));
    EXPECT_EQ(MDApi_GetServiceStatus(service), MDAPI_STATUS_LOST);
}

// Sends each request once with arguments that can be told apart, then compares service, name,
// count and pointer in the order sent. Equal pointers show that the API hands over the caller's
// own arguments and not a copy.
TEST_F(QuoteWireFarSide, RequestsReachTheFarSideAsTheApiWasGivenThem)
{
    installRecording();
    const int service = connectedService();
    const std::int32_t markets[] = {0, 1};
    MDAPI_ReqSubscription subscription{};
    Level2AuthPayload payload{};
    const int kind = 1;
    EXPECT_EQ(MDApi_ReqSecurityCode(service, markets, 2), 0);
    EXPECT_EQ(MDApi_ReqBasicInfoData(service, markets, 1), 0);
    EXPECT_EQ(MDApi_ReqOptionBasicInfo(service, markets, 2), 0);
    EXPECT_EQ(MDApi_ReqETF(service, markets, 2), 0);
    EXPECT_EQ(MDApi_ReqCB(service, markets, 2), 0);
    EXPECT_EQ(MDApi_ReqIPOCodeInfo(service, markets, 2), 0);
    EXPECT_TRUE(MDApi_Level2AuthService(service, &payload));
    EXPECT_EQ(MDApi_ReqMin(service, markets, 3), 0);
    EXPECT_EQ(MDApi_ReqIndexMin(service, markets, 3), 0);
    EXPECT_EQ(MDApi_ReqTickTransaction(service, markets, 3), 0);
    EXPECT_EQ(MDApi_ReqIndexTickTransaction(service, markets, 3), 0);
    EXPECT_EQ(MDApi_ReqGetMarketData(service, &kind, markets), 0);
    EXPECT_EQ(MDApi_SubscribeData(service, &subscription), 0);

    using quotewire::ReferenceList;
    const auto list = [](ReferenceList l) { return "reference" + std::to_string(static_cast<int>(l)); };
    const auto series = [](int kind) { return "series" + std::to_string(kind); };
    // The counts of the last two entries and of level2 come from the recording link, not from the
    // caller: 1 for marketdata says that a request was given, and 0 is fixed for the others.
    const std::vector<RecordingServerLink::Request> expected = {
        {service, list(ReferenceList::SecurityCodes), 2, markets},
        {service, list(ReferenceList::BasicInfo), 1, markets},
        {service, list(ReferenceList::OptionBasicInfo), 2, markets},
        {service, list(ReferenceList::Etf), 2, markets},
        {service, list(ReferenceList::ConvertibleBonds), 2, markets},
        {service, list(ReferenceList::NewIssues), 2, markets},
        {service, "level2", 0, &payload},
        {service, series(MDAPI_SUBDATA_MINUTE), 3, markets},
        {service, series(MDAPI_SUBDATA_INDEX_MINUTE), 3, markets},
        {service, series(MDAPI_SUBDATA_TICK), 3, markets},
        {service, series(MDAPI_SUBDATA_INDEX_TICK), 3, markets},
        {service, "marketdata", 1, &kind},
        {service, "subscribe", 0, &subscription},
    };
    // Taken without settling: the requests reach the far side within the calls themselves.
    const std::vector<RecordingServerLink::Request> sent = m_far->takeRequests();
    // Has to stop the test on a mismatch, because the loop uses one index for both lists.
    ASSERT_EQ(sent.size(), expected.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(expected[i].what);
        EXPECT_EQ(sent[i].service, expected[i].service);
        EXPECT_EQ(sent[i].what, expected[i].what);
        EXPECT_EQ(sent[i].count, expected[i].count);
        EXPECT_EQ(sent[i].arguments, expected[i].arguments);
    }
}
