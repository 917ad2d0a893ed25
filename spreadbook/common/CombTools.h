#pragma once

#include "spreadbook/common/CombRecords.h"
#include <cstdint>
#include <vector>

struct CTZDCM_struStockMarketData;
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

    static bool isBuy(int direction) { return direction == 1 || direction == 11; }
    static bool isSell(int direction) { return direction == 2 || direction == 12; }
};

// The module's one instance.
const CombTools& combTools();

} // namespace comb
