#pragma once

#include <cstddef>
#include <cstdint>

// Records of the ETF module's trade worker that other libraries read: the lines of a window's
// operation log and the component orders handed to the combination store.

#pragma pack(push, 1)

// One line of a module window's operation log.
struct TradeLogRecord
{
    std::int32_t date;        // yyyymmdd
    std::int32_t time;        // hhmmssmmm
    char         text[256];   // UTF-8, NUL-terminated, at most 255 bytes
    std::int32_t logId;       // the module's window id, 20101
    std::int32_t kind;        // 2 sent orders, cancels and order errors, 4 user operations, 7 answers
};

// One component order of a basket position opened in the combination store. Bytes not named
// are zero.
struct ComEntrustItem
{
    char         code[24];        // at most 23 characters
    char         name[32];        // at most 31 characters
    std::int32_t market;          // 56 TZ_ENUM_MARKET
    std::int32_t direction;       // 60 1 buy, 2 sell
    std::int64_t quantity;        // 64 shares
    std::int64_t price;           // 72 fixed price x 10000, else 0
    std::int32_t priceType;       // 80 board level; 24 with a fixed price
    std::int32_t floatType;       // 84 price offset in ticks
    char         reserved88;      // 88
    std::int32_t reserved89;      // 89 always 0
    char         reserved93[13];  // 93
    char         afterRedeem;     // 106 1 when the order sells the shares of a redemption
    char         reserved107;     // 107 always 0
    char         reserved108[128];
};

#pragma pack(pop)

static_assert(sizeof(TradeLogRecord) == 272);
static_assert(offsetof(TradeLogRecord, text) == 8);
static_assert(offsetof(TradeLogRecord, logId) == 264);
static_assert(offsetof(TradeLogRecord, kind) == 268);
static_assert(sizeof(ComEntrustItem) == 236);
static_assert(offsetof(ComEntrustItem, market) == 56);
static_assert(offsetof(ComEntrustItem, quantity) == 64);
static_assert(offsetof(ComEntrustItem, price) == 72);
static_assert(offsetof(ComEntrustItem, priceType) == 80);
static_assert(offsetof(ComEntrustItem, floatType) == 84);
static_assert(offsetof(ComEntrustItem, reserved89) == 89);
static_assert(offsetof(ComEntrustItem, afterRedeem) == 106);
static_assert(offsetof(ComEntrustItem, reserved107) == 107);
