#pragma once

#include "fundbasket/common/etfrecords.h"
#include "fundbasket/workers/settings/settingsrecords.h"
#include "include/HKStockSnapshotRecords.h"
#include "include/MarketRecords.h"
#include "include/SnapshotRecords.h"
#include "platform/tradehub/FundAnswerRecords.h"
#include "platform/tradehub/StockTradeRecords.h"
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// Turns the constituent list of an ETF into the order requests of one basket order: which
// constituents are traded, how many shares, at which price, and where a large order is split.
// It asks the market (code tables, snapshots, price functions) and the account (holdings)
// through a Source, so it runs the same against the live workers and against fixtures.
class BasketOrderBuilder
{
public:
    // What the pass over the constituents asks of the market and of the account.
    class Source
    {
    public:
        virtual ~Source() = default;
        virtual bool findStockCode(const char* code, STTZ_SecurityCode* out) = 0;
        virtual bool findHKCode(const char* code, STTZ_SecurityCode* out) = 0;
        virtual bool findSnapshot(const char* code, CTZDCM_struStockMarketData* out) = 0;
        virtual bool getHKSnapshot(const char* code, CTZDCM_struHKStockMarketData* out) = 0;
        virtual std::int64_t priceAt(const char* code, int kind, int ticks, int side, std::int64_t qty) = 0;
        virtual std::int64_t levelPrice(const char* code, int kind, int side, int decimals) = 0;
        // A Shanghai fund, ordered in tenths of its lots (market of the code table).
        virtual bool isFundCode(const char* code, int market) = 0;
        // The holdings of the account, refreshed.
        virtual std::vector<CTZStockAnsFun0302> holdings() = 0;
    };

    // The settings one constituent is ordered with: the side's basket-wide settings, then the
    // constituent's own side block.
    struct WorkSet
    {
        std::int32_t units = 1;
        std::int32_t tradeType = 1;
        std::int32_t priceMode = 2;       // 0 follow the book, 1 specified price, 2 basket choice
        std::int32_t priceType = 23;
        std::int32_t floatTicks = 0;
        bool useStock = false;
        bool limitRule = false;
        double ratio = 1.0;
        std::int32_t roundUp = 0;
        std::int64_t fixedPrice = 0;      // priceMode 1
    };

    struct Inputs
    {
        int tradeType = 1;                // 1 buy, 2 sell
        bool afterRedeem = false;         // the sell leg of redeem-then-sell
        bool buyAndCreate = false;        // the buy leg of buy-then-create
        EtfFullInfo list;                 // the constituents to order
        std::map<int, BasketSideSet> sides;               // 0 buy, 1 sell
        std::map<int, SidePriceSetting> combinedSidePrices;   // used with useCombinedSidePrices
        bool useCombinedSidePrices = false;
        std::vector<std::string> untraded;
        std::map<std::string, StockTradeSet> codeSets;
        UiBasketSet basket;
        bool enhancedPrice = false;       // "取价增强"
        bool szCrossMarket = false;       // Shenzhen cross-market ETFs created in the exchange
        bool crossMarket = false;         // a Shenzhen ETF holding Shanghai stocks
        bool validPrice = false;          // move prices onto the board's grid
        CTZTradeAccount account{};
        std::vector<CTZStockHolder> holders;
        std::map<std::string, CTZStockAnsFun0306> delivered;   // after a redemption
        std::map<std::string, std::vector<int>> sellHistory;   // quantities of recent share sells
    };

    struct Order
    {
        CTZStockReqFun0200 request;
        WorkSet set;                      // the settings the constituent was ordered with
        STTZ_SecurityCode codeRecord;
    };

    struct Result
    {
        // unsplit ones in list order, then the split ones; a Shanghai fund's quantity is already
        // taken by 10, before the split
        std::vector<Order> orders;
        std::vector<std::string> skipMessages;
        double substitutedCash = 0;       // yuan
        double substitutedHkd = 0;        // Hong Kong dollars: suspended Hong Kong lines at their close
        double cashPart = 0;              // yuan, of the "159900" line
        bool has159900 = false;
        std::map<std::string, std::vector<int>> sellRecord;
        bool remainderUsed = false;
        std::vector<std::string> redeemTaken;   // codes taken by this sell after a redemption
    };

    static constexpr std::int64_t MaxOrderQuantity = 1000000;

    // redeemSold: the codes a sell after the redemption already took; never tried again.
    static Result build(const Inputs& in, const std::set<std::string>& redeemSold, Source& source);
    // The side's settings of a call (before any constituent's own block).
    static WorkSet sideSettings(const Inputs& in);
    // The quantity of a share sell by the ratio: lots of 100, rounded as asked.
    static std::int64_t ratioQuantity(std::int64_t q0, double ratio, std::int32_t roundUp);
    // The quantity the sell-share history gives, or nothing when the ratio rule applies.
    static std::optional<std::int64_t> remainderQuantity(std::uint8_t sellShare, std::int64_t q0,
                                                         const std::vector<int>* history);
};
