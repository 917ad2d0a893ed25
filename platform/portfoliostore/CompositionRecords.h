#pragma once

#include <cstddef>
#include <cstdint>

// Records of the combination position manager: what the trading modules hand in (order
// items, cancel items, re-entry parameters) and what it hands out (positions, combinations,
// components, holdings, orders, fills, log lines). Packed, little-endian; texts GBK and
// NUL-terminated within their width; prices int64 x 10000, amounts and profits doubles in yuan.
// Fields marked "ours" are the manager's own additions, which no module reads.

// Status of a position and of each of its components.
enum ArbPositionStatus
{
    ARBPOS_INITIAL = 0,          // nothing sent yet
    ARBPOS_OPEN_STARTED = 1,     // opening orders sent, nothing filled
    ARBPOS_OPENING = 2,          // partly opened
    ARBPOS_OPENED = 3,           // every traded component opened in full
    ARBPOS_CLOSE_STARTED = 4,    // closing orders sent, nothing closed
    ARBPOS_CLOSING = 5,          // partly closed
    ARBPOS_CLOSED = 6,           // every opened quantity closed
};

#pragma pack(push, 1)

// A combination position (one row of the position list).
struct ArbPositionRecord
{
    char         id[32];             // 0 zero-padded creation number, "00000001"
    char         name[32];           // 32
    char         key[36];            // 64 ours: the key that owns it ("null", a transaction key)
    double       targetSize;         // 100 amount of the opening orders' target quantities at their prices
    char         reserved108[8];
    double       tradedAmount;       // 116 filled amount of both phases
    char         reserved124[16];
    double       profit;             // 140 floating profit at the latest prices
    double       openProgress;       // 148 opened share of the target quantity, percent; exactly 100 when opened
    double       closeProgress;      // 156 closed share of the opened quantity, percent
    char         createdTime[32];    // 164 "yyyy-MM-dd hh:mm:ss"
    char         openTime[32];       // 196 first opening order; empty before
    char         closeTime[32];      // 228 first closing order; empty before
    char         reserved260[52];
    std::int32_t status;             // 312 ArbPositionStatus
    std::int32_t componentCount;     // 316 ours
    char         reserved320[92];
};

// A combination (order group) of a position.
struct ComInfoRecord
{
    char         id[32];             // 0 "<position id>-01", ...
    char         positionId[32];     // 32
    char         fundAccount[16];    // 64 of the account record it trades on
    std::int32_t serverId;           // 80 the trade server that logged that account in
    char         useStore;           // 84 1: the account's holdings count towards buys
    char         noSellAtLimitUp;    // 85
    char         noBuyAtLimitDown;   // 86
    char         reserved87;
    double       limitPercent;       // 88 share of each item's quantity that is ordered, percent
    std::int32_t componentCount;     // 96
    char         reserved100[252];
    std::int32_t status;             // 352 ArbPositionStatus over its components
    char         reserved356[4];
};

// One component of a position (code and direction within a combination).
struct ComTradeInfoRecord
{
    char         positionId[32];     // 0 ours
    char         comId[32];          // 32 ours
    char         reserved64[32];
    char         code[24];           // 96
    char         name[40];           // 120
    std::int32_t exchange;           // 160 trade exchange
    std::int32_t direction;          // 164 1 buy, 2 sell: the direction it entered the position
    std::int32_t status;             // 168 ArbPositionStatus
    std::int64_t lastPrice;          // 172
    std::int32_t market;             // 180 ours
    std::int32_t notTraded;          // 184 ours: 1 when the item was marked not to trade
    char         reserved188[4];
    std::int64_t orderPrice;         // 192 price of the latest order
    std::int64_t targetQty;          // 200 ours: quantity the opening aims at
    std::int64_t toOpen;             // 208 still to open
    std::int64_t opened;             // 216
    std::int64_t pending;            // 224 on orders that can still fill
    std::int64_t toClose;            // 232 still to close (closing phase)
    std::int64_t closed;             // 240
    std::int32_t priceType;          // 248 ours: price kind of the item
    std::int32_t floatType;          // 252 ours: price offset of the item
    std::int64_t sellable;           // 256 the account's sellable quantity of the code
    char         reserved264[24];
    double       openOrderAmount;    // 288
    double       closeOrderAmount;   // 296
    double       openFilledAmount;   // 304
    double       closeFilledAmount;  // 312
    std::int64_t openOrderQty;       // 320
    std::int64_t closeOrderQty;      // 328
    double       fillProgress;       // 336 percent of the current phase
    std::int64_t prevClose;          // 344 ours: the previous close of the code
    double       profit;             // 352 estimated profit or loss
    char         reserved360[57];
};

