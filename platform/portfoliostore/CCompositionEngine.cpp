/*
 * Keeps positions, their combinations and components in memory and turns open, repair, close and
 * cancel calls into requests to the installed venue. Under m_lock a call changes this state and
 * fills a list of Outgoing requests, mostly through queue(); send() passes them on after the lock
 * is released. Answers and pushes come back by client reference through withOrder() and end in
 * update(), which may queue a re-entry. Status, progress and profit are not stored but computed
 * from the orders at each read. Prices are integers in 1/10000 yuan, amounts are doubles in yuan.
 */
#include "platform/portfoliostore/CCompositionEngine.h"

#include "include/SnapshotRecords.h"
#include "platform/portfoliostore/CompositionVenue.h"
#include "platform/portfoliostore/PortfolioStore.h"
#include "platform/tradehub/CTZ_MarketManager.h"
#include "platform/tradehub/TradeTypes.h"
#include "platform/tradelink/TradeLinkSessions.h"
#include "platform/win32/CodePage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>

using namespace portfoliostore;

namespace {

// The phase is recorded with each order, not read from its combination, so an opening order that
// fills after the close began still counts as opened.
constexpr int kPhaseOpen = 0;
constexpr int kPhaseClose = 1;

// The most orders one item of a call may be split into: a quantity that needs more is a slip of
// the keyboard or of a sheet, not a trade, and is refused before anything is sent.
constexpr std::int64_t kMaxPieces = 10;
// The largest quantity of one limit order where the reference data gives none.
constexpr std::int64_t kDefaultLargestOrder = 1000000;

// Cuts the text to N - 1 bytes and zeroes the rest, so the field is zero-terminated whatever the
// length of the text.
template <std::size_t N>
void put(char (&field)[N], const std::string& text)
{
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// Reads at most N bytes, so a field filled to its last byte without an ending zero is still read
// within its bounds.
template <std::size_t N>
std::string text(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}

std::string gbk(const std::string& utf8)
{
    return win32::utf8ToGbk(utf8);
}

// An order in one of these states can fill no further. A partly cancelled order belongs here,
// while a partly filled one that still works does not.
bool finalStatus(char status)
{
    return status == kOrderFilled || status == kOrderCancelled || status == kOrderPartCancelled
        || status == kOrderRejected;
}

// The trading day (yyyymmdd) and time (hhmmssmmm) of the venue; the local clock while none is
// installed, so that what is recorded then still carries a time.
struct Stamp
{
    int date = 0;
    int time = 0;
};

// Both sources give the same number format, so callers need not know whether a venue is installed.
Stamp stampNow()
{
    Stamp stamp;
    if (const auto v = venue()) {
        stamp.date = v->date();
        stamp.time = v->timeOfDay();
        return stamp;
    }
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    // tm_year counts from 1900 and tm_mon from 0: 5 March 2024 gives 2024 * 10000 + 3 * 100 + 5 =
    // 20240305.
    stamp.date = (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
    // The local clock is read to the second, so the last three digits are zero: 14:30:05 becomes
    // 143005000.
    stamp.time = (local.tm_hour * 10000 + local.tm_min * 100 + local.tm_sec) * 1000;
    return stamp;
}

// "yyyy-MM-dd hh:mm:ss" of the trading clock.
std::string now()
{
    const Stamp stamp = stampNow();
    const int d = stamp.date;
    // Dropping the milliseconds leaves hhmmss: 93005000 becomes 93005, which splits into 9, 30 and
    // 5 and prints as 09:30:05.
    const int t = stamp.time / 1000;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", d / 10000, d / 100 % 100, d % 100, t / 10000,
                  t / 100 % 100, t % 100);
    return buffer;
}

// A price of 123400 prints as 12.340; the fourth decimal is rounded away, so the result is for log
// lines and not for calculation.
std::string yuanText(std::int64_t price)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.3f", static_cast<double>(price) / 10000.0);
    return buffer;
}

// An account's holding of a code as the venue reports it; false without a venue or holding.
bool holdingOf(const std::string& account, const std::string& code, int market, VenueHolding& out)
{
    const auto v = venue();
    return v && v->holding(account, code, market, out);
}

} // namespace

// One order from the moment it is queued. Its component and m_orders share ownership, while the
// three back pointers own nothing: queue() sets them, transfer() redirects them, and
// deletePosition() and reset() clear them.
struct CCompositionEngine::TrackedOrder
{
    // Key in m_orders and the only link between the venue's callbacks and this order, since the
    // order number is unknown until the first answer or push.
    std::string clientRef;
    Position* position = nullptr;      // null once the position was deleted
    Combination* combination = nullptr;
    Component* component = nullptr;
    int phase = kPhaseOpen;
    int direction = 1;
    std::int64_t quantity = 0;
    std::int64_t price = 0;
    std::uint64_t session = 0;
    int date = 0;
    int time = 0;
    // Set by onAnswer() alone. A push may bring the order number earlier, but the order does not
    // count as cancellable before its own answer has come.
    bool answered = false;
    bool refused = false;
    std::string refusal;               // UTF-8
    std::int64_t orderNo = 0;
    bool hasState = false;
    // Meaningful only while hasState is true; the accessors below give 0 until then.
    VenueOrder state;
    std::vector<VenueFill> fills;
    // Asked for by cancel() and withdrawn when that cancel fails. reEntered then keeps the
    // cancelled quantity from being sent twice when both the cancel answer and a push report the
    // final state.
    bool reEnter = false;
    int rePriceType = 0;
    int reFloatType = 0;
    bool reEntered = false;

    std::int64_t filled() const { return hasState ? state.filledQty : 0; }
    std::int64_t cancelled() const { return hasState ? state.cancelledQty : 0; }
    double filledAmount() const { return hasState ? state.filledAmount : 0; }
    // What can still fill: nothing once refused or finished.
    std::int64_t remaining() const
    {
        if (refused || (hasState && finalStatus(state.status)))
            return 0;
        // With 1,000 ordered and 300 filled, 700 remain. Once the other 700 are cancelled the
        // status is final and the test above already gives 0.
        return std::max<std::int64_t>(0, quantity - filled() - cancelled());
    }
    // A cancel request names the order by the broker's number, so an order without one cannot be
    // cancelled.
    bool cancellable() const { return answered && !refused && orderNo > 0 && remaining() > 0; }
};

// One code, market and direction within a combination. It is held by unique_ptr so that its
// address, which the orders keep, survives growth of the component list and a transfer.
struct CCompositionEngine::Component
{
    std::string code;
    std::string name;                  // GBK
    int market = -1;
    int exchange = 0;
    int direction = 1;
    int priceType = PRICETYPE_AUTO;
    int floatType = 0;
    bool notTraded = false;
    std::int64_t target = 0;           // the quantity the opening aims at, sent or held back
    std::int64_t inventory = 0;        // of the target, counted from the account's holding
    double inventoryAmount = 0;        // that holding at the latest price when it was counted in
    // The price last used for an order, or the price of the counted inventory while no order was
    // priced; position() values the quantity still to open with it.
    std::int64_t orderPrice = 0;
    std::vector<std::shared_ptr<TrackedOrder>> orders;

    // Totals over a component's inventory and orders, worked out anew at each call so that they
    // cannot drift from the order states.
    struct Figures
    {
        std::int64_t opened = 0, pendingOpen = 0, closed = 0, pendingClose = 0;
        std::int64_t openOrderQty = 0, closeOrderQty = 0;
        double openOrderAmount = 0, closeOrderAmount = 0, openFilled = 0, closeFilled = 0;
        // Set by any order of the phase, even a refused one, so a component whose only order was
        // refused shows as started and not as initial.
        bool openSent = false, closeSent = false;
    };

