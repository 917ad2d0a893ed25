/*
 * Turns the choices of the order windows into trade codes, prices basket items and reads or
 * creates the stored positions they belong to. A basket normally passes through priceBasketItems,
 * which fills quantity and price from snapshots and holdings, and then through orderItems, which
 * makes orders from the items that have a quantity. setSampleTraded only changes the takePart
 * mark, so quantities and totals follow at the next pricing pass. The position queries copy what
 * they need out of the position manager's buffer and then release it.
 */
#include "spreadbook/common/CombTools.h"

#include "include/SnapshotRecords.h"
#include "platform/baseutil/CTZCore_SearchAndSort.h"
#include "platform/portfoliostore/PositionManagerCalls.h"
#include "platform/win32/CodePage.h"
#include "spreadbook/common/CombConstants.h"
#include "spreadbook/common/CombModule.h"
#include "platform/tradehub/CTZ_MarketManager.h"
#include "platform/tradehub/StockTradeRecords.h"
#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace comb {

namespace {

constexpr int kCounterparty = 25;
constexpr int kFixedPrice = 24;
constexpr int kBasketDetailSize = 256;
constexpr int kBasketDetailDirectionAt = 80;

// A code field as far as strncmp over length reads it: up to its first NUL or length bytes.
std::string_view codeKey(const char* code, std::size_t length)
{
    return std::string_view(code, strnlen(code, length));
}

// The first record of each code, for one pricing pass: a basket of thousands of items would
// otherwise scan every snapshot and holding once per item.
template <typename Record>
std::unordered_map<std::string_view, const Record*> firstByCode(const Record* records, int count, std::size_t length)
{
    // The keys are views into the records' own code fields, so the index must not outlive the
    // record array.
    std::unordered_map<std::string_view, const Record*> index;
    index.reserve(std::size_t(count));
    // emplace leaves an existing key alone, so of several records with one code the first wins, as
    // in a scan from the front.
    for (int i = 0; i < count; ++i)
        index.emplace(codeKey(records[i].code, length), &records[i]);
    return index;
}

template <typename Record>
const Record* find(const std::unordered_map<std::string_view, const Record*>& index, const char* code,
                   std::size_t length)
{
    const auto found = index.find(codeKey(code, length));
    return found == index.end() ? nullptr : found->second;
}

constexpr std::size_t kSnapshotCodeLength = sizeof(BasketItemRecord::code);
// Both sides of a holding lookup are cut at this length, so the 24th byte of an item's code plays
// no part in it.
constexpr std::size_t kHoldingCodeLength = 23;

} // namespace

int CombTools::directionFromIndex(int index) const
{
    return index == 0 ? 1 : index == 1 ? 2 : -1;
}

int CombTools::oppositeDirection(int direction) const
{
    return isBuy(direction) ? 2 : isSell(direction) ? 1 : -1;
}

int CombTools::priceTypeFromIndex(int index) const
{
    // 0 counterparty, 1 automatic level, 2 limit-up, 3..12 ask ten..one, 13 latest,
    // 14..23 bid one..ten, 24 limit-down: the PRICETYPE codes run on from 0 after the first two
    if (index == 0)
        return kCounterparty;
    if (index == 1)
        return 23;
    // Index 3 (ask ten) gives 1, index 12 (ask one) 10, index 13 (latest) 11, index 14 (bid one)
    // 12 and index 24 (limit-down) 22.
    if (index >= 2 && index <= 24)
        return index - 2;
    // An index outside the list, such as -1 for no selection, falls back to the latest price.
    return 11;
}

int CombTools::floatTypeFromIndex(int index) const
{
    static const int offsets[] = {20, 10, 5, 2, 1, 0, -1, -2, -5, -10, -20};
    if (index < 0 || index >= int(sizeof offsets / sizeof offsets[0]))
        return 0;
    return offsets[index];
}

int CombTools::resolvePriceType(int priceType, int direction) const
{
    if (priceType != kCounterparty)
        return priceType;
    // 10 and 12 are the codes priceTypeFromIndex gives for ask one and bid one, so both methods
    // must keep the same numbering.
    return isBuy(direction) ? 10 : isSell(direction) ? 12 : -1;
}

