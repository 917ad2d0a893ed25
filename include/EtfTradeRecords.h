#pragma once

#include <cstddef>
#include <cstdint>

// The component orders handed to the combination store are its own item records.
#include "platform/portfoliostore/CompositionRecords.h"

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
static_assert(offsetof(ComEntrustItem, notTraded) == 89);
static_assert(offsetof(ComEntrustItem, afterRedeem) == 106);
static_assert(offsetof(ComEntrustItem, reserved107) == 107);