    Figures figures() const
    {
        Figures f;
        // the inventory is opened at once, at the price it was counted in
        f.opened = inventory;
        f.openOrderQty = inventory;
        f.openOrderAmount = inventoryAmount;
        f.openFilled = inventoryAmount;
        for (const auto& o : orders) {
            // a cancelled part is sent again by a repair or a re-entry: each share is counted once
            const std::int64_t ordered = o->quantity - o->cancelled();
            // The price is in 1/10000 yuan: 1,000 shares at 123400 make 12,340 yuan.
            const double amount = static_cast<double>(ordered) * static_cast<double>(o->price) / 10000.0;
            if (o->phase == kPhaseOpen) {
                f.openSent = true;
                f.opened += o->filled();
                // Pending quantity counts as neither opened nor missing; sendMissing() subtracts
                // it so that a working order is not sent a second time.
                f.pendingOpen += o->remaining();
                // A refused order has no cancelled quantity, so without this test its whole size
                // would stay in the ordered totals and be counted again when a repair resends it.
                if (!o->refused) {
                    f.openOrderQty += ordered;
                    f.openOrderAmount += amount;
                }
                f.openFilled += o->filledAmount();
            } else {
                f.closeSent = true;
                f.closed += o->filled();
                f.pendingClose += o->remaining();
                if (!o->refused) {
                    f.closeOrderQty += ordered;
                    f.closeOrderAmount += amount;
                }
                f.closeFilled += o->filledAmount();
            }
        }
        return f;
    }

    // Whether the opening has anything to do: a component marked not to trade does not count
    // towards the position's phase; one whose orders were held back does, until it is bought.
    bool opens() const { return !notTraded && target > 0; }

    // Derives the state from quantities alone. With a target of 1,000, a component reads as
    // opening at 400 opened and as opened at 1,000. When closing, the measure is what was opened,
    // so 400 opened and 400 closed is closed.
    int status(bool closing) const
    {
        const Figures f = figures();
        // a component that never opened has nothing to close: it shows how its opening stands
        if (closing && f.opened == 0)
            return status(false);
        if (closing) {
            if (f.opened > 0 && f.closed >= f.opened)
                return ARBPOS_CLOSED;
            return f.closed > 0 ? ARBPOS_CLOSING : ARBPOS_CLOSE_STARTED;
        }
        // Has to come before the comparison with the target: with a target of 0, opened >= target
        // would hold and an untraded component would read as opened.
        if (!opens())
            return ARBPOS_INITIAL;
        if (f.opened >= target)
            return ARBPOS_OPENED;
        if (f.opened > 0)
            return ARBPOS_OPENING;
        return f.openSent ? ARBPOS_OPEN_STARTED : ARBPOS_INITIAL;
    }
};

// Direction 0 in an item matches the code in both directions, so one item may cancel or transfer
// two components.
bool CCompositionEngine::named(const Component& component, const ComCancelItem& item)
{
    return component.code == text(item.code) && component.market == item.market
        && (item.direction == 0 || component.direction == item.direction);
}

// One basket traded on one account. Its status, like a component's, is derived; only the switch
// between opening and closing is stored.
struct CCompositionEngine::Combination
{
    std::string id;
    CTZTradeAccount account{};
    int serverId = -1;
    bool hasAccount = false;
    bool useStore = false;
    bool noSellAtLimitUp = false;
    bool noBuyAtLimitDown = false;
    double share = 1.0;                // of each item's quantity that is ordered
    // Decides which phase status(), sendMissing() and the records refer to. close() sets it, and
    // open() clears it again.
    bool closing = false;
    std::vector<std::unique_ptr<Component>> components;

    std::string fundAccount() const { return text(account.fundAccount); }

    // direction 0: the first component of the code in either direction
    Component* find(const std::string& code, int market, int direction) const
    {
        for (const auto& c : components)
            if (c->code == code && c->market == market && (direction == 0 || c->direction == direction))
                return c.get();
        return nullptr;
    }

    // Status over the traded components (the closing phase over those that opened anything).
    int status() const
    {
        // all starts out true, so any must be tested along with it; otherwise a combination with
        // nothing to count would read as finished.
        bool any = false, all = true, started = false, progressed = false;
        for (const auto& c : components) {
            if (!closing && !c->opens())
                continue;
            // A component that never opened has nothing to close and could not reach the closed
            // state, so counting it would keep the combination from finishing.
            if (closing && c->figures().opened == 0)
                continue;
            any = true;
            const int s = c->status(closing);
            all = all && s == (closing ? ARBPOS_CLOSED : ARBPOS_OPENED);
            started = started || s != ARBPOS_INITIAL;
            progressed = progressed || s == ARBPOS_OPENING || s == ARBPOS_OPENED || s == ARBPOS_CLOSING
                || s == ARBPOS_CLOSED;
        }
        if (closing)
            return !any ? ARBPOS_CLOSE_STARTED : all ? ARBPOS_CLOSED : progressed ? ARBPOS_CLOSING : ARBPOS_CLOSE_STARTED;
        if (!any)
            return ARBPOS_INITIAL;
        if (all)
            return ARBPOS_OPENED;
        // One component opened and another only started gives opening, because progress anywhere
        // outranks a mere start.
        return progressed ? ARBPOS_OPENING : started ? ARBPOS_OPEN_STARTED : ARBPOS_INITIAL;
    }
};

// Owns its combinations, and through them the components. The two counters only rise, so
// combination ids and log sequence numbers do not repeat within a position.
struct CCompositionEngine::Position
{
    std::string key;
    std::string id;
    std::string name;                  // GBK
    std::string created;
    std::string openTime;
    std::string closeTime;
    int nextCom = 0;
    int nextLog = 0;
    std::vector<std::unique_ptr<Combination>> combinations;
    std::vector<ComTradeLogRecord> logs;

    // A combination in the middle of opening or closing decides the result at once; otherwise the
    // least advanced one does. This relies on the numeric order of the ARBPOS_ values, as the
    // progress test in position() does.
    int status() const
    {
        int least = -1;
        bool anyClosing = false;
        for (const auto& c : combinations)
            anyClosing = anyClosing || c->closing;
        // Once one combination is closing, those still in the opening phase are left out; their
        // lower state would hide the progress of the close.
        for (const auto& c : combinations) {
            if (anyClosing && !c->closing)
                continue;
            const int s = c->status();
            least = least < 0 ? s : std::min(least, s);
            if (s == ARBPOS_OPENING || s == ARBPOS_CLOSING)
                return s;
        }
        return least < 0 ? ARBPOS_INITIAL : least;
    }
};

// One request for the broker, sent once the lock is released.
struct CCompositionEngine::Outgoing
{
    // The order's own session, kept so that a cancel goes out on the session its order was placed
    // on.
    std::uint64_t session = 0;
    bool cancel = false;
    // Used by cancels only, while request is filled for new orders only. clientRef is set for
    // both, because it routes the answer.
    std::int64_t orderNo = 0;
    VenueOrderRequest request;
    std::string clientRef;
};

// What the market and the account say of a code when an order is priced or a row is shown.
struct CCompositionEngine::Market
{
    std::string code;
    int market = -1;
    bool known = false;
    VenueInstrument instrument;
    bool hasSnapshot = false;
    CTZDCM_struStockMarketData snapshot{};
};

// Allocated once and not deleted here, because callbacks given to the venue hold this pointer and
// may still run while the program shuts down.
CCompositionEngine& CCompositionEngine::instance()
{
    static CCompositionEngine* engine = new CCompositionEngine;
    return *engine;
}

CCompositionEngine::Market CCompositionEngine::marketOf(const std::string& code, int market)
{
    Market m;
    m.code = code;
    m.market = market;
    const auto v = venue();
    if (!v)
        return m;
    m.known = v->instrument(code, market, m.instrument);
    // A quote is asked for only when the instrument is known, so hasSnapshot implies known.
    // Without a venue both stay false, and callers fall back to their defaults.
    m.hasSnapshot = m.known && v->quote(code, market, m.snapshot);
    return m;
}

