#pragma once

#include "platform/tradehub/TradeHubRecords.h"
#include <cstddef>
#include <cstdint>

// Records of the stock trading functions: order and cancel requests, their answers, the
// holdings, the day's orders (also the cancellable orders) and fills, and the shareholder
// accounts of a normal account. Packed, little-endian; texts NUL-terminated within their
// width, GBK. Prices are int64 in 1/10000 yuan unless a comment says otherwise.

constexpr int TRADE_FUNC_STOCK_HOLDERS = 110101;     // shareholder accounts of the account
constexpr int TRADE_FUNC_STOCK_ENTRUST = 110200;     // orders, one answer record per request record
constexpr int TRADE_FUNC_STOCK_CANCEL = 110201;      // cancels, likewise
constexpr int TRADE_FUNC_STOCK_HOLD = 110302;        // holdings
constexpr int TRADE_FUNC_STOCK_ORDERS = 110303;      // the day's orders
constexpr int TRADE_FUNC_STOCK_CANCELLABLE = 110304; // the orders that can still be cancelled
constexpr int TRADE_FUNC_STOCK_FILLS = 110306;       // the day's fills, cancel and rejection fills among them
constexpr int TRADE_FUNC_STOCK_EXCHANGE_RATE = 110805; // the Hong Kong connects' exchange rates

// Trade exchange numbers of the stock records.
constexpr int TRADE_EXCHANGE_SZ = 1;
constexpr int TRADE_EXCHANGE_SH = 2;
constexpr int TRADE_EXCHANGE_SZB = 3;
constexpr int TRADE_EXCHANGE_SHB = 4;
constexpr int TRADE_EXCHANGE_SZ_OPTION = 11;
constexpr int TRADE_EXCHANGE_SH_OPTION = 12;
constexpr int TRADE_EXCHANGE_SH_HK = 13;             // 沪港通
constexpr int TRADE_EXCHANGE_SZ_HK = 14;             // 深港通

// Order price types of CTZStockReqFun0200::priceType beside the limit (1) and market kinds.
constexpr int TRADE_PRICE_LIMIT = 1;
constexpr int TRADE_PRICE_AFTER_HOURS_FIXED = 13;
// An ETF creation or redemption through the registrar: the broker values it at the day's
// creation/redemption list, the request's price (1) is a placeholder. A Shenzhen cross-market
// ETF settled on the exchange is sent with the limit type (1) instead.
constexpr int TRADE_PRICE_PURCHASE_REDEEM = 14;

// CTZStockReqFun0200::settleFlag of a creation or redemption: '1' settled on the exchange
// (Shenzhen cross-market ETF with the cross-market switch on), '2' through the registrar
// (every other creation or redemption). 0 for every other order.
constexpr char TRADE_SETTLE_ON_EXCHANGE = '1';
constexpr char TRADE_SETTLE_REGISTRAR = '2';

// Fill statuses of StockFillRecord::status.
constexpr char STOCK_FILL_NORMAL = '0';
constexpr char STOCK_FILL_CANCEL = '1';
constexpr char STOCK_FILL_REJECTED = '2';

#pragma pack(push, 1)

// A shareholder account of the account on one exchange (function 110101, its section 0).
struct CTZStockHolder
{
    char         branchNo[8];
    char         account[16];       // client number
    char         fundAccount[16];
    std::int32_t exchange;          // TRADE_EXCHANGE_...
    char         holderId[16];      // shareholder account, "A880001001"
    char         holderName[24];
    char         seat[32];          // trading seat
    std::int32_t mainAccount;       // 1 the main shareholder account of the exchange
};

// One order request (function 110200).
struct CTZStockReqFun0200
{
    CTZTradeAccount account;        // 0-39 then carry the shareholder entry's branch, client and fund account
    std::int32_t exchange;          // 220
    char         holderId[16];      // 224
    char         seat[32];          // 240
    char         code[24];          // 272
    char         reserved296[128];
    std::int32_t tradeType;         // 424 business kind: 1 buy, 2 sell, 3/4 ETF, 60 new issue ...
    std::int32_t priceType;         // 428 1 limit, 2-7 market kinds, 13 after-hours fixed price, 14 creation/redemption
    char         settleFlag;        // 432 TRADE_SETTLE_... of a creation or redemption, else 0
    std::int64_t quantity;          // 433
    std::int64_t price;             // 441
    char         reserved449[16];
};

