#pragma once

#include "Account.h"
#include "Fill.h"
#include "Funds.h"
#include "Order.h"
#include "Position.h"
#include "SimTypes.h"
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// What a broker request asked for; the fault injections name it too.
enum class RequestKind {
    Any,                  // only for fault injection: the next answer of any kind
    Login,
    Logout,
    PlaceOrder,
    Cancel,
    QueryFunds,
    QueryPositions,
    QueryOrders,
    QueryFills,
    QueryCancellable,
    QueryShareholders,
};

// The answer to one broker request; delivered once, on the simulation's thread.
struct BrokerAnswer
{
    RequestId request = 0;        // the id the request call returned
    RequestKind kind = RequestKind::Any;
    int result = 0;               // 0 success, -1 failure (text says why)
    std::string text;             // UTF-8 failure text, "账号或密码错误"
    SessionId session = 0;        // Login: the new session
    Account account;              // Login: the account logged in
    std::int64_t orderNo = 0;     // PlaceOrder: the new order's number; Cancel: the cancelled order
    Order order;                  // PlaceOrder, Cancel: the order as it stands after the request
    std::vector<Order> orders;    // QueryOrders, QueryCancellable
    std::vector<Fill> fills;      // QueryFills
    std::vector<Position> positions;
    std::vector<Funds> funds;     // QueryFunds: one per currency
    std::vector<Shareholder> shareholders;
};

// A push of the broker to the sessions of an account: an order changed or filled.
struct TradePush
{
    enum class Kind { OrderChanged, Filled };
    Kind kind = Kind::OrderChanged;
    SessionId session = 0;
    Order order;                  // always the order as it stands now
    Fill fill;                    // Filled (normal, cancel or rejection fill)
};

} // namespace sim
