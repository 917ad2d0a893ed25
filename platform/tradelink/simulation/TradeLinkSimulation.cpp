#include "platform/tradelink/simulation/TradeLinkSimulation.h"

#include "include/EmbeddedDefault.h"
#include "platform/tradelink/simulation/SimTradeServerLink.h"

namespace tradelink {

namespace {

using Simulated = EmbeddedDefault<SimTradeServerLink>;

// The simulated broker is the embedded default: a program that loads this library (the trade
// adapter does) trades over it unless it installs another far side.
const bool installedAtLoad = [] {
    installSimulatedLink();
    return true;
}();

} // namespace

void installSimulatedLink()
{
    Simulated::install(&serverLink, &installServerLink);
}

void setRefreshListener(RefreshListener listener)
{
    Simulated::instance()->setRefreshListener(std::move(listener));
}

bool refreshedAnswer(int serverId, int functionId, sim::BrokerAnswer& out)
{
    return Simulated::instance()->refreshedAnswer(serverId, functionId, out);
}

} // namespace tradelink
