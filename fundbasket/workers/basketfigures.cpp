/*
 * Works out, from a basket's constituent list and market snapshots, the orders of each constituent
 * and the price, value and arbitrage figures of the whole fund. computeRows runs computeComponent
 * once per constituent and copies the result into flat rows; computeFund makes its own pass over
 * the same list and then calls calculateArbitrage and missingPrices. Both need in.components to
 * run parallel to in.info.components and return false when the sizes differ. Prices are carried
 * multiplied by 10000 until a step divides them. A level code, 1 to 10 for asks and 12 to 21 for
 * bids, links a price with the book's depth.
 */
#include "fundbasket/workers/basketfigures.h"

#include "fundbasket/common/logcategories.h"
#include "platform/tradehub/CTZ_MarketManager.h"
#include <QString>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

constexpr char HkSecurityType[] = "EQTY";
constexpr int Suspended = 3;
constexpr int AtLimitUp = 1;
constexpr int AtLimitDown = 2;

std::string codeText(const char* code, size_t width = 24)
{
    // strnlen stops at the field's width, so a code that fills its field without a NUL is not read
    // past the end; width must not exceed the real field.
    return std::string(code, strnlen(code, width));
}

// Flags 2, 4, 6 and 8 are settled with the listed amounts, 3, 5 and 7 at the last price, while 0
// and 1 use the best ask and bid. The flags are characters, not numbers.
bool isSubstitutedFlag(char flag)
{
    return flag == '2' || flag == '4' || flag == '6' || flag == '8';
}

bool isLastPriceFlag(char flag)
{
    return flag == '3' || flag == '5' || flag == '7';
}

// The status of the constituent's own record (the Hong Kong one for a Hong Kong stock).
int statusOf(const BasketFigures::ComponentMarket& c)
{
    if (c.hasHkSnapshot)
        return CTZ_MarketManager::GetHKStockMarketStatus(&c.hkSnapshot);
    return CTZ_MarketManager::GetStockMarketStatus(&c.snapshot);
}

// Either record is enough: a constituent with both snapshots counts as suspended when just one of
// them says so, whereas statusOf asks the Hong Kong record alone when there is one. Without a
// snapshot the answer is false.
bool reportsStatus(const BasketFigures::ComponentMarket& c, int status)
{
    return (c.hasSnapshot && CTZ_MarketManager::GetStockMarketStatus(&c.snapshot) == status)
        || (c.hasHkSnapshot && CTZ_MarketManager::GetHKStockMarketStatus(&c.hkSnapshot) == status);
}

// Best prices of a constituent in yuan x 10000 (Hong Kong prices before the exchange rate).
struct BestPrices
{
    double ask1 = 0;
    double bid1 = 0;
    double last = 0;
    double preClose = 0;
};

BestPrices bestPrices(const BasketFigures::ComponentMarket& c)
{
    BestPrices p;
    if (c.hasHkSnapshot) {
        p = {double(c.hkSnapshot.askPrice[0]), double(c.hkSnapshot.bidPrice[0]), double(c.hkSnapshot.last),
             double(c.hkSnapshot.preClose)};
    } else if (c.hasSnapshot) {
        p = {double(c.snapshot.askPrice[0]), double(c.snapshot.bidPrice[0]), double(c.snapshot.last),
             double(c.snapshot.preClose)};
    }
    return p;
}

// What a price x 10000 of the constituent is worth per share in yuan: Hong Kong prices at the
// exchange rate, Shanghai funds x 10.
double priceFactor(const BasketFigures::ComponentMarket& c, double rate)
{
    // A Hong Kong price of 500000 at a rate of 0.92 gives 50 x 0.92 = 46 yuan. Without a rate the
    // product is 0, which missingPrices reports as a missing price.
    double factor = 1.0 / 10000;
    if (c.hasHkSnapshot)
        factor *= rate;
    if (c.isFund)
        factor *= 10;
    return factor;
}

// The ten levels of a book, copied out of the packed record (its arrays are not aligned).
struct Book
{
    std::array<std::uint32_t, 10> askPrice{};
    std::array<std::int64_t, 10> askVolume{};
    std::array<std::uint32_t, 10> bidPrice{};
    std::array<std::int64_t, 10> bidVolume{};
};

template <typename Snapshot>
Book bookOf(const Snapshot& s)
{
    Book b;
    for (int i = 0; i < 10; ++i) {
        b.askPrice[i] = s.askPrice[i];
        b.askVolume[i] = s.askVolume[i];
        b.bidPrice[i] = s.bidPrice[i];
        b.bidVolume[i] = s.bidVolume[i];
    }
    return b;
}

Book bookOf(const BasketFigures::ComponentMarket& c)
{
    return c.hasHkSnapshot ? bookOf(c.hkSnapshot) : bookOf(c.snapshot);
}

