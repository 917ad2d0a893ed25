#include "platform/quotewire/simulation/QuoteWireSimulation.h"

#include "include/EmbeddedDefault.h"
#include "platform/quotewire/simulation/SimMarketServerLink.h"

namespace quotewire {

namespace {

using Simulated = EmbeddedDefault<SimMarketServerLink>;

// The simulated exchange is the embedded default: a program that loads this library (the
// trade adapter does) gets its market data from it unless it installs another far side.
const bool installedAtLoad = [] {
    installSimulatedLink();
    return true;
}();

} // namespace

void installSimulatedLink()
{
    Simulated::install(&serverLink, &installServerLink);
}

} // namespace quotewire
