#pragma once

#include "SimTypes.h"
#include <cstdint>
#include <string>

namespace sim {

// Fill status characters.
constexpr char kFillNormal = '0';     // 普通成交
constexpr char kFillCancel = '1';     // 撤单成交: the cancelled quantity of an order
constexpr char kFillRejected = '2';   // 废单成交

// One fill of an account's order (a cancel or rejection is a fill record too).
struct Fill
{
    std::int64_t fillNo = 0;      // 1, 2, ... within the broker's day
    std::int64_t orderNo = 0;
    std::string contractNo;
    std::string account;
    std::string holderId;
    int exchange = 0;
    std::string code;
    int market = -1;
    std::string name;             // UTF-8
    int tradeType = 0;
    char offset = '0';
    char status = kFillNormal;
    std::int64_t price = 0;       // x10000
    std::int64_t quantity = 0;    // filled quantity (cancel fills: 0)
    std::int64_t cancelledQty = 0;// cancel and rejection fills
    double amount = 0;
    double fee = 0;
    int date = 0;
    int time = 0;                 // hhmmss
    std::string clientRef;
};

} // namespace sim