// Share of an order that the book can fill at its level code, in hundredths of a percent. A buy
// with code 8 reads 11 - 8 = 3 ask levels; if they hold 600 of 1000 wanted, the result is 600 x
// 10000 / 1000 = 6000. A sell with code 13 reads two bid levels. A code of the other side, as
// levelOf gives a buy priced below the best ask, yields -1.
template <typename Snapshot>
std::int64_t depthOf(const Snapshot& s, int kind, std::int64_t qty, bool isBuy)
{
    std::int64_t volume = 0;
    int levels = 0;
    if (isBuy) {
        if (kind >= 1 && kind <= 10)
            levels = 11 - kind;
        else if (kind == BasketFigures::LimitUp)
            levels = 10;
        else if (kind == BasketFigures::Last)
            volume = s.last == s.askPrice[0] ? s.askVolume[0] : 0;
        else
            return -1;
    } else {
        if (kind >= 12 && kind <= 21)
            levels = kind - 11;
        else if (kind == BasketFigures::SellFloor)
            levels = 10;
        else if (kind == BasketFigures::Last)
            volume = s.last == s.bidPrice[0] ? s.bidVolume[0] : 0;
        else
            return -1;
    }
    for (int i = 0; i < levels; ++i) {
        if (i >= 10) {
            qCDebug(logMarket) << (isBuy ? QStringLiteral("错误的买入盘口数据") : QStringLiteral("错误的卖出盘口数据"));
            break;
        }
        volume += isBuy ? s.askVolume[i] : s.bidVolume[i];
    }
    if (qty == 0)
        return 0;
    if (volume >= qty)
        return 10000;
    // Less than a hundredth of a percent would divide to 0, the value of an order without
    // quantity, so it becomes -1: 3 of 50000 gives 30000 < 50000.
    if (volume * 10000 < qty)
        return -1;
    return volume * 10000 / qty;
}

// On entry the two depth fields hold level codes from levelOf, on return they hold percentages.
// Running it twice on the same record would read a percentage as a level code.
template <typename Snapshot>
void enoughPercent(StruETFGridData& g, const Snapshot& s)
{
    g.buyDepthPercent = depthOf(s, int(g.buyDepthPercent), g.buyQty, true);
    g.sellDepthPercent = depthOf(s, int(g.sellDepthPercent), g.sellQty, false);
}

// Amount for taking qty from one side of the book, level by level. An empty side falls back to the
// last price, or to the previous close when there is none. If all ten levels are used up, the rest
// is priced at the tenth: 100 left at 102000 add 1020. A level without a price ends the walk, and
// what is still needed then adds nothing.
template <typename Snapshot>
double walkBook(const Snapshot& s, int side, std::int64_t qty)
{
    const Book book = bookOf(s);
    const auto& prices = side == BasketFigures::Buy ? book.askPrice : book.bidPrice;
    const auto& volumes = side == BasketFigures::Buy ? book.askVolume : book.bidVolume;
    if (prices[0] == 0 && volumes[0] == 0) {
        const double last = s.last != 0 ? s.last : s.preClose;
        return last * double(qty) / 10000;
    }
    double amount = 0;
    std::int64_t needed = qty;
    double stopPrice = 0;
    for (int level = 0; level < 10 && needed > 0; ++level) {
        if (prices[level] == 0) {
            stopPrice = 0;
            break;
        }
        // A negative volume is taken as 0; otherwise needed would grow.
        const std::int64_t taken = std::min<std::int64_t>(std::max<std::int64_t>(volumes[level], 0), needed);
        amount += double(prices[level]) * double(taken) / 10000;
        needed -= taken;
        stopPrice = prices[level];
    }
    if (needed > 0)
        amount += stopPrice * double(needed) / 10000;
    return amount;
}

} // namespace

BasketFigures::MissingPrices BasketFigures::missingPrices(const BasketInputs& in)
{
    MissingPrices missing;
    const auto& list = in.info.components;
    for (size_t i = 0; i < list.size() && i < in.components.size(); ++i) {
        const CTZMD_struETFRedemptionCodeList& item = list[i];
        // cash lines and substituted constituents are paid with their amounts
        if (isCashLine(item.code) || item.quantity <= 0 || isSubstitutedFlag(item.cashFlag))
            continue;
        if (!(item.cashFlag == '0' || item.cashFlag == '1' || isLastPriceFlag(item.cashFlag)))
            continue;
        const ComponentMarket& c = in.components[i];
        const BestPrices p = bestPrices(c);
        const bool quoted = (c.hasSnapshot || c.hasHkSnapshot) && (p.last != 0 || p.preClose != 0);
        // A Hong Kong price without an exchange rate would count as 0 yuan, so it is reported as
        // missing too.
        const bool rated = !c.hasHkSnapshot || in.exchangeRate > 0;
        if (!quoted || !rated)
            missing.codes.push_back(codeText(item.code));
    }
    return missing;
}

bool BasketFigures::isCashLine(const char* code)
{
    return codeText(code) == "159900";
}

// Key 0 is the buy side, key 1 the sell side, and the shared fields differ in effect: useStock
// lets a buy use held shares but limits a sell to the usable ones; limitRule stops a buy at limit
// down and a sell at limit up. Ratio and rounding are read for sells only, so the buy side gets
// neutral values.
std::map<int, BasketSideSet> BasketFigures::sideSettings(const UiBasketSet& set)
{
    std::map<int, BasketSideSet> sides;
    sides[0] = BasketSideSet{set.buyPriceType, set.buyFloatTicks, set.useStock, set.noBuyLimitDown, 1.0, 0};
    sides[1] = BasketSideSet{set.sellPriceType, set.sellFloatTicks, set.sellByUsable, set.noSellLimitUp,
                             double(set.sellRatio), set.roundMode > 0 ? 1 : 0};
    return sides;
}

std::int64_t BasketFigures::priceAt(const ComponentMarket& c, int kind, int ticks, int side, std::int64_t qty)
{
    if (c.hasHkSnapshot)
        return CTZ_MarketManager::GetHKStockMarketPrice(&c.hkSnapshot, kind, ticks, side, qty, HkSecurityType);
    return CTZ_MarketManager::GetStockMarketPrice(&c.snapshot, kind, ticks, side, qty, 0, 0);
}