CCompositionEngine::Market CCompositionEngine::marketOf(const ComEntrustItem& item)
{
    return marketOf(text(item.code), item.market);
}

// The caller must hold m_lock for as long as it uses the returned pointer, since deletePosition()
// destroys the object under that lock.
CCompositionEngine::Position* CCompositionEngine::find(const std::string& key, const std::string& id)
{
    const auto byKey = m_positions.find(key);
    if (byKey == m_positions.end())
        return nullptr;
    const auto found = byKey->second.find(id);
    return found == byKey->second.end() ? nullptr : found->second.get();
}

// owner is written only on success, so callers may use the position whenever the returned
// combination is not null.
CCompositionEngine::Combination* CCompositionEngine::find(const std::string& key, const std::string& positionId,
                                                          const std::string& comId, Position** owner)
{
    Position* p = find(key, positionId);
    if (!p)
        return nullptr;
    for (const auto& c : p->combinations)
        if (c->id == comId) {
            if (owner)
                *owner = p;
            return c.get();
        }
    return nullptr;
}

// The caller holds m_lock. The text comes in as UTF-8, is stored as GBK and is cut to the record's
// field; sequence numbers start at 1 in each position.
void CCompositionEngine::log(Position& position, int kind, const std::string& utf8Text)
{
    ComTradeLogRecord r;
    std::memset(&r, 0, sizeof r);
    const Stamp stamp = stampNow();
    r.date = stamp.date;
    r.time = stamp.time;
    r.sequence = ++position.nextLog;
    r.kind = kind;
    put(r.text, gbk(utf8Text));
    position.logs.push_back(r);
}

bool CCompositionEngine::createPosition(const std::string& key, std::string& id)
{
    std::lock_guard<std::mutex> lock(m_lock);
    char buffer[16];
    // The counter is shared by all keys, so an id is not used twice even under different keys. A
    // count of 12 gives 00000012.
    std::snprintf(buffer, sizeof buffer, "%08lld", static_cast<long long>(++m_nextPosition));
    auto p = std::make_unique<Position>();
    p->key = key;
    p->id = buffer;
    p->created = now();
    id = p->id;
    m_positions[key][id] = std::move(p);
    return true;
}

bool CCompositionEngine::setPositionName(const std::string& key, const std::string& id, const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_lock);
    Position* p = find(key, id);
    if (!p)
        return false;
    p->name = name;
    return true;
}

bool CCompositionEngine::deletePosition(const std::string& key, const std::string& id)
{
    std::lock_guard<std::mutex> lock(m_lock);
    Position* p = find(key, id);
    if (!p)
        return false;
    // The orders go on at the broker; their pushes find no position any more.
    for (const auto& c : p->combinations)
        for (const auto& component : c->components)
            for (const auto& o : component->orders) {
                o->position = nullptr;
                o->combination = nullptr;
                o->component = nullptr;
                // Untracking the order makes withOrder() ignore later answers and pushes. No
                // cancel is sent for orders that still work.
                m_orders.erase(o->clientRef);
            }
    m_positions[key].erase(id);
    return true;
}

bool CCompositionEngine::deleteAllPositions(const std::string& key)
{
    // The ids are copied first because deletePosition() takes m_lock itself and a std::mutex
    // cannot be locked twice by one thread. A position created after the copy is left in place.
    std::vector<std::string> ids;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (const auto& p : m_positions[key])
            ids.push_back(p.first);
    }
    for (const std::string& id : ids)
        deletePosition(key, id);
    return true;
}

// Clears the tracked state but not the id counters: a late answer to an old order cannot match the
// reference of a new one.
void CCompositionEngine::reset()
{
    std::lock_guard<std::mutex> lock(m_lock);
    for (auto& o : m_orders) {
        o.second->position = nullptr;
        o.second->combination = nullptr;
        o.second->component = nullptr;
    }
    m_orders.clear();
    m_positions.clear();
    // Sessions count as new afterwards, so the next send on each one subscribes to its pushes
    // again.
    m_subscribed.clear();
}

// Each record is built under a lock of its own, so the list is not one snapshot in time; a
// position deleted in between is left out.
std::vector<ArbPositionRecord> CCompositionEngine::positions(const std::string& key)
{
    std::vector<ArbPositionRecord> out;
    std::vector<std::string> ids;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (const auto& p : m_positions[key])
            ids.push_back(p.first);
    }
    for (const std::string& id : ids) {
        ArbPositionRecord r;
        if (position(key, id, r))
            out.push_back(r);
    }
    return out;
}

bool CCompositionEngine::position(const std::string& key, const std::string& id, ArbPositionRecord& r)
{
    // Must come before the lock: marketsOf() takes m_lock itself and asks the venue with the lock
    // released. A component added in between finds no market entry and is shown without a latest
    // price.
    const std::vector<Market> markets = marketsOf(key, id);
    std::lock_guard<std::mutex> lock(m_lock);
    Position* p = find(key, id);
    if (!p)
        return false;
    std::memset(&r, 0, sizeof r);
    put(r.id, p->id);
    put(r.name, p->name);
    put(r.key, key);
    put(r.createdTime, p->created);
    put(r.openTime, p->openTime);
    put(r.closeTime, p->closeTime);
    std::int64_t target = 0, opened = 0, closed = 0;
    bool closing = false;
    for (const auto& c : p->combinations) {
        closing = closing || c->closing;
        for (const auto& component : c->components) {
            ComTradeInfoRecord row;
            const Market* m = nullptr;
            for (const Market& candidate : markets)
                if (candidate.code == component->code && candidate.market == component->market)
                    m = &candidate;
            fillRecord(*p, *c, *component, m, row);
            // Profit, traded amount and count include components marked not to trade; target size
            // and progress, below, leave them out.
            r.profit += row.profit;
            r.tradedAmount += row.openFilledAmount + row.closeFilledAmount;
            ++r.componentCount;
            if (component->notTraded)
                continue;
            // what opened at what it cost, the rest at its order price (the latest price while
            // it has none), so that an opened position's target is what it paid
            std::int64_t price = component->orderPrice;
            if (price <= 0 && m && m->hasSnapshot)
                price = m->snapshot.last > 0 ? m->snapshot.last : m->snapshot.preClose;
            // With a target of 1,000, of which 400 opened for 4,000 yuan, and an order price of
            // 100000, this adds 4,000 + 600 * 10 = 10,000 yuan. An overfilled target adds no
            // negative rest.
            r.targetSize += row.openFilledAmount
                + static_cast<double>(std::max<std::int64_t>(0, component->target - row.opened))
                    * static_cast<double>(price) / 10000.0;
            target += component->target;
            opened += row.opened;
            closed += row.closed;
        }
    }
    r.status = p->status();
    // A finished phase reports exactly 100: the ETF module closes a position's tab on it.
    r.openProgress = r.status >= ARBPOS_OPENED ? 100.0
        : target > 0 ? std::min(100.0, 100.0 * static_cast<double>(opened) / static_cast<double>(target)) : 0.0;
    // Measured against what was opened and not against the target: 800 opened and 200 closed give
    // 25, even if the target was 1,000.
    r.closeProgress = r.status == ARBPOS_CLOSED ? 100.0
        : closing && opened > 0 ? std::min(100.0, 100.0 * static_cast<double>(closed) / static_cast<double>(opened)) : 0.0;
    return true;
}

bool CCompositionEngine::createCombination(const std::string& key, const std::string& positionId, std::string& comId)
{
    std::lock_guard<std::mutex> lock(m_lock);
    Position* p = find(key, positionId);
    if (!p)
        return false;
    char buffer[48];
    // The number counts within the position, so its first combination under 00000012 becomes
    // 00000012-01.
    std::snprintf(buffer, sizeof buffer, "%s-%02d", p->id.c_str(), ++p->nextCom);
    auto c = std::make_unique<Combination>();
    c->id = buffer;
    comId = c->id;
    p->combinations.push_back(std::move(c));
    return true;
}

