#include "AnswerReceiver.h"
#include "StreamFixture.h"
#include "Watchdog.h"
#include "include/FutureRecords.h"
#include "include/SnapshotRecords.h"
#include "include/TickRecords.h"
#include "platform/testkit/TestSupport.h"
#include "quotefeed/CMarketServerFuture.h"
#include "quotefeed/CMarketServerHKStock.h"
#include "quotefeed/CMarketServerOption.h"
#include "quotefeed/CMarketServerStock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

// The library as the terminal runs it, under load: the servers' own fast and slow workers, the
// API's callback threads with the simulated exchange live and pushing at full pace, four
// caller threads sending requests and copying out, windows dying and being replaced, and a
// site going down and coming back. Bounded to a few seconds; a watchdog turns a deadlock into
// a failure rather than a hung CI.
namespace {

using Clock = std::chrono::steady_clock;

std::string Text(const char* field, std::size_t size)
{
    return std::string(field, strnlen(field, size));
}

// The stock server, counting its links: a reconnect is the second.
class LinkCountingStockServer : public CMarketServerStock
{
public:
    using CMarketServerStock::CMarketServerStock;
    std::atomic<int> links{0};

    void OnEvent(const MDAPI_ConnectEvent* event, const char* msg, void* reserved) override
    {
        CMarketServerStock::OnEvent(event, msg, reserved);
        // Counted after the server took the new link as not logged in yet.
        if (event && event->code == MDAPI_EVENT_CONNECTED)
            ++links;
    }
};

class LibraryStress : public StreamFixture
{
protected:
    static constexpr int STOCK_PORT = 7701;
    static constexpr int FUTURE_PORT = 7702;
    static constexpr int OPTION_PORT = 7703;

    void SetUp() override
    {
        CTZ_DCMarketServer::SetWorkersEnabled(true);
        sim::SimSettings settings;
        settings.stepMs = 20;   // every instrument moves fifty times a second
        settings.log = [](const std::string&) {};
        sim::SimExchange::instance().reset(settings);
        // The markets' own servers, kept at hand for their ids.
        MarketSingleton::SetServerFactory([this](TZDCMARKET_TYPE type, const char* name) -> CTZ_DCMarketServer* {
            CTZ_DCMarketServer* server = nullptr;
            if (type == TZDCMARKET_STOCK)
                server = new LinkCountingStockServer(type, name);
            else if (type == TZDCMARKET_FUTURE)
                server = new CMarketServerFuture(type, name);
            else if (type == TZDCMARKET_OPTION)
                server = new CMarketServerOption(type, name);
            else if (type == TZDCMARKET_HKSTOCK)
                server = new CMarketServerHKStock(type, name);
            std::lock_guard<std::mutex> guard(m_madeLock);
            m_made[type] = server;
            return server;
        });
        ASSERT_TRUE(TZ_DCMarketStart());
    }

    void TearDown() override
    {
        TZ_DCMarketStop();
        MarketSingleton::SetServerFactory(nullptr);
        sim::SimExchange::instance().stop();
    }

    CTZ_DCMarketServer* made(int type)
    {
        std::lock_guard<std::mutex> guard(m_madeLock);
        return m_made[type];
    }

    static CTZDCMarketServerInfo siteOf(TZDCMARKET_TYPE type, int port)
    {
        CTZDCMarketServerInfo site;
        std::memset(&site, 0, sizeof(site));
        std::strcpy(site.address, "127.0.0.1");
        site.port = port;
        site.marketType = type;
        return site;
    }

    std::mutex m_madeLock;   // the factory runs on the thread that creates the server
    std::map<int, CTZ_DCMarketServer*> m_made;
};

// What the callers ask for: a data type, the server's id and the code records.
struct Ask
{
    int dataType;
    int serverId;
    std::vector<char> codes;
    int count;
    int recordSize;
    std::set<std::string> expected;   // codes a copy-out may hold
    std::size_t outSize;              // 0: no copy-out check
    std::size_t codeOffset;
};

} // namespace

