#include "platform/portfoliostore/simulation/CompositionSimulation.h"

#include "include/EmbeddedDefault.h"
#include "platform/portfoliostore/simulation/SimCompositionVenue.h"

namespace portfoliostore {

namespace {

using Simulated = EmbeddedDefault<SimCompositionVenue>;

// The simulated exchange is the embedded default: a program that loads this library (the
// trade adapter does) trades combinations over it unless it installs another venue.
const bool installedAtLoad = [] {
    installSimulatedVenue();
    return true;
}();

} // namespace

void installSimulatedVenue()
{
    Simulated::install(&venue, &installVenue);
}

} // namespace portfoliostore