std::vector<ComInfoRecord> CCompositionEngine::combinations(const std::string& key, const std::string& positionId,
                                                            bool& found)
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<ComInfoRecord> out;
    Position* p = find(key, positionId);
    // Tells an unknown position from one that has no combinations yet; both return an empty list.
    found = p != nullptr;
    if (!p)
        return out;
    for (const auto& c : p->combinations) {
        ComInfoRecord r;
        std::memset(&r, 0, sizeof r);
        put(r.id, c->id);
        put(r.positionId, p->id);
        put(r.fundAccount, c->fundAccount());
        r.serverId = c->serverId;
        r.useStore = c->useStore ? 1 : 0;
        r.noSellAtLimitUp = c->noSellAtLimitUp ? 1 : 0;
        r.noBuyAtLimitDown = c->noBuyAtLimitDown ? 1 : 0;
        // The share is kept as a fraction and reported as a percentage: 0.3 becomes 30.
        r.limitPercent = c->share * 100.0;
        r.componentCount = static_cast<std::int32_t>(c->components.size());
        r.status = c->status();
        out.push_back(r);
    }
    return out;
}

bool CCompositionEngine::setAccount(const std::string& key, const std::string& positionId, const std::string& comId,
                                    const CTZTradeAccount& account, int serverId)
{
    std::lock_guard<std::mutex> lock(m_lock);
    Combination* c = find(key, positionId, comId);
    if (!c)
        return false;
    c->account = account;
    // Only the server's number is kept. queue() looks up its session for every order, so a later
    // login is used without setting the account again.
    c->serverId = serverId;
    c->hasAccount = true;
    return true;
}

// Takes effect at the next open(); inventory already counted into a component stays there when the
// switch is turned off.
bool CCompositionEngine::setUseStore(const std::string& key, const std::string& positionId, const std::string& comId,
                                     bool on)
{
    std::lock_guard<std::mutex> lock(m_lock);
    Combination* c = find(key, positionId, comId);
    if (c)
        c->useStore = on;
    return c != nullptr;
}

// Only open() checks these switches. What they hold back stays in the component's target, and a
// repair sends it without asking them again.
bool CCompositionEngine::setLimitSwitches(const std::string& key, const std::string& positionId,
                                          const std::string& comId, bool noSellAtLimitUp, bool noBuyAtLimitDown)
{
    std::lock_guard<std::mutex> lock(m_lock);
    Combination* c = find(key, positionId, comId);
    if (!c)
        return false;
    c->noSellAtLimitUp = noSellAtLimitUp;
    c->noBuyAtLimitDown = noBuyAtLimitDown;
    return true;
}

bool CCompositionEngine::setLimitPercent(const std::string& key, const std::string& positionId,
                                         const std::string& comId, double share)
{
    // Written as a negated range so that a NaN, for which every comparison is false, is refused
    // too.
    if (!(share > 0.0 && share <= 1.0))
        return false;
    std::lock_guard<std::mutex> lock(m_lock);
    Combination* c = find(key, positionId, comId);
    if (c)
        c->share = share;
    return c != nullptr;
}

// Only writes the log line and leaves the component's figures alone. Whether a repair can pick the
// quantity up later depends on whether open() had already added it to the target.
void CCompositionEngine::logHeldBack(Position& position, const std::string& code, int direction,
                                     std::int64_t quantity, const std::string& reason, bool reEntry)
{
    // a re-entry runs when a cancel is confirmed, on the broker's thread: its line is its own,
    // never one of the call a module is waiting on
    log(position, COMLOG_OTHER,
        code + " " + (direction == 1 ? "买入" : "卖出") + " " + std::to_string(quantity) + " "
            + (reEntry ? "未重新委托：" : kComLogHeldBack) + reason);
}

// Prices a quantity, splits it into tracked orders and appends their requests to out, without
// sending. The result is the whole quantity or 0, never a part. The caller holds m_lock and passes
// out to send() after releasing it; the orders are tracked first, so even an immediate answer
// finds them.
std::int64_t CCompositionEngine::queue(Position& position, Combination& com, Component& component, int phase,
                                       int direction, std::int64_t quantity, int priceType, int floatType,
                                       std::int64_t fixedPrice, const Market& market, bool reEntry,
                                       std::vector<Outgoing>& out)
{
    const char* side = direction == 1 ? "买入" : "卖出";
    if (quantity <= 0)
        return 0;
    // the broker refuses a suspended code: it waits here, with its reason, instead
    if (market.hasSnapshot && CTZ_MarketManager::GetStockMarketStatus(&market.snapshot) == PRICESTATUS_SUSPENDED) {
        logHeldBack(position, component.code, direction, quantity, "停牌", reEntry);
        return 0;
    }
    std::int64_t price = 0;
    // The caller's price counts for this price type only, and it works without a snapshot. All
    // other cases need a snapshot, or the price stays 0 and the order is held back.
    if (priceType == PRICETYPE_LIMITDOWN && fixedPrice > 0)
        price = fixedPrice;
    else if (market.hasSnapshot)
        price = CTZ_MarketManager::GetStockMarketPrice(&market.snapshot, priceType, floatType, direction == 1 ? 1 : 2,
                                                       quantity, 0.0, 0);
    // A session of 0 means that the account is not logged in; the quantity is then held back with
    // its reason and no order is created.
    const std::uint64_t session = tradelink::sessionOf(com.serverId);
    if (price <= 0 || !com.hasAccount || session == 0) {
        logHeldBack(position, component.code, direction, quantity, price <= 0 ? "无法取得委托价格" : "账户未登录",
                    reEntry);
        return 0;
    }
    // Set only after all checks, so a held-back attempt does not replace the price of an earlier
    // order.
    component.orderPrice = price;
    // Without a known limit the whole quantity goes as one order. With a limit of 1,000,000, a
    // quantity of 2,500,000 becomes 1,000,000, 1,000,000 and 500,000.
    const std::int64_t largest = market.known && market.instrument.maxQty > 0 ? market.instrument.maxQty : quantity;
    const Stamp stamp = stampNow();
    for (std::int64_t left = quantity; left > 0;) {
        const std::int64_t piece = std::min(left, largest);
        left -= piece;
        auto o = std::make_shared<TrackedOrder>();
        o->clientRef = "COMPOS" + std::to_string(++m_nextOrder);
        o->position = &position;
        o->combination = &com;
        o->component = &component;
        o->phase = phase;
        o->direction = direction;
        o->quantity = piece;
        o->price = price;
        o->session = session;
        o->date = stamp.date;
        // Orders record hhmmss, without the milliseconds of the stamp.
        o->time = stamp.time / 1000;
        component.orders.push_back(o);
        m_orders[o->clientRef] = o;
        log(position, reEntry ? COMLOG_REORDER_SENT : COMLOG_ORDER_SENT,
            std::string(reEntry ? "重新委托：" : "委托发送：") + side + " " + component.code + " 数量 "
                + std::to_string(piece) + " 价格 " + yuanText(price));
        Outgoing request;
        request.session = session;
        request.clientRef = o->clientRef;
        request.request.code = component.code;
        request.request.market = component.market;
        request.request.tradeType = direction == 1 ? kTradeBuy : kTradeSell;
        request.request.priceType = kPriceLimit;
        request.request.price = price;
        request.request.quantity = piece;
        // The reference travels with the order because pushes are matched by the reference they
        // carry back.
        request.request.clientRef = o->clientRef;
        out.push_back(request);
    }
    // Only the first order of a phase sets the time; repairs and re-entries leave it as it is.
    if (phase == kPhaseOpen && position.openTime.empty())
        position.openTime = now();
    if (phase == kPhaseClose && position.closeTime.empty())
        position.closeTime = now();
    return quantity;
}

