#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// Head of every answer message (WM_TRADE_ANSWER, WM_MARKET_ANSWER, speed-test results): the
// first message parameter points to one. Receivers copy the 237 bytes at once and never
// write to them; a market-data maintainer posts the address of its own constant head.
struct AnswerHead
{
    std::int32_t size;            // 237
    char         reserved4[4];
    std::int32_t id;              // TZ_ENUM_DATATYPE of a market answer, function id (110200 ...) of a trade answer
    char         reserved12;
    std::int64_t requestKey;      // key of the trade request; 0 on the market side
    std::int32_t result;          // 0 success
    char         failText[128];   // GBK failure text of a failed answer, NUL-terminated
    char         reserved153[84];
};
#pragma pack(pop)

// The market-data library's name for the same record.
using MarketAnswerHead = AnswerHead;

constexpr std::int32_t ANSWER_HEAD_SIZE = 237;

static_assert(sizeof(AnswerHead) == ANSWER_HEAD_SIZE);
static_assert(offsetof(AnswerHead, size) == 0);
static_assert(offsetof(AnswerHead, id) == 8);
static_assert(offsetof(AnswerHead, requestKey) == 13);
static_assert(offsetof(AnswerHead, result) == 21);
static_assert(offsetof(AnswerHead, failText) == 25);
static_assert(offsetof(AnswerHead, reserved153) == 153);
