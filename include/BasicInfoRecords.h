#pragma once

#include <cstddef>
#include <cstdint>

// Basic information of the four markets as the market-data library hands it out
// (TZ_DCMarketGetMaintianData with 1036 stock, 1037 futures, 1032 options, 1035 Hong Kong).
// Texts are NUL-terminated within their width, GBK; prices as the market-data API gives them
// (doubles in the currency, "X" fields in 1/10000).

#pragma pack(push, 1)
struct CTZDCM_StockBasicInfoData
{
    std::int32_t market;              // TZ_ENUM_MARKET
    std::int32_t securityType;        // the code table's security kind
    std::int32_t decimals;            // price decimals
    std::int32_t listDate;            // yyyymmdd
    char         exchange[16];        // "SZSE", "SSE"
    char         code[16];
    char         name[32];            // short name
    char         board[16];           // "主板", "创业板", "科创板", "指数", "基金", "债券"
    char         currency[8];         // "CNY"
    char         status[4];           // "N" trading, "S" suspended
    char         dayTrade[4];         // "1" when shares bought today may be sold today
    double       prevClose;
    std::int32_t lotSize;             // buy quantity step
    double       tickSize;
    std::int64_t minQty;              // least quantity of one buy order
    std::int32_t limitType;           // 1 price limits apply, 0 none
    std::int64_t buyQtyFloor;         // the quantity a buy must reach (STAR checks)
    std::int64_t maxMarketQty;        // largest quantity of one market order
    std::int64_t minLimitBuyQty;      // least quantity of one limit-order buy
    std::int64_t maxLimitBuyQty;      // largest quantity of one limit-order buy
    std::int32_t suspended;           // 1 no trading today
    double       priceTick;           // the price tick in yuan
    char         priceLimitFlag;      // 'P' no price limits (board limits 9999.99 / 0.01), 'N' limits apply
    std::uint32_t highProtectPrice;   // x10000, the highest protection price of a market order
    std::uint32_t lowProtectPrice;    // x10000, the lowest protection price of a market order
    double       limitRatio;          // 0.10, 0.20; 0 without limits
    double       conversionPrice;     // convertible bonds; else 0
    char         marketOrderAllowed;  // 'Y' / 'N'
    char         starFlag;            // 'Y' for the STAR market
    // Convertible bonds: the stock. Shares: the first byte is the limit-rule code, 10 or 17
    // when the day's limits are derived from the previous close (new listings), else 0.
    char         underlyingCode[24];
    std::int64_t minMarketBuyQty;     // least quantity of one market-order buy
    std::int64_t maxMarketBuyQty;     // largest quantity of one market-order buy
    std::int64_t limitDownX;
    std::int64_t tickSizeX;
    std::int32_t multiplier;          // 1
    // 'Y' / 'N' each: not yet profitable, voting-rights difference, registration-based
    // listing, agreement-control structure.
    char         flags[4];
    char         fullName[32];
    char         category[8];         // "A股", "指数", "ETF", "可转债"
};

struct CTZDCM_FutureBasicInfoData
{
    char         code[32];            // contract code
    std::int32_t market;              // as the API numbers it
    char         name[32];            // contract short name
    char         exchange[32];        // "CFFEX", "SHFE", "CZCE", "DCE"
    char         product[32];         // "IF", "cu"
    char         productClass;        // '1' futures
    std::int32_t expiryDate;          // yyyymmdd, last trading day
    std::int32_t deliveryYear;
    std::int32_t deliveryMonth;
    std::int32_t maxMarketQty;
    std::int32_t minMarketQty;
    std::int32_t maxLimitQty;
    std::int32_t minLimitQty;
    double       tickSize;
    std::int32_t multiplier;
    std::int32_t tradingDate;
    std::int32_t startDeliveryDate;
    std::int32_t endDeliveryDate;
    std::int32_t prevOpenInterest;
    char         lifePhase;           // '1' trading
    std::int32_t isTrading;
    char         positionType;
    char         positionDateType;
    double       longMarginRatio;
    double       shortMarginRatio;
    char         marginAlgorithm;
    char         underlying[32];
    double       strikePrice;
    char         optionsType;
    double       underlyingMultiple;
    char         combinationType;
    std::int32_t prevSettleX;         // x10000
    std::int32_t limitUpX;
    std::int32_t limitDownX;
    char         exchangeInstId[16];
    char         dayTrade;            // '1' T+0
};

