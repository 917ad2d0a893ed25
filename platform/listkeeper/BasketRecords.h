#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// One stored basket as TZMGR_GetBasketList hands it out (stride 172). The caller gives the
// whole entry back to the other calls, which find the basket by its id.
struct BasketEntry
{
    std::int32_t basketId;      // the basket's number in the basket file, unique, from 1
    std::int32_t flags;         // BASKET_FLAG_*
    std::int32_t itemCount;
    std::int32_t typeCount;     // distinct market types of the items (TZMGR_GetMarketType)
    char         reserved16[8];
    char         name[64];      // GBK, NUL-terminated
    char         reserved88[84];
};

// One item of a basket as TZMGR_GetBasketDetail hands it out (stride 256); the spreadsheet
// import of the combination module produces the same layout.
struct BasketDetailRecord
{
    char         code[24];      // at most 23 characters
    char         name[36];      // GBK, NUL-terminated
    std::int64_t quantity;      // shares per copy of the basket
    std::int32_t market;        // TZ_ENUM_MARKET
    std::int32_t marketType;    // BASKET_MARKET_* of the item
    std::int32_t reserved76;    // always -1, as every producer of the record writes it
    std::int32_t direction;     // 0 buy, 1 sell, -1 none; above 1 the basket cannot be ordered
    char         reserved84[172];
};
#pragma pack(pop)

static_assert(sizeof(BasketEntry) == 172);
static_assert(offsetof(BasketEntry, name) == 24);
static_assert(sizeof(BasketDetailRecord) == 256);
static_assert(offsetof(BasketDetailRecord, name) == 24);
static_assert(offsetof(BasketDetailRecord, quantity) == 60);
static_assert(offsetof(BasketDetailRecord, reserved76) == 76);
static_assert(offsetof(BasketDetailRecord, direction) == 80);

constexpr int BASKET_ENTRY_SIZE = 172;
constexpr int BASKET_DETAIL_SIZE = 256;

// The basket carries a direction per item; without it the trading window decides.
constexpr std::int32_t BASKET_FLAG_OWN_DIRECTIONS = 0x1;

// Directions of an item.
constexpr std::int32_t BASKET_DIRECTION_NONE = -1;
constexpr std::int32_t BASKET_DIRECTION_BUY = 0;
constexpr std::int32_t BASKET_DIRECTION_SELL = 1;

// Market types of TZMGR_GetMarketType. Only 100 can be traded by the combination module.
constexpr std::int32_t BASKET_MARKET_STOCK = 100;    // Shanghai and Shenzhen shares and funds (ETFs)
constexpr std::int32_t BASKET_MARKET_BOND = 101;     // Shanghai and Shenzhen convertible bonds
constexpr std::int32_t BASKET_MARKET_INDEX = 102;    // indices: no orders at all
constexpr std::int32_t BASKET_MARKET_FUTURE = 103;
constexpr std::int32_t BASKET_MARKET_OPTION = 104;
constexpr std::int32_t BASKET_MARKET_HKSTOCK = 105;  // Hong Kong shares
constexpr std::int32_t BASKET_MARKET_UNKNOWN = 199;  // not in the code table when it was entered
