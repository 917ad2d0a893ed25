#pragma once

#include "platform/portfoliostore/CompositionRecords.h"
#include "platform/portfoliostore/CompositionVenue.h"
#include "platform/tradehub/StockTradeRecords.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// The combination position manager's engine on the installed broker and market
// (portfoliostore::CompositionVenue). Positions belong to
// the key that created it; each holds combinations, each combination its components (one per
// code and direction) and the orders sent for them. The component figures are derived from
// the orders as the broker reports them (answers and pushes), so that they always agree with
// the account's own orders and fills.
//
// Choices of ours:
// - Ids are zero-padded creation numbers: "00000001" for positions, "<position>-01" for
//   combinations, so a text sort keeps creation order.
// - Prices: the item's price kind and offset on the current book, as the business core
//   prices them (kind 23: the first opposite level whose volume covers the quantity); kind
//   24 is the item's fixed price. An item without a price is held back with a log line.
// - Use of inventory: with the switch on, a buy counts the account's sellable holding of the
//   code (what no other component of the combination counts already) as opened at once, and
//   only the rest is bought. Sells are unchanged.
// - The percentage scales each item's quantity, rounded down to the code's lot (a sell of the
//   whole quantity keeps its odd lot); an item that comes to 0 is kept but not sent.
// - Orders are split at the largest quantity of one limit order of the code.
// - An item that sends nothing (no price, suspended, a limit switch, too few sellable shares)
//   leaves a log line holding kComLogHeldBack and its reason; a call that sent nothing at all
//   returns false. What a switch or a missing price held back stays in the target: the position
//   is not opened while it is missing, and a repair sends it again. An item that would take
//   more than kMaxPieces orders is refused whole and never enters the target.
// - Components are keyed by code, market and direction: a cancel or transfer item with a
//   direction names one component, one without (0) every component of the code.
// - Deleting a position forgets it; its orders at the broker go on.
// One lock guards the state; the broker is called and the market read outside it.
class CCompositionEngine
{
public:
    static CCompositionEngine& instance();

    bool createPosition(const std::string& key, std::string& id);
    bool setPositionName(const std::string& key, const std::string& id, const std::string& name);
    bool deletePosition(const std::string& key, const std::string& id);
    bool deleteAllPositions(const std::string& key);
    std::vector<ArbPositionRecord> positions(const std::string& key);
    bool position(const std::string& key, const std::string& id, ArbPositionRecord& out);

    bool createCombination(const std::string& key, const std::string& positionId, std::string& comId);
    std::vector<ComInfoRecord> combinations(const std::string& key, const std::string& positionId, bool& found);
    bool setAccount(const std::string& key, const std::string& positionId, const std::string& comId,
                    const CTZTradeAccount& account, int serverId);
    bool setUseStore(const std::string& key, const std::string& positionId, const std::string& comId, bool on);
    bool setLimitSwitches(const std::string& key, const std::string& positionId, const std::string& comId,
                          bool noSellAtLimitUp, bool noBuyAtLimitDown);
    // share: of each item's quantity, above 0 and at most 1
    bool setLimitPercent(const std::string& key, const std::string& positionId, const std::string& comId,
                         double share);

    // Opening (a new opening or an adjustment adds to the components), repair, close. byShare:
    // the combination's percentage scales the items (the basket order that set it, not an
    // adjustment).
    bool open(const std::string& key, const std::string& positionId, const std::string& comId,
              const std::vector<ComEntrustItem>& items, bool byShare);
    bool repair(const std::string& key, const std::string& positionId, const std::string& comId,
                const std::vector<ComEntrustItem>& items);
    bool close(const std::string& key, const std::string& positionId, const std::string& comId,
               const std::vector<ComEntrustItem>& items);
    // Cancels the pending orders of the listed components; with re-entry parameters each
    // cancelled quantity is sent again at their price once its cancellation is seen.
    bool cancel(const std::string& key, const std::string& positionId, const std::string& comId,
                const std::vector<ComCancelItem>& items, const ComReEntrustParams* reEntry);
    bool transfer(const std::string& key, const std::string& fromPosition, const std::string& fromCom,
                  const std::string& toPosition, const std::string& toCom, const std::vector<ComCancelItem>& items);

    bool components(const std::string& key, const std::string& positionId, std::vector<ComTradeInfoRecord>& out);
    bool holdings(const std::string& key, const std::string& positionId, std::vector<ComTradeHoldInfo>& out);
    bool fills(const std::string& key, const std::string& positionId, std::vector<ComTradeFillRecord>& out);
    bool orders(const std::string& key, const std::string& positionId, bool cancellableOnly,
                std::vector<ComTradeOrderRecord>& out);
    bool logLines(const std::string& key, const std::string& positionId, std::vector<ComTradeLogRecord>& out);

    // Forgets every position (tests).
    void reset();

private:
    struct TrackedOrder;
    struct Component;
    struct Combination;
    struct Position;
    struct Outgoing;
    struct Market;

    CCompositionEngine() = default;

    Position* find(const std::string& key, const std::string& id);
    Combination* find(const std::string& key, const std::string& positionId, const std::string& comId,
                      Position** owner = nullptr);
    static Market marketOf(const std::string& code, int market);
    static Market marketOf(const ComEntrustItem& item);
    void log(Position& position, int kind, const std::string& utf8Text);
    void logHeldBack(Position& position, const std::string& code, int direction, std::int64_t quantity,
                     const std::string& reason, bool reEntry = false);
    static bool named(const Component& component, const ComCancelItem& item);
    // Prices and queues an order of qty for the component (split at the largest quantity);
    // returns the quantity queued, 0 when it was held back.
    std::int64_t queue(Position& position, Combination& com, Component& component, int phase, int direction,
               std::int64_t quantity, int priceType, int floatType, std::int64_t fixedPrice, const Market& market,
               bool reEntry, std::vector<Outgoing>& out);
    void send(std::vector<Outgoing>& out);
    bool sendMissing(const std::string& key, const std::string& positionId, const std::string& comId,
                     const std::vector<ComEntrustItem>& items, bool startClosing);
    void subscribe(portfoliostore::CompositionVenue& venue, std::uint64_t session);
    void withOrder(const std::string& clientRef,
                   const std::function<void(TrackedOrder&, std::vector<Outgoing>&)>& apply);
    void onAnswer(const std::string& clientRef, const portfoliostore::VenueAnswer& answer);
    void onCancelAnswer(const std::string& clientRef, const portfoliostore::VenueAnswer& answer);
    void onPush(const portfoliostore::VenuePush& push);
    void update(TrackedOrder& order, const portfoliostore::VenueOrder& state, std::vector<Outgoing>& out);
    std::vector<Market> marketsOf(const std::string& key, const std::string& positionId);
    template <typename Record>
    static void stampHead(Record& r, const Position& position, const Combination& com, const Component& component,
                          std::int64_t orderNo, const std::string& holderId, const std::string& reportNo);
    static void fillRecord(const Position& position, const Combination& com, const Component& component,
                           const Market* market, ComTradeInfoRecord& r);

    std::mutex m_lock;
    std::map<std::string, std::map<std::string, std::unique_ptr<Position>>> m_positions;   // key -> id -> position
    std::map<std::string, std::shared_ptr<TrackedOrder>> m_orders;                        // by client reference
    std::set<std::uint64_t> m_subscribed;
    std::int64_t m_nextPosition = 0;
    std::int64_t m_nextOrder = 0;
};
