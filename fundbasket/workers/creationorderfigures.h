#pragma once

#include "fundbasket/common/etfrecords.h"
#include "include/SnapshotRecords.h"
#include "platform/tradehub/StockTradeRecords.h"
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

// The figures behind a creation or redemption order and behind the automatic creation that
// follows a basket buy: whether the account holds enough of the basket to create, which
// exchange trade type the order takes, what the confirmation shows and whether enough of a
// bought basket has filled. It asks the market and the account through a Source, so the
// same code runs against the live workers and against fixtures.
class CreationOrderFigures
{
public:
    class Source
    {
    public:
        virtual ~Source() = default;
        virtual bool findSnapshot(const char* code, CTZDCM_struStockMarketData* out) = 0;
        virtual bool isFundCode(const char* code, int market) = 0;
        virtual std::int64_t priceAt(const char* code, int kind, int ticks, int side, std::int64_t qty) = 0;
        // The holdings of the account, refreshed.
        virtual std::vector<CTZStockAnsFun0302> holdings() = 0;
    };

    // The holdings check before a creation.
    struct HoldingsInputs
    {
        EtfFullInfo etf;
        int units = 1;
        bool limitRule = false;          // the buy side's "跌停不买"
        bool szCrossMarket = false;      // Shenzhen cross-market ETFs created in the exchange
        bool crossMarket = false;        // a Shenzhen ETF holding Shanghai stocks
        bool has159900 = false;          // its list has the cash line
        bool hasUnknown = false;         // constituents the code table does not know
        std::set<std::string> untraded;
        double maxRatio = 0;             // the highest cash-substitution ratio, a fraction
    };
    struct HoldingsFigures
    {
        double value = 0;       // V: the basket at the first ask
        double cash = 0;        // C: what cannot or need not be handed in as shares
        double shortage = 0;    // S: what the holdings lack
        bool passes = true;
    };
    static HoldingsFigures checkHoldings(const HoldingsInputs& in, Source& source);

    // The exchange trade type of a creation (3) or redemption (4) order of a list kind;
    // marketKind as TradeOperate::componentMarketKind gives it, securityKind the low byte of
    // the ETF's snapshot kind.
    static int tradeType(bool creation, int listKind, int marketKind, int securityKind);

    // What the confirmation of a creation shows.
    struct ConfirmationInputs
    {
        EtfFullInfo etf;
        int units = 1;
        bool szCrossMarket = false;
        bool crossMarket = false;
        bool has159900 = false;
    };
    struct ConfirmationFigures
    {
        double basketValue = 0;   // V
        double cashNeeded = 0;    // C
        // C / V in percent; 0 when nothing could be valued
        double cashRatio() const { return basketValue > 0 ? cashNeeded / basketValue * 100.0 : 0.0; }
    };
    static ConfirmationFigures confirmation(const ConfirmationInputs& in, Source& source);

    // How far a bought basket has filled, for the automatic creation.
    struct FillInputs
    {
        EtfFullInfo etf;
        int units = 1;
        bool useStock = false;           // the buy side's "使用库存": holdings decide
        bool szCrossMarket = false;
        bool crossMarket = false;
        std::set<std::string> untraded;
        std::map<std::string, CTZStockAnsFun0306> fills;   // code -> summed fill
        bool byRatio = false;            // trigger at a share of the counted constituents
        double ratio = 1.0;
        // the basket is not the one shown: every constituent must be priced before it counts
        bool everyPriced = false;
    };
    struct FillCount
    {
        int checked = 0;        // constituents counted
        int succeeded = 0;      // of them, bought (or held) in full
        int priced = 0;         // constituents with a snapshot
        bool triggered = false;
    };
    // level: 2 info, 4 error of the diagnostic log.
    using LogLine = std::function<void(int level, const std::string& line)>;
    static FillCount countFills(const FillInputs& in, Source& source, const LogLine& log);

    // True when the code is in the list (the special cash line "159900", for one).
    static bool listHasCode(const EtfFullInfo& etf, const char* code);
};
