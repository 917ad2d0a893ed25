#pragma once

#include "include/ETFRecords.h"
#include <QMetaType>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

// Records of the ETF module's market side and the trade-side label of a basket position.
// Integer prices and money values are x 10000, texts NUL-terminated GBK unless said otherwise.

#pragma pack(push, 1)

// One row of the ETF monitor list, as the market worker emits it.
struct ETFMonitor
{
    std::uint8_t  rowFlag;                // 0 from the worker; the list may mark its own rows
    char          code[24];
    char          name[32];
    std::int32_t  market;                 // 0 Shenzhen, 1 Shanghai
    double        premiumRate;            // percent; 0 when iopv is 0
    std::uint32_t lastPrice;              // the previous close while the ETF has not traded
    std::int32_t  iopv;
    double        change;                 // yuan; 0 when not traded
    double        changePercent;
    std::int64_t  volume;
    std::int32_t  bidPrice1;
    std::int32_t  askPrice1;
    double        minCreationValue;       // "最小申赎值"
    double        etfPremiumBookValue;    // "ETF溢价盘口市值"
    double        stockPremiumBookValue;  // "成份股溢价盘口市值"
    double        premiumFee;             // "溢价预期费用"
    double        premiumProfit;          // "E溢价利润"
    double        etfDiscountBookValue;   // "ETF折价盘口市值"
    double        stockDiscountBookValue; // "成份股折价盘口市值"
    double        discountFee;            // "折价预期费用"
    double        discountProfit;         // "E折价利润"
    double        cashReplaceEffect;      // "现金替代影响"
    std::int32_t  arbitrageable;          // 0: both profits are 0 and shown as "-"
};

// One row of the basket (constituent) table.
struct BasketListInfo
{
    char         code[24];
    char         name[32];
    std::int32_t componentQty;            // shares per creation unit, "样本数量"
    char         cashFlag;                // '0' to '8', the list's cash-substitution flag
    std::int64_t lastPrice;
    std::int64_t preClosePrice;
    std::int32_t priceStatus;             // 0 normal, 1 limit up, 2 limit down, 3 suspended, -1 unknown
    double       changePercent;
    std::uint8_t excluded;
    std::int32_t quoteTime;               // hhmmssmmm
    std::int32_t buyPriceFixed;           // 0 follow the book, 1 fixed, 2 no own setting
    std::int32_t buyPriceType;            // PRICETYPE in force
    std::int64_t buyQty;
    std::int64_t buyPrice;
    std::int64_t buyDepthPercent;         // percent x 100; 10000 sufficient, -1 no book
    double       creationReplaceAmount;
    std::int32_t sellPriceFixed;
    std::int32_t sellPriceType;
    std::int64_t sellQty;
    std::int64_t sellPrice;
    std::int64_t sellDepthPercent;
    std::int64_t keepQty;                 // "保留"
    double       redemptionReplaceAmount;
    std::int64_t holdQty;                 // "持股数"
    std::int64_t usableQty;               // "可用数"
    std::int64_t stockUsedQty;            // "使用库存"
    std::int64_t redeemableQty;           // "可申赎数"
    double       mustCashAmount;          // "必须现金替代"
    double       cashReplaceEffect;       // "现金替代影响"
    double       componentValue;          // "成份股市值"
    std::int64_t bidVolume;               // "买盘数量"
    std::int64_t askVolume;               // "卖盘数量"
    std::uint8_t untraded;                // "不交易"
};

// The basket-wide settings of the basket pane; a default record is what the pane starts with.
struct UiBasketSet
{
    std::int32_t units = 1;               // creation units, "单位"
    std::uint8_t useStock = 0;            // "使用库存"
    std::uint8_t sellByUsable = 1;        // "按可用卖"
    std::uint8_t noBuyLimitDown = 0;      // "跌停不买"
    std::uint8_t noSellLimitUp = 0;       // "涨停不卖"
    std::int32_t buyPriceType = 23;       // automatic order-book level
    std::int32_t buyFloatTicks = 0;
    std::int32_t sellPriceType = 23;
    std::int32_t sellFloatTicks = 0;
    std::int8_t  roundMode = 1;           // 1 round up, -1 round down
    std::uint8_t sellShare = 1;           // 1 all, 2 half, 3 a third
    float        sellRatio = 1.0f;        // 1.0, 0.5 or 0.33333334
};

