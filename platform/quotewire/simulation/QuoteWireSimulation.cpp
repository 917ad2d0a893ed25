#include "platform/quotewire/simulation/QuoteWireSimulation.h"

#include "platform/quotewire/simulation/SimMarketServerLink.h"

#include <memory>

namespace quotewire {

namespace {

// Never destroyed: the API's threads may still call it while the process ends.
const std::shared_ptr<SimMarketServerLink>& simulatedLink()
{
    static const auto* link = new std::shared_ptr<SimMarketServerLink>(std::make_shared<SimMarketServerLink>());
    return *link;
}

// The simulated exchange is the embedded default: a program that loads this library (the
// trade adapter does) gets its market data from it unless it installs another far side.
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

} // namespace quotewire