void CCompositionEngine::subscribe(CompositionVenue& venue, std::uint64_t session)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // insert() reports whether the session is new, so testing and marking happen in one step
        // under the lock and two threads cannot both subscribe.
        if (session == 0 || !m_subscribed.insert(session).second)
            return;
    }
    // Called with the lock released, because a push delivered during the call takes m_lock in
    // withOrder().
    venue.subscribePushes(session, [this](const VenuePush& push) { onPush(push); });
}

// Must be called without m_lock: a request that cannot be sent is answered right here, and that
// answer locks again.
void CCompositionEngine::send(std::vector<Outgoing>& out)
{
    const auto v = venue();
    // All sessions are subscribed before the first order goes out, so that a fast fill is not
    // pushed before anyone listens.
    if (v)
        for (const Outgoing& o : out)
            subscribe(*v, o.session);
    for (const Outgoing& o : out) {
        // The callbacks hold the reference and not the order itself, so an answer arriving after
        // its position was deleted simply finds nothing.
        const std::string ref = o.clientRef;
        bool sent = false;
        if (v && o.cancel)
            sent = v->cancelOrder(o.session, o.orderNo,
                                  [this, ref](const VenueAnswer& answer) { onCancelAnswer(ref, answer); });
        else if (v)
            sent = v->placeOrder(o.session, o.request,
                                 [this, ref](const VenueAnswer& answer) { onAnswer(ref, answer); });
        // A failed send is treated as a refusal with result -1. Without it a new order would stay
        // pending for good and a repair would not see its quantity as missing.
        if (!sent) {
            VenueAnswer refused;
            refused.result = -1;
            refused.text = v ? "交易服务器未连接" : "交易接口未安装";
            if (o.cancel)
                onCancelAnswer(ref, refused);
            else
                onAnswer(ref, refused);
        }
    }
    out.clear();
}

// Runs apply on the tracked order of a client reference under the lock, then sends what it
// queued (a re-entry). Orders of deleted positions are no longer tracked.
void CCompositionEngine::withOrder(const std::string& clientRef,
                                   const std::function<void(TrackedOrder&, std::vector<Outgoing>&)>& apply)
{
    std::vector<Outgoing> out;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const auto found = m_orders.find(clientRef);
        if (found == m_orders.end())
            return;
        apply(*found->second, out);
    }
    send(out);
}

// A refused order has nothing remaining, so its quantity counts as missing again and a repair can
// send it. An accepted one takes the broker's number before update() looks at its state.
void CCompositionEngine::onAnswer(const std::string& clientRef, const VenueAnswer& answer)
{
    withOrder(clientRef, [&](TrackedOrder& o, std::vector<Outgoing>& out) {
        o.answered = true;
        if (answer.result != 0) {
            o.refused = true;
            o.refusal = answer.text;
            if (o.position)
                log(*o.position, COMLOG_ORDER_ANSWER, o.component->code + " 委托失败：" + answer.text);
            return;
        }
        o.orderNo = answer.orderNo;
        if (o.position)
            log(*o.position, COMLOG_ORDER_ANSWER, o.component->code + " 委托成功，合同号 " + std::to_string(answer.orderNo));
        update(o, answer.order, out);
    });
}

void CCompositionEngine::onCancelAnswer(const std::string& clientRef, const VenueAnswer& answer)
{
    withOrder(clientRef, [&](TrackedOrder& o, std::vector<Outgoing>& out) {
        if (o.position)
            log(*o.position, COMLOG_CANCEL_ANSWER,
                std::to_string(o.orderNo) + (answer.result == 0 ? " 撤单成功" : " 撤单失败：" + answer.text));
        // A failed cancel also withdraws the re-entry, so a later plain cancel of the same order
        // does not send it again.
        if (answer.result == 0)
            update(o, answer.order, out);
        else
            o.reEnter = false;
    });
}

void CCompositionEngine::onPush(const VenuePush& push)
{
    withOrder(push.order.clientRef, [&](TrackedOrder& o, std::vector<Outgoing>& out) {
        if (push.kind == VenuePush::Kind::Filled) {
            // The same fill may be reported more than once; the fill number keeps it from being
            // listed twice. The quantities come from the order state and not from this list.
            const bool known = std::any_of(o.fills.begin(), o.fills.end(),
                                           [&](const VenueFill& f) { return f.fillNo == push.fill.fillNo; });
            if (!known)
                o.fills.push_back(push.fill);
        }
        // A push can overtake the answer to the order, and then supplies the number first.
        if (o.orderNo == 0)
            o.orderNo = push.order.orderNo;
        update(o, push.order, out);
    });
}

// Keeps the most advanced state of the order (answers and pushes may cross); a re-entry is
// sent once the cancellation is final.
void CCompositionEngine::update(TrackedOrder& o, const VenueOrder& state, std::vector<Outgoing>& out)
{
    // A state without an order number describes no order; taking it over would erase what is
    // already known.
    if (state.orderNo == 0)
        return;
    // The added 1 ranks a final state above a working one with equal quantities. After 400 filled
    // and 600 cancelled the progress is 1001, so a late push that still says 400 filled and
    // working ranks 400 and is dropped. Equal progress takes the newer state.
    const std::int64_t progress = state.filledQty + state.cancelledQty + (finalStatus(state.status) ? 1 : 0);
    const std::int64_t before = o.filled() + o.cancelled() + (o.hasState && finalStatus(o.state.status) ? 1 : 0);
    if (!o.hasState || progress >= before) {
        o.state = state;
        o.hasState = true;
    }
    if (o.reEnter && !o.reEntered && finalStatus(o.state.status) && o.state.cancelledQty > 0 && o.component) {
        // Set before queueing, so that no later report of the same final state starts a second
        // re-entry.
        o.reEntered = true;
        // Sends the cancelled quantity anew with the price type given at the cancel and no fixed
        // price. Adding to the component's order list may move its pointers but not the order that
        // o refers to.
        queue(*o.position, *o.combination, *o.component, o.phase, o.direction, o.state.cancelledQty, o.rePriceType,
              o.reFloatType, 0, marketOf(o.component->code, o.component->market), true, out);
    }
}