// The answer to one order request record.
struct CTZStockAnsFun0200
{
    std::int32_t result;            // 0 taken, -1 refused
    char         message[96];       // the refusal text
    char         entrustNo[24];     // 100 the broker's entrust number (the orders' and fills' contract number)
    char         reserved124[128];
    std::int32_t exchange;          // 252 the request's trade exchange
    char         reserved256[16];
    char         code[24];          // 272
    std::int32_t tradeType;         // 296 the request's business kind
    std::int32_t priceType;         // 300
    std::int64_t quantity;          // 304
    std::int64_t price;             // 312
};

// One cancel request (function 110201).
struct CTZStockReqFun0201
{
    CTZTradeAccount account;
    std::int32_t exchange;          // 220
    char         holderId[16];      // 224
    char         code[24];          // 240
    char         contractNo[24];    // 264 the entrust number of the order
    char         reportNo[16];      // 288
    char         reserved304[16];
};

// The answer to one cancel request record.
struct CTZStockAnsFun0201
{
    std::int32_t result;            // 0 taken, -1 refused
    char         message[96];
    char         contractNo[24];    // 100 the entrust number of the cancelled order
    char         newContractNo[24]; // 124 the cancel's own entrust number
    char         reserved148[128];
};

// A holding (function 110302).
struct CTZStockAnsFun0302
{
    char         branchNo[8];
    char         account[16];
    char         fundAccount[16];
    std::int32_t exchange;          // 40
    char         holderId[16];      // 44
    char         code[24];          // 60
    char         name[40];          // 84
    char         reserved124[59];
    std::int64_t shareBalance;      // 183
    std::int64_t sellable;          // 191
    std::int64_t redeemable;        // 199
    std::int64_t holding;           // 207
    std::int64_t frozen;            // 215
    std::int64_t costPrice;         // 223
    std::int64_t lastPrice;         // 231
    char         reserved239[8];
    double       marketValue;       // 247 yuan
    double       floatingProfit;    // 255 yuan
    char         reserved263[8];
};

// An order of the day (function 110303), also a cancellable order (function 110304).
struct CTZStockAnsFun0304
{
    char         branchNo[8];
    char         account[16];
    char         fundAccount[16];
    std::int32_t exchange;          // 40
    char         holderId[16];      // 44
    char         reserved60[32];
    char         code[24];          // 92
    char         name[40];          // 116
    char         reserved156[50];
    char         contractNo[24];    // 206 the broker's entrust number
    char         reportNo[16];      // 230 the exchange's report number
    char         reserved246[137];
    char         status;            // 383 order status '0' .. '9'
    std::int32_t tradeType;         // 384
    std::int32_t priceType;         // 388
    std::int32_t date;              // 392 yyyymmdd
    std::int32_t time;              // 396 hhmmss
    std::int64_t quantity;          // 400
    std::int64_t price;             // 408
    std::int64_t filledQty;         // 416
    std::int64_t fillPrice;         // 424 average fill price
    std::int64_t cancelledQty;      // 432
    double       filledAmount;      // 440 yuan
    char         text[100];         // 448 rejection text
    char         reserved548[32];
    std::int32_t reviewStatus;      // 580
    char         reserved584[4];
};

// A fill of the day (function 110306); a cancel ('1') or rejection ('2') is a fill record too.
struct StockFillRecord
{
    char         branchNo[8];
    char         account[16];
    char         fundAccount[16];
    std::int32_t exchange;          // 40
    char         holderId[16];      // 44
    char         reserved60[32];
    char         code[24];          // 92
    char         name[40];          // 116
    char         reserved156[50];
    char         contractNo[24];    // 206 the broker's entrust number of the order
    char         reportNo[16];      // 230
    char         reserved246[136];
    char         fillNo[24];        // 382
    char         reserved406;
    char         status;            // 407 STOCK_FILL_...
    std::int32_t tradeType;         // 408
    char         reserved412[4];
    std::int32_t date;              // 416
    std::int32_t time;              // 420 hhmmss
    std::int64_t orderQty;          // 424
    std::int64_t orderPrice;        // 432
    std::int64_t fillQty;           // 440
    std::int64_t fillPrice;         // 448
    std::int64_t cancelledQty;      // 456
    double       fillAmount;        // 464 yuan
    char         reserved472[4];
};

