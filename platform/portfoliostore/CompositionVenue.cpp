#include "platform/portfoliostore/CompositionVenue.h"

#include <mutex>
#include <utility>

namespace portfoliostore {

namespace {

struct Installed
{
    std::mutex lock;
    std::shared_ptr<CompositionVenue> venue;
};

// Never destroyed: the engine may still ask for the venue while the process ends.
Installed& installed()
{
    static auto* slot = new Installed;
    return *slot;
}

} // namespace

void installVenue(std::shared_ptr<CompositionVenue> venue)
{
    Installed& slot = installed();
    std::lock_guard<std::mutex> lock(slot.lock);
    slot.venue = std::move(venue);
}

std::shared_ptr<CompositionVenue> venue()
{
    Installed& slot = installed();
    std::lock_guard<std::mutex> lock(slot.lock);
    return slot.venue;
}

} // namespace portfoliostore