TEST_F(LibraryStress, CallersWorkersPushesAndAReconnectRunTogether)
{
    Watchdog watchdog("the stress run", std::chrono::seconds(120));
    CTZDCMarketServerInfo stockSite;
    std::memset(&stockSite, 0, sizeof(stockSite));
    std::strcpy(stockSite.address, "127.0.0.1");
    stockSite.port = STOCK_PORT;
    stockSite.marketType = TZDCMARKET_STOCK;
    CTZDCMarketServerInfo futureSite = stockSite;
    futureSite.port = FUTURE_PORT;
    futureSite.marketType = TZDCMARKET_FUTURE;
    ASSERT_EQ(TZ_DCMarketCreateServer(TZDCMARKET_STOCK, &stockSite, 1, 0), 0);
    ASSERT_EQ(TZ_DCMarketCreateServer(TZDCMARKET_FUTURE, &futureSite, 1, 0), 0);
    MarketSingleton* market = MarketSingleton::GetInstance();
    ASSERT_TRUE(testkit::processEventsUntil(
        [&] { return market->GetCodeCount(0) > 0 && market->GetCodeCount(1) > 0; }, std::chrono::seconds(30)));
    ASSERT_NE(m_made[TZDCMARKET_STOCK], nullptr);
    ASSERT_NE(m_made[TZDCMARKET_FUTURE], nullptr);
    const int stockId = m_made[TZDCMARKET_STOCK]->ServiceHandle();
    const int futureId = m_made[TZDCMARKET_FUTURE]->ServiceHandle();

    const std::vector<Code> stocks{{"600000", 1}, {"000001", 0}};
    const std::vector<Code> futures{{"IF2406", 2}, {"cu2407", 3}};
    const std::set<std::string> stockCodes{"600000", "000001"};
    const std::set<std::string> futureCodes{"IF2406", "cu2407"};
    std::vector<Ask> asks{
        {DATATYPE_STOCK_SNAPSHOT, stockId, SecurityCodes(stocks), 2, sizeof(STTZ_SecurityCode), stockCodes,
         sizeof(CTZDCM_struStockMarketData), offsetof(CTZDCM_struStockMarketData, code)},
        {DATATYPE_LEVEL2_SNAPSHOT, stockId, SecurityCodes(stocks), 2, sizeof(STTZ_SecurityCode), stockCodes, 0, 0},
        {DATATYPE_AB50, stockId, SecurityCodes(stocks), 2, sizeof(STTZ_SecurityCode), stockCodes, 0, 0},
        {DATATYPE_TICK, stockId, TickCodes(stocks), 2, sizeof(TickCodeRecord), stockCodes, 0, 0},
        {DATATYPE_STOCK_MIN, stockId, MinCodes(stocks), 2, sizeof(MinCodeRecord), stockCodes, 0, 0},
        {DATATYPE_FUTURE_SNAPSHOT, futureId, SecurityCodes(futures), 2, sizeof(STTZ_SecurityCode), futureCodes,
         sizeof(CTZDCM_struFutureMarketData), offsetof(CTZDCM_struFutureMarketData, code)},
        {DATATYPE_TICK, futureId, TickCodes(futures), 2, sizeof(TickCodeRecord), futureCodes,
         sizeof(CTZDCM_struTickTransData), offsetof(CTZDCM_struTickTransData, code)},
        {DATATYPE_FUTURE_MIN, futureId, MinCodes(futures), 2, sizeof(MinCodeRecord), futureCodes, 0, 0},
    };

    // The windows live on this thread; the callers read their handles.
    std::mutex windowsLock;
    std::vector<std::unique_ptr<AnswerReceiver>> windows;
    std::vector<HWND> handles;
    const auto replaceWindow = [&](std::size_t index) {
        std::lock_guard<std::mutex> guard(windowsLock);
        auto fresh = std::make_unique<AnswerReceiver>();
        const HWND handle = fresh->handle();
        if (index < windows.size()) {
            windows[index] = std::move(fresh);
            handles[index] = handle;
        } else {
            windows.push_back(std::move(fresh));
            handles.push_back(handle);
        }
    };
    for (std::size_t i = 0; i < 6; ++i)
        replaceWindow(i);

    std::atomic<bool> stop{false};
    std::atomic<long> requests{0};
    std::atomic<long> copies{0};
    std::atomic<long> tornRecords{0};
    std::vector<std::thread> callers;
    for (int c = 0; c < 4; ++c) {
        callers.emplace_back([&, c] {
            std::mt19937 random(1234 + c);
            while (!stop.load()) {
                Ask& ask = asks[random() % asks.size()];
                HWND window = 0;
                {
                    std::lock_guard<std::mutex> guard(windowsLock);
                    window = handles[random() % handles.size()];
                }
                std::vector<char> codes = ask.codes;
                MarketRequestHead head;
                std::memset(&head, 0, sizeof(head));
                head.size = MARKET_REQUEST_HEAD_SIZE;
                head.dataType = ask.dataType;
                head.codeCount = ask.count;
                head.recordSize = ask.recordSize;
                head.replyWindow = window;
                TZ_DCMarketSendReqData(ask.serverId, reinterpret_cast<char*>(&head), codes.data(), nullptr, nullptr,
                                       nullptr, nullptr);
                ++requests;
                if (ask.outSize == 0)
                    continue;
                char* out = nullptr;
                int count = 0;
                std::vector<char> asked = ask.codes;
                if (TZ_DCMarketGetMaintianData(ask.serverId, ask.dataType, out, count, 0, asked.data(), ask.count,
                                               TZ_ENUM_TICKDATA{})
                        == 0
                    && out) {
                    for (int i = 0; i < count; ++i) {
                        const char* record = out + static_cast<std::size_t>(i) * ask.outSize;
                        if (!ask.expected.count(Text(record + ask.codeOffset, 16)))
                            ++tornRecords;
                    }
                    ++copies;
                }
                delete[] out;
            }
        });
    }

    // Windows die and are replaced; the stock site goes down and comes back.
    const auto start = Clock::now();
    const auto at = [&](int ms) { return start + std::chrono::milliseconds(ms); };
    bool siteDown = false;
    bool siteBack = false;
    int replaced = 0;
    std::map<HWND, std::size_t> answersAtReconnect;
    auto* stockServer = static_cast<LinkCountingStockServer*>(m_made[TZDCMARKET_STOCK]);
    auto loggedInAgain = Clock::time_point::max();
    bool sawLoggedOut = false;
    // Until a second and a half after the stock server logged in again (20 s at the most).
    while (Clock::now() < at(20000)
           && (loggedInAgain == Clock::time_point::max() || Clock::now() < loggedInAgain + std::chrono::milliseconds(1500))) {
        testkit::processEvents();
        const auto now = Clock::now();
        if (now > at(500 * (replaced + 1)) && now < at(3000)) {
            replaceWindow(static_cast<std::size_t>(replaced) % 3);   // the last three stay all along
            ++replaced;
        }
        if (!siteDown && now > at(1500)) {
            ASSERT_TRUE(sim::SimExchange::instance().setSiteUp("127.0.0.1", STOCK_PORT, false));
            siteDown = true;
        }
        if (siteDown && !siteBack && now > at(2200)) {
            ASSERT_TRUE(sim::SimExchange::instance().setSiteUp("127.0.0.1", STOCK_PORT, true));
            siteBack = true;
        }
        // The link is down from the loss until the reconnect; logged out only from the new link
        // until its login answer, which a loaded machine can pass between two looks.
        int stockState = 1;
        const bool relinked = stockServer->links.load() >= 2;
        if (siteDown && (relinked || !stockServer->IsLoggedIn() || (stockServer->GetState(stockState) && stockState != 1)))
            sawLoggedOut = true;
        if (relinked && siteBack && loggedInAgain == Clock::time_point::max() && stockServer->IsLoggedIn()) {
            loggedInAgain = now;
            std::lock_guard<std::mutex> guard(windowsLock);
            for (const auto& window : windows)
                answersAtReconnect[window->handle()] = window->answers.size();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    stop = true;
    for (std::thread& t : callers)
        t.join();
    testkit::processEvents();

    EXPECT_TRUE(sawLoggedOut) << "the site's loss reached the stock server";
    EXPECT_TRUE(stockServer->IsLoggedIn()) << "the stock server came back after its site";
    EXPECT_GT(requests.load(), 100);
    EXPECT_GT(copies.load(), 0);
    EXPECT_EQ(tornRecords.load(), 0) << "a copy-out held a record that is none of the codes asked for";
    ASSERT_FALSE(answersAtReconnect.empty());
    std::lock_guard<std::mutex> guard(windowsLock);
    for (const auto& window : windows) {
        SCOPED_TRACE(window->handle());
        EXPECT_GT(window->answers.size(), answersAtReconnect[window->handle()])
            << "a live window got no data after the reconnect";
    }
}

// The whole library under a storm: every market's site (stock, futures, options, Hong Kong)
// drops and comes back in turn, the options and Hong Kong servers are ended and created again,
// while four callers ask every market and windows die and are replaced. Afterwards every
// server is logged in, every live window gets data again, and no dead window got anything
// (its object is gone: a message to it would be a use after free).
TEST_F(LibraryStress, EveryMarketsSiteDropsAndServersEndAndStartDuringTraffic)
{
    Watchdog watchdog("the sites stress run", std::chrono::seconds(150));
    struct Market
    {
        TZDCMARKET_TYPE type;
        int port;
        int dataType;
        std::vector<Code> codes;
    };
    const std::vector<Market> markets{
        {TZDCMARKET_STOCK, STOCK_PORT, DATATYPE_STOCK_SNAPSHOT, {{"600000", 1}, {"000001", 0}}},
        {TZDCMARKET_FUTURE, FUTURE_PORT, DATATYPE_FUTURE_SNAPSHOT, {{"IF2406", 2}, {"cu2407", 3}}},
        {TZDCMARKET_OPTION, OPTION_PORT, DATATYPE_OPTION_SNAPSHOT, {{"10007001", 6}}},
        {TZDCMARKET_HKSTOCK, FUTURE_PORT, DATATYPE_HKSTOCK_SNAPSHOT, {{"00700", 8}, {"09988", 8}}},
    };
    std::mutex idsLock;
    std::map<int, int> ids;   // market type -> server id, -1 while it is ended
    const auto create = [&](const Market& m) {
        CTZDCMarketServerInfo site = siteOf(m.type, m.port);
        ASSERT_EQ(TZ_DCMarketCreateServer(m.type, &site, 1, 0), 0);
        ASSERT_NE(made(m.type), nullptr);
        std::lock_guard<std::mutex> guard(idsLock);
        ids[m.type] = made(m.type)->ServiceHandle();
    };
    const auto end = [&](const Market& m) {
        int id = -1;
        {
            std::lock_guard<std::mutex> guard(idsLock);
            std::swap(id, ids[m.type]);
        }
        ASSERT_EQ(TZ_DCMarketEndServer(id), 0);
    };
    for (const Market& m : markets)
        create(m);
    const auto allLoggedIn = [&] {
        for (const Market& m : markets) {
            if (!made(m.type) || !made(m.type)->IsLoggedIn())
                return false;
        }
        return true;
    };
    ASSERT_TRUE(testkit::processEventsUntil(allLoggedIn, std::chrono::seconds(30)));

    std::mutex windowsLock;
    std::vector<std::unique_ptr<AnswerReceiver>> windows;
    std::vector<HWND> handles;
    std::set<HWND> dead;
    const auto replaceWindow = [&](std::size_t index) {
        std::lock_guard<std::mutex> guard(windowsLock);
        auto fresh = std::make_unique<AnswerReceiver>();
        const HWND handle = fresh->handle();
        if (index < windows.size()) {
            dead.insert(handles[index]);
            windows[index] = std::move(fresh);   // the old window dies here, on its own thread
            handles[index] = handle;
        } else {
            windows.push_back(std::move(fresh));
            handles.push_back(handle);
        }
    };
    for (std::size_t i = 0; i < 8; ++i)
        replaceWindow(i);

    std::atomic<bool> stop{false};
    std::atomic<long> requests{0};
    std::atomic<long> tornRecords{0};
    std::vector<std::thread> callers;
    for (int c = 0; c < 4; ++c) {
        callers.emplace_back([&, c] {
            std::mt19937 random(4321 + c);
            while (!stop.load()) {
                const Market& m = markets[random() % markets.size()];
                int id = -1;
                HWND window = 0;
                {
                    std::lock_guard<std::mutex> guard(idsLock);
                    id = ids[m.type];
                }
                {
                    std::lock_guard<std::mutex> guard(windowsLock);
                    window = handles[random() % handles.size()];
                }
                if (id == -1)
                    continue;
                std::vector<char> codes = SecurityCodes(m.codes);
                MarketRequestHead head;
                std::memset(&head, 0, sizeof(head));
                head.size = MARKET_REQUEST_HEAD_SIZE;
                head.dataType = m.dataType;
                head.codeCount = static_cast<int>(m.codes.size());
                head.recordSize = sizeof(STTZ_SecurityCode);
                head.replyWindow = window;
                // an ended server's id is refused, which is what a late caller gets
                TZ_DCMarketSendReqData(id, reinterpret_cast<char*>(&head), codes.data(), nullptr, nullptr, nullptr,
                                       nullptr);
                ++requests;
                if (m.type != TZDCMARKET_STOCK)
                    continue;
                char* out = nullptr;
                int count = 0;
                if (TZ_DCMarketGetMaintianData(id, m.dataType, out, count, 0, codes.data(),
                                               static_cast<int>(m.codes.size()), TZ_ENUM_TICKDATA{})
                        == 0
                    && out) {
                    for (int i = 0; i < count; ++i) {
                        const char* record = out + static_cast<std::size_t>(i) * sizeof(CTZDCM_struStockMarketData);
                        const std::string code = Text(record + offsetof(CTZDCM_struStockMarketData, code), 16);
                        if (code != "600000" && code != "000001")
                            ++tornRecords;
                    }
                }
                delete[] out;
            }
        });
    }

    // The storm, on a timetable: each site down for 600 ms in turn; the options and Hong Kong
    // servers ended and created again while the futures site is down.
    const auto start = Clock::now();
    const auto at = [&](int ms) { return start + std::chrono::milliseconds(ms); };
    const int ports[] = {STOCK_PORT, FUTURE_PORT, OPTION_PORT};
    int step = 0;
    int replaced = 0;
    bool serversEnded = false;
    bool serversBack = false;
    while (step < 6 || !serversBack) {
        testkit::processEvents();
        const auto now = Clock::now();
        if (now > at(400 * (replaced + 1)) && replaced < 10) {
            replaceWindow(static_cast<std::size_t>(replaced) % 4);   // the last four stay all along
            ++replaced;
        }
        if (step < 6 && now > at(1000 + 1000 * (step / 2) + 600 * (step % 2))) {
            ASSERT_TRUE(sim::SimExchange::instance().setSiteUp("127.0.0.1", ports[step / 2], step % 2 == 1));
            ++step;
        }
        if (!serversEnded && now > at(1300)) {
            end(markets[2]);
            end(markets[3]);
            serversEnded = true;
        }
        if (serversEnded && !serversBack && now > at(2300)) {
            create(markets[2]);
            create(markets[3]);
            serversBack = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(testkit::processEventsUntil(allLoggedIn, std::chrono::seconds(60)))
        << "every server logged in again once its site came back";

    // Then every live window gets each market's data again.
    std::map<HWND, std::size_t> answersBefore;
    {
        std::lock_guard<std::mutex> guard(windowsLock);
        for (const auto& window : windows)
            answersBefore[window->handle()] = window->answers.size();
    }
    const auto allAnsweredAgain = [&] {
        std::lock_guard<std::mutex> guard(windowsLock);
        for (const auto& window : windows) {
            std::set<int> kinds;
            for (std::size_t i = answersBefore[window->handle()]; i < window->answers.size(); ++i)
                kinds.insert(+window->answers[i].id);   // a packed field: by value
            for (const Market& m : markets) {
                if (!kinds.count(m.dataType))
                    return false;
            }
        }
        return true;
    };
    const bool answeredAgain = testkit::processEventsUntil(allAnsweredAgain, std::chrono::seconds(30));
    stop = true;
    for (std::thread& t : callers)
        t.join();
    testkit::processEvents();

    EXPECT_TRUE(answeredAgain) << "a live window got no data of some market after the storm";
    EXPECT_GT(requests.load(), 100);
    EXPECT_EQ(tornRecords.load(), 0) << "a copy-out held a record that is none of the codes asked for";
    std::lock_guard<std::mutex> guard(windowsLock);
    EXPECT_GE(replaced, 8);
    EXPECT_EQ(dead.size(), static_cast<std::size_t>(replaced));
    for (HWND handle : dead)
        EXPECT_FALSE(IsWindow(handle)) << "a replaced window's handle lives on";
}