// Price of the asked level, estimated when that level is empty: the search goes back towards level
// 1 and adds one tick per step. With 2 decimals the tick is 100; a buy with kind 7 starts at ask
// level 4, and if levels 4 and 3 are empty and level 2 is 100100, the result is 100100 + 2 x 100 =
// 100300. Sells subtract instead. 0 means no estimate, and the caller keeps the price it had.
std::int64_t BasketFigures::levelPrice(const ComponentMarket& c, int kind, int side, int decimals)
{
    const Book book = bookOf(c);
    const auto& asks = book.askPrice;
    const auto& bids = book.bidPrice;
    std::int64_t tick = 1;
    for (int i = std::clamp(decimals, 0, 4); i < 4; ++i)
        tick *= 10;
    if (side == Buy && kind >= 1 && kind <= 10) {
        const int start = 11 - kind;   // ask level, 1-based
        for (int level = start, steps = 0; level >= 1; --level, ++steps) {
            if (asks[level - 1] != 0)
                return std::int64_t(asks[level - 1]) + steps * tick;
        }
    } else if (side == Sell && kind >= 12 && kind <= 21) {
        const int start = kind - 11;
        for (int level = start, steps = 0; level >= 1; --level, ++steps) {
            if (bids[level - 1] != 0)
                return std::int64_t(bids[level - 1]) - steps * tick;
        }
    }
    return 0;
}

// A Hong Kong amount comes back before the exchange rate, which the caller has to apply; the
// factor 10 of a fund is already in the quantity. Automatic walks the book, lower kinds take a
// single price for the whole quantity, and an empty code or a kind out of range gives 0.
double BasketFigures::amountAt(const ComponentMarket& c, int kind, int ticks, int side, std::int64_t qty)
{
    const char* code = c.hasHkSnapshot ? c.hkSnapshot.code : c.snapshot.code;
    if (code[0] == '\0' || kind > Automatic || kind < 0)
        return 0;
    if (c.isFund)
        qty *= 10;
    if (kind < Automatic)
        return double(priceAt(c, kind, ticks, side, qty)) * double(qty) / 10000;
    if (side != Buy && side != Sell) {
        const double last = c.hasHkSnapshot ? c.hkSnapshot.last : c.snapshot.last;
        return last * double(qty) / 10000;
    }
    return c.hasHkSnapshot ? walkBook(c.hkSnapshot, side, qty) : walkBook(c.snapshot, side, qty);
}

// Turns a price into the level code that depthOf reads. Codes 12 to 21 are bids 1 to 10, codes 10
// down to 1 are asks 1 to 10, and 0 is a price beyond the tenth ask that reaches limit up.
int BasketFigures::levelOf(const std::array<std::uint32_t, 10>& askPrice, const std::array<std::uint32_t, 10>& bidPrice,
                           std::uint32_t limitUp,
                           std::int64_t price, bool isBuy, int kind)
{
    int result = -1;
    // Starts at the deepest bid to find the last one still at or above the price, since a sell
    // takes the bids down to there. With bids 100000, 99900 and 99800 and a price of 99900 the
    // result is 11 + 2 = 13.
    for (int k = 10; k >= 1 && result < 0; --k) {
        if (bidPrice[k - 1] != 0 && std::int64_t(bidPrice[k - 1]) >= price)
            result = 11 + k;
    }
    if (result < 0) {
        const std::int64_t ask1 = askPrice[0];
        if (ask1 == 0 || price < ask1) {
            // Below the best ask each side gets a code from the other side's range; depthOf
            // answers -1 for it, as such an order finds nothing to fill it.
            result = isBuy ? 12 : 10;
        } else if (price == ask1) {
            result = 10;
        } else {
            // Asks 100100, 100200 and 100300 with a price of 100250 give deepest = 2 and code 9,
            // from which depthOf reads two levels.
            int deepest = 1;   // the deepest ask level at or below the price
            while (deepest < 10 && askPrice[deepest] != 0 && std::int64_t(askPrice[deepest]) <= price)
                ++deepest;
            if (deepest == 10)
                result = (price > std::int64_t(askPrice[9]) && limitUp != 0 && price >= std::int64_t(limitUp)) ? 0 : 1;
            else
                result = 11 - deepest;
        }
    }
    // With equal best prices the bid loop has already caught a buy at that price as code 12, which
    // depthOf would read as no depth. The price kind decides instead: an ask kind becomes 10, a
    // bid kind 12, and last and automatic prices follow the order's side. Two empty sides, both 0,
    // also count as equal.
    if (bidPrice[0] == askPrice[0] && (result == 12 || result == 10)) {
        if (kind >= 0 && kind <= 10)
            result = 10;
        else if (kind == Last || kind == Automatic)
            result = isBuy ? 10 : 12;
        else if ((kind >= 12 && kind <= 22) || kind == SellFloor)
            result = 12;
    }
    return result;
}

void BasketFigures::calculatePosEnoughPercent(StruETFGridData& g, const CTZDCM_struStockMarketData& s)
{
    enoughPercent(g, s);
}

void BasketFigures::calculatePosHKEnoughPercent(StruETFGridData& g, const CTZDCM_struHKStockMarketData& s)
{
    enoughPercent(g, s);
}

