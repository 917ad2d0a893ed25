#include "platform/quotewire/simulation/PushEncoder.h"

#include <map>
#include <mutex>
#include <utility>

namespace quotewire {
namespace {

using EncoderKey = std::pair<std::int32_t, std::int32_t>;

// Built on first use, so that encoders registering from static objects of other source
// files never meet an unconstructed table.
std::map<EncoderKey, std::unique_ptr<PushEncoder>>& encoders(std::mutex*& lock)
{
    static std::mutex mutex;
    static std::map<EncoderKey, std::unique_ptr<PushEncoder>> table;
    lock = &mutex;
    return table;
}

} // namespace

bool registerPushEncoder(std::int32_t marketType, std::int32_t subDataType, std::unique_ptr<PushEncoder> encoder)
{
    if (!encoder)
        return false;
    std::mutex* lock = nullptr;
    auto& table = encoders(lock);
    std::lock_guard<std::mutex> guard(*lock);
    table[{marketType, subDataType}] = std::move(encoder);
    return true;
}

const PushEncoder* findPushEncoder(std::int32_t marketType, std::int32_t subDataType)
{
    std::mutex* lock = nullptr;
    auto& table = encoders(lock);
    std::lock_guard<std::mutex> guard(*lock);
    auto it = table.find({marketType, subDataType});
    return it == table.end() ? nullptr : it->second.get();
}

} // namespace quotewire