// Adds each item to its component's target, covers buys from the account's holding if asked to,
// and queues the rest. Returns true once anything was queued or taken from the holding; held-back
// quantities alone give false.
bool CCompositionEngine::open(const std::string& key, const std::string& positionId, const std::string& comId,
                              const std::vector<ComEntrustItem>& items, bool byShare)
{
    std::vector<Outgoing> out;
    bool done = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        Position* p = nullptr;
        Combination* c = find(key, positionId, comId, &p);
        if (!c || !c->hasAccount)
            return false;
        c->closing = false;
        for (const ComEntrustItem& item : items) {
            const std::string code = text(item.code);
            if (code.empty() || (item.direction != 1 && item.direction != 2))
                continue;
            const Market market = marketOf(item);
            // An item that is not to be traded still gets a component, so it shows up in the rows
            // without counting towards target or status.
            const bool traded = item.quantity > 0 && item.notTraded == 0;
            std::int64_t quantity = item.quantity;
            // Used to round a scaled quantity down; 100 stands in where the reference data gives
            // no lot.
            const std::int64_t lot = market.known && market.instrument.lotSize > 0 ? market.instrument.lotSize : 100;
            // the percentage shapes the basket order that set it; an adjustment sends what it says
            const bool scaled = traded && byShare && c->share < 1.0;
            if (scaled) {
                // a hair above the product, so that 30 % of 1,000 is 300 and not 299.99...
                const auto part = static_cast<std::int64_t>(static_cast<double>(quantity) * c->share + 1e-6);
                // Rounds down to whole lots: 1,500 at 30 % is 450, which becomes 400 with lots of
                // 100.
                quantity = part / lot * lot;
            }
            const std::int64_t largest =
                market.known && market.instrument.maxQty > 0 ? market.instrument.maxQty : kDefaultLargestOrder;
            // Counts the pieces rounded up: 10,500,000 at 1,000,000 each makes 10 + 1 = 11, one
            // too many. The quantity is refused before it reaches the target, so no repair brings
            // it back.
            if (traded && quantity / largest + (quantity % largest != 0 ? 1 : 0) > kMaxPieces) {
                logHeldBack(*p, code, item.direction, quantity,
                            "数量过大（超过" + std::to_string(kMaxPieces) + "笔 × " + std::to_string(largest) + "股）");
                continue;
            }
            // Opening the same code and direction again adds to the existing component, so its
            // target is the sum of all such calls.
            Component* component = c->find(code, item.market, item.direction);
            if (!component) {
                auto fresh = std::make_unique<Component>();
                fresh->code = code;
                fresh->name = text(item.name);
                if (fresh->name.empty() && market.known)
                    fresh->name = gbk(market.instrument.name);
                fresh->market = item.market;
                const auto v = venue();
                fresh->exchange = v ? v->tradeExchange(item.market) : -1;
                fresh->direction = item.direction;
                fresh->notTraded = !traded;
                component = fresh.get();
                c->components.push_back(std::move(fresh));
            }
            component->priceType = item.priceType;
            component->floatType = item.floatType;
            if (!traded)
                continue;
            // Once traded, a component stays so; a later item marked not to trade leaves the loop
            // above without changing this.
            component->notTraded = false;
            // A small item can shrink to nothing: 200 at 30 % is 60, less than a lot of 100. It is
            // logged with its original quantity and adds nothing to the target.
            if (scaled && quantity <= 0) {
                logHeldBack(*p, code, item.direction, item.quantity, "按比例后数量为0");
                continue;
            }
            // from here on the quantity is the component's to open, sent now or held back
            component->target += quantity;
            // Without a snapshot neither limit can be recognised, so the switches hold nothing
            // back.
            const int status = market.hasSnapshot ? CTZ_MarketManager::GetStockMarketStatus(&market.snapshot)
                                                  : PRICESTATUS_NORMAL;
            if ((item.direction == 2 && c->noSellAtLimitUp && status == PRICESTATUS_LIMITUP)
                || (item.direction == 1 && c->noBuyAtLimitDown && status == PRICESTATUS_LIMITDOWN)) {
                logHeldBack(*p, code, item.direction, quantity, item.direction == 2 ? "涨停不卖出" : "跌停不买入");
                continue;
            }
            // Only buys can be covered by shares the account already holds.
            if (item.direction == 1 && c->useStore) {
                VenueHolding held;
                std::int64_t free = 0;
                if (holdingOf(c->fundAccount(), code, item.market, held))
                    free = held.available;
                // Shares this combination has already counted for the code are not free again.
                // With 1,000 available and 300 counted, 700 are free; a buy of 900 then takes 700
                // from the holding and orders 200.
                for (const auto& other : c->components)
                    if (other->code == code && other->market == item.market)
                        free -= other->inventory;
                // The counted inventory can exceed what is available now, so a negative result is
                // raised to 0.
                const std::int64_t used = std::max<std::int64_t>(0, std::min(free, quantity));
                if (used > 0) {
                    const std::int64_t price = market.hasSnapshot
                        ? (market.snapshot.last > 0 ? market.snapshot.last : market.snapshot.preClose)
                        : 0;
                    // Goes into the inventory and not into an order; figures() counts it as opened
                    // at once, with the amount set next to it.
                    component->inventory += used;
                    component->inventoryAmount += static_cast<double>(used) * static_cast<double>(price) / 10000.0;
                    if (component->orderPrice == 0)
                        component->orderPrice = price;
                    quantity -= used;
                    // An item covered entirely by the holding sends nothing but still counts as
                    // success.
                    done = true;
                    log(*p, COMLOG_OTHER, code + " 使用库存 " + std::to_string(used));
                }
            }
            // A remaining quantity of 0 returns 0 without a log line, so a fully covered buy needs
            // no special case.
            const std::int64_t sent = queue(*p, *c, *component, kPhaseOpen, item.direction, quantity, item.priceType,
                                            item.floatType, item.price, market, false, out);
            done = done || sent > 0;
        }
    }
    send(out);
    return done;
}

// Stays in the phase the combination is in: during a close it sends the missing part of the close,
// otherwise that of the opening.
bool CCompositionEngine::repair(const std::string& key, const std::string& positionId, const std::string& comId,
                                const std::vector<ComEntrustItem>& items)
{
    return sendMissing(key, positionId, comId, items, false);
}

// Can be called again while closing; only what is neither closed nor pending is then sent.
bool CCompositionEngine::close(const std::string& key, const std::string& positionId, const std::string& comId,
                               const std::vector<ComEntrustItem>& items)
{
    return sendMissing(key, positionId, comId, items, true);
}

// What is still to open (to close, in the closing phase) of the listed traded components, at
// each item's price. Items carry the direction the component entered the position with (a
// close item the closing direction, so its component entered the other way); a repair also
// sends again what was held back. A sell is cut to the account's sellable quantity, so that
// what the broker would refuse is told now.
bool CCompositionEngine::sendMissing(const std::string& key, const std::string& positionId, const std::string& comId,
                                     const std::vector<ComEntrustItem>& items, bool startClosing)
{
    std::vector<Outgoing> out;
    bool done = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        Position* p = nullptr;
        Combination* c = find(key, positionId, comId, &p);
        if (!c)
            return false;
        // Remembered because the loop below needs the new phase already, while a close that sends
        // nothing has to restore the old one.
        const bool wasClosing = c->closing;
        if (startClosing)
            c->closing = true;
        for (const ComEntrustItem& item : items) {
            if (item.notTraded != 0 || (startClosing && item.direction != 1 && item.direction != 2))
                continue;
            // A close item with direction 2 looks for the component that entered with 1. A repair
            // item without a valid direction gives 0, which takes the first component of the code.
            const int entered = startClosing ? (item.direction == 1 ? 2 : 1)
                                             : (item.direction == 1 || item.direction == 2 ? item.direction : 0);
            Component* component = c->find(text(item.code), item.market, entered);
            if (!component || component->notTraded)
                continue;
            const Component::Figures f = component->figures();
            const int phase = c->closing ? kPhaseClose : kPhaseOpen;
            const int direction = c->closing ? (component->direction == 1 ? 2 : 1) : component->direction;
            // With 1,000 opened, 200 closed and 300 pending to close, 500 are sent. In the opening
            // phase the target takes the place of the opened quantity.
            std::int64_t missing = c->closing ? f.opened - f.closed - f.pendingClose
                                              : component->target - f.opened - f.pendingOpen;
            // Nothing missing means that all of it is filled or still working, so repeated calls
            // do not order twice.
            if (missing <= 0)
                continue;
            // Applies to the closing of a bought component as well as to the opening of a sold
            // one. Without a venue or holding the sellable quantity is 0, and the whole sell is
            // held back.
            if (direction == 2) {
                VenueHolding held;
                std::int64_t sellable = 0;
                if (holdingOf(c->fundAccount(), component->code, component->market, held))
                    sellable = held.available;
                if (sellable < missing) {
                    // With 500 missing and 300 sellable, 200 are logged as held back and 300 go on
                    // to queue().
                    logHeldBack(*p, component->code, direction, missing - sellable,
                                "可用股份不足（可卖 " + std::to_string(std::max<std::int64_t>(0, sellable)) + "）");
                    missing = std::max<std::int64_t>(0, sellable);
                }
            }
            const std::int64_t sent = queue(*p, *c, *component, phase, direction, missing, item.priceType,
                                            item.floatType, item.price, marketOf(component->code, component->market),
                                            false, out);
            done = done || sent > 0;
        }
        // a close that sent nothing leaves the position in the phase it was in
        if (!done)
            c->closing = wasClosing;
    }
    send(out);
    return done;
}

