#pragma once

#include "platform/log/CTZLogBook.h"
#include "platform/quotewire/QuoteWireTesting.h"
#include "platform/testkit/TestSupport.h"
#include "platform/tradehub/simulation/tests/DemoAccountLogin.h"
#include "platform/tradelink/TradeLink.h"
#include "quotefeed/CTZ_DCMarketServer.h"
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace fundbaskettest {

// Four 50 ms turns of the exchange (step moves it and the clock on), each followed by the
// server's fast pass and the delivery of what it brought to the windows.
inline void stepQuotesOf(const std::function<void(int)>& step, CTZ_DCMarketServer* server)
{
    for (int i = 0; i < 4; ++i) {
        step(50);
        server->OnFastTimer();
        ASSERT_TRUE(quotewire::testing::settle());
        testkit::processEvents();
    }
}

// The simulated exchange with the demo trade site in deterministic mode from 09:30, the trade
// log written to a folder of the test's own, over a market fixture (MarketFixture or one of
// its own fixtures). TearDown clears the log and stops the trade library before the market
// fixture's own tear-down.
template <typename MarketBase>
class DemoTradingFixture : public MarketBase
{
protected:
    void SetUp() override
    {
        MarketBase::SetUp();
        ASSERT_NO_FATAL_FAILURE(StartDemoTrading(MarketBase::TestSites(), MarketBase::SITE_DELAY_MS, 93000000));
        ASSERT_TRUE(logFolder.isValid());
        CTZLogBook::instance().setFolder(logFolder.path().toStdString());
    }

    void TearDown() override
    {
        CTZLogBook::instance().clear();
        TZ_DCTradeStop();
        MarketBase::TearDown();
    }

    bool advanceUntil(const std::function<bool()>& condition, int maxMs = 8000)
    {
        return StepUntil([this](int ms) { this->Step(ms); }, condition, maxMs);
    }

    // The normal demo account logged in, the exchange moved on until the login is through.
    DemoAccountLogin loginDemoAccount()
    {
        return LoginDemoNormalAccount([this](const std::function<bool()>& c) { return advanceUntil(c); });
    }

    // The normal demo account logged in, then the stock server (of a snapshot fixture) connected,
    // logged in and with its code table; null when the server did not come.
    CTZ_DCMarketServer* loginDemoAccountThenStock()
    {
        loginDemoAccount();
        return this->LoggedIn(TZDCMARKET_STOCK);
    }

    void stepQuotes(CTZ_DCMarketServer* server)
    {
        stepQuotesOf([this](int ms) { this->Step(ms); }, server);
    }

    QTemporaryDir logFolder;
};

} // namespace fundbaskettest
