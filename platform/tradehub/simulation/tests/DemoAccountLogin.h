#pragma once

#include "platform/simexchange/SimExchange.h"
#include "platform/testkit/TestSupport.h"
#include "platform/tradehub/CTradeFunctionRouter.h"
#include "platform/tradehub/CTradeRefreshPublisher.h"
#include "platform/tradehub/simulation/CSimStockFunctions.h"
#include "platform/tradelink/TradeLink.h"
#include "platform/tradelink/TradeLinkSessions.h"
#include "platform/tradelink/simulation/TradeLinkSimulation.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

// The demo normal account logged in on a new trade server of the site 127.0.0.1:7801, as the
// login library does it; the tests of the business core and of the trading modules share it.
struct DemoAccountLogin
{
    int serverId = -1;
    CTZTradeAccount account{};
};

// Resets the exchange with the given market sites and the trade site 127.0.0.1:7801 that the
// demo account logs in on, starting at a time of day.
inline bool ResetExchangeWithTradeSite(std::vector<sim::Site> sites, int delayMs, int startTime)
{
    sim::SimSettings settings = sim::SimExchange::instance().settings();
    sim::Site trade;
    trade.address = "127.0.0.1";
    trade.port = 7801;
    trade.name = "测试交易";
    trade.kind = sim::SiteKind::Trade;
    trade.delayMs = delayMs;
    trade.up = true;
    sites.push_back(trade);
    settings.sites = std::move(sites);
    settings.startTime = startTime;
    return sim::SimExchange::instance().reset(settings);
}

// The exchange reset with the market sites and the demo trade site, the business core's kept
// answers dropped and its simulated stock functions installed, and the trade connection
// started: what a test of a trading module does before its demo login.
inline void StartDemoTrading(std::vector<sim::Site> marketSites, int delayMs, int startTime)
{
    ASSERT_TRUE(ResetExchangeWithTradeSite(std::move(marketSites), delayMs, startTime));
    CTradeFunctionRouter::instance().answers().clear();
    CTradeRefreshPublisher::instance().clear();
    CSimStockFunctions::install();
    ASSERT_EQ(TZ_DCTradeStart(), 0);
}

// Moves the simulation on by step (5 ms at a time, the windows hearing of each step) until
// the condition holds; false when it still does not after maxMs. The broker's link and the
// windows' workers are real threads that take their turns in real time (the link every 100 ms),
// so once the simulated time is up the windows keep hearing for as long again in real time (at
// most 3 s) before the wait gives up: a loaded machine cannot starve them of their turns.
inline bool StepUntil(const std::function<void(int)>& step, const std::function<bool()>& condition, int maxMs = 8000)
{
    for (int done = 0; done < maxMs; done += 5) {
        if (condition())
            return true;
        step(5);
        testkit::processEvents();
        std::this_thread::yield();
    }
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::min(maxMs, 3000));
    while (!condition() && std::chrono::steady_clock::now() < giveUp) {
        testkit::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

// `advanceUntil` moves the simulation on until its condition holds (false after its time).
inline DemoAccountLogin LoginDemoNormalAccount(const std::function<bool(const std::function<bool()>&)>& advanceUntil)
{
    CTZDCTradeServerInfo site;
    std::memset(&site, 0, sizeof site);
    std::strcpy(site.address, "127.0.0.1");
    site.port = 7801;
    site.accountType = TZDCTRADE_NORMAL;
    site.rating = -1;
    site.delay = -1;
    DemoAccountLogin login;
    login.serverId = TZ_DCTradeCreateServer(TZDCTRADE_NORMAL, &site, 1, 0);
    const int id = login.serverId;
    EXPECT_TRUE(advanceUntil([&] { return tradelink::linkOf(id) != 0; }));
    std::atomic<sim::SessionId> session{0};   // in live mode the answer comes on the exchange's thread
    sim::SimExchange::instance().login(tradelink::linkOf(id), sim::kAccountNormal, "880001", "111111",
                                       [&](const sim::BrokerAnswer& answer) { session = answer.session; });
    EXPECT_TRUE(advanceUntil([&] { return session != 0; }));
    std::strcpy(login.account.branchNo, "0001");
    std::strcpy(login.account.account, "880001");
    std::strcpy(login.account.fundAccount, "880001");
    login.account.accountType = TZDCTRADE_NORMAL;
    login.account.accountNo = 880001;
    tradelink::setLoggedIn(id, session, reinterpret_cast<const char*>(&login.account));
    return login;
}