struct CTZDCM_OptionBasicInfoData
{
    char         code[16];            // contract code
    char         tradingCode[24];     // "510050C2406M02500"
    char         name[24];            // contract short name
    char         underlyingType[8];   // "EBS"
    char         underlyingCode[16];
    char         exerciseType[4];     // "E" European
    char         callPut;             // 'C' / 'P'
    char         adjustFlag;          // 'N' not adjusted
    std::int32_t multiplier;
    std::int32_t strikeX;             // x10000
    std::int32_t listDate;
    std::int32_t expiryDate;
    std::int32_t exerciseDate;
    std::int32_t deliveryDate;
    std::int32_t underlyingMarket;
    std::int32_t lotSize;
    char         priceLimitType;      // 'N' limits apply
    double       marginUnit;
    std::int32_t minLimitQty;
    std::int32_t maxLimitQty;
    std::int32_t minMarketQty;
    char         status;              // '0' trading
    std::int32_t limitUpX;            // limit-up price x10000
    std::int32_t limitDownX;          // limit-down price x10000
    double       prevSettle;
    double       underlyingPrevClose;
    double       tickSize;
    std::int32_t maxMarketQty;
    std::int32_t prevOpenInterest;
    std::int32_t volatilityX;         // x10000
    std::int32_t reserved192[7];
    char         monthCode[8];        // "2406"
    std::int32_t tradingDate;
    std::int32_t market;              // TZ_ENUM_MARKET
    std::int32_t securityType;
};

struct CTZDCM_HKStockBasicInfoData
{
    std::int32_t market;              // TZ_ENUM_MARKET
    std::int32_t securityType;
    char         code[8];
    char         board[8];            // "MAIN"
    char         name[24];
    char         shortName[16];
    char         fullName[42];
    char         currency[8];         // "HKD"
    char         segment[8];          // "MAIN"
    char         kind[8];             // "EQTY"
    char         status[4];           // "N" / "S"
    std::int32_t decimals;
    double       prevClose;           // HKD
    char         shortSell[4];        // "N"
    double       tickSize;            // at the previous close
    std::int32_t listDate;
    std::int32_t roundLot;            // the value TZ_GetHKStockRoundLot returns
    std::int32_t shortSellFlag;
    char         remark[50];
    char         isin[12];
    char         szConnect;           // non-zero: tradable through the Shenzhen-Hong Kong connect
    char         shConnect;           // non-zero: tradable through the Shanghai-Hong Kong connect
    char         tradeClass[6];
};
#pragma pack(pop)

