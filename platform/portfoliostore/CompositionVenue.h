#pragma once

#include "include/SnapshotRecords.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace portfoliostore {

// A logged-in trading session of the broker; 0 = none.
using VenueSession = std::uint64_t;

// Order status characters as the broker reports them.
constexpr char kOrderUnreported = '0';
constexpr char kOrderPartCancelled = '5';
constexpr char kOrderCancelled = '6';
constexpr char kOrderFilled = '8';
constexpr char kOrderRejected = '9';

// Trade types and the price type of the orders the position manager sends.
constexpr int kTradeBuy = 1;
constexpr int kTradeSell = 2;
constexpr int kPriceLimit = 1;

// Prices are in 1/10000 of the currency unit, amounts in the currency, texts UTF-8.
struct VenueOrderRequest
{
    std::string code;
    int market = -1;              // TZ_ENUM_MARKET
    int tradeType = kTradeBuy;
    int priceType = kPriceLimit;
    std::int64_t price = 0;
    std::int64_t quantity = 0;
    std::string clientRef;        // given back in the order's state and pushes
};

// An order as the broker reports it now.
struct VenueOrder
{
    std::int64_t orderNo = 0;     // 0: not known to the broker
    std::string contractNo;       // the exchange's report number
    std::string holderId;
    char status = kOrderUnreported;
    std::int64_t filledQty = 0;
    std::int64_t cancelledQty = 0;
    double filledAmount = 0;
    std::int64_t avgFillPrice = 0;
    std::string clientRef;
};

// One fill of an order (a cancel or a rejection is a fill record too).
struct VenueFill
{
    std::int64_t fillNo = 0;
    std::int64_t orderNo = 0;
    std::string contractNo;
    std::string holderId;
    char status = '0';            // '0' fill, '1' cancel fill, '2' rejection fill
    int tradeType = 0;
    std::int64_t price = 0;
    std::int64_t quantity = 0;
    std::int64_t cancelledQty = 0;
    double amount = 0;
    int date = 0;                 // yyyymmdd
    int time = 0;                 // hhmmss
};

// A push of the broker to a session: one of its orders changed or filled.
struct VenuePush
{
    enum class Kind { OrderChanged, Filled };
    Kind kind = Kind::OrderChanged;
    VenueOrder order;             // the order as it stands now
    VenueFill fill;               // Filled
};

// The broker's answer to an order or a cancel.
struct VenueAnswer
{
    int result = 0;               // 0 success, else refused (text says why)
    std::string text;
    std::int64_t orderNo = 0;
    VenueOrder order;             // the order as it stands after the request
};

// What the exchange says of a code's trading.
struct VenueInstrument
{
    std::string name;
    std::int64_t lotSize = 100;   // buy quantity step
    std::int64_t maxQty = 0;      // largest quantity of one limit order; 0 = no limit
};

// An account's holding of a code.
struct VenueHolding
{
    std::string holderId;         // shareholder account
    std::int64_t available = 0;   // free for selling now
};

// What the combination position manager needs of its broker and market: orders and cancels
// of a session, the pushes of its orders, a code's book and trading facts, an account's
// holding and the trading clock. The program installs one at start-up (the simulated
// broker's, by default); until then every order is refused.
class CompositionVenue
{
public:
    using AnswerCallback = std::function<void(const VenueAnswer&)>;
    using PushCallback = std::function<void(const VenuePush&)>;

    virtual ~CompositionVenue() = default;

    // False when the request could not be sent; else answer runs once, on the venue's thread.
    virtual bool placeOrder(VenueSession session, const VenueOrderRequest& request, AnswerCallback answer) = 0;
    virtual bool cancelOrder(VenueSession session, std::int64_t orderNo, AnswerCallback answer) = 0;
    // Every later push of the session's orders goes to push, on the venue's thread.
    virtual void subscribePushes(VenueSession session, PushCallback push) = 0;

    virtual bool instrument(const std::string& code, int market, VenueInstrument& out) const = 0;
    // The code's book as the business core prices it; a suspended code has the suspended phase.
    virtual bool quote(const std::string& code, int market, CTZDCM_struStockMarketData& out) const = 0;
    virtual bool holding(const std::string& account, const std::string& code, int market,
                         VenueHolding& out) const = 0;
    // The broker's trade exchange number of a market; -1 for none.
    virtual int tradeExchange(int market) const = 0;

    virtual int date() const = 0;        // yyyymmdd of the trading day
    virtual int timeOfDay() const = 0;   // hhmmssmmm
};

// Installs the venue for the rest of the run (null: none). Calls already under way finish on
// the venue they started with.
void installVenue(std::shared_ptr<CompositionVenue> venue);
std::shared_ptr<CompositionVenue> venue();

} // namespace portfoliostore