// The holding of one component.
struct ComTradeHoldInfo
{
    char         positionId[32];     // 0 ours
    char         comId[32];          // 32 ours
    char         reserved64[32];
    char         fundAccount[16];    // 96 contract account
    char         holderId[16];       // 112
    char         code[24];           // 128
    char         name[40];           // 152
    std::int32_t exchange;           // 192
    std::int32_t direction;          // 196
    std::int64_t quantity;           // 200 held by the position: opened less closed
    std::int64_t costPrice;          // 208 average opening price
    double       profit;             // 216
    double       marketValue;        // 224
    std::int64_t sellable;           // 232 ours: the account's sellable quantity of the code
    std::int32_t tradeType;          // 240 business kind of the opening orders
    std::int32_t market;             // 244 ours
    char         reserved248[4];
};

// One fill of a position (cancel '1' and rejection '2' fills included).
struct ComTradeFillRecord
{
    char         positionId[32];     // 0 ours
    char         comId[32];          // 32 ours
    char         reserved64[72];
    std::int32_t exchange;           // 136
    char         holderId[16];       // 140
    char         fundAccount[16];    // 156 ours
    char         reserved172[16];
    char         code[24];           // 188
    char         name[40];           // 212
    char         reserved252[50];
    char         contractNo[24];     // 302 entrust number of the order
    char         reportNo[16];       // 326 ours: the order's report number
    char         fillNo[24];         // 342 ours
    char         reserved366[137];
    char         status;             // 503 '0' fill, '1' cancel fill, '2' rejection fill
    std::int32_t tradeType;          // 504
    char         reserved508[4];
    std::int32_t date;               // 512
    std::int32_t time;               // 516 hhmmss
    std::int64_t orderQty;           // 520
    std::int64_t orderPrice;         // 528
    std::int64_t fillQty;            // 536
    std::int64_t fillPrice;          // 544
    std::int64_t cancelledQty;       // 552
    double       fillAmount;         // 560 ours
    char         reserved568[19];
};

// One order of a position; the cancellable orders are the same record.
struct ComTradeOrderRecord
{
    char         positionId[32];     // 0 ours
    char         comId[32];          // 32 ours
    char         reserved64[72];
    std::int32_t exchange;           // 136
    char         holderId[16];       // 140
    char         fundAccount[16];    // 156 ours
    char         reserved172[16];
    char         code[24];           // 188
    char         name[40];           // 212
    char         reserved252[50];
    char         contractNo[24];     // 302 entrust number; empty while unanswered or refused
    char         reportNo[16];       // 326 ours
    char         reserved342[137];
    char         status;             // 479 '0'..'9'; '9' also for an order the broker refused
    std::int32_t tradeType;          // 480
    std::int32_t priceType;          // 484 ours: the order price type sent (1 limit)
    std::int32_t date;               // 488
    std::int32_t time;               // 492
    std::int64_t quantity;           // 496
    std::int64_t price;              // 504
    std::int64_t filledQty;          // 512
    std::int64_t fillPrice;          // 520
    std::int64_t cancelledQty;       // 528
    double       filledAmount;       // 536 ours
    char         text[64];           // 544 ours: the refusal text
    std::int32_t phase;              // 608 ours: 0 opening, 1 closing
    char         reserved612[15];
};

// Kinds of the log lines of a position.
enum ComTradeLogKind
{
    COMLOG_ORDER_SENT = 0,
    COMLOG_ORDER_ANSWER = 1,
    COMLOG_CANCEL_SENT = 2,
    COMLOG_CANCEL_ANSWER = 3,
    COMLOG_REORDER_SENT = 4,
    COMLOG_OTHER = 5,
};

// What a log line of an item that was held back (not sent) holds before its reason; UTF-8
// here, GBK in the line.
constexpr char kComLogHeldBack[] = "未委托：";

