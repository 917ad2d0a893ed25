#include "platform/tradelink/simulation/TradeLinkSimulation.h"

#include "platform/tradelink/simulation/SimTradeServerLink.h"

#include <memory>

namespace tradelink {

namespace {

// Never destroyed: the trade connection may still call it while the process ends.
const std::shared_ptr<SimTradeServerLink>& simulatedLink()
{
    static const auto* link = new std::shared_ptr<SimTradeServerLink>(std::make_shared<SimTradeServerLink>());
    return *link;
}

// The simulated broker is the embedded default: a program that loads this library (the trade
// adapter does) trades over it unless it installs another far side.
const bool installedAtLoad = [] {
    installSimulatedLink();
    return true;
}();

} // namespace

void installSimulatedLink()
{
    if (serverLink() != simulatedLink())
        installServerLink(simulatedLink());
}

void setRefreshListener(RefreshListener listener)
{
    simulatedLink()->setRefreshListener(std::move(listener));
}

bool refreshedAnswer(int serverId, int functionId, sim::BrokerAnswer& out)
{
    return simulatedLink()->refreshedAnswer(serverId, functionId, out);
}

} // namespace tradelink