static_assert(sizeof(CTZDCM_StockBasicInfoData) == 319);
static_assert(offsetof(CTZDCM_StockBasicInfoData, exchange) == 16);
static_assert(offsetof(CTZDCM_StockBasicInfoData, code) == 32);
static_assert(offsetof(CTZDCM_StockBasicInfoData, name) == 48);
static_assert(offsetof(CTZDCM_StockBasicInfoData, board) == 80);
static_assert(offsetof(CTZDCM_StockBasicInfoData, currency) == 96);
static_assert(offsetof(CTZDCM_StockBasicInfoData, status) == 104);
static_assert(offsetof(CTZDCM_StockBasicInfoData, dayTrade) == 108);
static_assert(offsetof(CTZDCM_StockBasicInfoData, prevClose) == 112);
static_assert(offsetof(CTZDCM_StockBasicInfoData, lotSize) == 120);
static_assert(offsetof(CTZDCM_StockBasicInfoData, tickSize) == 124);
static_assert(offsetof(CTZDCM_StockBasicInfoData, minQty) == 132);
static_assert(offsetof(CTZDCM_StockBasicInfoData, limitType) == 140);
static_assert(offsetof(CTZDCM_StockBasicInfoData, buyQtyFloor) == 144);
static_assert(offsetof(CTZDCM_StockBasicInfoData, maxMarketQty) == 152);
static_assert(offsetof(CTZDCM_StockBasicInfoData, minLimitBuyQty) == 160);
static_assert(offsetof(CTZDCM_StockBasicInfoData, maxLimitBuyQty) == 168);
static_assert(offsetof(CTZDCM_StockBasicInfoData, suspended) == 176);
static_assert(offsetof(CTZDCM_StockBasicInfoData, priceTick) == 180);
static_assert(offsetof(CTZDCM_StockBasicInfoData, priceLimitFlag) == 188);
static_assert(offsetof(CTZDCM_StockBasicInfoData, highProtectPrice) == 189);
static_assert(offsetof(CTZDCM_StockBasicInfoData, lowProtectPrice) == 193);
static_assert(offsetof(CTZDCM_StockBasicInfoData, limitRatio) == 197);
static_assert(offsetof(CTZDCM_StockBasicInfoData, conversionPrice) == 205);
static_assert(offsetof(CTZDCM_StockBasicInfoData, marketOrderAllowed) == 213);
static_assert(offsetof(CTZDCM_StockBasicInfoData, starFlag) == 214);
static_assert(offsetof(CTZDCM_StockBasicInfoData, underlyingCode) == 215);
static_assert(offsetof(CTZDCM_StockBasicInfoData, minMarketBuyQty) == 239);
static_assert(offsetof(CTZDCM_StockBasicInfoData, maxMarketBuyQty) == 247);
static_assert(offsetof(CTZDCM_StockBasicInfoData, limitDownX) == 255);
static_assert(offsetof(CTZDCM_StockBasicInfoData, tickSizeX) == 263);
static_assert(offsetof(CTZDCM_StockBasicInfoData, multiplier) == 271);
static_assert(offsetof(CTZDCM_StockBasicInfoData, flags) == 275);
static_assert(offsetof(CTZDCM_StockBasicInfoData, fullName) == 279);
static_assert(offsetof(CTZDCM_StockBasicInfoData, category) == 311);

static_assert(sizeof(CTZDCM_FutureBasicInfoData) == 292);
static_assert(offsetof(CTZDCM_FutureBasicInfoData, market) == 32);
static_assert(offsetof(CTZDCM_FutureBasicInfoData, name) == 36);
static_assert(offsetof(CTZDCM_FutureBasicInfoData, exchange) == 68);
static_assert(offsetof(CTZDCM_FutureBasicInfoData, product) == 100);
static_assert(offsetof(CTZDCM_FutureBasicInfoData, productClass) == 132);
static_assert(offsetof(CTZDCM_FutureBasicInfoData, expiryDate) == 133);
static_assert(offsetof(CTZDCM_FutureBasicInfoData, deliveryYear) == 137);
static_assert(offsetof(CTZDCM_FutureBasicInfoData, tickSize) == 161);
static_assert(offsetof(CTZDCM_FutureBasicInfoData, multiplier) == 169);
static_assert(offsetof(CTZDCM_FutureBasicInfoData, lifePhase) == 189);
static_assert(offsetof(CTZDCM_FutureBasicInfoData, isTrading) == 190);
static_assert(offsetof(CTZDCM_FutureBasicInfoData, positionType) == 194);
static_assert(offsetof(CTZDCM_FutureBasicInfoData, positionDateType) == 195);
static_assert(offsetof(CTZDCM_FutureBasicInfoData, longMarginRatio) == 196);
static_assert(offsetof(CTZDCM_FutureBasicInfoData, shortMarginRatio) == 204);
static_assert(offsetof(CTZDCM_FutureBasicInfoData, marginAlgorithm) == 212);
static_assert(offsetof(CTZDCM_FutureBasicInfoData, underlying) == 213);
static_assert(offsetof(CTZDCM_FutureBasicInfoData, strikePrice) == 245);
static_assert(offsetof(CTZDCM_FutureBasicInfoData, optionsType) == 253);
static_assert(offsetof(CTZDCM_FutureBasicInfoData, underlyingMultiple) == 254);
static_assert(offsetof(CTZDCM_FutureBasicInfoData, combinationType) == 262);
static_assert(offsetof(CTZDCM_FutureBasicInfoData, prevSettleX) == 263);
static_assert(offsetof(CTZDCM_FutureBasicInfoData, limitUpX) == 267);
static_assert(offsetof(CTZDCM_FutureBasicInfoData, limitDownX) == 271);
static_assert(offsetof(CTZDCM_FutureBasicInfoData, exchangeInstId) == 275);
static_assert(offsetof(CTZDCM_FutureBasicInfoData, dayTrade) == 291);