// One log line of a position.
struct ComTradeLogRecord
{
    std::int32_t date;               // 0 yyyymmdd
    std::int32_t time;               // 4 hhmmssmmm
    std::int32_t sequence;           // 8 ours: number of the line within the position
    std::int32_t kind;               // 12 ComTradeLogKind
    char         text[256];          // 16
};

// One order item handed in by a module.
struct ComEntrustItem
{
    char         code[24];           // 0
    char         name[32];           // 24
    std::int32_t market;             // 56 TZ_ENUM_MARKET
    std::int32_t direction;          // 60 1 buy, 2 sell
    std::int64_t quantity;           // 64 shares (repair and close: 0, the manager knows them)
    std::int64_t price;              // 72 fixed price of kind 24, else 0
    std::int32_t priceType;          // 80 PRICETYPE
    std::int32_t floatType;          // 84 FLOATTYPE
    char         reserved88;
    std::int32_t notTraded;          // 89 1: the component is kept but not traded
    char         reserved93[13];
    char         afterRedeem;        // 106 1: sells the shares of a redemption
    char         reserved107[129];
};

// A component named by code and market (cancel, re-entry, holding transfer).
struct ComCancelItem
{
    char         code[24];           // 0
    std::int32_t market;             // 24
    std::int32_t direction;          // 28 ours: the component's entry direction, 0 for either
    char         reserved32;
};

// The price of the orders that a re-entry sends again.
struct ComReEntrustParams
{
    std::int32_t priceType;          // 0 PRICETYPE
    std::int32_t floatType;          // 4 FLOATTYPE
    char         reserved8[8];
    std::int32_t reserved16;
    std::int32_t reserved20;         // 1 from the position summary tab
};

#pragma pack(pop)

static_assert(sizeof(ArbPositionRecord) == 412);
static_assert(offsetof(ArbPositionRecord, name) == 32);
static_assert(offsetof(ArbPositionRecord, targetSize) == 100);
static_assert(offsetof(ArbPositionRecord, tradedAmount) == 116);
static_assert(offsetof(ArbPositionRecord, profit) == 140);
static_assert(offsetof(ArbPositionRecord, openProgress) == 148);
static_assert(offsetof(ArbPositionRecord, closeProgress) == 156);
static_assert(offsetof(ArbPositionRecord, createdTime) == 164);
static_assert(offsetof(ArbPositionRecord, openTime) == 196);
static_assert(offsetof(ArbPositionRecord, closeTime) == 228);
static_assert(offsetof(ArbPositionRecord, status) == 312);

static_assert(sizeof(ComInfoRecord) == 360);
static_assert(offsetof(ComInfoRecord, status) == 352);

static_assert(sizeof(ComTradeInfoRecord) == 417);
static_assert(offsetof(ComTradeInfoRecord, code) == 96);
static_assert(offsetof(ComTradeInfoRecord, name) == 120);
static_assert(offsetof(ComTradeInfoRecord, exchange) == 160);
static_assert(offsetof(ComTradeInfoRecord, direction) == 164);
static_assert(offsetof(ComTradeInfoRecord, status) == 168);
static_assert(offsetof(ComTradeInfoRecord, lastPrice) == 172);
static_assert(offsetof(ComTradeInfoRecord, orderPrice) == 192);
static_assert(offsetof(ComTradeInfoRecord, toOpen) == 208);
static_assert(offsetof(ComTradeInfoRecord, opened) == 216);
static_assert(offsetof(ComTradeInfoRecord, pending) == 224);
static_assert(offsetof(ComTradeInfoRecord, toClose) == 232);
static_assert(offsetof(ComTradeInfoRecord, closed) == 240);
static_assert(offsetof(ComTradeInfoRecord, sellable) == 256);
static_assert(offsetof(ComTradeInfoRecord, openOrderAmount) == 288);
static_assert(offsetof(ComTradeInfoRecord, closeOrderAmount) == 296);
static_assert(offsetof(ComTradeInfoRecord, openFilledAmount) == 304);
static_assert(offsetof(ComTradeInfoRecord, closeFilledAmount) == 312);
static_assert(offsetof(ComTradeInfoRecord, openOrderQty) == 320);
static_assert(offsetof(ComTradeInfoRecord, closeOrderQty) == 328);
static_assert(offsetof(ComTradeInfoRecord, fillProgress) == 336);
static_assert(offsetof(ComTradeInfoRecord, profit) == 352);

