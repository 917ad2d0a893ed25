#include "platform/quotewire/MDApi.h"
#include "platform/quotewire/QuoteWireTesting.h"
#include "platform/simexchange/SimExchange.h"
#include "platform/win32/Clock.h"
#include "platform/win32/CodePage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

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
    std::mutex mutex;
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

Recorder g_recorder;

void onData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data, const char* msg, int msgLen,
            void*)
{
    Delivery d;
    d.service = head->service;
    d.apiKind = head->apiKind;
    d.result = head->result;
    d.msg = msg ? std::string(msg, msgLen) : std::string();
    if (data && layout)
        d.data.assign(data, data + layout->groupStride * layout->groupCount);
    d.thread = std::this_thread::get_id();
    std::lock_guard<std::mutex> guard(g_recorder.mutex);
    g_recorder.data.push_back(d);
}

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

class QuoteWire : public ::testing::Test
{
protected:
    static constexpr int PORT_UP = 7921;
    static constexpr int PORT_DOWN = 7922;
    static constexpr int DELAY_MS = 20;

    void SetUp() override
    {
        m_scoped = std::make_unique<win32::ScopedClock>(&m_clock);
        sim::SimSettings settings;
        settings.deterministic = true;
        settings.clock = &m_clock;
        settings.log = [](const std::string&) {};
        settings.sites = {site(PORT_UP, true, {0, 1}), site(PORT_DOWN, false, {2})};
        sim::SimExchange::instance().reset(settings);
        MDApi_RegisterCallback(MDAPI_CALLBACK_DATA, &onData, nullptr);
        MDApi_RegisterCallback(MDAPI_CALLBACK_EVENT, &onEvent, nullptr);
        MDApi_RegisterCallback(MDAPI_CALLBACK_LOG, &onLog, nullptr);
        ASSERT_EQ(MDApi_Start(), 0);
        g_recorder.clear();
    }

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

    void step(int ms)
    {
        sim::SimExchange::instance().step(ms);
        ASSERT_TRUE(quotewire::testing::settle());
    }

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

    win32::ManualClock m_clock{5000000};
    std::unique_ptr<win32::ScopedClock> m_scoped;
};

} // namespace

