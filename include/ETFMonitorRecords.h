#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// One ETF in the code list of an ETF arbitrage monitor request or copy-out (data type 6302), stride 28.
struct MonitorCodeRecord
{
    std::int32_t  market;              // TZ_ENUM_MARKET
    char          code[24];            // zero-terminated
};

// The arbitrage figures of one ETF (data type 6302), in arrays of stride 140. Amounts in the
// market-data API's integer unit (1/10000 yuan).
struct CTZDCM_struETFArbMonitorData
{
    std::int32_t  market;              // TZ_ENUM_MARKET; 0 when the ETF is not registered
    std::int32_t  date;                // yyyymmdd
    std::int32_t  time;                // hhmmssmmm
    char          code[24];            // at most 23 characters
    char          name[32];            // GBK; empty when the ETF is not registered
    std::int64_t  premiumEtfValue;     // ETF order-book market value, premium side
    std::int64_t  premiumBasketValue;  // component order-book market value, premium side
    std::int64_t  premiumCost;         // expected cost of a premium arbitrage
    std::int64_t  premiumProfit;       // expected profit of a premium arbitrage
    std::int64_t  discountEtfValue;    // ETF order-book market value, discount side
    std::int64_t  discountBasketValue; // component order-book market value, discount side
    std::int64_t  discountCost;        // expected cost of a discount arbitrage
    std::int64_t  discountProfit;      // expected profit of a discount arbitrage
    std::int64_t  ninthFigure;         // the API's ninth figure, copied unnamed
};
#pragma pack(pop)

static_assert(sizeof(MonitorCodeRecord) == 28);
static_assert(offsetof(MonitorCodeRecord, code) == 4);

static_assert(sizeof(CTZDCM_struETFArbMonitorData) == 140);
static_assert(offsetof(CTZDCM_struETFArbMonitorData, date) == 4);
static_assert(offsetof(CTZDCM_struETFArbMonitorData, time) == 8);
static_assert(offsetof(CTZDCM_struETFArbMonitorData, code) == 12);
static_assert(offsetof(CTZDCM_struETFArbMonitorData, name) == 36);
static_assert(offsetof(CTZDCM_struETFArbMonitorData, premiumEtfValue) == 68);
static_assert(offsetof(CTZDCM_struETFArbMonitorData, discountEtfValue) == 100);
static_assert(offsetof(CTZDCM_struETFArbMonitorData, ninthFigure) == 132);