// Fills one constituent in a fixed sequence: substitution, market fields, balance, side settings,
// orders, depth, exclusion. It adds to balance rather than setting it, so the caller clears it
// once before the first constituent. When no order is due, the order quantities and prices keep
// their initial values.
StruETFGridData BasketFigures::computeComponent(const BasketInputs& in, const CTZMD_struETFRedemptionCodeList& item,
                                                const ComponentMarket& c, BalanceValues& balance)
{
    StruETFGridData g;
    const std::int64_t qty = item.quantity;
    const std::int64_t u = in.units;
    const bool isHk = c.hasHkSnapshot;
    const double fundFactor = c.isFund ? 10.0 : 1.0;

    // cash substitution, and constituents that are not ordered
    bool noOrders = false;
    // A substitution flag does not stop the orders of a Hong Kong constituent; for it only the
    // second test can.
    if (item.cashFlag >= '2' && item.cashFlag <= '8' && !isHk) {
        noOrders = true;
        g.creationReplaceAmount = g.mustCashAmount = item.creationAmount * u;
        g.keepQty = qty * u;
        g.redemptionReplaceAmount = item.redemptionAmount * u;
    } else if (c.untraded || reportsStatus(c, Suspended)) {
        noOrders = true;
        g.keepQty = qty * u;
    }

    // market fields
    if (isHk) {
        g.lastPrice = CTZ_MarketManager::GetHKStockMarketPrice(&c.hkSnapshot, Last, 0, Buy, 0, HkSecurityType);
        g.preClosePrice = c.hkSnapshot.preClose;
        g.quoteTime = c.hkSnapshot.time;
        g.priceStatus = CTZ_MarketManager::GetHKStockMarketStatus(&c.hkSnapshot);
        for (int i = 0; i < 5; ++i) {
            g.bidVolume += c.hkSnapshot.bidVolume[i];
            g.askVolume += c.hkSnapshot.askVolume[i];
        }
    } else {
        g.lastPrice = CTZ_MarketManager::GetStockMarketPrice(&c.snapshot, Last, 0, Buy, 0, 0, 0);
        g.preClosePrice = c.snapshot.preClose;
        g.quoteTime = c.snapshot.time;
        g.priceStatus = statusOf(c);
        for (int i = 0; i < 5; ++i) {
            g.bidVolume += c.snapshot.bidVolume[i];
            g.askVolume += c.snapshot.askVolume[i];
        }
    }
    g.componentValue = (double(g.lastPrice) / 10000 + 0.000000005) * double(qty) * fundFactor;
    // Without a last price the formula would show -100 percent, and without a previous close it
    // would divide by zero; both cases leave the initial value.
    if (g.lastPrice != 0 && g.preClosePrice != 0)
        g.changePercent = double(g.lastPrice - g.preClosePrice) / double(g.preClosePrice) * 100;

    // balance values
    const double balanceValue = qty <= 0 ? double(u) * item.creationAmount
                                         : double(qty * u) * double(g.lastPrice) / 10000 * fundFactor;
    // The value covers all u units, unlike componentValue, which is for one. A constituent enters
    // one group at most, so nothing is counted twice.
    if (g.priceStatus == Suspended)
        balance.suspended += balanceValue;
    else if (g.priceStatus == AtLimitUp)
        balance.limitUp += balanceValue;
    else if (g.priceStatus == AtLimitDown)
        balance.limitDown += balanceValue;

    g.holdQty = c.holdQty;
    g.usableQty = c.usableQty;
    g.redeemableQty = c.redeemableQty;

    if (!reportsStatus(c, Suspended) && isSubstitutedFlag(item.cashFlag)) {
        // Uses the percentage rounded to two decimals, so the effect agrees with a percentage
        // displayed that way: an amount of 50000 at 1.236 percent becomes 50000 x 1.24 / 100 =
        // 620.
        const double shownPercent = QString::number(g.changePercent, 'f', 2).toDouble();
        g.cashReplaceEffect = item.creationAmount * (shownPercent + 0.00000005) / 100;
    }

    // the side settings: the basket's, replaced side by side by the constituent's own
    g.sideSets = in.sides;
    // operator[] creates a default entry for a side that in.sides lacks, so both exist when
    // computeRows reads them with at().
    BasketSideSet& buySide = g.sideSets[0];
    BasketSideSet& sellSide = g.sideSets[1];
    if (c.hasOwnSet) {
        const StockTradeSideSet* own[2] = {&c.ownSet.buy, &c.ownSet.sell};
        for (int side = 0; side < 2; ++side) {
            if (!own[side]->isSet)
                continue;
            BasketSideSet& target = g.sideSets[side];
            target.useStock = own[side]->useStock;
            target.limitRule = own[side]->limitRule;
            // Mode 2 keeps the basket's price type and ticks; other modes take the constituent's.
            // Mode 1 fixes the price itself further down, yet its type still matters to levelOf.
            // Ratio and rounding stay those of the basket.
            if (own[side]->priceMode != 2) {
                target.priceType = own[side]->priceType;
                target.floatTicks = own[side]->floatTicks;
            }
            (side == 0 ? g.buyPriceFixed : g.sellPriceFixed) = own[side]->priceMode;
        }
    }

    if (!noOrders) {
        const int decimals = isHk ? c.hkSnapshot.decimals : c.snapshot.decimals;
        const std::int64_t wanted = u < 0 ? 0 : qty * u;

        // buy quantity and price
        g.buyQty = wanted;
        if (buySide.useStock) {
            g.stockUsedQty = g.redeemableQty;
            // Buys only what the redeemable shares do not cover, rounded up to a lot of 100: 1000
            // wanted with 350 redeemable gives 650, then 700. When they cover everything the
            // result is 0.
            g.buyQty = std::max<std::int64_t>(wanted - g.redeemableQty, 0);
            if (g.buyQty % 100 != 0)
                g.buyQty = (g.buyQty / 100 + 1) * 100;
        }
        if (g.priceStatus == AtLimitDown && buySide.limitRule)
            g.buyQty = 0;
        if (c.hasOwnSet && c.ownSet.buy.isSet && c.ownSet.buy.priceMode == 1) {
            g.buyPrice = c.ownSet.buy.price;
        } else {
            g.buyPrice = priceAt(c, buySide.priceType, buySide.floatTicks, Buy, g.buyQty);
            // The level estimate replaces the price only when levelPrice finds one, capped by the
            // limit-up price: an estimate of 100300 with a cap of 100200 gives 100200. A bid kind
            // on a buy yields 0 there and leaves the price alone.
            if (in.priceEnhance && buySide.priceType >= 1 && buySide.priceType <= 21) {
                const std::int64_t level = levelPrice(c, buySide.priceType, Buy, decimals);
                if (level > 0)
                    g.buyPrice = std::min(level, priceAt(c, LimitUp, buySide.floatTicks, Buy, g.buyQty));
            }
        }

        // sell quantity and price
        const auto& sells = c.earlierSells;
        // One third has no exact binary form and the ratio was converted from the setting, so both
        // are compared within a tolerance.
        const bool half = std::fabs(sellSide.ratio - 0.5) < 0.0000001;
        const bool third = std::fabs(sellSide.ratio - 1.0 / 3) < 0.0000001;
        // The last portion of a split sale takes what is left, which makes up for rounding in the
        // earlier ones. A third of 1000 is 333, rounded down to 300; the second sale also gives
        // 300, and the third gets 1000 - 300 - 300 = 400.
        if (half && sells.size() == 1) {
            g.sellQty = qty * u - sells[0];
        } else if (third && sells.size() == 2) {
            g.sellQty = qty * u - sells[0] - sells[1];
        } else if (third && sells.size() == 1 && sells[0] >= qty * u) {
            // The first sale can already have taken everything, since a portion under 100 becomes
            // the whole: a third of 200 is 66, so 200 are sold at once and the second portion is
            // 0.
            g.sellQty = 0;
        } else {
            const std::int64_t all = wanted;
            g.sellQty = std::int64_t(double(all) * sellSide.ratio);
            if (g.sellQty < 100)
                g.sellQty = all;
            if (g.sellQty % 100 != 0) {
                // Cuts to full lots, then adds one lot if rounding up is set: 333 becomes 300 or
                // 400.
                g.sellQty = g.sellQty / 100 * 100;
                if (sellSide.roundUp == 1)
                    g.sellQty += 100;
            }
            // Applied after the rounding, since a rounded-up quantity could exceed the usable
            // shares.
            if (sellSide.useStock && g.sellQty >= g.usableQty)
                g.sellQty = g.usableQty;
            if (g.priceStatus == AtLimitUp && sellSide.limitRule)
                g.sellQty = 0;
        }
        if (c.hasOwnSet && c.ownSet.sell.isSet && c.ownSet.sell.priceMode == 1) {
            g.sellPrice = c.ownSet.sell.price;
        } else {
            g.sellPrice = priceAt(c, sellSide.priceType, sellSide.floatTicks, Sell, g.sellQty);
            // Mirror of the buy side: the estimate may not fall under the floor price, hence the
            // maximum.
            if (in.priceEnhance && sellSide.priceType >= 1 && sellSide.priceType <= 21) {
                const std::int64_t level = levelPrice(c, sellSide.priceType, Sell, decimals);
                if (level > 0)
                    g.sellPrice = std::max(level, priceAt(c, SellFloor, sellSide.floatTicks, Sell, g.sellQty));
            }
        }

        // Comes before the depth step, because levelOf has to see the price the order will carry.
        if (in.validPrice) {
            if (isHk) {
                CTZ_MarketManager::StockHKValidPrice(&c.hkSnapshot, g.buyPrice);
                CTZ_MarketManager::StockHKValidPrice(&c.hkSnapshot, g.sellPrice);
            } else {
                CTZ_MarketManager::StockValidPrice(&c.snapshot, g.buyPrice, 1, 0, 1);
                CTZ_MarketManager::StockValidPrice(&c.snapshot, g.sellPrice, 1, 0, 1);
            }
        }

        // how much of each order the book covers
        const Book book = bookOf(c);
        // 0 switches off the limit-up case in levelOf, so a Hong Kong price beyond the tenth ask
        // gets code 1.
        const std::uint32_t limitUp = isHk ? 0 : c.snapshot.limitUp;
        g.buyDepthPercent = levelOf(book.askPrice, book.bidPrice, limitUp, g.buyPrice, true, buySide.priceType);
        g.sellDepthPercent = levelOf(book.askPrice, book.bidPrice, limitUp, g.sellPrice, false, sellSide.priceType);
        if (isHk)
            calculatePosHKEnoughPercent(g, c.hkSnapshot);
        else
            calculatePosEnoughPercent(g, c.snapshot);
    }

    // a Shenzhen cross-market ETF created on the exchange: its other-market stocks are not ordered
    const bool otherMarketStock = (c.hasSnapshot && c.snapshot.market == 1) || (isHk && c.hkSnapshot.market == 8);
    if (in.crossMarketSwitch && in.otherMarket && otherMarketStock) {
        // Done last so that it overrides orders already worked out; the market fields and the
        // share in balance remain.
        g.excluded = 1;
        g.buyQty = g.sellQty = 0;
        g.buyPrice = g.sellPrice = 0;
    }
    return g;
}

