#pragma once

#include "include/AccountTypes.h"
#include <cstdint>

// Market type of a market-data server; one server per type.
enum TZDCMARKET_TYPE : std::int32_t
{
    TZDCMARKET_STOCK = 10211,    // "现货行情"
    TZDCMARKET_FUTURE = 10212,   // "期货行情"
    TZDCMARKET_OPTION = 10213,   // "期权行情"
    TZDCMARKET_HKSTOCK = 10214,  // "港股现货行情"
};

// Exchange of a code: in every code record, every request and every code key ("%s%d").
// The market-data API numbers markets the same way.
enum TZ_ENUM_MARKET : std::int32_t
{
    TZ_MARKET_UNKNOWN = -1,
    TZ_MARKET_SZ = 0,         // Shenzhen stock exchange
    TZ_MARKET_SH = 1,         // Shanghai stock exchange
    TZ_MARKET_CFFEX = 2,      // China Financial Futures Exchange
    TZ_MARKET_SHFE = 3,       // Shanghai Futures Exchange
    TZ_MARKET_CZCE = 4,       // Zhengzhou Commodity Exchange
    TZ_MARKET_DCE = 5,        // Dalian Commodity Exchange
    TZ_MARKET_SH_OPTION = 6,  // Shanghai stock options
    TZ_MARKET_SZ_OPTION = 7,  // Shenzhen stock options
    TZ_MARKET_HK = 8,         // Hong Kong stock exchange
};

// Data type of a maintainer, of a request (MarketRequestHead::dataType) and of a
// notification (AnswerHead::id). A data type is unique within one server; 1113 exists on all four.
enum TZ_ENUM_DATATYPE : std::int32_t
{
    DATATYPE_LOGIN = 100,
    DATATYPE_STOCK_CODELIST = 1010,
    DATATYPE_FUTURE_CODELIST = 1011,
    DATATYPE_OPTION_CODELIST = 1012,
    DATATYPE_HKSTOCK_CODELIST = 1013,
    DATATYPE_CB_LIST = 1014,            // convertible bonds
    DATATYPE_ETF_LIST = 1031,           // ETF creation/redemption lists with components
    DATATYPE_OPTION_BASICINFO = 1032,
    DATATYPE_NEWSTOCK_LIST = 1033,      // new issues
    DATATYPE_HKSTOCK_BASICINFO = 1035,
    DATATYPE_STOCK_BASICINFO = 1036,
    DATATYPE_FUTURE_BASICINFO = 1037,
    DATATYPE_STOCK_SNAPSHOT = 1101,
    DATATYPE_INDEX_SNAPSHOT = 1102,
    DATATYPE_FUTURE_SNAPSHOT = 1103,
    DATATYPE_OPTION_SNAPSHOT = 1104,
    DATATYPE_OPTION_INDICATOR = 1105,
    DATATYPE_HKSTOCK_SNAPSHOT = 1106,
    DATATYPE_LEVEL2_SNAPSHOT = 1107,    // also fed by every 1101 request
    DATATYPE_LEVEL2_AUTH = 1108,        // Level2 entitlement
    DATATYPE_STOCK_TRANS = 1110,        // trade-by-trade
    DATATYPE_STOCK_ORDER = 1111,        // order-by-order
    DATATYPE_AB50 = 1112,               // order queue of the best prices
    DATATYPE_TICK = 1113,               // tick series, one maintainer on each server
    DATATYPE_INDEX_TICK = 1114,
    DATATYPE_STOCK_MIN = 1200,          // minute series
    DATATYPE_INDEX_MIN = 1201,
    DATATYPE_FUTURE_MIN = 1202,
    DATATYPE_OPTION_MIN = 1203,
    DATATYPE_HKSTOCK_MIN = 1204,
    DATATYPE_ETF_ARBMONITOR = 6302,
    DATATYPE_MARKET_SPEED = 31012,      // market-site speed test request and its result messages
};

// Selector argument of TZ_DCMarketGetMaintianData; passed on unread, callers pass 0.
enum TZ_ENUM_TICKDATA : std::int32_t
{
    TICKDATA_DEFAULT = 0,
};
