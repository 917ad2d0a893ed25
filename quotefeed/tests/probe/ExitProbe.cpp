// A process that runs the market-data library as the terminal does and leaves without
// TZ_DCMarketStop: its exit must end the servers and the API cleanly while callbacks are in
// flight. The test that starts it expects exit code 0 within its time limit.
#include "platform/simexchange/SimExchange.h"
#include "quotefeed/CMarketServerStock.h"
#include "quotefeed/MarketSingleton.h"
#include "quotefeed/TZDCMarketApi.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

int main()
{
    sim::SimSettings settings;
    settings.log = [](const std::string&) {};
    sim::SimExchange::instance().reset(settings);
    CTZ_DCMarketServer::SetWorkersEnabled(true);
    if (!TZ_DCMarketStart())
        return 2;
    CTZDCMarketServerInfo site;
    std::memset(&site, 0, sizeof(site));
    std::strcpy(site.address, "127.0.0.1");
    site.port = 7701;
    site.marketType = TZDCMARKET_STOCK;
    if (TZ_DCMarketCreateServer(TZDCMARKET_STOCK, &site, 1, 0) != 0)
        return 3;
    // Callers keep asking while the API's callbacks run: the exit meets them mid-flight.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    int state = 0;
    while (std::chrono::steady_clock::now() < until) {
        CTZDCMarketServerInfo* infos = nullptr;
        int* states = nullptr;
        int count = 0;
        TZ_DCMarketGetAllLinkServer(infos, states, count);
        delete[] infos;
        delete[] states;
        TZ_DCMarketGetServerState(1, state);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::puts("leaving without TZ_DCMarketStop");
    return 0;
}
