#pragma once

#include "include/AnswerHead.h"

// The constant records whose address every WM_MARKET_ANSWER carries: one per data type, made
// on first use and kept for the life of the process, so that a message still queued after its
// maintainer or server was deleted never points into freed memory.
class MarketNotifyRecords
{
public:
    // The record {size 237, data type, result, all else 0} of that data type: result 0 tells
    // of new data, -1 that a request failed.
    static const AnswerHead* ForDataType(int dataType, int result = 0);
};