static_assert(sizeof(CTZDCM_OptionBasicInfoData) == 240);
static_assert(offsetof(CTZDCM_OptionBasicInfoData, tradingCode) == 16);
static_assert(offsetof(CTZDCM_OptionBasicInfoData, name) == 40);
static_assert(offsetof(CTZDCM_OptionBasicInfoData, underlyingType) == 64);
static_assert(offsetof(CTZDCM_OptionBasicInfoData, underlyingCode) == 72);
static_assert(offsetof(CTZDCM_OptionBasicInfoData, exerciseType) == 88);
static_assert(offsetof(CTZDCM_OptionBasicInfoData, callPut) == 92);
static_assert(offsetof(CTZDCM_OptionBasicInfoData, adjustFlag) == 93);
static_assert(offsetof(CTZDCM_OptionBasicInfoData, multiplier) == 94);
static_assert(offsetof(CTZDCM_OptionBasicInfoData, priceLimitType) == 126);
static_assert(offsetof(CTZDCM_OptionBasicInfoData, marginUnit) == 127);
static_assert(offsetof(CTZDCM_OptionBasicInfoData, minLimitQty) == 135);
static_assert(offsetof(CTZDCM_OptionBasicInfoData, status) == 147);
static_assert(offsetof(CTZDCM_OptionBasicInfoData, limitUpX) == 148);
static_assert(offsetof(CTZDCM_OptionBasicInfoData, limitDownX) == 152);
static_assert(offsetof(CTZDCM_OptionBasicInfoData, prevSettle) == 156);
static_assert(offsetof(CTZDCM_OptionBasicInfoData, maxMarketQty) == 180);
static_assert(offsetof(CTZDCM_OptionBasicInfoData, monthCode) == 220);
static_assert(offsetof(CTZDCM_OptionBasicInfoData, tradingDate) == 228);
static_assert(offsetof(CTZDCM_OptionBasicInfoData, market) == 232);
static_assert(offsetof(CTZDCM_OptionBasicInfoData, securityType) == 236);

static_assert(sizeof(CTZDCM_HKStockBasicInfoData) == 240);
static_assert(offsetof(CTZDCM_HKStockBasicInfoData, code) == 8);
static_assert(offsetof(CTZDCM_HKStockBasicInfoData, board) == 16);
static_assert(offsetof(CTZDCM_HKStockBasicInfoData, name) == 24);
static_assert(offsetof(CTZDCM_HKStockBasicInfoData, shortName) == 48);
static_assert(offsetof(CTZDCM_HKStockBasicInfoData, fullName) == 64);
static_assert(offsetof(CTZDCM_HKStockBasicInfoData, currency) == 106);
static_assert(offsetof(CTZDCM_HKStockBasicInfoData, segment) == 114);
static_assert(offsetof(CTZDCM_HKStockBasicInfoData, kind) == 122);
static_assert(offsetof(CTZDCM_HKStockBasicInfoData, status) == 130);
static_assert(offsetof(CTZDCM_HKStockBasicInfoData, decimals) == 134);
static_assert(offsetof(CTZDCM_HKStockBasicInfoData, prevClose) == 138);
static_assert(offsetof(CTZDCM_HKStockBasicInfoData, shortSell) == 146);
static_assert(offsetof(CTZDCM_HKStockBasicInfoData, tickSize) == 150);
static_assert(offsetof(CTZDCM_HKStockBasicInfoData, listDate) == 158);
static_assert(offsetof(CTZDCM_HKStockBasicInfoData, roundLot) == 162);
static_assert(offsetof(CTZDCM_HKStockBasicInfoData, shortSellFlag) == 166);
static_assert(offsetof(CTZDCM_HKStockBasicInfoData, remark) == 170);
static_assert(offsetof(CTZDCM_HKStockBasicInfoData, isin) == 220);
static_assert(offsetof(CTZDCM_HKStockBasicInfoData, szConnect) == 232);
static_assert(offsetof(CTZDCM_HKStockBasicInfoData, shConnect) == 233);
static_assert(offsetof(CTZDCM_HKStockBasicInfoData, tradeClass) == 234);