bool BasketFigures::computeRows(const BasketInputs& in, QList<BasketListInfo>& rows, BalanceValues& balance)
{
    // Both outputs are cleared before the checks, so a refusal leaves no old rows or totals
    // behind.
    rows.clear();
    balance = BalanceValues{};
    const auto& list = in.info.components;
    if (list.empty() || in.components.size() != list.size())
        return false;
    const auto sides = in.sides;
    rows.reserve(int(list.size()));
    for (size_t i = 0; i < list.size(); ++i) {
        const CTZMD_struETFRedemptionCodeList& item = list[i];
        const ComponentMarket& c = in.components[i];
        const StruETFGridData g = computeComponent(in, item, c, balance);

        BasketListInfo row;
        std::memset(&row, 0, sizeof row);
        std::memcpy(row.code, item.code, sizeof row.code);
        // The copy can fill the field without a NUL, so the last byte is given up for one.
        row.code[sizeof row.code - 1] = '\0';
        std::memcpy(row.name, item.name, sizeof row.name);
        row.name[sizeof row.name - 1] = '\0';
        row.componentQty = item.quantity;
        row.cashFlag = item.cashFlag;
        row.untraded = c.untraded ? 1 : 0;
        row.lastPrice = g.lastPrice;
        row.preClosePrice = g.preClosePrice;
        row.priceStatus = g.priceStatus;
        row.changePercent = g.changePercent;
        row.excluded = g.excluded;
        row.quoteTime = g.quoteTime;
        row.buyPriceFixed = g.buyPriceFixed;
        row.buyPriceType = g.sideSets.at(0).priceType;
        row.buyQty = g.buyQty;
        row.buyPrice = g.buyPrice;
        row.buyDepthPercent = g.buyDepthPercent;
        row.creationReplaceAmount = g.creationReplaceAmount;
        row.sellPriceFixed = g.sellPriceFixed;
        row.sellPriceType = g.sideSets.at(1).priceType;
        row.sellQty = g.sellQty;
        row.sellPrice = g.sellPrice;
        row.sellDepthPercent = g.sellDepthPercent;
        row.keepQty = g.keepQty;
        row.redemptionReplaceAmount = g.redemptionReplaceAmount;
        row.holdQty = g.holdQty;
        row.usableQty = g.usableQty;
        row.stockUsedQty = g.stockUsedQty;
        row.redeemableQty = g.redeemableQty;
        row.mustCashAmount = g.mustCashAmount;
        row.cashReplaceEffect = g.cashReplaceEffect;
        row.componentValue = g.componentValue;
        row.bidVolume = g.bidVolume;
        row.askVolume = g.askVolume;
        rows.append(row);
    }
    return true;
}

