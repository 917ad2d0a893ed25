/*
 * Offers the trade settings through plain functions that hand out heap blocks of packed records.
 * The getters go through settings(), which loads the file on first use unless an earlier call
 * already did. Each block belongs to the caller and goes back through TZ_TradeSet_ReleasePtr.
 */
#include "platform/prefstore/PrefStore.h"

#include "include/WindowMessageIds.h"
#include "platform/panelhub/PanelHub.h"
#include "platform/panelhub/PanelHubRecords.h"
#include "platform/prefstore/CTradeSettings.h"
#include "platform/win32/WindowMessages.h"
#include <atomic>
#include <cstring>
#include <new>

namespace {

std::atomic<bool> settingsLoaded{false};

CTradeSettings& settings()
{
    // exchange lets just one caller start the first load. The flag says a load was started, not
    // that it succeeded, so a missing file is not tried again on each read.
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
    // Also true after a first read, TZ_TradeSet_SetFile or TZ_TradeSet_Reload.
    return settingsLoaded;
}

int TZ_GetHotKey(int group, void*& block, int& count, int reserved)
{
    (void)reserved;
    // The incoming pointer is freed, so it must be null or a block from these functions, never
    // uninitialised.
    TZ_TradeSet_ReleasePtr(block, true);
    count = 0;
    if (group != 0)
        return -1;
    const std::vector<TZ_struHotKey> keys = settings().hotKeys();
    if (keys.empty())
        return 0;
    // Allocated as char because the release function deletes a char array.
    auto* records = new (std::nothrow) char[keys.size() * sizeof(TZ_struHotKey)];
    if (!records)
        return -1;
    std::memcpy(records, keys.data(), keys.size() * sizeof(TZ_struHotKey));
    block = records;
    count = static_cast<int>(keys.size());
    return 0;
}

namespace {

// A new byte array holding one record.
template <typename Record>
int handOut(const Record& record, void*& block, int& count)
{
    auto* bytes = new (std::nothrow) char[sizeof(Record)];
    if (!bytes)
        return -1;
    std::memcpy(bytes, &record, sizeof(Record));
    block = bytes;
    count = 1;
    return 0;
}

} // namespace

int TZ_GetParam(int parameter, void*& block, int& count, int reserved)
{
    (void)reserved;
    TZ_TradeSet_ReleasePtr(block, true);
    count = 0;
    switch (parameter) {
    case TRADESET_PARAM_MAX_ENTRUST_AMOUNT: return handOut(settings().maxEntrustAmount(), block, count);
    case TRADESET_PARAM_PRICE_CHECK: return handOut(settings().priceCheck(), block, count);
    case TRADESET_PARAM_FEES: return handOut(settings().fees(), block, count);
    default: return -1;
    }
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
    // Null and "" both select the default file.
    CTradeSettings::instance().setFile(path ? path : "");
    CTradeSettings::instance().load();
}

int TZ_TradeSet_Reload()
{
    settingsLoaded = true;
    // Must come before the posting, so that a window reacting to the message reads the new values.
    CTradeSettings::instance().load();
    void* records = nullptr;
    int count = 0;
    int told = 0;
    if (TZ_GetWnd(-1, 0, 0, records, count) == 0 && records) {
        const auto* open = static_cast<const OpenWindowRecord*>(records);
        for (int i = 0; i < count; ++i) {
            HWND window = 0;
            std::memcpy(&window, reinterpret_cast<const char*>(&open[i]) + offsetof(OpenWindowRecord, hwnd),
                        sizeof window);
            // PostMessage only queues the notice; windows it fails for are not counted.
            if (window && PostMessage(window, WM_TRADESET_CHANGED, 0, 0))
                ++told;
        }
    }
    // These records came from the panel hub and go back through its own release function.
    TZ_RegistWnd_ReleasePointer(records, true);
    return told;
}
