/*
 * Works out which stock orders one basket buy or sell sends and why the other constituents are
 * left out. build takes the side's settings from sideSettings, lets a code's own block override
 * them and runs a chain of checks, where the first that fails ends the constituent, usually with a
 * message. What passes gets a quantity (ratioQuantity or remainderQuantity for a sell), then a
 * price asked for that quantity, then the split into pieces. No state is kept between calls: the
 * sell history and the codes already taken come in as arguments, and the new ones go back in
 * Result.
 */
#include "fundbasket/workers/basketorderbuilder.h"

#include "platform/tradehub/CTZ_MarketManager.h"
#include "platform/tradehub/CTZ_TradeManager.h"
#include "platform/tradehub/TradeTypes.h"
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Reads up to the first NUL or to the end of the field, so a field filled to its last byte without
// a NUL is not read past its end.
std::string codeText(const char* field, std::size_t size)
{
    return std::string(field, strnlen(field, size));
}

// Takes the size from the array type, so it works on record fields but not on a pointer, which
// needs the overload above.
template <std::size_t N>
std::string codeText(const char (&field)[N])
{
    return codeText(field, N);
}

// The format must hold exactly two %s, the code first and the market second. Text beyond 255 bytes
// is cut off.
std::string formatSkip(const char* format, const std::string& code, const char* market)
{
    char text[256];
    std::snprintf(text, sizeof text, format, code.c_str(), market);
    return text;
}

const char* stockMarketText(int market)
{
    switch (market) {
    case 0: return "SZ";
    case 1: return "SH";
    default: return "";
    }
}

// Differs from stockMarketText in knowing market 8: a five-digit code's snapshot can carry a
// mainland market as well as Hong Kong's own.
const char* hkMarketText(int market)
{
    switch (market) {
    case 0: return "SZ";
    case 1: return "SH";
    case 8: return "HK";
    default: return "";
    }
}

}   // namespace

// Settings come in layers: the WorkSet defaults, then the side's entry in sides, then the
// combined-leg price. A side without an entry keeps the defaults. Trade type 1 reads key 0, and
// any other type reads key 1.
BasketOrderBuilder::WorkSet BasketOrderBuilder::sideSettings(const Inputs& in)
{
    WorkSet set;
    set.units = in.basket.units;
    set.tradeType = in.tradeType;
    set.priceMode = 2;
    const int side = in.tradeType == 1 ? 0 : 1;
    const auto found = in.sides.find(side);
    if (found != in.sides.end()) {
        const BasketSideSet& s = found->second;
        set.priceType = s.priceType;
        set.floatTicks = s.floatTicks;
        set.useStock = s.useStock != 0;
        set.limitRule = s.limitRule != 0;
        // A buy keeps ratio 1.0 and roundUp 0 whatever its entry says; the two matter only to
        // ratioQuantity, which build calls for sells.
        if (side == 1) {
            set.ratio = s.ratio;
            set.roundUp = s.roundUp;
        }
    }
    // the combined legs may be priced apart from plain basket orders
    const bool combinedLeg = side == 0 ? in.buyAndCreate : in.afterRedeem;
    // Replaces the price type and ticks alone; stock use, limit rule and ratio stay those of the
    // side.
    if (combinedLeg && in.useCombinedSidePrices) {
        const auto price = in.combinedSidePrices.find(side);
        if (price != in.combinedSidePrices.end()) {
            set.priceType = price->second.priceType;
            set.floatTicks = price->second.floatTicks;
        }
    }
    return set;
}

// The scaled quantity is cut to whole shares, and below one lot of 100 the full q0 is used
// instead. Then it goes down to a lot, or one lot higher with roundUp 1: q0 1000 at 0.55 gives
// 550, so 500 or 600; q0 150 at 0.5 gives 75, so 150 is taken and becomes 100 or 200. A q0 under
// 100 without roundUp ends as 0, which build skips.
std::int64_t BasketOrderBuilder::ratioQuantity(std::int64_t q0, double ratio, std::int32_t roundUp)
{
    const auto r = static_cast<std::int64_t>(static_cast<double>(q0) * ratio);
    std::int64_t q = r >= 100 ? r : q0;
    if (q % 100 != 0) {
        q = q / 100 * 100;
        if (roundUp == 1)
            q += 100;
    }
    return q;
}