std::int64_t CombTools::stockOrderPrice(const CTZDCM_struStockMarketData* snapshot, const BasketOrderSettings& settings,
                                        std::int64_t quantity, int direction) const
{
    // The direction argument decides here, not settings.direction, which may merely say that each
    // item has its own.
    return CTZ_MarketManager::GetStockMarketPrice(snapshot, resolvePriceType(settings.priceType, direction),
                                                  settings.floatType, direction, quantity, 0.0, 0);
}

bool CombTools::basketHasUnorderableItem(const char* details, int count) const
{
    if (!details || count <= 0)
        return false;
    for (int i = 0; i < count; ++i) {
        std::int32_t direction = 0;
        // Copied out because raw bytes need not be aligned for an int; the third record's
        // direction lies at 2 * 256 + 80 = 592.
        std::memcpy(&direction, details + std::size_t(i) * kBasketDetailSize + kBasketDetailDirectionAt,
                    sizeof direction);
        // Basket details use 0 for buy and 1 for sell, unlike the 1 and 2 of the item records.
        if (direction > 1)
            return true;
    }
    return false;
}

int CombTools::priceBasketItems(std::vector<BasketItemRecord>& items, CTZDCM_struStockMarketData* const* snapshots,
                                int snapshotCount, const CTZStockAnsFun0302* holdings, int holdingCount,
                                BasketOrderSettings settings, BasketPricingCounts& counts) const
{
    // Without snapshots the items and counters stay untouched. The item count is returned all the
    // same, so the result does not tell whether anything was priced.
    if (items.empty() || !snapshots || !*snapshots || snapshotCount <= 0)
        return int(items.size());
    // Only the first pointer is used, as the start of one contiguous array of snapshotCount
    // records.
    const auto snapshotOf = firstByCode<CTZDCM_struStockMarketData>(*snapshots, snapshotCount, kSnapshotCodeLength);
    const bool withHoldings = holdings && holdingCount > 0;
    const auto holdingOf = withHoldings ? firstByCode(holdings, holdingCount, kHoldingCodeLength)
                                        : std::unordered_map<std::string_view, const CTZStockAnsFun0302*>();
    for (BasketItemRecord& item : items) {
        // Set before the lookup, so an item without a snapshot takes the new price kind too, while
        // its other fields keep their values.
        item.priceType = settings.priceType;
        const CTZDCM_struStockMarketData* snapshot = find(snapshotOf, item.code, kSnapshotCodeLength);
        if (!snapshot)
            continue;
        ++counts.matched;
        // The manager's 0 means normal, but 0 in an item means no status, hence the change to 4.
        switch (CTZ_MarketManager::GetStockMarketStatus(snapshot)) {
        case 0: item.marketStatus = 4; break;
        case 1: item.marketStatus = 1; ++counts.limitUp; break;
        case 2: item.marketStatus = 2; ++counts.limitDown; break;
        case 3: item.marketStatus = 3; ++counts.suspended; break;
        default: item.marketStatus = 0; break;
        }
        item.decimals = snapshot->decimals;
        // A last price of 0 means there is none yet, so the previous close stands in for it.
        item.currentPrice = snapshot->last != 0 ? snapshot->last : snapshot->preClose;
        // the prices are unsigned: a fall must come out negative, so take them as signed 64-bit
        const std::int64_t last = snapshot->last;
        const std::int64_t preClose = snapshot->preClose;
        // Prices of 105000 and 100000 give 5.0 percent. If either is 0 the change is 0, which also
        // avoids a division by zero.
        item.change = last != 0 && preClose != 0 ? double(last - preClose) / double(preClose) * 100.0 : 0.0;
        // Without a holdings list the earlier figures stay; with one, a code it lacks counts as
        // nothing held.
        if (withHoldings) {
            const CTZStockAnsFun0302* holding = find(holdingOf, item.code, kHoldingCodeLength);
            item.holding = holding ? holding->holding : 0;
            item.sellable = holding ? holding->sellable : 0;
        }
        if (item.takePart == 1) {
            // far beyond any share count the quantity is held at ten billion shares, so that it
            // and its amount stay in range: the manager refuses such an item whole
            constexpr double kBeyondAnyQuantity = 1e10;
            const double wanted = double(item.sampleQuantity) * settings.copies;
            // The cap has to come before the conversion, because a double outside the 64-bit range
            // has no defined integer value. Fractions are dropped: 101 per copy at 0.5 copies
            // gives 50.
            item.orderQuantity = std::int64_t(std::min(wanted, kBeyondAnyQuantity));
            // The class is bits 4 to 7 of kind, and classes 3 and 4 keep their exact quantity. For
            // the others a buy of 250 becomes (250 / 100 + 1) * 100 = 300, while 200 stays because
            // the remainder test skips full lots.
            const int securityClass = (snapshot->kind >> 4) & 0xF;
            // only buys are rounded up: in basket-defined mode the settings' direction says
            // nothing of the item, and a sell must never exceed the basket's quantity
            if (securityClass != 3 && securityClass != 4 && isBuy(item.direction) && item.orderQuantity % 100 != 0)
                item.orderQuantity = (item.orderQuantity / 100 + 1) * 100;
            // A fixed price is taken without the float offset and must already be in units of
            // 1/10000, so 12.34 is given as 123400.
            if (settings.priceType == kFixedPrice)
                item.orderPrice = std::int64_t(settings.fixedPrice);
            else
                item.orderPrice = CTZ_MarketManager::GetStockMarketPrice(
                    snapshot, resolvePriceType(settings.priceType, item.direction), settings.floatType, item.direction,
                    item.orderQuantity, 0.0, 0);
        } else {
            // Clears what an earlier pass left, so that orderItems skips the item and it adds
            // nothing to the total.
            item.orderQuantity = 0;
            item.orderPrice = 0;
        }
        // A price of 123400 and 300 shares add 12.34 * 300 = 3702.
        counts.totalAmount += double(item.orderPrice) / 10000.0 * double(item.orderQuantity);
        if (item.orderQuantity > 0)
            ++counts.withQuantity;
    }
    return int(items.size());
}

