#include "platform/portfoliostore/simulation/CompositionSimulation.h"

#include "platform/portfoliostore/simulation/SimCompositionVenue.h"

#include <memory>

namespace portfoliostore {

namespace {

// Never destroyed: the engine may still call it while the process ends.
const std::shared_ptr<SimCompositionVenue>& simulatedVenue()
{
    static const auto* v = new std::shared_ptr<SimCompositionVenue>(std::make_shared<SimCompositionVenue>());
    return *v;
}

// The simulated exchange is the embedded default: a program that loads this library (the
// trade adapter does) trades combinations over it unless it installs another venue.
const bool installedAtLoad = [] {
    installSimulatedVenue();
    return true;
}();

} // namespace

void installSimulatedVenue()
{
    if (venue() != simulatedVenue())
        installVenue(simulatedVenue());
}

} // namespace portfoliostore