TEST_F(QuoteWire, VersionAndServices)
{
    char version[256];
    std::memset(version, 'X', sizeof(version));
    MDApi_GetVersion(version);
    EXPECT_NE(std::strstr(version, "quotewire"), nullptr);

    const int a = MDApi_CreateService(nullptr);
    const int b = MDApi_CreateService(this);
    EXPECT_NE(a, 0);
    EXPECT_NE(b, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(MDApi_GetServiceStatus(a), MDAPI_STATUS_IDLE);
    EXPECT_EQ(MDApi_GetServiceStatus(987654), MDAPI_STATUS_IDLE);
    EXPECT_FALSE(MDApi_DisconnectService(987654));
    EXPECT_TRUE(MDApi_DisconnectService(a));
}

TEST_F(QuoteWire, ConnectReportsConnectingThenConnectedOnTheApiThread)
{
    const int service = MDApi_CreateService(nullptr);
    ASSERT_TRUE(MDApi_ConnectService(service, "127.0.0.1", PORT_UP, false, ""));
    EXPECT_FALSE(MDApi_ConnectService(service, "127.0.0.1", PORT_UP, false, ""));
    ASSERT_TRUE(quotewire::testing::settle());
    EXPECT_EQ(MDApi_GetServiceStatus(service), MDAPI_STATUS_CONNECTING);
    step(DELAY_MS);
    EXPECT_EQ(MDApi_GetServiceStatus(service), MDAPI_STATUS_CONNECTED);
    EXPECT_EQ(g_recorder.eventCodes(service), (std::vector<int>{MDAPI_EVENT_CONNECTING, MDAPI_EVENT_CONNECTED}));
    std::lock_guard<std::mutex> guard(g_recorder.mutex);
    EXPECT_NE(g_recorder.events.front().thread, std::this_thread::get_id());
}

TEST_F(QuoteWire, RefusedConnectRetriesThenGivesUp)
{
    const int service = MDApi_CreateService(nullptr);
    // Three attempts 1 s apart after the first connect.
    MDApi_SetReconnect(service, 10, 3);
    ASSERT_TRUE(MDApi_ConnectService(service, "127.0.0.1", PORT_DOWN, false, ""));
    ASSERT_TRUE(quotewire::testing::settle());
    EXPECT_EQ(g_recorder.eventCodes(service), (std::vector<int>{0, 3}));
    EXPECT_EQ(MDApi_GetServiceStatus(service), MDAPI_STATUS_RECONNECTING);

    step(999);
    EXPECT_EQ(g_recorder.eventCodes(service).size(), 2u);
    step(1);
    EXPECT_EQ(g_recorder.eventCodes(service), (std::vector<int>{0, 3, 0, 3}));
    step(1000);
    step(1000);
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
    ASSERT_TRUE(sim::SimExchange::instance().setSiteUp("127.0.0.1", PORT_UP, false));
    step(1);
    EXPECT_EQ(g_recorder.eventCodes(service), (std::vector<int>{MDAPI_EVENT_DISCONNECTED}));
    EXPECT_EQ(MDApi_GetServiceStatus(service), MDAPI_STATUS_LOST);

    ASSERT_TRUE(sim::SimExchange::instance().setSiteUp("127.0.0.1", PORT_UP, true));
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
    struct Moment
    {
        int stepMs;
        std::vector<int> events;
    };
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
    MDApi_SetHeartbeatTime(service, 10);
    g_recorder.clear();
    step(1000);
    EXPECT_EQ(g_recorder.eventCodes(service), (std::vector<int>{MDAPI_EVENT_HEARTBEAT}));

    // The site hangs: the link stays open on its side, but the next heartbeat goes unanswered.
    ASSERT_TRUE(sim::SimExchange::instance().setSiteSilent("127.0.0.1", PORT_UP, true));
    step(999);
    EXPECT_EQ(g_recorder.eventCodes(service), (std::vector<int>{5}));
    step(1);
    EXPECT_EQ(g_recorder.eventCodes(service), (std::vector<int>{5, MDAPI_EVENT_DISCONNECTED}));
    EXPECT_EQ(MDApi_GetServiceStatus(service), MDAPI_STATUS_LOST);
    {
        std::lock_guard<std::mutex> guard(g_recorder.mutex);
        ASSERT_FALSE(g_recorder.events.empty());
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
    ASSERT_TRUE(MDApi_LoginServiceBC(service, nullptr) == false);
    MarketLoginAccount account;
    std::memset(&account, 0, sizeof(account));
    std::strcpy(account.userId, "U1");
    ASSERT_TRUE(MDApi_LoginServiceBC(service, &account));
    ASSERT_TRUE(MDApi_DisconnectService(service));
    EXPECT_EQ(MDApi_GetServiceStatus(service), MDAPI_STATUS_IDLE);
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
    std::memcpy(&login, answer.data.data(), sizeof(login));
    EXPECT_EQ(login.servedMarkets[0], 1);
    EXPECT_EQ(login.servedMarkets[1], 1);
    EXPECT_EQ(login.servedMarkets[2], 0);
    EXPECT_NE(answer.thread, std::this_thread::get_id());
    for (const std::string& line : g_recorder.logs)
        EXPECT_EQ(line.find("517302"), std::string::npos);
}

TEST_F(QuoteWire, RefusedLoginCarriesTheRefusalText)
{
    const int service = connectedService();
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

TEST_F(QuoteWire, KindsNotServedYetAreRefused)
{
    const int service = connectedService();
    EXPECT_EQ(MDApi_SubscribeData(service, nullptr), -1);
    EXPECT_FALSE(MDApi_Level2AuthService(service, nullptr));
}

TEST_F(QuoteWire, ClearedCallbacksAreNotCalled)
{
    MDApi_RegisterCallback(MDAPI_CALLBACK_EVENT, static_cast<MDApi_EventCallback>(nullptr), nullptr);
    const int service = MDApi_CreateService(nullptr);
    ASSERT_TRUE(MDApi_ConnectService(service, "127.0.0.1", PORT_UP, false, ""));
    ASSERT_TRUE(quotewire::testing::settle());
    step(DELAY_MS);
    EXPECT_EQ(MDApi_GetServiceStatus(service), MDAPI_STATUS_CONNECTED);
    EXPECT_TRUE(g_recorder.eventCodes(service).empty());
    EXPECT_EQ(MDApi_RegisterCallback(MDAPI_CALLBACK_DATA, &onEvent, nullptr), -1);
}