namespace {

std::string sampleCode(const char* code)
{
    // Makes a copy, unlike codeKey, so a SampleIndex kept by the caller holds no pointers into the
    // item list.
    return std::string(code, strnlen(code, sizeof(BasketItemRecord::code)));
}

} // namespace

bool CombTools::setSampleTraded(std::vector<BasketItemRecord>& items, const char* code, bool notTraded) const
{
    if (!code || !code[0])
        return false;
    for (BasketItemRecord& item : items) {
        if (std::strncmp(item.code, code, sizeof item.code) == 0) {
            item.takePart = notTraded ? 0 : 1;
            break;
        }
    }
    // Also true when no item has the code: the result tells only that a code was given.
    return true;
}

CombTools::SampleIndex CombTools::sampleIndex(const std::vector<BasketItemRecord>& items) const
{
    // The values are positions in the list, so the index has to be rebuilt after items are added,
    // removed or reordered.
    SampleIndex index;
    index.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        index.emplace(sampleCode(items[i].code), i);   // a later item of the same code is not the first
    return index;
}

bool CombTools::setSampleTraded(std::vector<BasketItemRecord>& items, const SampleIndex& index, const char* code,
                                bool notTraded) const
{
    if (!code || !code[0])
        return false;
    const auto found = index.find(sampleCode(code));
    // The bound keeps an index made from a longer list from writing past the end; it does not
    // notice a changed order.
    if (found != index.end() && found->second < items.size())
        items[found->second].takePart = notTraded ? 0 : 1;
    return true;
}

std::vector<ComEntrustItem> CombTools::orderItems(const std::vector<BasketItemRecord>& items,
                                                  const BasketOrderSettings& settings,
                                                  const std::function<int(const char*)>& marketOf,
                                                  std::int64_t fixedPrice) const
{
    std::vector<ComEntrustItem> orders;
    for (const BasketItemRecord& item : items) {
        // The quantity comes from priceBasketItems, so that pass must have run before.
        if (item.orderQuantity <= 0)
            continue;
        ComEntrustItem order;
        // The zeroes supply the terminator that strncpy may not write, and leave price at 0 for
        // every kind but the fixed one.
        std::memset(&order, 0, sizeof order);
        std::strncpy(order.code, item.code, sizeof order.code - 1);
        win32::copyGbk(order.name, int(sizeof order.name), item.name, int(sizeof item.name));
        // Asks with the order's copy of the code, which is terminated, whereas item.code may fill
        // all its 24 bytes.
        order.market = marketOf(order.code);
        order.direction = item.direction;
        order.quantity = item.orderQuantity;
        if (settings.priceType == kFixedPrice)
            order.price = fixedPrice;
        order.priceType = settings.priceType;
        order.floatType = settings.floatType;
        // An item unticked since the last pricing pass still has its quantity, so it is listed
        // here but marked as not traded.
        order.notTraded = item.takePart == 1 ? 0 : 1;
        orders.push_back(order);
    }
    return orders;
}

