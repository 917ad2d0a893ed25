#pragma once

#include <QString>

// How the order paths of the two entry dialogs differ: the quick order dialog and the sweep
// dialog check and send an order the same way, but accept other kinds, split differently,
// log under their own writer id and word their messages slightly differently.
struct TZ_QOrderRules
{
    bool acceptsNewIssueKinds = false;      // kinds 60 to 63 besides buy (1) and sell (2)
    bool splitOnlyAboveMaximum = false;     // else the trading core splits every order
    bool focusQuantityAfterSending = false;
    bool resetClearsName = true;            // the name label is cleared with the form
    bool buyableFollowsAutomaticLevel = false;   // else the chosen level prices the buyable quantity
    bool limitBoundsForAfterHours = true;   // STAR limit-order bounds also for "盘后固定价"
    bool capLimitPrice = true;              // a typed price above 9999.99 is sent as 9999.99
    int logId = 0;
    int marketQuestionWidth = 0;
    int exchangeUnknownWidth = 0;

    QString tradeLinkDown;
    QString marketLinkDown;
    QString unsupportedKind;
    QString badCode;
    QString suspended;
    QString badPrice;
    QString badQuantity;
    QString exchangeUnknown;
    QString noHolder;
    QString splitFailed;
    QString sendFailed;
    // STAR market checks
    QString noPriceType;
    QString noSnapshot;
    QString emptyStarPrice;
    QString zeroTick;
    QString offTickGrid;
    QString badProtectionPrice;
    QString callAuction;
    QString afterHoursLimit;
    QString limitBuyBelow;       // %1 the bound
    QString limitBuyAbove;
    QString marketBuyBelow;
    QString marketBuyAbove;
    QString buyFloor;
    QString notEnoughSellable;

    static const TZ_QOrderRules& quickOrder();
    static const TZ_QOrderRules& sweep();
};