// The exchange rate of one Hong Kong connect (function 110805): yuan per Hong Kong dollar.
struct CTZStockAnsFun0805
{
    char         currency[8];       // "HKD"
    double       buyRate;           // 8 reference rate of buys
    double       rate;              // 16 the settlement rate holdings and baskets are valued with
    std::int32_t date;              // 24 yyyymmdd of the rate
    std::int32_t exchange;          // 28 TRADE_EXCHANGE_SH_HK (13) or TRADE_EXCHANGE_SZ_HK (14)
    char         reserved32;
};

#pragma pack(pop)

// The ETF module's name of a fill record.
using CTZStockAnsFun0306 = StockFillRecord;

// The trading modules' name of an order of the day (588 bytes). The market-data records hold a
// 74-byte order-by-order record of the same short name at global scope, so the business core
// keeps its own in its namespace.
namespace tradehub {
using StockOrderRecord = CTZStockAnsFun0304;
}

static_assert(sizeof(CTZStockHolder) == 120);
static_assert(offsetof(CTZStockHolder, account) == 8);
static_assert(offsetof(CTZStockHolder, fundAccount) == 24);
static_assert(offsetof(CTZStockHolder, exchange) == 40);
static_assert(offsetof(CTZStockHolder, holderId) == 44);
static_assert(offsetof(CTZStockHolder, seat) == 84);

static_assert(sizeof(CTZStockReqFun0200) == 465);
static_assert(offsetof(CTZStockReqFun0200, exchange) == 220);
static_assert(offsetof(CTZStockReqFun0200, holderId) == 224);
static_assert(offsetof(CTZStockReqFun0200, seat) == 240);
static_assert(offsetof(CTZStockReqFun0200, code) == 272);
static_assert(offsetof(CTZStockReqFun0200, tradeType) == 424);
static_assert(offsetof(CTZStockReqFun0200, priceType) == 428);
static_assert(offsetof(CTZStockReqFun0200, settleFlag) == 432);
static_assert(offsetof(CTZStockReqFun0200, quantity) == 433);
static_assert(offsetof(CTZStockReqFun0200, price) == 441);

static_assert(sizeof(CTZStockAnsFun0200) == 320);
static_assert(offsetof(CTZStockAnsFun0200, message) == 4);
static_assert(offsetof(CTZStockAnsFun0200, entrustNo) == 100);
static_assert(offsetof(CTZStockAnsFun0200, exchange) == 252);
static_assert(offsetof(CTZStockAnsFun0200, code) == 272);
static_assert(offsetof(CTZStockAnsFun0200, tradeType) == 296);
static_assert(offsetof(CTZStockAnsFun0200, priceType) == 300);
static_assert(offsetof(CTZStockAnsFun0200, quantity) == 304);
static_assert(offsetof(CTZStockAnsFun0200, price) == 312);

static_assert(sizeof(CTZStockAnsFun0805) == 33);
static_assert(offsetof(CTZStockAnsFun0805, rate) == 16);
static_assert(offsetof(CTZStockAnsFun0805, date) == 24);
static_assert(offsetof(CTZStockAnsFun0805, exchange) == 28);

static_assert(sizeof(CTZStockReqFun0201) == 320);
static_assert(offsetof(CTZStockReqFun0201, exchange) == 220);
static_assert(offsetof(CTZStockReqFun0201, contractNo) == 264);
static_assert(sizeof(CTZStockAnsFun0201) == 276);
static_assert(offsetof(CTZStockAnsFun0201, message) == 4);
static_assert(offsetof(CTZStockAnsFun0201, contractNo) == 100);
static_assert(offsetof(CTZStockAnsFun0201, newContractNo) == 124);

