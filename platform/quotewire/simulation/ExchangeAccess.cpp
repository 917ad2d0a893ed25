#include "platform/quotewire/simulation/ExchangeAccess.h"

#include "platform/quotewire/QuoteWireEngine.h"
#include "platform/simexchange/SimExchange.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace quotewire {

namespace {

std::atomic<bool> g_exiting{false};

// The API's timers stop first: a reconnect or heartbeat under way may be calling the
// exchange.
void onProcessExit()
{
    g_exiting = true;
    QuoteWireEngine::instance().stopTimers();
}

} // namespace

sim::SimExchange* ExchangeAccess::venue()
{
    if (g_exiting.load())
        return nullptr;
    sim::SimExchange& exchange = sim::SimExchange::instance();
    // Registered after the exchange was made, so it runs before the exchange is destroyed.
    static std::once_flag registered;
    std::call_once(registered, [] { std::atexit(&onProcessExit); });
    return &exchange;
}

} // namespace quotewire