// Gathers two kinds of sums: basket and net asset values are for one creation unit and are divided
// by its shares at the end, while order values and the suspended value cover in.units.
bool BasketFigures::computeFund(const BasketInputs& in, FundFigures& out)
{
    out = FundFigures{};
    const auto& list = in.info.components;
    if (list.empty() || in.components.size() != list.size())
        return false;
    const std::int64_t u = in.units;
    const double rate = in.exchangeRate;
    const int buyLimitRule = in.sides.count(0) ? in.sides.at(0).limitRule : 0;
    const int sellLimitRule = in.sides.count(1) ? in.sides.at(1).limitRule : 0;

    double buyValue = 0, sellValue = 0, navValue = 0;
    double creationMustCash = 0, redemptionMustCash = 0, suspendedValue = 0;
    double buyOrderValue = 0, sellOrderValue = 0;
    // Counts down from the full list for each constituent that is not ordered; one held back at a
    // price limit stays in the count but adds no order value.
    int orderCount = int(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        const CTZMD_struETFRedemptionCodeList& item = list[i];
        const ComponentMarket& c = in.components[i];
        const double qty = item.quantity;
        const double factor = priceFactor(c, rate);
        const BestPrices p = bestPrices(c);
        const bool cashLine = isCashLine(item.code);

        if (item.quantity <= 0) {
            if (!cashLine) {
                buyValue += item.creationAmount;
                sellValue += item.redemptionAmount;
            }
        } else if (item.cashFlag == '0' || item.cashFlag == '1') {
            buyValue += p.ask1 * qty * factor;
            sellValue += p.bid1 * qty * factor;
        } else if (isLastPriceFlag(item.cashFlag)) {
            buyValue += p.last * qty * factor;
            sellValue += p.last * qty * factor;
        } else if (isSubstitutedFlag(item.cashFlag)) {
            buyValue += item.creationAmount;
            sellValue += item.redemptionAmount;
        }

        if (isSubstitutedFlag(item.cashFlag)) {
            if (!cashLine)
                navValue += item.creationAmount;
            creationMustCash += item.creationAmount;
            redemptionMustCash += item.redemptionAmount;
        } else if (item.quantity <= 0) {
            navValue += item.creationAmount;
        } else {
            navValue += qty * (p.last != 0 ? p.last : p.preClose) * factor;
        }

        const bool suspended = reportsStatus(c, Suspended);
        if (suspended) {
            // the substitution amount is per unit as the price value is: both for u units
            suspendedValue += item.quantity <= 0 ? item.creationAmount * double(u)
                                                 : qty * p.preClose * factor * double(u);
        }

        const bool otherMarketStock = c.hasSnapshot && c.snapshot.market == 1;
        const bool ordered = !(item.cashFlag >= '2' && item.cashFlag <= '8') && !c.untraded && !suspended
            && !(in.crossMarketSwitch && in.otherMarket && otherMarketStock);
        if (!ordered) {
            --orderCount;
            continue;
        }
        const bool heldBack = (reportsStatus(c, AtLimitDown) && buyLimitRule)
            || (reportsStatus(c, AtLimitUp) && sellLimitRule);
        if (heldBack)
            continue;
        const double hkFactor = c.hasHkSnapshot ? rate : 1.0;
        // amountAt has already applied the fund factor, so only the exchange rate is added here;
        // priceFactor would count the fund factor twice.
        buyOrderValue += amountAt(c, Automatic, 0, Buy, item.quantity * u) * hkFactor;
        sellOrderValue += amountAt(c, Automatic, 0, Sell, item.quantity * u) * hkFactor;
    }

    const CTZDCM_struStockMarketData& etf = in.etfSnapshot;
    double b1 = 0, a1 = 0, last = 0, iopv = 0;
    if (in.hasEtfSnapshot) {
        // Creating ends with selling the ETF, so the buy half is measured against its best bid;
        // redeeming starts with buying it, so the sell half uses the best ask.
        b1 = double(CTZ_MarketManager::GetStockMarketPrice(&etf, Bid1, 0, Buy, 0, 0, 0)) / 10000;
        a1 = double(CTZ_MarketManager::GetStockMarketPrice(&etf, Ask1, 0, Buy, 0, 0, 0)) / 10000;
        last = double(CTZ_MarketManager::GetStockMarketPrice(&etf, Last, 0, Buy, 0, 0, 0)) / 10000;
        std::int32_t rawIopv = 0;
        // Reads by byte offset, so a change to the record's layout changes what arrives here
        // without a compile error; memcpy avoids an unaligned access.
        std::memcpy(&rawIopv, reinterpret_cast<const char*>(&etf) + 384, sizeof rawIopv);
        iopv = double(rawIopv) / 10000;
    }
    const double cu = in.info.head.unit;
    const double cash = in.info.head.estimateCash;
    for (FundHalf* half : {&out.buy, &out.sell}) {
        half->orderCount = orderCount;
        // For example, (2990000 + 10000) / 1000000 = 3 per ETF share; a unit of 0 gives 0 instead
        // of a division by zero.
        half->diopv = cu != 0 ? (navValue + cash) / cu : 0;
        half->currentPrice = last;
        half->iopv = iopv;
        half->suspendedValue = suspendedValue;
    }
    out.buy.basketPrice = cu != 0 ? (buyValue + cash) / cu : 0;
    out.buy.etfPrice = b1;
    out.buy.orderValue = buyOrderValue;
    out.sell.basketPrice = cu != 0 ? (sellValue + cash) / cu : 0;
    out.sell.etfPrice = a1;
    out.sell.orderValue = sellOrderValue;

    const double etfPrices[2] = {b1, a1};
    // details holds the buy half in slots 0 to 11 and the sell half from slot 12. This call fills
    // the fee slots and leaves alone the cash slots written after it.
    calculateArbitrage(in.units, in, etfPrices, in.otherMarket, in.unknownComponent, &out.buy.arbitrage,
                       &out.sell.arbitrage, nullptr, nullptr, out.details);
    out.details[1] = cash * double(u);
    out.details[2] = creationMustCash * double(u);
    out.details[12 + 1] = cash * double(u);
    out.details[12 + 2] = redemptionMustCash * double(u);

    out.missing = missingPrices(in);
    if (in.info.head.market == 0 && in.crossMarketBasket) {
        // The entries carry no names, so a reader can tell them apart by position only: four
        // figures here, fourteen in the other case.
        out.benefitInfo = {out.buy.orderCount, out.buy.orderValue, out.sell.orderCount, out.sell.orderValue};
    } else {
        // a basket with constituents of unknown price has no price, nor an estimate built on it
        const bool unknown = out.missing.any() || in.partialBasket;
        // An invalid QVariant marks the figure as unknown, which a 0 could not.
        const auto known = [unknown](double value) { return unknown ? QVariant() : QVariant(value); };
        out.benefitInfo = {out.buy.currentPrice,   out.buy.iopv,           known(out.buy.diopv),
                           out.buy.suspendedValue, out.buy.orderCount,     out.buy.orderValue,
                           known(out.buy.basketPrice), b1,                 known(out.buy.arbitrage),
                           out.sell.orderCount,    out.sell.orderValue,    known(out.sell.basketPrice),
                           a1,                     known(out.sell.arbitrage)};
    }
    return true;
}