static_assert(sizeof(CTZStockAnsFun0302) == 271);
static_assert(offsetof(CTZStockAnsFun0302, exchange) == 40);
static_assert(offsetof(CTZStockAnsFun0302, holderId) == 44);
static_assert(offsetof(CTZStockAnsFun0302, code) == 60);
static_assert(offsetof(CTZStockAnsFun0302, name) == 84);
static_assert(offsetof(CTZStockAnsFun0302, shareBalance) == 183);
static_assert(offsetof(CTZStockAnsFun0302, sellable) == 191);
static_assert(offsetof(CTZStockAnsFun0302, redeemable) == 199);
static_assert(offsetof(CTZStockAnsFun0302, holding) == 207);
static_assert(offsetof(CTZStockAnsFun0302, frozen) == 215);
static_assert(offsetof(CTZStockAnsFun0302, costPrice) == 223);
static_assert(offsetof(CTZStockAnsFun0302, marketValue) == 247);
static_assert(offsetof(CTZStockAnsFun0302, floatingProfit) == 255);

static_assert(sizeof(CTZStockAnsFun0304) == 588);
static_assert(offsetof(CTZStockAnsFun0304, exchange) == 40);
static_assert(offsetof(CTZStockAnsFun0304, holderId) == 44);
static_assert(offsetof(CTZStockAnsFun0304, code) == 92);
static_assert(offsetof(CTZStockAnsFun0304, name) == 116);
static_assert(offsetof(CTZStockAnsFun0304, contractNo) == 206);
static_assert(offsetof(CTZStockAnsFun0304, reportNo) == 230);
static_assert(offsetof(CTZStockAnsFun0304, status) == 383);
static_assert(offsetof(CTZStockAnsFun0304, tradeType) == 384);
static_assert(offsetof(CTZStockAnsFun0304, priceType) == 388);
static_assert(offsetof(CTZStockAnsFun0304, date) == 392);
static_assert(offsetof(CTZStockAnsFun0304, time) == 396);
static_assert(offsetof(CTZStockAnsFun0304, quantity) == 400);
static_assert(offsetof(CTZStockAnsFun0304, price) == 408);
static_assert(offsetof(CTZStockAnsFun0304, filledQty) == 416);
static_assert(offsetof(CTZStockAnsFun0304, fillPrice) == 424);
static_assert(offsetof(CTZStockAnsFun0304, cancelledQty) == 432);
static_assert(offsetof(CTZStockAnsFun0304, reviewStatus) == 580);

static_assert(sizeof(StockFillRecord) == 476);
static_assert(offsetof(StockFillRecord, exchange) == 40);
static_assert(offsetof(StockFillRecord, holderId) == 44);
static_assert(offsetof(StockFillRecord, code) == 92);
static_assert(offsetof(StockFillRecord, name) == 116);
static_assert(offsetof(StockFillRecord, contractNo) == 206);
static_assert(offsetof(StockFillRecord, reportNo) == 230);
static_assert(offsetof(StockFillRecord, fillNo) == 382);
static_assert(offsetof(StockFillRecord, status) == 407);
static_assert(offsetof(StockFillRecord, tradeType) == 408);
static_assert(offsetof(StockFillRecord, date) == 416);
static_assert(offsetof(StockFillRecord, time) == 420);
static_assert(offsetof(StockFillRecord, orderQty) == 424);
static_assert(offsetof(StockFillRecord, orderPrice) == 432);
static_assert(offsetof(StockFillRecord, fillQty) == 440);
static_assert(offsetof(StockFillRecord, fillPrice) == 448);
static_assert(offsetof(StockFillRecord, cancelledQty) == 456);

// The account table of a trade object: one entry per logged-in account. It holds pointers,
// so it is the business core's own record with a natural layout, read through its fields.
struct CTZTradeAccountEntry
{
    std::int32_t serverId = -1;
    std::int32_t accountType = 0;
    CTZTradeAccount* account = nullptr;     // the account record
    std::int32_t accountCount = 0;          // records behind account (1)
    std::int32_t holderCount = 0;           // entries behind holders
    CTZStockHolder* holders = nullptr;      // the account's shareholder entries
};
