#include "platform/prefstore/PrefStore.h"

#include "platform/prefstore/CTradeSettings.h"
#include <atomic>
#include <cstring>
#include <new>

namespace {

std::atomic<bool> settingsLoaded{false};

CTradeSettings& settings()
{
    if (!settingsLoaded.exchange(true))
        CTradeSettings::instance().load();
    return CTradeSettings::instance();
}

} // namespace

int TZ_InitTrdSet()
{
    settingsLoaded = true;
    CTradeSettings::instance().load();
    return 0;
}

bool TZ_IsTrdSetInit()
{
    return settingsLoaded;
}

int TZ_GetHotKey(int group, void*& block, int& count, int reserved)
{
    (void)reserved;
    TZ_TradeSet_ReleasePtr(block, true);
    count = 0;
    if (group != 0)
        return -1;
    const std::vector<TZ_struHotKey> keys = settings().hotKeys();
    if (keys.empty())
        return 0;
    auto* records = new (std::nothrow) char[keys.size() * sizeof(TZ_struHotKey)];
    if (!records)
        return -1;
    std::memcpy(records, keys.data(), keys.size() * sizeof(TZ_struHotKey));
    block = records;
    count = static_cast<int>(keys.size());
    return 0;
}

int TZ_GetParam(int parameter, void*& block, int& count, int reserved)
{
    (void)reserved;
    TZ_TradeSet_ReleasePtr(block, true);
    count = 0;
    if (parameter != TRADESET_PARAM_MAX_ENTRUST_AMOUNT)
        return -1;
    auto* value = new (std::nothrow) char[sizeof(int)];
    if (!value)
        return -1;
    const int amount = settings().maxEntrustAmount();
    std::memcpy(value, &amount, sizeof amount);
    block = value;
    count = 1;
    return 0;
}

// Every block handed out is a byte array holding the records.
void TZ_TradeSet_ReleasePtr(void*& block, bool isArray)
{
    (void)isArray;
    delete[] static_cast<char*>(block);
    block = nullptr;
}

void TZ_TradeSet_SetFile(const char* path)
{
    settingsLoaded = true;
    CTradeSettings::instance().setFile(path ? path : "");
    CTradeSettings::instance().load();
}
