#pragma once

#include "SimTypes.h"
#include <cstdint>
#include <string>

namespace sim {

// Trade types (business kinds) of an order, as the trading core numbers them.
constexpr int kTradeBuy = 1;
constexpr int kTradeSell = 2;
constexpr int kTradeEtfCreate = 3;        // ETF申购 (single-market)
constexpr int kTradeEtfRedeem = 4;        // ETF赎回
constexpr int kTradeCrossCreate = 5;      // 跨市申购
constexpr int kTradeCrossRedeem = 6;      // 跨市赎回
constexpr int kTradeLofCreate = 9;        // LOF申购: the creation of a fund of snapshot kind 0x22 or 0x27
constexpr int kTradeLofRedeem = 10;       // LOF赎回
constexpr int kTradeFinanceBuy = 11;      // 融资买入 (credit accounts)
constexpr int kTradeShortSell = 12;       // 融券卖出 (credit accounts)
constexpr int kTradeCrossBorderCreate = 50;
constexpr int kTradeCrossBorderRedeem = 51;
constexpr int kTradeIpo = 60;             // 新股申购

// Price types of an order.
constexpr int kPriceLimit = 1;            // 限价
constexpr int kPriceOpponentBest = 2;     // 对方最优价格: fills at the opposite best, the rest rests there
constexpr int kPriceOwnBest = 3;          // 本方最优价格: rests at the own side's best
constexpr int kPriceIoc = 4;              // 即时成交剩余撤销: fills what the book gives, cancels the rest
constexpr int kPriceBestFiveCancel = 5;   // 最优五档剩余撤销
constexpr int kPriceFok = 6;              // 全额成交或撤销
constexpr int kPriceBestFiveLimit = 7;    // 最优五档剩余转限价: the rest rests at the last fill price
constexpr int kPriceMarketToLimit = 8;    // 市价剩余转限价: fills at the opposite best, the rest rests there
// 盘后固定价: the simulation has no after-hours session, so the order is taken as a limit
// order at its price: it fills against the book where the book reaches it, the rest rests.
constexpr int kPriceAfterHoursFixed = 13;
// 申赎: a creation or redemption valued at the day's list; the order's price is a placeholder.
constexpr int kPricePurchaseRedeem = 14;

// Security kinds of the funds that are created and redeemed with the LOF trade types.
constexpr int kSecLofFund = 0x22;
constexpr int kSecLofFundAlt = 0x27;

// How a creation or redemption settles (OrderRequest::settleFlag).
constexpr char kSettleOnExchange = '1';   // on the exchange (Shenzhen cross-market ETF)
constexpr char kSettleRegistrar = '2';    // through the registrar

// Order status characters.
constexpr char kOrderUnreported = '0';    // 未报
constexpr char kOrderReported = '2';      // 已报
constexpr char kOrderReportedCancelling = '3'; // 已报待撤
constexpr char kOrderPartCancelling = '4';// 部成待撤
constexpr char kOrderPartCancelled = '5'; // 部撤
constexpr char kOrderCancelled = '6';     // 已撤
constexpr char kOrderPartFilled = '7';    // 部成
constexpr char kOrderFilled = '8';        // 已成
constexpr char kOrderRejected = '9';      // 废单

// Offset of futures and option orders.
constexpr char kOffsetOpen = '0';
constexpr char kOffsetClose = '1';
constexpr char kOffsetCloseToday = '2';

// What a client asks the broker to do.
struct OrderRequest
{
    std::string code;             // trading code; ETF creation/redemption: the ETF code or its creation code
    int market = -1;              // TZ_ENUM_MARKET
    int tradeType = kTradeBuy;
    int priceType = kPriceLimit;
    std::int64_t price = 0;       // x10000; read for limit orders
    std::int64_t quantity = 0;    // shares, contracts; ETF creation/redemption: ETF shares (whole units)
    char offset = kOffsetOpen;    // futures and options
    std::string holderId;         // shareholder account; empty: the account's main one
    std::string clientRef;        // passed back unchanged in the order (the caller's batch or request key)
    char settleFlag = 0;          // creation and redemption: kSettle..., or 0 (the registrar)
};

// An order of an account as the broker keeps it.
struct Order
{
    std::int64_t orderNo = 0;     // entrust number, 1, 2, ... within the broker's day
    std::string contractNo;       // the exchange's report number, "S00000001"
    std::string account;
    std::string holderId;
    int exchange = 0;             // kExchange...
    std::string code;
    int market = -1;
    std::string name;             // UTF-8
    int tradeType = kTradeBuy;
    int priceType = kPriceLimit;
    char offset = kOffsetOpen;
    std::int64_t price = 0;       // x10000; the price the order rests at (market orders: their fill or rest price)
    std::int64_t quantity = 0;
    std::int64_t filledQty = 0;
    std::int64_t cancelledQty = 0;
    double filledAmount = 0;
    std::int64_t avgFillPrice = 0;// x10000
    double frozenAmount = 0;      // cash still frozen for the order
    char status = kOrderReported;
    int date = 0;                 // yyyymmdd
    int time = 0;                 // hhmmss of entry
    int lastChangeTime = 0;       // hhmmss of the last fill or cancel
    std::string text;             // UTF-8, the rejection text of a '9' order
    std::string clientRef;

    bool cancellable() const
    {
        return status == kOrderReported || status == kOrderPartFilled || status == kOrderUnreported;
    }
};

} // namespace sim
