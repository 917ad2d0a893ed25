#pragma once

#include "platform/quotewire/MarketServerLink.h"
#include "platform/simexchange/SimTypes.h"

#include <type_traits>

// The market-data API over the simulated exchange.
namespace quotewire {

static_assert(std::is_same_v<LinkId, sim::LinkId>);

// Makes the simulated exchange the market-data API's far side, once; later calls keep it.
void installSimulatedLink();

} // namespace quotewire
