#pragma once

// The position manager over the simulated broker and market.
namespace portfoliostore {

// Makes the simulated exchange the position manager's venue, once; later calls keep it.
void installSimulatedVenue();

} // namespace portfoliostore
