#pragma once

namespace sim {
class SimExchange;
}

namespace quotewire {

// The simulated exchange for the simulated server, or null once the process is
// exiting: the exchange is a static object that may go before the market-data library's
// workers, which may still ask.
class ExchangeAccess
{
public:
    static sim::SimExchange* venue();
};

} // namespace quotewire