// The basket-wide order settings of one side (0 buy, 1 sell).
struct BasketSideSet
{
    std::int32_t priceType;
    std::int32_t floatTicks;
    std::int32_t useStock;
    std::int32_t limitRule;
    double       ratio;
    std::int32_t roundUp;
};

// One side of a constituent's own order settings.
struct StockTradeSideSet
{
    std::uint8_t isSet;                   // 0: the side follows the basket-wide settings
    std::int32_t priceMode;               // 0 follow the book, 1 specified price, 2 basket choice
    std::int32_t priceType;               // -1 in specified-price mode
    std::int32_t floatTicks;
    std::int64_t price;                   // specified price; 0 in follow mode
    std::uint8_t useStock;                // buy "使用库存", sell "按可用卖"
    std::uint8_t limitRule;               // buy "跌停不买", sell "涨停不卖"
};

struct StockTradeSet
{
    char              code[24];
    StockTradeSideSet buy;
    StockTradeSideSet sell;
};

// Label of a combination position opened by a basket order: UTF-8 caption and side.
struct BasketBuySell
{
    char         name[32];                // "买"/"卖", ETF code, "×", units (at most 31 bytes)
    std::int32_t side;                    // 0 buy, 1 sell
};

// The cost of a basket or ETF sell as the basket pane reports it; carried whole, its fields
// are read by nobody in the module.
struct CostRecord
{
    char data[309];
};

#pragma pack(pop)

static_assert(sizeof(ETFMonitor) == 193);
static_assert(offsetof(ETFMonitor, market) == 57);
static_assert(offsetof(ETFMonitor, arbitrageable) == 189);
static_assert(sizeof(BasketListInfo) == 255);
static_assert(offsetof(BasketListInfo, lastPrice) == 61);
static_assert(offsetof(BasketListInfo, buyPriceType) == 98);
static_assert(offsetof(BasketListInfo, sellPriceType) == 138);
static_assert(offsetof(BasketListInfo, untraded) == 254);
static_assert(sizeof(UiBasketSet) == 30);
static_assert(offsetof(UiBasketSet, roundMode) == 24);
static_assert(sizeof(BasketSideSet) == 28);
static_assert(sizeof(StockTradeSideSet) == 23);
static_assert(sizeof(StockTradeSet) == 70);
static_assert(offsetof(StockTradeSet, sell) == 47);
static_assert(sizeof(BasketBuySell) == 36);
static_assert(sizeof(CostRecord) == 309);

// The working record of one constituent while the basket is computed.
struct StruETFGridData
{
    std::map<int, BasketSideSet> sideSets;   // 0 buy, 1 sell
    std::int64_t lastPrice = 0;
    std::int64_t preClosePrice = 0;
    std::int32_t priceStatus = -1;
    double       changePercent = 0;
    std::uint8_t excluded = 0;
    std::int32_t quoteTime = 0;
    std::int32_t buyPriceFixed = 2;
    std::int64_t buyQty = 0;
    std::int64_t buyPrice = 0;
    std::int64_t buyDepthPercent = 0;
    double       creationReplaceAmount = 0;
    std::int32_t sellPriceFixed = 2;
    std::int64_t sellQty = 0;
    std::int64_t sellPrice = 0;
    std::int64_t sellDepthPercent = 0;
    std::int64_t keepQty = 0;
    double       redemptionReplaceAmount = 0;
    std::int64_t holdQty = 0;
    std::int64_t usableQty = 0;
    std::int64_t stockUsedQty = 0;
    std::int64_t redeemableQty = 0;
    double       mustCashAmount = 0;
    double       cashReplaceEffect = 0;
    double       componentValue = 0;
    std::int64_t bidVolume = 0;
    std::int64_t askVolume = 0;
};

// One ETF in memory: its list head and its constituents in list order. Empty: zero head, no
// constituents.
struct EtfFullInfo
{
    CTZMD_struETFRedemptionHead head{};
    std::vector<CTZMD_struETFRedemptionCodeList> components;
};

Q_DECLARE_METATYPE(ETFMonitor)
Q_DECLARE_METATYPE(BasketListInfo)
Q_DECLARE_METATYPE(UiBasketSet)
Q_DECLARE_METATYPE(BasketBuySell)
Q_DECLARE_METATYPE(CostRecord)