// Queues a cancel for each order of the named components that can still be cancelled. True means
// only that the combination exists; with nothing to cancel it is returned too.
bool CCompositionEngine::cancel(const std::string& key, const std::string& positionId, const std::string& comId,
                                const std::vector<ComCancelItem>& items, const ComReEntrustParams* reEntry)
{
    std::vector<Outgoing> out;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        Position* p = nullptr;
        Combination* c = find(key, positionId, comId, &p);
        if (!c)
            return false;
        for (const ComCancelItem& item : items) {
            for (const auto& component : c->components) {
                if (!named(*component, item))
                    continue;
                for (const auto& o : component->orders) {
                    if (!o->cancellable())
                        continue;
                    if (reEntry) {
                        // Stored on the order before the request goes out, since update() decides
                        // on the re-entry when the cancellation turns final.
                        o->reEnter = true;
                        o->rePriceType = reEntry->priceType;
                        o->reFloatType = reEntry->floatType;
                    }
                    log(*p, COMLOG_CANCEL_SENT, "撤单发送：" + component->code + " 合同号 " + std::to_string(o->orderNo));
                    Outgoing request;
                    request.session = o->session;
                    request.cancel = true;
                    request.orderNo = o->orderNo;
                    request.clientRef = o->clientRef;
                    out.push_back(request);
                }
            }
        }
    }
    send(out);
    return true;
}

// Moves whole components with their orders, inventory and targets into another combination under
// the same key. Nothing is sent; orders that still work go on and book their fills at the new
// place.
bool CCompositionEngine::transfer(const std::string& key, const std::string& fromPosition, const std::string& fromCom,
                                  const std::string& toPosition, const std::string& toCom,
                                  const std::vector<ComCancelItem>& items)
{
    std::lock_guard<std::mutex> lock(m_lock);
    Position* source = nullptr;
    Position* target = nullptr;
    Combination* from = find(key, fromPosition, fromCom, &source);
    Combination* to = find(key, toPosition, toCom, &target);
    // Moving within one combination would change the list that the loop is walking through.
    if (!from || !to || from == to)
        return false;
    bool moved = false;
    for (const ComCancelItem& item : items) {
        auto& list = from->components;
        for (auto it = list.begin(); it != list.end();) {
            if (!named(**it, item)) {
                ++it;
                continue;
            }
            Component& moving = **it;
            log(*source, COMLOG_OTHER, moving.code + " 持仓划转至头寸 " + target->id);
            log(*target, COMLOG_OTHER, moving.code + " 持仓由头寸 " + source->id + " 划入");
            // a component is one code and direction in its combination: the target's own
            // component of the same key takes the holding, so no lookup finds two
            Component* same = to->find(moving.code, moving.market, moving.direction);
            Component* into = same ? same : &moving;
            // The back pointers are redirected before the erase below, which destroys the old
            // component in a merge; a later fill would otherwise reach freed memory.
            for (const auto& o : moving.orders) {
                o->position = target;
                o->combination = to;
                o->component = into;
            }
            if (same) {
                same->orders.insert(same->orders.end(), moving.orders.begin(), moving.orders.end());
                same->target += moving.target;
                same->inventory += moving.inventory;
                same->inventoryAmount += moving.inventoryAmount;
                // The merged component counts as traded as soon as either of the two was.
                same->notTraded = same->notTraded && moving.notTraded;
                if (same->orderPrice == 0)
                    same->orderPrice = moving.orderPrice;
            } else {
                // Moves the pointer and not the component, so its address and the orders'
                // component pointers stay valid.
                to->components.push_back(std::move(*it));
            }
            // Removes the emptied pointer after a move, or destroys the merged component; erase()
            // gives the next place to continue from.
            it = list.erase(it);
            moved = true;
        }
    }
    return moved;
}

std::vector<CCompositionEngine::Market> CCompositionEngine::marketsOf(const std::string& key,
                                                                       const std::string& positionId)
{
    // The codes are copied under the lock and the venue is asked afterwards, so its calls do not
    // hold up answers and pushes.
    std::vector<std::pair<std::string, int>> codes;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        Position* p = find(key, positionId);
        if (!p)
            return {};
        for (const auto& c : p->combinations)
            for (const auto& component : c->components)
                codes.emplace_back(component->code, component->market);
    }
    std::vector<Market> markets;
    for (const auto& code : codes)
        markets.push_back(marketOf(code.first, code.second));
    return markets;
}

// Fills one row from the component's computed figures. market may be null; prices and profit are
// then 0. The sellable quantity is left at 0 for the caller to set.
void CCompositionEngine::fillRecord(const Position& position, const Combination& com, const Component& component,
                                    const Market* market, ComTradeInfoRecord& r)
{
    std::memset(&r, 0, sizeof r);
    put(r.positionId, position.id);
    put(r.comId, com.id);
    put(r.code, component.code);
    put(r.name, component.name);
    r.exchange = component.exchange;
    r.direction = component.direction;
    r.status = component.status(com.closing);
    r.market = component.market;
    r.notTraded = component.notTraded ? 1 : 0;
    r.lastPrice = market && market->hasSnapshot ? market->snapshot.last : 0;
    r.prevClose = market && market->hasSnapshot ? market->snapshot.preClose : 0;
    r.orderPrice = component.orderPrice;
    r.priceType = component.priceType;
    r.floatType = component.floatType;
    const Component::Figures f = component.figures();
    r.targetQty = component.target;
    // Includes what is pending: with a target of 1,000, 400 opened and 300 working, it gives 600.
    r.toOpen = std::max<std::int64_t>(0, component.target - f.opened);
    r.opened = f.opened;
    // every order still working, whatever the phase: an opening order left when the closing
    // began can still fill, so it must show and be cancellable
    r.pending = f.pendingOpen + f.pendingClose;
    r.toClose = com.closing ? std::max<std::int64_t>(0, f.opened - f.closed) : 0;
    r.closed = f.closed;
    r.openOrderAmount = f.openOrderAmount;
    r.closeOrderAmount = f.closeOrderAmount;
    r.openFilledAmount = f.openFilled;
    r.closeFilledAmount = f.closeFilled;
    r.openOrderQty = f.openOrderQty;
    r.closeOrderQty = f.closeOrderQty;
    if (com.closing)
        r.fillProgress = f.opened > 0 ? 100.0 * static_cast<double>(f.closed) / static_cast<double>(f.opened) : 0.0;
    else
        r.fillProgress = component.target > 0 ? 100.0 * static_cast<double>(f.opened) / static_cast<double>(component.target)
                                              : 0.0;
    // Profit at the latest price: the held quantity's value against the net cash of both phases
    // (the inventory as if bought at the price it was counted in).
    const double last = static_cast<double>(r.lastPrice) / 10000.0;
    // Bought 1,000 for 10,000 yuan, sold 400 for 4,400, latest price 11: 600 * 11 + 4,400 - 10,000
    // = 1,000 profit. A component entered by selling uses the opposite signs.
    const double held = static_cast<double>(f.opened - f.closed);
    if (component.direction == 1)
        r.profit = held * last + f.closeFilled - f.openFilled;
    else
        r.profit = f.openFilled - f.closeFilled - held * last;
    // Without a latest price the held shares would be worth 0, and a bought component would show
    // its whole cost as a loss.
    if (r.lastPrice == 0)
        r.profit = 0;
}

