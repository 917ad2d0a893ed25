#pragma once

#include "fundbasket/common/etfrecords.h"
#include "fundbasket/workers/settings/settingsrecords.h"
#include "include/HKStockSnapshotRecords.h"
#include "include/SnapshotRecords.h"
#include <QList>
#include <QVariantList>
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The figures of the basket pane apart from where the market worker gets its data: one row per
// constituent (quantities and prices to buy and to sell, order-book sufficiency, holdings,
// cash substitution), the suspended, limit-up and limit-down values, the fund figures of the
// footer and the arbitrage estimate. Everything is computed from the inputs handed in, so the
// figures can be checked against forced prices.
class BasketFigures
{
public:
    // What the worker found for one constituent.
    struct ComponentMarket
    {
        bool hasSnapshot = false;
        CTZDCM_struStockMarketData snapshot{};
        bool hasHkSnapshot = false;             // a Hong Kong stock: valued by this record
        CTZDCM_struHKStockMarketData hkSnapshot{};
        bool isFund = false;                    // a Shanghai fund: amounts x 10
        bool untraded = false;                  // "不交易"
        std::int64_t holdQty = 0;
        std::int64_t usableQty = 0;
        std::int64_t redeemableQty = 0;
        std::vector<int> earlierSells;          // quantities of the earlier sells of the code
        bool hasOwnSet = false;
        StockTradeSet ownSet{};
    };

    // Everything one basket computation reads.
    struct BasketInputs
    {
        EtfFullInfo info;
        std::vector<ComponentMarket> components;        // one per constituent, in list order
        int units = 1;
        std::map<int, BasketSideSet> sides;             // 0 buy, 1 sell
        bool priceEnhance = false;                      // "取价增强"
        bool validPrice = false;                        // prices corrected onto the tick grid
        bool crossMarketSwitch = false;                 // "深圳跨市场etf场内申赎"
        bool otherMarket = false;                       // a Shenzhen ETF holding Shanghai stocks
        bool unknownComponent = false;                  // a Shanghai ETF holding unknown or Shenzhen stocks
        bool crossMarketBasket = false;                 // its arbitrage is not estimated
        // an imported basket that is not the ETF's whole list: it creates no unit, so its
        // basket prices, DIOPV and estimates (which set it against whole units) are not shown
        bool partialBasket = false;
        bool hasEtfSnapshot = false;
        CTZDCM_struStockMarketData etfSnapshot{};
        double exchangeRate = 0;                        // Hong Kong dollar of the ETF's market
        FeeRateSet shenzhenFees;
        FeeRateSet shanghaiFees;
    };

    struct BalanceValues
    {
        double suspended = 0;
        double limitUp = 0;
        double limitDown = 0;
    };

    // One half of the fund summary: the buy (premium) or the sell (discount) direction.
    struct FundHalf
    {
        double basketPrice = 0;
        double arbitrage = 0;
        std::int32_t orderCount = 0;
        double orderValue = 0;
        double etfPrice = 0;
        double diopv = 0;
        double currentPrice = 0;
        double iopv = 0;
        double suspendedValue = 0;
    };

    // The constituents whose price a figure needs and does not have (no quote at all, or a
    // Hong Kong stock before its exchange rate came): a figure built on them is not shown.
    struct MissingPrices
    {
        std::vector<std::string> codes;   // in list order
        bool any() const { return !codes.empty(); }
    };

    struct FundFigures
    {
        FundHalf buy;
        FundHalf sell;
        double details[24] = {};        // premium block 0-11, discount block 12-23
        MissingPrices missing;          // the basket prices, the estimates and the DIOPV are unknown
        // the fourteen or four numbers of the footer; an unknown figure is an invalid value
        QVariantList benefitInfo;
    };

    // PRICETYPE values the figures use.
    enum PriceKind { LimitUp = 0, Ask1 = 10, Last = 11, Bid1 = 12, LimitDown = 22, Automatic = 23, SellFloor = 24 };
    static constexpr int Buy = 1;
    static constexpr int Sell = 2;

    // The rows of the basket and its balance values; false when the ETF has no constituents
    // (empty rows, no balance and no fund figures).
    static bool computeRows(const BasketInputs& in, QList<BasketListInfo>& rows, BalanceValues& balance);
    // The fund figures; false (nothing to show) without constituents.
    static bool computeFund(const BasketInputs& in, FundFigures& out);

    // The arbitrage estimate for units creation units at the ETF prices etfPrices[0] (sold
    // after a creation) and etfPrices[1] (bought before a redemption). premiumCost,
    // discountCost and details (24 doubles) may be null.
    static void calculateArbitrage(int units, const BasketInputs& in, const double etfPrices[2], bool shAlt,
                                   bool szAlt, double* premiumProfit, double* discountProfit, double* premiumCost,
                                   double* discountCost, double* details);

    // Price helpers on one constituent's snapshot (the Hong Kong one when given).
    static std::int64_t priceAt(const ComponentMarket& c, int kind, int ticks, int side, std::int64_t qty);
    static std::int64_t levelPrice(const ComponentMarket& c, int kind, int side, int decimals);
    // The value in yuan of qty shares at a price kind; 23 walks the book.
    static double amountAt(const ComponentMarket& c, int kind, int ticks, int side, std::int64_t qty);
    // The price kind of the book level at which a price stands.
    static int levelOf(const std::array<std::uint32_t, 10>& askPrice, const std::array<std::uint32_t, 10>& bidPrice,
                       std::uint32_t limitUp, std::int64_t price, bool isBuy, int kind);
    // Turns the price kinds in buyDepthPercent and sellDepthPercent into how much of each
    // quantity the book covers (x 10000; -1 when it covers nearly nothing).
    static void calculatePosEnoughPercent(StruETFGridData& g, const CTZDCM_struStockMarketData& s);
    static void calculatePosHKEnoughPercent(StruETFGridData& g, const CTZDCM_struHKStockMarketData& s);

    static MissingPrices missingPrices(const BasketInputs& in);

    // The side settings of the basket pane's form.
    static std::map<int, BasketSideSet> sideSettings(const UiBasketSet& set);
    static bool isCashLine(const char* code);

private:
    static StruETFGridData computeComponent(const BasketInputs& in, const CTZMD_struETFRedemptionCodeList& item,
                                            const ComponentMarket& c, BalanceValues& balance);
};
