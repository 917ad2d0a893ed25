#pragma once

#include "SimTypes.h"
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// Cash-substitution flag of a component, the character of the creation/redemption list.
constexpr char kCashForbidden = '0';      // 禁止: shares only
constexpr char kCashAllowed = '1';        // 允许: shares, or cash with the premium for missing ones
constexpr char kCashMust = '2';           // 必须: always cash (the substitution amount)
constexpr char kCashCrossRefund = '3';    // 深市股票-退补 (cross-market component, refund or supplement)
constexpr char kCashCrossMust = '4';      // 深市股票-必须
constexpr char kCashOtherRefund = '5';    // 非沪深市场-退补
constexpr char kCashOtherMust = '6';      // 非沪深市场-必须
constexpr char kCashHkRefund = '7';       // 港市退补
constexpr char kCashHkMust = '8';         // 港市必须

// List kinds of a creation/redemption list, numbered as the market-data API delivers them.
constexpr int kEtfListByComponents = 0;   // decided by the components' markets
constexpr int kEtfListCrossBorder = 1;
constexpr int kEtfListCrossMarket = 2;    // 5 is a cross-market list too
constexpr int kEtfListSingleMarket = 3;
constexpr int kEtfListBond = 4;

// One component of an ETF's creation/redemption list.
struct EtfComponent
{
    std::string code;
    int market = -1;                  // 0, 1 or 8
    std::string name;                 // UTF-8
    std::int64_t quantity = 0;        // shares per creation unit
    char cashFlag = kCashAllowed;
    double premiumRatio = 0;          // creation substitution premium (fraction, 0.10 = 10%)
    double discountRatio = 0;         // redemption substitution discount (fraction)
    double creationAmount = 0;        // cash per unit paid for a must-substitute component (yuan)
    double redemptionAmount = 0;      // cash per unit received for a must-substitute component

    // True when the component is always settled in cash (flags 2 to 8).
    bool cashOnly() const { return cashFlag >= '2' && cashFlag <= '8'; }
    // Always paid with its substitution amount (the must flags), never refunded or supplemented.
    bool mustCash() const
    {
        return cashFlag == kCashMust || cashFlag == kCashCrossMust || cashFlag == kCashOtherMust
            || cashFlag == kCashHkMust;
    }
};

// An ETF's creation/redemption list with its head figures.
struct EtfBasket
{
    std::string code;                 // trading code, "510300"
    int market = -1;                  // 0 or 1
    std::string name;                 // UTF-8
    std::string creationCode;         // creation/redemption code ("510301"; Shenzhen: the code itself)
    int fundKind = kEtfListSingleMarket;   // list kind: kEtfList...
    std::int64_t creationUnit = 0;    // shares per creation unit
    double cashComponent = 0;         // cash component per unit of the previous day (yuan)
    double estimatedCash = 0;         // estimated cash component per unit of the day (yuan)
    double maxCashRatio = 0;          // largest share of the basket that may be substituted by cash
    double navPerUnit = 0;            // net asset value per creation unit (previous day)
    double navPerShare = 0;           // net asset value per share (previous day)
    bool publishIopv = true;
    bool creationOpen = true;
    bool redemptionOpen = true;
    int tradingDay = 0;               // yyyymmdd
    int prevTradingDay = 0;
    std::vector<EtfComponent> components;
};

} // namespace sim