bool CCompositionEngine::components(const std::string& key, const std::string& positionId,
                                    std::vector<ComTradeInfoRecord>& out)
{
    // Gathered before the lock is taken, as in position(), because marketsOf() locks m_lock
    // itself.
    const std::vector<Market> markets = marketsOf(key, positionId);
    std::lock_guard<std::mutex> lock(m_lock);
    Position* p = find(key, positionId);
    if (!p)
        return false;
    // Cleared only once the position is found, so a failed call leaves the caller's list as it
    // was.
    out.clear();
    for (const auto& c : p->combinations)
        for (const auto& component : c->components) {
            const Market* m = nullptr;
            for (const Market& candidate : markets)
                if (candidate.code == component->code && candidate.market == component->market)
                    m = &candidate;
            ComTradeInfoRecord r;
            fillRecord(*p, *c, *component, m, r);
            VenueHolding held;
            // This is the account's whole sellable quantity of the code, not the component's part
            // of it; two rows of one code show the same number.
            if (holdingOf(c->fundAccount(), component->code, component->market, held))
                r.sellable = held.available;
            out.push_back(r);
        }
    return true;
}

bool CCompositionEngine::holdings(const std::string& key, const std::string& positionId,
                                  std::vector<ComTradeHoldInfo>& out)
{
    // Built on components(), which locks by itself, so it runs before the lock here. Position,
    // combination and component are looked up again afterwards, because they may have gone in
    // between.
    std::vector<ComTradeInfoRecord> rows;
    if (!components(key, positionId, rows))
        return false;
    std::lock_guard<std::mutex> lock(m_lock);
    Position* p = find(key, positionId);
    if (!p)
        return false;
    out.clear();
    for (const ComTradeInfoRecord& row : rows) {
        Combination* c = nullptr;
        for (const auto& candidate : p->combinations)
            if (candidate->id == text(row.comId))
                c = candidate.get();
        if (!c)
            continue;
        const Component* component = c->find(text(row.code), row.market, row.direction);
        if (!component)
            continue;
        ComTradeHoldInfo h;
        std::memset(&h, 0, sizeof h);
        put(h.positionId, p->id);
        put(h.comId, c->id);
        put(h.fundAccount, c->fundAccount());
        VenueHolding held;
        if (holdingOf(c->fundAccount(), component->code, component->market, held))
            put(h.holderId, gbk(held.holderId));
        std::memcpy(h.code, row.code, sizeof h.code);
        std::memcpy(h.name, row.name, sizeof h.name);
        h.exchange = row.exchange;
        h.direction = row.direction;
        h.quantity = row.opened - row.closed;
        const Component::Figures f = component->figures();
        // The average price paid, back in 1/10000 yuan: 10,000 yuan for 800 shares give 125000,
        // that is 12.50. Adding 0.5 rounds to the nearest unit; without an opening amount the
        // latest price is used.
        h.costPrice = f.opened > 0 && f.openFilled > 0
            ? static_cast<std::int64_t>(f.openFilled * 10000.0 / static_cast<double>(f.opened) + 0.5)
            : row.lastPrice;
        h.marketValue = static_cast<double>(h.quantity) * static_cast<double>(row.lastPrice) / 10000.0;
        h.profit = row.profit;
        h.sellable = row.sellable;
        h.tradeType = row.direction == 1 ? kTradeBuy : kTradeSell;
        h.market = row.market;
        out.push_back(h);
    }
    return true;
}

// The head that the order and fill records of a position share: owner, account, security and
// the order's numbers (none while it is unanswered).
template <typename Record>
void CCompositionEngine::stampHead(Record& r, const Position& position, const Combination& com,
                                   const Component& component, std::int64_t orderNo, const std::string& holderId,
                                   const std::string& reportNo)
{
    // Clears the whole record, so fields that the callers do not set read as zero.
    std::memset(&r, 0, sizeof r);
    put(r.positionId, position.id);
    put(r.comId, com.id);
    r.exchange = component.exchange;
    put(r.holderId, gbk(holderId));
    put(r.fundAccount, com.fundAccount());
    put(r.code, component.code);
    put(r.name, component.name);
    // contractNo is left empty until the broker has given a number, so a 0 does not pass for one.
    if (orderNo > 0)
        put(r.contractNo, std::to_string(orderNo));
    put(r.reportNo, reportNo);
}

bool CCompositionEngine::fills(const std::string& key, const std::string& positionId,
                               std::vector<ComTradeFillRecord>& out)
{
    std::lock_guard<std::mutex> lock(m_lock);
    Position* p = find(key, positionId);
    if (!p)
        return false;
    out.clear();
    for (const auto& c : p->combinations)
        for (const auto& component : c->components)
            for (const auto& o : component->orders)
                for (const VenueFill& fill : o->fills) {
                    ComTradeFillRecord r;
                    stampHead(r, *p, *c, *component, fill.orderNo, fill.holderId, fill.contractNo);
                    put(r.fillNo, std::to_string(fill.fillNo));
                    r.status = fill.status;
                    r.tradeType = fill.tradeType;
                    r.date = fill.date;
                    r.time = fill.time;
                    // Quantity and price of the order come from the tracked order, those of the
                    // fill from the venue's report.
                    r.orderQty = o->quantity;
                    r.orderPrice = o->price;
                    r.fillQty = fill.quantity;
                    r.fillPrice = fill.price;
                    r.cancelledQty = fill.cancelledQty;
                    r.fillAmount = fill.amount;
                    out.push_back(r);
                }
    // Compared as numbers, because as text 10 would sort before 9. Equal numbers keep the order of
    // the components.
    std::stable_sort(out.begin(), out.end(), [](const ComTradeFillRecord& a, const ComTradeFillRecord& b) {
        return std::strtoll(a.fillNo, nullptr, 10) < std::strtoll(b.fillNo, nullptr, 10);
    });
    return true;
}

bool CCompositionEngine::orders(const std::string& key, const std::string& positionId, bool cancellableOnly,
                                std::vector<ComTradeOrderRecord>& out)
{
    std::lock_guard<std::mutex> lock(m_lock);
    Position* p = find(key, positionId);
    if (!p)
        return false;
    out.clear();
    // Each record is paired with the number in its client reference, since the loops below run by
    // component and not by time.
    std::vector<std::pair<std::int64_t, ComTradeOrderRecord>> sorted;
    for (const auto& c : p->combinations)
        for (const auto& component : c->components)
            for (const auto& o : component->orders) {
                if (cancellableOnly && !o->cancellable())
                    continue;
                ComTradeOrderRecord r;
                stampHead(r, *p, *c, *component, o->orderNo, o->hasState ? o->state.holderId : std::string(),
                          o->hasState ? o->state.contractNo : std::string());
                // A refusal comes first, because a refused order may never have received a state;
                // one still waiting for its first report shows as unreported.
                r.status = o->refused ? kOrderRejected : o->hasState ? o->state.status : kOrderUnreported;
                r.tradeType = o->direction == 1 ? kTradeBuy : kTradeSell;
                r.priceType = kPriceLimit;
                r.date = o->date;
                r.time = o->time;
                r.quantity = o->quantity;
                r.price = o->price;
                r.phase = o->phase;
                // Until a state has arrived these fields keep the zeros from stampHead().
                if (o->hasState) {
                    r.filledQty = o->state.filledQty;
                    r.fillPrice = o->state.avgFillPrice;
                    r.cancelledQty = o->state.cancelledQty;
                    r.filledAmount = o->state.filledAmount;
                }
                put(r.text, gbk(o->refusal));
                // The 6 skips the prefix COMPOS that queue() writes; the number behind it rises
                // with every order, so sorting by it gives the order of sending. Changing the
                // prefix means changing this offset.
                sorted.emplace_back(std::strtoll(o->clientRef.c_str() + 6, nullptr, 10), r);
            }
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& s : sorted)
        out.push_back(s.second);
    return true;
}

bool CCompositionEngine::logLines(const std::string& key, const std::string& positionId,
                                  std::vector<ComTradeLogRecord>& out)
{
    std::lock_guard<std::mutex> lock(m_lock);
    Position* p = find(key, positionId);
    if (!p)
        return false;
    // Hands out a copy, so the caller can read the lines after the lock is released while new ones
    // are added.
    out = p->logs;
    return true;
}