// Premium means buying the basket, creating and selling the ETF; discount means buying the ETF,
// redeeming and selling the basket. Each output pointer may be null, and etfPrices holds the bid,
// then the ask. When the basket is empty or the sizes differ, both profits are 0 and the cost and
// detail outputs stay as the caller left them.
void BasketFigures::calculateArbitrage(int units, const BasketInputs& in, const double etfPrices[2], bool shAlt,
                                       bool szAlt, double* premiumProfit, double* discountProfit, double* premiumCost,
                                       double* discountCost, double* details)
{
    if (premiumProfit)
        *premiumProfit = 0;
    if (discountProfit)
        *discountProfit = 0;
    const auto& list = in.info.components;
    if (in.info.head.code[0] == '\0' || list.empty() || in.components.size() != list.size())
        return;
    const double u = units;
    const double cu = in.info.head.unit;
    const double cash = in.info.head.estimateCash;
    const double rate = in.exchangeRate;

    const double premiumEtfValue = u * cu * etfPrices[0];
    const double discountEtfValue = u * cu * etfPrices[1];

    double shares = 0, basketBuy = 0, basketSell = 0;
    double depthBuy[2] = {0, 0}, depthSell[2] = {0, 0};   // Shenzhen, Shanghai
    for (size_t i = 0; i < list.size(); ++i) {
        const CTZMD_struETFRedemptionCodeList& item = list[i];
        if (isCashLine(item.code))
            continue;
        const ComponentMarket& c = in.components[i];
        // The product is formed in 64 bits, as quantity times units can exceed an int.
        const std::int64_t q = std::int64_t(item.quantity) * units;
        shares += double(q);
        const double factor = priceFactor(c, rate);
        const BestPrices p = bestPrices(c);
        if (item.quantity <= 0 || isSubstitutedFlag(item.cashFlag)) {
            basketBuy += u * item.creationAmount;
            basketSell += u * item.redemptionAmount;
        } else if (item.cashFlag == '0' || item.cashFlag == '1') {
            basketBuy += p.ask1 * double(q) * factor;
            basketSell += p.bid1 * double(q) * factor;
        } else if (isLastPriceFlag(item.cashFlag)) {
            basketBuy += p.last * double(q) * factor;
            basketSell += p.last * double(q) * factor;
        }
        if (isSubstitutedFlag(item.cashFlag) || !c.hasSnapshot)
            continue;
        const int market = c.snapshot.market;
        // The market number indexes the two-element depth arrays, so other values must be skipped.
        if (market != 0 && market != 1)
            continue;
        const double fund = c.isFund ? 10.0 : 1.0;
        depthBuy[market] += double(CTZ_MarketManager::GetStockMarketPrice(&c.snapshot, Automatic, 0, Buy, q, 0, 0))
            * double(q) / 10000 * fund;
        depthSell[market] += double(CTZ_MarketManager::GetStockMarketPrice(&c.snapshot, Automatic, 0, Sell, q, 0, 0))
            * double(q) / 10000 * fund;
    }
    basketBuy += cash * u;
    basketSell += cash * u;

    FeeRateSet none;
    const FeeRateSet& etfFees = in.info.head.market == 0 ? in.shenzhenFees
                              : in.info.head.market == 1 ? in.shanghaiFees : none;
    const double* R = etfFees.values;
    double b1 = 0, a1 = 0;
    if (in.hasEtfSnapshot) {
        b1 = double(CTZ_MarketManager::GetStockMarketPrice(&in.etfSnapshot, Bid1, 0, Buy, 0, 0, 0)) / 10000;
        a1 = double(CTZ_MarketManager::GetStockMarketPrice(&in.etfSnapshot, Ask1, 0, Buy, 0, 0, 0)) / 10000;
    }
    // Fee rates are per thousand: 2 units of 1000000 shares at a rate of 0.5 cost 2 x 1000000 x
    // 0.5 / 1000 = 1000.
    const double creationFee = u * cu * R[FeeRateSet::CreationFee] / 1000;
    const double boughtSharesFee = R[FeeRateSet::ComponentBuyShareFee] * shares / 1000;
    // u units are u x cu ETF shares sold or bought: their commission is on all of them
    const double etfSellFee = R[FeeRateSet::EtfSellRate] * (b1 + 0.00000005) * u * cu / 1000;
    const double redemptionFee = u * cu * R[FeeRateSet::RedemptionFee] / 1000;
    const double soldSharesFee = R[FeeRateSet::ComponentSellShareFee] * shares / 1000;
    const double etfBuyFee = R[FeeRateSet::EtfBuyRate] * (a1 + 0.00000005) * u * cu / 1000;

    // the constituent rates of each exchange (0 Shenzhen, 1 Shanghai)
    struct Rates { double buyFirst, buySecond, sellFirst, sellSecond, sellThird; };
    Rates rates[2];
    const FeeRateSet* sets[2] = {&in.shenzhenFees, &in.shanghaiFees};
    for (int m = 0; m < 2; ++m) {
        const double* r = sets[m]->values;
        // At most one exchange takes the alternative rate: shAlt wins, and szAlt counts only
        // without it.
        const bool alternative = m == 1 ? shAlt : (szAlt && !shAlt);
        rates[m].buyFirst = alternative ? r[FeeRateSet::AlternativeComponentRate] : r[FeeRateSet::ComponentBuyRate];
        rates[m].sellFirst = alternative ? r[FeeRateSet::AlternativeComponentRate] : r[FeeRateSet::ComponentSellRate];
        rates[m].buySecond = r[FeeRateSet::ComponentBuyRate2];
        rates[m].sellSecond = r[FeeRateSet::ComponentSellRate2];
        rates[m].sellThird = r[FeeRateSet::ComponentSellRate3];
    }
    // Applies one rate of each exchange to its own turnover: 200000 at 0.1 and 300000 at 0.2 give
    // (20000 + 60000) / 1000 = 80.
    auto depthFee = [&](const double depth[2], double Rates::*part) {
        return (depth[0] * (rates[0].*part) + depth[1] * (rates[1].*part)) / 1000;
    };
    const double buyRateFees = depthFee(depthBuy, &Rates::buyFirst) + depthFee(depthBuy, &Rates::buySecond);
    const double sellRateFees = depthFee(depthSell, &Rates::sellFirst) + depthFee(depthSell, &Rates::sellThird)
        + depthFee(depthSell, &Rates::sellSecond);

    const double premium = creationFee + buyRateFees + boughtSharesFee + etfSellFee;
    const double discount = redemptionFee + etfBuyFee + soldSharesFee + sellRateFees;
    if (premiumCost)
        *premiumCost = premium;
    if (discountCost)
        *discountCost = discount;
    if (details) {
        // Fees are stored before the price check below, so they are present even when no profit
        // can be given. The highest slot used is 12 + 11, so details needs 24 entries.
        details[3] = depthFee(depthBuy, &Rates::buyFirst);
        details[4] = depthFee(depthBuy, &Rates::buySecond);
        details[8] = creationFee;
        details[9] = boughtSharesFee;
        details[12 + 5] = depthFee(depthSell, &Rates::sellFirst);
        details[12 + 6] = depthFee(depthSell, &Rates::sellSecond);
        details[12 + 7] = depthFee(depthSell, &Rates::sellThird);
        details[12 + 10] = redemptionFee;
        details[12 + 11] = soldSharesFee;
    }
    // a constituent without a price would count as free: no estimate rather than a wrong one
    if (missingPrices(in).any())
        return;
    // A profit needs a priced ETF and a basket worth more than its cash part; otherwise it stays
    // 0. With an ETF value of 3010000, a basket of 3000000 and fees of 4000 the premium leaves
    // 6000.
    if (premiumProfit && premiumEtfValue > 0.000005 && basketBuy > cash)
        *premiumProfit = premiumEtfValue - basketBuy - premium;
    if (discountProfit && basketSell > cash && discountEtfValue > 0.000005)
        *discountProfit = basketSell - discountEtfValue - discount;
}
