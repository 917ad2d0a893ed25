#pragma once

#include "equitydesk/entry/TZ_QOrderEntryBase.h"
#include "platform/tradehub/StockTradeRecords.h"

// The sweep tab of the stock module: a click on a level of the board puts that level's price
// into the price box and the volume of every level from the best one up to it into the
// quantity, so that one order takes the book up to that price.
class TZDialog_SweepPos : public TZ_QOrderEntryBase
{
    Q_OBJECT

public:
    explicit TZDialog_SweepPos(QWidget* parent = nullptr);

    // direction 1 buy, 2 sell.
    void sendOrder(int direction);
    // The volume a click on a board level takes: the asks from the best one up to the level
    // (all ten for the limit-up), or the bids likewise (all ten for the limit-down) capped by
    // a known sellable quantity (0 or more); 0 for any other type.
    static std::int64_t levelSum(int type, const CTZDCM_struStockMarketData& snapshot, std::int64_t sellable);
    // Cuts requests above maxQuantity into pieces: 0 done, -1 refused.
    static int splitRequests(CTZStockReqFun0200*& requests, int& count, int maxQuantity);

protected:
    void lookUpEtf(const QString& code) override;
    void afterBoardPrice(PRICETYPE type, const CTZDCM_struStockMarketData& snapshot) override;
};
