#pragma once

#include "platform/simexchange/SimExchange.h"
#include "quotefeed/CTZ_DCMarketServer.h"
#include "quotefeed/MarketSingleton.h"
#include "quotefeed/TZDCMarketApi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// The library as the terminal runs it: the exchange live on its own thread, the real clock and
// the servers' own workers; the servers are those the test's factory makes.
class LiveFixture : public ::testing::Test
{
protected:
    void StartLive(MarketSingleton::ServerFactory factory)
    {
        CTZ_DCMarketServer::SetWorkersEnabled(true);
        sim::SimSettings settings;
        settings.log = [](const std::string&) {};
        sim::SimExchange::instance().reset(settings);
        MarketSingleton::SetServerFactory(std::move(factory));
        ASSERT_TRUE(TZ_DCMarketStart());
    }

    void TearDown() override
    {
        TZ_DCMarketStop();
        MarketSingleton::SetServerFactory(nullptr);
        sim::SimExchange::instance().stop();
    }

    // A site of the exchange's own table, on 127.0.0.1.
    static CTZDCMarketServerInfo SiteOf(TZDCMARKET_TYPE type, int port)
    {
        CTZDCMarketServerInfo site;
        std::memset(&site, 0, sizeof(site));
        std::strcpy(site.address, "127.0.0.1");
        site.port = port;
        site.marketType = type;
        site.usingType = -1;
        site.preConnect = -1;
        return site;
    }
};
