#pragma once

#include "platform/portfoliostore/CompositionRecords.h"
#include "spreadbook/common/CombRecords.h"
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

struct CTZDCM_struStockMarketData;
struct CTZTradeAccountEntry;
struct CTZStockAnsFun0302;

namespace comb {

// Counters of one pricing pass; the pass only adds to them.
struct BasketPricingCounts
{
    int matched = 0;
    int limitUp = 0;
    int limitDown = 0;
    int suspended = 0;
    int withQuantity = 0;
    double totalAmount = 0.0;
};

// The stateless operations that turn order choices into trade codes and price basket items
// against snapshots and holdings. One instance serves the whole module.
class CombTools
{
public:
    // Direction list index (or a basket detail's 0/1) to 1 buy, 2 sell; -1 else.
    int directionFromIndex(int index) const;
    // 2 for 1 or 11, 1 for 2 or 12, else -1.
    int oppositeDirection(int direction) const;
    int priceTypeFromIndex(int index) const;
    int floatTypeFromIndex(int index) const;
    // The level of the counterparty kind (25) for a direction: ask one for a buy, bid one
    // for a sell, -1 for anything else; any other kind is returned as it is.
    int resolvePriceType(int priceType, int direction) const;
    // The order price of a stock (kind 24 is left to the caller).
    std::int64_t stockOrderPrice(const CTZDCM_struStockMarketData* snapshot, const BasketOrderSettings& settings,
                                 std::int64_t quantity, int direction) const;
    // True when one basket detail (256-byte records) has a direction above 1.
    bool basketHasUnorderableItem(const char* details, int count) const;
    // Prices the items in place; returns the item count. Items without a snapshot keep their
    // fields. Only items whose own direction is buy are rounded up to whole lots of 100.
    int priceBasketItems(std::vector<BasketItemRecord>& items, CTZDCM_struStockMarketData* const* snapshots,
                         int snapshotCount, const CTZStockAnsFun0302* holdings, int holdingCount,
                         BasketOrderSettings settings, BasketPricingCounts& counts) const;

    // The first item with exactly that code takes part or not; false (nothing changed) for an
    // empty code, so that the caller does not recalculate for nothing.
    bool setSampleTraded(std::vector<BasketItemRecord>& items, const char* code, bool notTraded) const;
    // The first item of each code, for a run of marks over many items (a press on the check
    // header): each mark then finds its item at once instead of searching the list.
    using SampleIndex = std::unordered_map<std::string, std::size_t>;
    SampleIndex sampleIndex(const std::vector<BasketItemRecord>& items) const;
    bool setSampleTraded(std::vector<BasketItemRecord>& items, const SampleIndex& index, const char* code,
                         bool notTraded) const;
    // One order item per item with an order quantity above 0, in item order, with the
    // settings' price kind and offset; marketOf gives the market of a code (-1 unknown) and
    // fixedPrice goes with the specified-price kind only.
    std::vector<ComEntrustItem> orderItems(const std::vector<BasketItemRecord>& items,
                                           const BasketOrderSettings& settings,
                                           const std::function<int(const char*)>& marketOf,
                                           std::int64_t fixedPrice = 0) const;
    // True when an item that takes part would trade a code of the position in the other
    // direction than the position opened it; codes new to the position are not compared.
    bool conflictsWithPosition(const std::string& positionId, const std::vector<BasketItemRecord>& items) const;
    // The positions that still take orders (status below closing), in the position list's order.
    std::vector<ArbPositionRecord> openPositions() const;
    // True when the position is known and in a closing phase (its status, at 312 of its record).
    bool isClosingPosition(const std::string& positionId) const;
    // The position's first combination, or a new one on the given fund account when it has
    // none; null when found or made, else the notice of the step that failed.
    const char* combinationOf(const std::string& positionId, const CTZTradeAccountEntry* account,
                              std::string& comId) const;

    // The first status of a position that takes no more orders (closing, closed).
    static constexpr int kClosingStatus = 4;

    static bool isBuy(int direction) { return direction == 1 || direction == 11; }
    static bool isSell(int direction) { return direction == 2 || direction == 12; }
};

// The module's one instance.
const CombTools& combTools();

} // namespace comb
