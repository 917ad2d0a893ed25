/*
 * Translates the position manager's venue calls into calls on the one shared simulated exchange,
 * and turns that exchange's records back into venue records. Orders and cancels go down with a
 * wrapped callback, which converts the broker's answer on its way back up; pushes are converted in
 * the same way by a wrapper handed over at subscription. The class adds no state of its own, so
 * prices, holdings and the clock are read from the exchange at the moment of the call. A lookup of
 * something the exchange does not know returns false before the output is written.
 */
#include "platform/portfoliostore/simulation/SimCompositionVenue.h"

#include "platform/simexchange/SimExchange.h"
#include "platform/tradehub/TradeTypes.h"

#include <algorithm>
#include <cstring>

using namespace portfoliostore;

// The venue's numbers are the broker's own: orders and pushes pass them through unchanged.
static_assert(kOrderUnreported == sim::kOrderUnreported && kOrderPartCancelled == sim::kOrderPartCancelled
              && kOrderCancelled == sim::kOrderCancelled && kOrderFilled == sim::kOrderFilled
              && kOrderRejected == sim::kOrderRejected);
static_assert(kTradeBuy == sim::kTradeBuy && kTradeSell == sim::kTradeSell && kPriceLimit == sim::kPriceLimit);

namespace {

VenueOrder orderOf(const sim::Order& o)
{
    VenueOrder r;
    r.orderNo = o.orderNo;
    r.contractNo = o.contractNo;
    r.holderId = o.holderId;
    r.status = o.status;
    r.filledQty = o.filledQty;
    r.cancelledQty = o.cancelledQty;
    r.filledAmount = o.filledAmount;
    r.avgFillPrice = o.avgFillPrice;
    r.clientRef = o.clientRef;
    return r;
}

VenueFill fillOf(const sim::Fill& f)
{
    VenueFill r;
    r.fillNo = f.fillNo;
    r.orderNo = f.orderNo;
    r.contractNo = f.contractNo;
    r.holderId = f.holderId;
    r.status = f.status;
    r.tradeType = f.tradeType;
    r.price = f.price;
    r.quantity = f.quantity;
    r.cancelledQty = f.cancelledQty;
    r.amount = f.amount;
    r.date = f.date;
    r.time = f.time;
    return r;
}

// The venue callback is moved into the returned function, so the wrapper owns it and may outlive
// the call that placed the order. The answer's order is converted as well, not just its number and
// text.
sim::SimExchange::AnswerCallback answerOf(CompositionVenue::AnswerCallback answer)
{
    return [answer = std::move(answer)](const sim::BrokerAnswer& a) {
        VenueAnswer r;
        r.result = a.result;
        r.text = a.text;
        r.orderNo = a.orderNo;
        r.order = orderOf(a.order);
        answer(r);
    };
}

// Zeroes the whole field, then copies at most N - 1 bytes, so the last byte stays the terminator:
// a 10-byte text in an 8-byte field keeps its first 7.
template <std::size_t N>
void put(char (&field)[N], const std::string& text)
{
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

} // namespace

// A result other than 0 means the exchange took the request. What the broker decided about it
// comes through the answer callback, so true is not yet an accepted order.
bool SimCompositionVenue::placeOrder(VenueSession session, const VenueOrderRequest& request, AnswerCallback answer)
{
    sim::OrderRequest r;
    r.code = request.code;
    r.market = request.market;
    r.tradeType = request.tradeType;
    r.priceType = request.priceType;
    r.price = request.price;
    r.quantity = request.quantity;
    r.clientRef = request.clientRef;
    return sim::SimExchange::instance().placeOrder(session, r, answerOf(std::move(answer))) != 0;
}

bool SimCompositionVenue::cancelOrder(VenueSession session, std::int64_t orderNo, AnswerCallback answer)
{
    return sim::SimExchange::instance().cancelOrder(session, orderNo, answerOf(std::move(answer))) != 0;
}

void SimCompositionVenue::subscribePushes(VenueSession session, PushCallback push)
{
    // Any kind but Filled becomes OrderChanged. Order and fill are both converted whichever kind
    // arrives, so the receiver has to go by the kind.
    sim::SimExchange::instance().subscribeTrade(session, [push = std::move(push)](const sim::TradePush& p) {
        VenuePush r;
        r.kind = p.kind == sim::TradePush::Kind::Filled ? VenuePush::Kind::Filled : VenuePush::Kind::OrderChanged;
        r.order = orderOf(p.order);
        r.fill = fillOf(p.fill);
        push(r);
    });
}

bool SimCompositionVenue::instrument(const std::string& code, int market, VenueInstrument& out) const
{
    sim::Instrument in;
    if (!sim::SimExchange::instance().findInstrument(code, market, in))
        return false;
    out.name = in.name;
    out.lotSize = in.lotSize;
    out.maxQty = in.maxQty;
    return true;
}

// The simulated snapshot in the market-data record the business core prices.
bool SimCompositionVenue::quote(const std::string& code, int market, CTZDCM_struStockMarketData& out) const
{
    sim::Snapshot s;
    if (!sim::SimExchange::instance().snapshot(code, market, s))
        return false;
    // The record has fields that the snapshot does not supply; clearing it first makes them 0
    // instead of whatever the caller's memory held.
    std::memset(&out, 0, sizeof out);
    put(out.code, s.code);
    out.market = s.market;
    out.kind = s.securityType;
    out.decimals = s.decimals;
    // The snapshot keeps suspension apart from the trading phase, while the record has one field
    // for both. Suspension wins, since the phase alone would not show that the code cannot trade.
    out.status = s.status == sim::kStatusSuspended ? SNAPSHOT_PHASE_SUSPENDED : s.phase;
    out.preClose = static_cast<std::uint32_t>(s.prevClose);
    out.last = static_cast<std::uint32_t>(s.last);
    for (int i = 0; i < 10; ++i) {
        out.askPrice[i] = static_cast<std::uint32_t>(s.askPrice[i]);
        out.askVolume[i] = s.askVolume[i];
        out.bidPrice[i] = static_cast<std::uint32_t>(s.bidPrice[i]);
        out.bidVolume[i] = s.bidVolume[i];
    }
    out.limitUp = static_cast<std::uint32_t>(s.limitUp);
    out.limitDown = static_cast<std::uint32_t>(s.limitDown);
    return true;
}

bool SimCompositionVenue::holding(const std::string& account, const std::string& code, int market,
                                  VenueHolding& out) const
{
    sim::Position held;
    if (!sim::SimExchange::instance().accountPosition(account, code, market, held))
        return false;
    out.holderId = held.holderId;
    out.available = held.available;
    return true;
}

int SimCompositionVenue::tradeExchange(int market) const
{
    return sim::tradeExchangeOfMarket(market);
}

int SimCompositionVenue::date() const
{
    return sim::SimExchange::instance().date();
}

int SimCompositionVenue::timeOfDay() const
{
    return sim::SimExchange::instance().timeOfDay();
}