// The last part of a sell in two or three parts is what the earlier parts left, so that lot
// rounding does not add up to a difference: sellShare 3 with q0 1000 and history 300, 300 gives
// 400. The result can be zero or negative, and build then skips the constituent.
std::optional<std::int64_t> BasketOrderBuilder::remainderQuantity(std::uint8_t sellShare, std::int64_t q0,
                                                                  const std::vector<int>* history)
{
    if (!history)
        return std::nullopt;
    if (sellShare == 2 && history->size() == 1)
        return q0 - (*history)[0];
    // Zero is an answer here, not the absence of one: returning nothing would send build back to
    // the ratio and sell again what the first part already covered.
    if (sellShare == 3 && history->size() == 1 && q0 <= (*history)[0])
        return 0;
    if (sellShare == 3 && history->size() == 2)
        return q0 - (*history)[0] - (*history)[1];
    return std::nullopt;
}

BasketOrderBuilder::Result BasketOrderBuilder::build(const Inputs& in, const std::set<std::string>& redeemSold,
                                                     Source& source)
{
    Result out;
    const WorkSet sideSet = sideSettings(in);
    const bool buy = in.tradeType == 1;
    const std::uint8_t sellShare = in.basket.sellShare;
    const bool shareSell = !buy && (sellShare == 2 || sellShare == 3);
    const std::int64_t units = sideSet.units;
    // Starts with the codes of earlier calls and grows during the pass, so a code listed twice is
    // taken once. The caller's set stays as it is; new codes reach it through redeemTaken.
    std::set<std::string> taken = redeemSold;
    std::vector<Order> split;
    // A pass of its own, so the flag tells whether the list names the code even when the main loop
    // drops that line early.
    for (const auto& item : in.list.components)
        if (codeText(item.code) == "159900")
            out.has159900 = true;

    for (const CTZMD_struETFRedemptionCodeList& item : in.list.components) {
        const std::string code = codeText(item.code);
        // After a redemption only delivered codes are sold. A code counts as taken here, ahead of
        // the checks below, so it is reported in redeemTaken even if one of them drops it.
        if (in.afterRedeem) {
            if (taken.count(code) || !in.delivered.count(code))
                continue;
            taken.insert(code);
            out.redeemTaken.push_back(code);
        }
        // The length decides the market: five characters are Hong Kong, six are mainland. Any
        // other length is dropped without a message.
        if (code.size() < 5 || code.size() > 6)
            continue;
        const bool hongKong = code.size() == 5;

        // A fresh copy for each constituent, so that one code's own block does not carry over to
        // the next.
        WorkSet set = sideSet;
        const auto own = in.codeSets.find(code);
        const StockTradeSideSet* block = nullptr;
        if (own != in.codeSets.end()) {
            const StockTradeSideSet& side = buy ? own->second.buy : own->second.sell;
            if (side.isSet)
                block = &side;
        }
        if (block) {
            set.priceMode = block->priceMode;
            set.useStock = block->useStock != 0;
            set.limitRule = block->limitRule != 0;
            // Mode 2 leaves the basket's price type and ticks in place, while the block's stock
            // and limit switches apply in every mode.
            if (block->priceMode != 2) {
                set.priceType = block->priceType;
                set.floatTicks = block->floatTicks;
            }
            if (block->priceMode == 1)
                set.fixedPrice = block->price;
        }
        // Recorded ahead of the checks, because this cash amount counts whether or not the line
        // itself becomes an order.
        if (code == "159900")
            out.cashPart = static_cast<double>(units) * item.creationAmount;

        CTZDCM_struHKStockMarketData hkSnapshot{};
        const bool hkFound = hongKong && source.getHKSnapshot(code.c_str(), &hkSnapshot);
        STTZ_SecurityCode codeRecord{};
        // a Hong Kong constituent is only in the Hong Kong code table
        const bool codeFound = hongKong ? source.findHKCode(code.c_str(), &codeRecord)
                                        : source.findStockCode(code.c_str(), &codeRecord);
        // Records the message only; the caller must still continue to the next constituent.
        const auto skip = [&](const char* format, const char* market) {
            out.skipMessages.push_back(formatSkip(format, code, market));
        };

        CTZDCM_struStockMarketData snapshot{};
        const char* market = "";
        int decimals = 2;
        if (!hongKong) {
            market = codeFound ? stockMarketText(codeRecord.market) : "";
            if (in.szCrossMarket && in.crossMarket && codeFound && codeRecord.market == 1) {
                skip("代码[%s], 市场[%s] 深圳跨市场内申赎模式，上海品种！不进行委托", market);
                continue;
            }
            if (!source.findSnapshot(code.c_str(), &snapshot)) {
                skip("代码[%s], 市场[%s] 没有获取到该股票行情！不进行委托", market);
                continue;
            }
            decimals = snapshot.decimals;
        } else {
            market = hkFound ? hkMarketText(hkSnapshot.market) : "";
            if (!hkFound) {
                skip("代码[%s], 市场[%s], 没有获取到该港股股行情！不进行委托", market);
                continue;
            }
            decimals = hkSnapshot.decimals;
        }
        // Tested before the suspension, so a flagged constituent that is also suspended adds its
        // creation amount and not its closing value as well.
        if (item.cashFlag >= '2' && item.cashFlag <= '8') {
            skip("代码[%s], 市场[%s] 必须现金替代或退补标志！不进行委托", market);
            out.substitutedCash += static_cast<double>(units) * item.creationAmount;
            continue;
        }
        const int status = hongKong ? CTZ_MarketManager::GetHKStockMarketStatus(&hkSnapshot)
                                    : CTZ_MarketManager::GetStockMarketStatus(&snapshot);
        // Prices are in ten-thousandths, hence the division: quantity 200, units 3 and a close of
        // 123400 add 200 * 3 * 12.34 = 7404. The Hong Kong sum is kept apart because it is not
        // converted to yuan.
        if (status == PRICESTATUS_SUSPENDED) {
            skip("代码[%s], 市场[%s] 股票停牌！不进行委托", market);
            const double preClose = hongKong ? hkSnapshot.preClose : snapshot.preClose;
            (hongKong ? out.substitutedHkd : out.substitutedCash) +=
                static_cast<double>(item.quantity) * static_cast<double>(units) * preClose / 10000.0;
            continue;
        }
        if (item.quantity <= 0) {
            skip("代码[%s], 市场[%s] 样本数量为0！不进行委托", market);
            continue;
        }
        if (std::find(in.untraded.begin(), in.untraded.end(), code) != in.untraded.end()) {
            skip("代码[%s], 市场[%s] 勾选不交易按钮！不进行委托", market);
            continue;
        }
        // Asked for again for each constituent that uses stock, after the checks above have
        // dropped what needs no holdings. Without useStock the list stays empty.
        std::vector<CTZStockAnsFun0302> holdings;
        if (set.useStock)
            holdings = source.holdings();
        // The exchange below comes from the code record, so without one no order can be addressed.
        // This constituent leaves no message.
        if (!codeFound)
            continue;

        Order order{};
        order.set = set;
        order.codeRecord = codeRecord;
        CTZStockReqFun0200& request = order.request;
        // Copies as many bytes as the request's field has, so the account in Inputs must not be
        // smaller than that field or laid out differently.
        std::memcpy(&request.account, &in.account, sizeof request.account);
        // The order was zeroed above, so the byte strncpy leaves untouched ends the code.
        std::strncpy(request.code, code.c_str(), sizeof request.code - 1);

        // Reads the first holding with this code: a sell asks for the sellable shares, a buy for
        // the redeemable ones, since these are what a creation can use. A code not held gives 0.
        const auto heldOf = [&](bool sellable) -> std::int64_t {
            for (const auto& holding : holdings)
                if (codeText(holding.code) == code)
                    return sellable ? holding.sellable : holding.redeemable;
            return 0;
        };
        std::int64_t held = 0;
        std::int64_t available = 0;
        if (buy) {
            if (set.limitRule && status == PRICESTATUS_LIMITDOWN) {
                skip("代码[%s], 市场[%s] 勾选跌停不买按钮！不进行委托", market);
                continue;
            }
            if (set.useStock)
                held = heldOf(false);
        } else {
            if (set.limitRule && status == PRICESTATUS_LIMITUP) {
                skip("代码[%s], 市场[%s] 勾选涨停不卖按钮！不进行委托", market);
                continue;
            }
            // A sell after a redemption is not capped by the holdings, so available stays 0 and
            // must not be read in that case.
            if (set.useStock && !in.afterRedeem)
                available = heldOf(true);
        }

        // The account needs a holder record on the constituent's exchange; its holder id and seat
        // go into the request.
        const int exchange = CTZ_TradeManager::MarketExchangeToTradeExchange(codeRecord.market);
        const auto holder = std::find_if(in.holders.begin(), in.holders.end(),
                                         [&](const CTZStockHolder& h) { return h.exchange == exchange; });
        if (holder == in.holders.end()) {
            skip("股票[%s], 市场[%s] 委托失败,没有对应的交易市场", market);
            continue;
        }
        request.exchange = exchange;
        std::memcpy(request.holderId, holder->holderId, sizeof request.holderId);
        std::memcpy(request.seat, holder->seat, sizeof request.seat);
        request.tradeType = in.tradeType;
        request.priceType = 1;

        const std::int64_t q0 = static_cast<std::int64_t>(item.quantity) * units;
        std::int64_t q = q0;
        // The sell history has precedence, and the ratio applies when it gives nothing. The cap by
        // sellable shares comes last, so rounding up cannot exceed them, though it may leave a
        // quantity that is not a multiple of 100.
        if (!buy) {
            std::optional<std::int64_t> kept;
            if (shareSell) {
                const auto history = in.sellHistory.find(code);
                kept = remainderQuantity(sellShare, q0, history == in.sellHistory.end() ? nullptr : &history->second);
                if (kept)
                    out.remainderUsed = true;
            }
            q = kept ? *kept : ratioQuantity(q0, set.ratio, set.roundUp);
            if (set.useStock && !in.afterRedeem) {
                q = std::min(q, available);
                if (q <= 0) {
                    skip("代码[%s], 市场[%s] 持仓可卖数为0！不进行委托", market);
                    continue;
                }
            }
        } else if (set.useStock) {
            q = q0 - held;
            if (q <= 0) {
                skip("代码[%s], 市场[%s] 勾选使用库存按钮！不进行委托", market);
                continue;
            }
            // Rounds up to whole lots so that the need is covered: 1000 wanted with 730 held
            // leaves 270, which is ordered as 300.
            q = (q + 99) / 100 * 100;
        }
        if (q <= 0) {
            skip("代码[%s], 市场[%s] 委托数量为0！不进行委托", market);
            continue;
        }

        std::int64_t price = 0;
        // A price the user fixed for the code is taken as it is, without asking the source and
        // without the enhancement below.
        if (block && block->priceMode == 1) {
            price = block->price;
        } else {
            price = source.priceAt(code.c_str(), set.priceType, set.floatTicks, set.tradeType, q);
            // The enhancement moves the price in the order's favour: a buy takes the lower of the
            // level price and the source's price of kind 0, a sell the higher of the level price
            // and that of kind 24. A level of 0 or less leaves the first price standing.
            if (in.enhancedPrice && set.priceType >= 1 && set.priceType <= 21) {
                if (buy) {
                    const std::int64_t level = source.levelPrice(code.c_str(), set.priceType, 1, decimals);
                    if (level > 0)
                        price = std::min(level, source.priceAt(code.c_str(), 0, set.floatTicks, 1, q));
                } else {
                    const std::int64_t level = source.levelPrice(code.c_str(), set.priceType, 2, decimals);
                    if (level > 0)
                        price = std::max(level, source.priceAt(code.c_str(), 24, set.floatTicks, 2, q));
                }
            }
        }
        if (in.validPrice) {
            if (hongKong)
                CTZ_MarketManager::StockHKValidPrice(&hkSnapshot, price);
            else
                CTZ_MarketManager::StockValidPrice(&snapshot, price, 1, 0, 1);
        }
        if (price <= 0) {
            skip("股票[%s], 市场[%s] 委托失败,没有获取到对应的盘口信息", market);
            continue;
        }
        request.price = price;
        // a Shanghai fund is ordered in tenths of its lots: converted first, so that no piece of
        // the split exceeds the largest quantity of one order
        const std::int64_t ordered =
            source.isFundCode(code.c_str(), CTZ_TradeManager::TradeExchangeToMarketExchange(request.exchange)) ? q * 10
                                                                                                               : q;
        // Price and quantity must be in the request by now, because GetSplitEntrustAmount is
        // handed it below.
        request.quantity = ordered;

        // The split function can lower the limit but not raise it. It is asked only when the
        // snapshot belongs to this mainland code; a Hong Kong order keeps the fixed limit.
        std::int64_t largest = MaxOrderQuantity;
        if (!hongKong && codeText(snapshot.code) == code) {
            const std::int64_t n = CTZ_TradeManager::GetSplitEntrustAmount(&request, &snapshot);
            if (n > 0)
                largest = std::min(n, MaxOrderQuantity);
        }
        // With a limit of 1000000, 2500000 becomes two pieces of 1000000 and one of 500000; an
        // exact multiple leaves no last piece. Pieces differ from the order only in quantity.
        if (ordered > largest) {
            const std::int64_t whole = ordered / largest;
            for (std::int64_t i = 0; i < whole; ++i) {
                Order piece = order;
                piece.request.quantity = largest;
                split.push_back(piece);
            }
            if (ordered % largest > 0) {
                Order piece = order;
                piece.request.quantity = ordered % largest;
                split.push_back(piece);
            }
        } else {
            out.orders.push_back(order);
        }
        // Records the whole quantity once, before the split and the factor of 10, so that
        // remainderQuantity can later subtract it from a q0 in the same unit.
        if (shareSell)
            out.sellRecord[code].push_back(static_cast<int>(q));
    }
    out.orders.insert(out.orders.end(), split.begin(), split.end());
    return out;
}