bool CombTools::conflictsWithPosition(const std::string& positionId, const std::vector<BasketItemRecord>& items) const
{
    char* records = nullptr;
    int count = 0;
    bool conflict = false;
    // If the query fails or gives no components there is nothing to compare, and the answer is no
    // conflict.
    if (TZ_COMPOS_GetAllComTradeInfo_1(ARB_POS_TYPE, positionId, &records, &count) && records && count > 0) {
        for (const BasketItemRecord& item : items) {
            if (item.takePart == 0)
                continue;
            // the first component of the code decides
            for (int i = 0; i < count; ++i) {
                ComTradeInfoRecord component;
                std::memcpy(&component, records + std::size_t(i) * sizeof component, sizeof component);
                if (std::strncmp(component.code, item.code, sizeof component.code) != 0)
                    continue;
                conflict = conflict || component.direction != item.direction;
                break;
            }
        }
    }
    TZ_COMPOS_ReleasePtr(&records, 1);
    return conflict;
}

std::vector<ArbPositionRecord> CombTools::openPositions() const
{
    char* records = nullptr;
    int count = 0;
    std::vector<ArbPositionRecord> open;
    if (TZ_COMPOS_GetAllArbPosInfoByType_1(ARB_POS_TYPE, 0, &records, &count) && records && count > 0) {
        // Sorts the manager's buffer in place before the copying, so the returned vector takes
        // over that order.
        CombModule::sorter().TZ_qSort(records, count, int(sizeof(ArbPositionRecord)), 14, 0, 0);
        for (int i = 0; i < count; ++i) {
            ArbPositionRecord record;
            std::memcpy(&record, records + std::size_t(i) * sizeof record, sizeof record);
            // Status 3 (opening finished) is kept, 4 (closing begun) is dropped.
            if (record.status < kClosingStatus)
                open.push_back(record);
        }
    }
    TZ_COMPOS_ReleasePtr(&records, 1);
    return open;
}

bool CombTools::isClosingPosition(const std::string& positionId) const
{
    if (positionId.empty())
        return false;
    ArbPositionRecord record;
    std::memset(&record, 0, sizeof record);
    // Status is read only after a successful query, so an unknown position gives false just as an
    // open one does.
    return TZ_COMPOS_GetArbPosInfoByIdentify(ARB_POS_TYPE, positionId, reinterpret_cast<char*>(&record))
        && record.status >= kClosingStatus;
}

const char* CombTools::combinationOf(const std::string& positionId, const CTZTradeAccountEntry* account,
                                     std::string& comId) const
{
    char* records = nullptr;
    int count = 0;
    const bool found =
        TZ_COMPOS_GetAllComInfoByType_1(ARB_POS_TYPE, positionId, 1, &records, &count) && records && count > 0;
    // The id is copied before the release below, because records points into the buffer being
    // released.
    if (found)
        comId.assign(records, strnlen(records, sizeof(ComInfoRecord::id)));
    TZ_COMPOS_ReleasePtr(&records, 1);
    if (found)
        return nullptr;
    // The account is set on the combination by its id, so the creation has to come first.
    if (!TZ_COMPOS_CreateCom(ARB_POS_TYPE, positionId, 1, comId, std::string()))
        return "创建头寸组合失败！";
    if (!TZ_COMPOS_SetComAccount(ARB_POS_TYPE, positionId, comId, account))
        return "设置账户信息失败！";
    return nullptr;
}

const CombTools& combTools()
{
    static const CombTools tools;
    return tools;
}

} // namespace comb
