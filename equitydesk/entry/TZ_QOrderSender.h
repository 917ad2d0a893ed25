#pragma once

#include "platform/tradehub/StockTradeRecords.h"
#include <QString>
#include <cstdint>

class TZ_QBaseData;
class TZ_QOrderEntryBase;
struct TZ_QOrderRules;

// The order path of an entry dialog, one press at a time: the link checks, the checks of the
// form (the full set for STAR market shares), the confirmation, the request prepared through
// the data helper's trade base, the split, the send with the helper's window, the order log
// and the optional clearing of the quantity. What differs between the quick order and the
// sweep dialog comes from the dialog's TZ_QOrderRules. Every refusal is one message box on
// the dialog and nothing is sent.
class TZ_QOrderSender
{
public:
    explicit TZ_QOrderSender(TZ_QOrderEntryBase& dialog);

    // kind 1 buy, 2 sell; 60 to 63 new-issue subscriptions where the rules accept them.
    void sendOrder(int kind);
    // Fills price and quantity of a STAR market order; false after a refusal.
    bool checkStarOrder(int kind, std::int64_t& price, std::int64_t& quantity);

    // Pieces used by the creation and redemption path too.
    // The trade link must be up; with the market link down the user is asked.
    bool checkLinks();
    // The quantity box without "," as a number; false (refused, focus on the box) for 0 or none.
    bool readQuantity(std::int64_t& quantity);
    // The modal confirmation box; true when accepted.
    bool confirm(const QString& text, const QString& title, int kind, int mode);
    // Hands the requests (array new, owned from here on) to the helper, sends them with its
    // window, logs them and frees them; the quantity is cleared when the form asks for it.
    // False when sending failed (after saying so).
    bool sendRequests(CTZStockReqFun0200* requests, int count);
    void refuse(const QString& text, int width = 250);

    // Whether the selected code is a subscription code of the new-issue list of its market.
    static bool isNewIssue(TZ_QBaseData& data);
    // Cuts every request above maxQuantity into pieces of maxQuantity and one with the rest,
    // in order; the array is replaced (array new, the old one freed) when anything was cut.
    // 0 done or nothing to cut, -1 for no array, a count or a maximum below 1.
    static int splitRequests(CTZStockReqFun0200*& requests, int& count, int maxQuantity);
    // A price typed into the price box as integer 1/10000 yuan (the small addition before
    // the truncation keeps 10.5 at 105000).
    static std::int64_t typedPrice(double value);
    static constexpr std::int64_t kHighestPrice = 99999900;

private:
    // The limit price of an order: from the chosen level or the price box; false after a refusal.
    bool limitPrice(int kind, std::int64_t& price, bool capTyped, const QString& emptyText);
    bool levelPrice(int kind, std::int64_t& price);
    bool orderConfirmed(int kind, std::int64_t price, std::int64_t quantity);

    TZ_QOrderEntryBase& dialog;
    const TZ_QOrderRules& rules;
    TZ_QBaseData& data;
};