static_assert(sizeof(ComTradeHoldInfo) == 252);
static_assert(offsetof(ComTradeHoldInfo, fundAccount) == 96);
static_assert(offsetof(ComTradeHoldInfo, holderId) == 112);
static_assert(offsetof(ComTradeHoldInfo, code) == 128);
static_assert(offsetof(ComTradeHoldInfo, name) == 152);
static_assert(offsetof(ComTradeHoldInfo, exchange) == 192);
static_assert(offsetof(ComTradeHoldInfo, direction) == 196);
static_assert(offsetof(ComTradeHoldInfo, quantity) == 200);
static_assert(offsetof(ComTradeHoldInfo, costPrice) == 208);
static_assert(offsetof(ComTradeHoldInfo, profit) == 216);
static_assert(offsetof(ComTradeHoldInfo, marketValue) == 224);
static_assert(offsetof(ComTradeHoldInfo, tradeType) == 240);

static_assert(sizeof(ComTradeFillRecord) == 587);
static_assert(offsetof(ComTradeFillRecord, exchange) == 136);
static_assert(offsetof(ComTradeFillRecord, code) == 188);
static_assert(offsetof(ComTradeFillRecord, name) == 212);
static_assert(offsetof(ComTradeFillRecord, contractNo) == 302);
static_assert(offsetof(ComTradeFillRecord, status) == 503);
static_assert(offsetof(ComTradeFillRecord, tradeType) == 504);
static_assert(offsetof(ComTradeFillRecord, date) == 512);
static_assert(offsetof(ComTradeFillRecord, time) == 516);
static_assert(offsetof(ComTradeFillRecord, orderQty) == 520);
static_assert(offsetof(ComTradeFillRecord, orderPrice) == 528);
static_assert(offsetof(ComTradeFillRecord, fillQty) == 536);
static_assert(offsetof(ComTradeFillRecord, fillPrice) == 544);
static_assert(offsetof(ComTradeFillRecord, cancelledQty) == 552);

static_assert(sizeof(ComTradeOrderRecord) == 627);
static_assert(offsetof(ComTradeOrderRecord, exchange) == 136);
static_assert(offsetof(ComTradeOrderRecord, holderId) == 140);
static_assert(offsetof(ComTradeOrderRecord, code) == 188);
static_assert(offsetof(ComTradeOrderRecord, name) == 212);
static_assert(offsetof(ComTradeOrderRecord, contractNo) == 302);
static_assert(offsetof(ComTradeOrderRecord, status) == 479);
static_assert(offsetof(ComTradeOrderRecord, tradeType) == 480);
static_assert(offsetof(ComTradeOrderRecord, date) == 488);
static_assert(offsetof(ComTradeOrderRecord, time) == 492);
static_assert(offsetof(ComTradeOrderRecord, quantity) == 496);
static_assert(offsetof(ComTradeOrderRecord, price) == 504);
static_assert(offsetof(ComTradeOrderRecord, filledQty) == 512);
static_assert(offsetof(ComTradeOrderRecord, fillPrice) == 520);
static_assert(offsetof(ComTradeOrderRecord, cancelledQty) == 528);

static_assert(sizeof(ComTradeLogRecord) == 272);
static_assert(offsetof(ComTradeLogRecord, kind) == 12);
static_assert(offsetof(ComTradeLogRecord, text) == 16);

static_assert(sizeof(ComEntrustItem) == 236);
static_assert(offsetof(ComEntrustItem, name) == 24);
static_assert(offsetof(ComEntrustItem, market) == 56);
static_assert(offsetof(ComEntrustItem, direction) == 60);
static_assert(offsetof(ComEntrustItem, quantity) == 64);
static_assert(offsetof(ComEntrustItem, price) == 72);
static_assert(offsetof(ComEntrustItem, priceType) == 80);
static_assert(offsetof(ComEntrustItem, floatType) == 84);
static_assert(offsetof(ComEntrustItem, notTraded) == 89);
static_assert(offsetof(ComEntrustItem, afterRedeem) == 106);

static_assert(sizeof(ComCancelItem) == 33);
static_assert(offsetof(ComCancelItem, market) == 24);
static_assert(sizeof(ComReEntrustParams) == 24);
static_assert(offsetof(ComReEntrustParams, floatType) == 4);
static_assert(offsetof(ComReEntrustParams, reserved20) == 20);
