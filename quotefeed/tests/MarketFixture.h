#pragma once

#include "ProbeServer.h"
#include "platform/quotewire/MDApi.h"
#include "platform/quotewire/QuoteWireTesting.h"
#include "platform/simexchange/SimExchange.h"
#include "platform/win32/Clock.h"
#include "quotefeed/CMarketServerHKStock.h"
#include "quotefeed/CMarketServerOption.h"
#include "quotefeed/MarketSingleton.h"
#include "quotefeed/TZDCMarketApi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The library on the simulated exchange in deterministic mode, with the workers switched off:
// tests move the exchange and the clock by step() and run the workers' passes themselves.
// The servers are the four markets' own, the stock and futures servers with probes beside
// their maintainers.
class MarketFixture : public ::testing::Test
{
public:
    static constexpr int SITE_DELAY_MS = 5;
    static constexpr int FIRST_PORT = 7911;

    // Three market sites, ports 7911-7913, all up, serving every market.
    static std::vector<sim::Site> TestSites()
    {
        std::vector<sim::Site> sites;
        for (int i = 0; i < 3; ++i) {
            sim::Site site;
            site.address = "127.0.0.1";
            site.port = FIRST_PORT + i;
            site.name = "测试行情" + std::to_string(i + 1);
            site.kind = sim::SiteKind::Market;
            site.delayMs = SITE_DELAY_MS;
            site.up = true;
            site.markets = {0, 1, 2, 3, 4, 5, 6, 7, 8};
            sites.push_back(site);
        }
        return sites;
    }

    static CTZDCMarketServerInfo SiteInfo(int index, int marketType = TZDCMARKET_STOCK)
    {
        CTZDCMarketServerInfo info;
        std::memset(&info, 0, sizeof(info));
        std::strcpy(info.address, "127.0.0.1");
        info.port = FIRST_PORT + index;
        std::snprintf(info.name, sizeof(info.name), "site%d", index + 1);
        info.marketType = marketType;
        info.usingType = -1;
        info.preConnect = -1;
        return info;
    }

    static std::vector<CTZDCMarketServerInfo> SiteList(int marketType = TZDCMARKET_STOCK)
    {
        return {SiteInfo(0, marketType), SiteInfo(1, marketType), SiteInfo(2, marketType)};
    }


protected:
    // The exchange's sites for the test; a fixture may change them before SetUp.
    std::vector<sim::Site> m_siteTable = TestSites();

    void SetUp() override
    {
        m_scopedClock = std::make_unique<win32::ScopedClock>(&m_clock);
        CTZ_DCMarketServer::SetWorkersEnabled(false);
        sim::SimSettings settings;
        settings.deterministic = true;
        settings.clock = &m_clock;
        settings.sites = m_siteTable;
        settings.log = [](const std::string&) {};
        sim::SimExchange::instance().reset(settings);
        ASSERT_TRUE(TZ_DCMarketStart());
        MarketSingleton::SetServerFactory([this](TZDCMARKET_TYPE type, const char* name) {
            return MakeServer(type, name);
        });
    }

    void TearDown() override
    {
        TZ_DCMarketEndServer(-1);
        quotewire::testing::settle();
        MarketSingleton::SetServerFactory(nullptr);
        CTZ_DCMarketServer::SetWorkersEnabled(true);
        m_scopedClock.reset();
    }

    static void SetSiteUp(int index, bool up)
    {
        ASSERT_TRUE(sim::SimExchange::instance().setSiteUp("127.0.0.1", FIRST_PORT + index, up));
    }

    // Moves the exchange and the clock on, then lets the API deliver what fell due.
    void Step(int ms)
    {
        sim::SimExchange::instance().step(ms);
        ASSERT_TRUE(quotewire::testing::settle());
    }

    // Steps a second at a time until the server's service is connected.
    bool StepUntilConnected(CTZ_DCMarketServer* server, int maxSeconds = 200)
    {
        for (int i = 0; i < maxSeconds; ++i) {
            if (MDApi_GetServiceStatus(server->ServiceHandle()) == MDAPI_STATUS_CONNECTED)
                return true;
            Step(1000);
        }
        return MDApi_GetServiceStatus(server->ServiceHandle()) == MDAPI_STATUS_CONNECTED;
    }

    // Runs the fast worker's passes every 250 ms for ms, delivering the answers between them.
    void RunFast(CTZ_DCMarketServer* server, int ms)
    {
        for (int passed = 0; passed < ms; passed += 250) {
            Step(250);
            server->OnFastTimer();
            ASSERT_TRUE(quotewire::testing::settle());
        }
    }

    // Creates the stock server on the three sites, connects and logs it in.
    CTZ_DCMarketServer* LoggedInStockServer(int start = 0)
    {
        std::vector<CTZDCMarketServerInfo> sites = SiteList();
        EXPECT_EQ(TZ_DCMarketCreateServer(TZDCMARKET_STOCK, sites.data(), 3, start), 0);
        CTZ_DCMarketServer* server = m_servers[TZDCMARKET_STOCK];
        EXPECT_NE(server, nullptr);
        if (!server)
            return nullptr;
        EXPECT_TRUE(StepUntilConnected(server));
        RunFast(server, 4000);
        EXPECT_TRUE(server->IsLoggedIn());
        return server;
    }

    CTZ_DCMarketServer* MakeServer(TZDCMARKET_TYPE type, const char* name)
    {
        CTZ_DCMarketServer* server = nullptr;
        switch (type) {
        case TZDCMARKET_STOCK:
            server = new ProbeStockServer(type, name, m_stockProbes);
            break;
        case TZDCMARKET_FUTURE:
            server = new ProbeFutureServer(type, name, m_futureProbes);
            break;
        case TZDCMARKET_OPTION:
            server = new CMarketServerOption(type, name);
            break;
        case TZDCMARKET_HKSTOCK:
            server = new CMarketServerHKStock(type, name);
            break;
        }
        m_servers[type] = server;
        return server;
    }

    win32::ManualClock m_clock{1000000};
    std::unique_ptr<win32::ScopedClock> m_scopedClock;
    std::shared_ptr<ProbeSet> m_stockProbes = ProbeStockServer::MakeProbes();
    std::shared_ptr<ProbeSet> m_futureProbes = [] {
        auto probes = std::make_shared<ProbeSet>();
        probes->add(DATATYPE_FUTURE_SNAPSHOT);
        return probes;
    }();
    std::map<int, CTZ_DCMarketServer*> m_servers;   // market type -> server the factory made
};
