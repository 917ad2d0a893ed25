/*
 * Keeps demo accounts in memory and turns client requests into orders, fills and changed
 * positions. A session id leads to a Session, whose account name is the key of a Book, and the
 * private helpers work on that Book once it has been found. Order entry, cancelling and the
 * matching of resting orders all hand the same kind of push list down by reference, so one call
 * can report several changes. Instruments and market state are reached through two pointers that
 * start null, so reset() has to come before any trading.
 */
#pragma once

#include "BrokerAnswer.h"
#include "MarketSimulator.h"
#include "ReferenceData.h"
#include "SimSettings.h"
#include <map>
#include <string>
#include <vector>

namespace sim {

// The simulated broker: demo accounts with funds, positions and orders, matched against the
// simulated book. Every call runs under the exchange's lock at the simulated time it is given;
// order changes come back as pushes for the exchange to deliver.
class Broker
{
public:
    void reset(const SimSettings& settings, const ReferenceData& reference, MarketSimulator* market);
    void beginDay(int date);

    // Logs in; 0 with the refusal text when the account, password or type does not fit.
    SessionId login(LinkId link, int type, const std::string& account, const std::string& password,
                    std::string& refusal, Account& out);
    void logout(SessionId session);
    // One link can carry several sessions, so closing a link means ending a list of them, not a
    // single one.
    std::vector<SessionId> sessionsOf(LinkId link) const;
    bool sessionAlive(SessionId session) const;
    const Account* accountOf(SessionId session) const;
    LinkId linkOf(SessionId session) const;

    BrokerAnswer placeOrder(SessionId session, const OrderRequest& request, int date, int msOfDay,
                            std::vector<TradePush>& pushes);
    BrokerAnswer cancelOrder(SessionId session, std::int64_t orderNo, int date, int msOfDay,
                             std::vector<TradePush>& pushes);
    // Const, so asking for data cannot alter funds, orders or positions.
    BrokerAnswer query(SessionId session, RequestKind kind) const;
    // Resting orders meet the book after every market step (or a forced price).
    void matchResting(int date, int msOfDay, std::vector<TradePush>& pushes, const CodeRef* only = nullptr);

    std::vector<Account> accounts() const;
    bool funds(const std::string& account, Funds& out) const;
    std::vector<Position> positions(const std::string& account) const;
    bool position(const std::string& account, const CodeRef& ref, char direction, Position& out) const;
    std::vector<Order> orders(const std::string& account) const;
    std::vector<Fill> fills(const std::string& account) const;

private:
    struct PositionKey
    {
        CodeRef ref;
        char direction = 'L';
        // Orders by instrument first and by direction only on a tie, so two directions of one
        // instrument are separate entries in Book::positions. CodeRef's < and == must agree, or
        // the map could lose or duplicate keys.
        bool operator<(const PositionKey& o) const
        {
            return ref < o.ref || (ref == o.ref && direction < o.direction);
        }
    };

    struct OrderExtra
    {
        std::int64_t freezePrice = 0;   // price the remaining quantity is frozen at
        bool financed = false;          // credit financing buy
        // With 500 ordered and 200 filled at once, false cancels the other 300, while true leaves
        // them waiting for matchResting().
        bool rests = true;              // false: the rest is cancelled at once (IOC kinds)
    };

    struct Book
    {
        Account account;
        std::string password;
        double cash = 0;
        // One total for the whole account. Releasing one order must take off just that order's
        // share, or the amounts held for the others go wrong.
        double frozen = 0;              // cash or margin frozen by resting orders
        double preBalance = 0;
        double todaySellProceeds = 0;
        double closeProfit = 0;
        double commission = 0;
        double financeDebt = 0;
        double creditLimit = 0;
        // Adding an entry to a map does not move the others, so a Position& stays valid until its
        // own entry is erased.
        std::map<PositionKey, Position> positions;
        // Adding to a vector can move its elements, so an Order& or pointer into it must not be
        // used after another order is added.
        std::vector<Order> orders;
        std::map<std::int64_t, OrderExtra> extras;
        std::vector<Fill> fills;
    };

    struct Session
    {
        LinkId link = 0;
        // Holds the account's name, not a pointer to its Book, so each use looks the book up
        // again.
        std::string account;
    };

    Book* bookOf(SessionId session);
    const Book* bookOf(SessionId session) const;
    bool marketAllowed(int accountType, int market) const;
    const Shareholder* holderFor(const Book& book, int market, const std::string& holderId) const;

    BrokerAnswer refuse(const std::string& text) const;
    BrokerAnswer trade(Book& book, const OrderRequest& request, int date, int ms, std::vector<TradePush>& pushes);
    BrokerAnswer etfOrder(Book& book, const OrderRequest& request, int date, int ms, std::vector<TradePush>& pushes);
    BrokerAnswer ipoOrder(Book& book, const OrderRequest& request, int date, int ms, std::vector<TradePush>& pushes);
    // Both checks return text, which is also what refuse() takes, so the reason can reach the
    // client unchanged.
    std::string checkQuantity(const Instrument& in, const OrderRequest& request, bool opening) const;
    std::string checkPrice(const Instrument& in, const OrderRequest& request, char phase) const;

    Order& newOrder(Book& book, const Instrument& in, const OrderRequest& request, const Shareholder& holder,
                    int date, int ms);
    // The state is not const, so matching one order can change the market that the next order
    // meets.
    void execute(Book& book, Order& order, InstrumentState& state, int date, int ms, std::vector<TradePush>& pushes);
    void fill(Book& book, Order& order, InstrumentState& state, std::int64_t price, std::int64_t quantity,
              int date, int ms, std::vector<TradePush>& pushes);
    void settleFill(Book& book, Order& order, const Instrument& in, std::int64_t price, std::int64_t quantity, double fee);
    void finish(Book& book, Order& order, char cancelStatus, int date, int ms, std::vector<TradePush>& pushes);
    // Concerns the unfilled part: after 300 of 1000 are filled, 700 remain to be covered at
    // OrderExtra::freezePrice.
    void refreeze(Book& book, Order& order);
    double freezeFor(const Book& book, const Order& order, const Instrument& in, std::int64_t quantity,
                     std::int64_t price) const;
    double fee(const Instrument& in, int tradeType, double amount, std::int64_t quantity) const;
    double currencyRate(const Instrument& in) const;
    bool isBuy(const Order& order) const;
    // Needs the instrument as well as the order, because buying alone does not settle it: a buy
    // can also close a short position.
    bool opensPosition(const Instrument& in, const Order& order) const;
    char positionSide(const Instrument& in, const Order& order) const;
    Position& positionOf(Book& book, const Instrument& in, char direction, const Shareholder* holder);
    Fill makeFill(const Order& order, char status, std::int64_t price, std::int64_t quantity, int date, int ms);
    // The book is const and the results go into the caller's list, so marking leaves the stored
    // positions as they were.
    void markPositions(const Book& book, std::vector<Position>& out) const;
    double optionMargin(const Instrument& in, std::int64_t price, std::int64_t quantity) const;

    // Neither this object nor the market is owned through these raw pointers, so both must outlive
    // their use here.
    const ReferenceData* m_reference = nullptr;
    MarketSimulator* m_market = nullptr;
    // A copy, so later edits to the caller's settings have no effect here.
    SimSettings m_settings;
    std::map<std::string, Book> m_books;
    std::map<SessionId, Session> m_sessions;
    // login() returns 0 for a refusal, so 0 must never be given out as a real session id.
    SessionId m_nextSession = 0;
    std::int64_t m_nextOrder = 0;
    std::int64_t m_nextFill = 0;
};

} // namespace sim
