/*
 * Turns the keeper's baskets into arrays of fixed-layout records for callers, and passes imports
 * and window requests the other way. Each listing call builds a vector of records and copies it
 * into one raw buffer, which goes back through TZMGR_ReleasePtr. Calls that take an entry use only
 * its id and look the basket up again, so the answer reflects the keeper at that moment, not at
 * the time of listing. Code that touches the window runs only on the GUI thread.
 */
#include "platform/listkeeper/ListKeeper.h"

#include "platform/listkeeper/CBasketKeeper.h"
#include "platform/listkeeper/CBasketManagerDlg.h"
#include "platform/win32/CodePage.h"
#include <QApplication>
#include <QThread>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The copy is bytewise, so Record must be trivially copyable. No records give null rather than an
// empty buffer.
template <typename Record>
Record* handOut(const std::vector<Record>& records)
{
    if (records.empty())
        return nullptr;
    // Allocated as char whatever Record is, because TZMGR_ReleasePtr sees only a void pointer and
    // frees with delete[] on char.
    char* buffer = new char[records.size() * sizeof(Record)];
    std::memcpy(buffer, records.data(), records.size() * sizeof(Record));
    return reinterpret_cast<Record*>(buffer);
}

std::vector<int> marketTypesOf(const Basket& basket)
{
    // A linear search keeps the order of first appearance: items of types 100, 105, 100 give 100,
    // 105.
    std::vector<int> types;
    for (const BasketItem& item : basket.items) {
        if (std::find(types.begin(), types.end(), item.marketType) == types.end())
            types.push_back(item.marketType);
    }
    return types;
}

// The basket behind an entry; the caller's copy may be older than the stored baskets.
bool basketOf(const BasketEntry* entry, Basket& basket)
{
    if (!entry)
        return false;
    std::int32_t id = 0;
    // Copying the bytes of the id asks no alignment of the caller's entry.
    std::memcpy(&id, reinterpret_cast<const char*>(entry) + offsetof(BasketEntry, basketId), sizeof(id));
    return CBasketKeeper::Instance().Find(id, basket);
}

// Hands out the records that build makes of the entry's basket; null and 0 without a basket.
template <typename Record, typename Build>
int handOutOfBasket(const BasketEntry* entry, Record*& out, int& count, Build build)
{
    // Cleared before the lookup, so the -1 return leaves null and 0 behind.
    out = nullptr;
    count = 0;
    Basket basket;
    if (!basketOf(entry, basket))
        return -1;
    // A stored basket without items still succeeds: 0 is returned with a null buffer and a count
    // of 0.
    const std::vector<Record> records = build(basket);
    out = handOut(records);
    count = static_cast<int>(records.size());
    return 0;
}

} // namespace

int TZMGR_Init()
{
    return CBasketKeeper::Instance().Init();
}

int TZMGR_GetBasketList(BasketEntry*& list, int& count)
{
    const std::vector<Basket> baskets = CBasketKeeper::Instance().Baskets();
    std::vector<BasketEntry> entries(baskets.size());
    for (std::size_t i = 0; i < baskets.size(); ++i) {
        BasketEntry& entry = entries[i];
        // Whole records are copied out later, so the bytes no field sets must be zero too.
        std::memset(&entry, 0, sizeof(entry));
        entry.basketId = baskets[i].id;
        entry.flags = baskets[i].ownDirections ? BASKET_FLAG_OWN_DIRECTIONS : 0;
        entry.itemCount = static_cast<std::int32_t>(baskets[i].items.size());
        entry.typeCount = static_cast<std::int32_t>(marketTypesOf(baskets[i]).size());
        win32::copyGbk(entry.name, int(sizeof(entry.name)), baskets[i].name);
    }
    list = handOut(entries);
    count = static_cast<int>(entries.size());
    return 0;
}

int TZMGR_GetBasketDetail(const BasketEntry* entry, BasketDetailRecord*& detail, int& count)
{
    return handOutOfBasket(entry, detail, count, [](const Basket& basket) {
        std::vector<BasketDetailRecord> records(basket.items.size());
        for (std::size_t i = 0; i < basket.items.size(); ++i) {
            const BasketItem& item = basket.items[i];
            BasketDetailRecord& record = records[i];
            std::memset(&record, 0, sizeof(record));
            win32::copyGbk(record.code, int(sizeof(record.code)), item.code);
            win32::copyGbk(record.name, int(sizeof(record.name)), item.name);
            record.quantity = item.quantity;
            record.market = item.market;
            record.marketType = item.marketType;
            record.reserved76 = -1;
            record.direction = item.direction;
        }
        return records;
    });
}

int TZMGR_GetMarketType(const BasketEntry* entry, int*& types, int& count)
{
    return handOutOfBasket(entry, types, count, [](const Basket& basket) { return marketTypesOf(basket); });
}

int TZMGR_IsSetEntrust(const BasketEntry* entry)
{
    Basket basket;
    return basketOf(entry, basket) && basket.ownDirections ? 1 : 0;
}

int TZMGR_KeepImportedBasket(const char* name, const BasketDetailRecord* records, int count, bool ownDirections)
{
    // The name pointer is tested before its first byte is read.
    if (!name || !name[0] || !records || count <= 0)
        return -1;
    Basket basket;
    // At most the entry's name size less one byte is read, so a longer name is cut here.
    basket.name = win32::fromGbk(name, int(strnlen(name, sizeof(BasketEntry::name) - 1)));
    basket.ownDirections = ownDirections;
    basket.items.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const BasketDetailRecord& record = records[i];
        BasketItem item;
        // The bound lets a code fill its whole array without a closing zero.
        item.code = win32::fromGbk(record.code, int(strnlen(record.code, sizeof(record.code))));
        item.name = win32::fromGbk(record.name, int(strnlen(record.name, sizeof(record.name))));
        item.market = record.market;
        item.marketType = record.marketType;
        item.quantity = record.quantity;
        item.direction = record.direction;
        basket.items.push_back(item);
    }
    // The keeper may change the name, so the window is given the returned basket and not the one
    // passed in.
    const Basket kept = CBasketKeeper::Instance().KeepForThisRun(std::move(basket));
    // an open manager window shows it at once
    CBasketManagerDlg* manager = CBasketManagerDlg::OpenManager();
    // On another thread the basket is kept all the same and 0 returned; only the window is not
    // told.
    if (manager && qApp && QThread::currentThread() == qApp->thread())
        manager->ShowKeptBasket(kept);
    return 0;
}

int TZMGR_BasketManage(int mode)
{
    if (mode != 0 || !qApp || QThread::currentThread() != qApp->thread())
        return -1;
    CBasketManagerDlg::ShowManager();
    return 0;
}

void TZMGR_ReleasePtr(void*& p, bool /*isArray*/)
{
    // Matches the char array of handOut; delete[] does nothing for null.
    delete[] static_cast<char*>(p);
    p = nullptr;
}
