/*
 * Declares the adapter through which the position manager trades on the simulated exchange. Orders
 * and cancels report at once whether they were taken and deliver the broker's answer through a
 * callback; pushes follow by subscription.
 */
#pragma once

#include "platform/portfoliostore/CompositionVenue.h"

// The simulated exchange and broker as the position manager's venue: its orders, pushes,
// books, holdings and clock.
class SimCompositionVenue : public portfoliostore::CompositionVenue
{
public:
    bool placeOrder(portfoliostore::VenueSession session, const portfoliostore::VenueOrderRequest& request,
                    AnswerCallback answer) override;
    bool cancelOrder(portfoliostore::VenueSession session, std::int64_t orderNo, AnswerCallback answer) override;
    void subscribePushes(portfoliostore::VenueSession session, PushCallback push) override;

    // The three lookups return false for something unknown, and the output may be read after true
    // alone.
    bool instrument(const std::string& code, int market, portfoliostore::VenueInstrument& out) const override;
    bool quote(const std::string& code, int market, CTZDCM_struStockMarketData& out) const override;
    bool holding(const std::string& account, const std::string& code, int market,
                 portfoliostore::VenueHolding& out) const override;
    int tradeExchange(int market) const override;

    int date() const override;
    int timeOfDay() const override;
};
