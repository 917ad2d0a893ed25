/*
 * Sends market-data requests and works out order prices from quote snapshots. The price methods
 * pick a board level, move it by whole ticks and bound the result, while the validators round a
 * given price onto the tick grid in place. Stock prices use a tick derived from the snapshot's
 * decimals and respect its limit prices; Hong Kong prices take their step from HKPriceStep at the
 * price itself. Prices are integers scaled by 10000, and a price of 0 means that there is none. No
 * state is kept between calls.
 */
#include "platform/tradehub/CTZ_MarketManager.h"

#include "include/HkPriceLadder.h"
#include "include/MarketRecords.h"
#include "platform/tradehub/TradeHubLog.h"
#include "platform/tradehub/TradeTypes.h"
#include "quotefeed/TZDCMarketApi.h"
#include <QDateTime>
#include <cstring>

int CTZ_MarketManager::SendMarketRequset(int serverId, HWND replyWindow, int dataType, int* counts, int countSlots,
                                         int* sizes, int sizeSlots, int listCount, char* list1, char* list2,
                                         char* list3, char* list4, char* list5, int flag, int* flagOut,
                                         int replyMessage)
{
    (void)listCount;
    (void)flag;
    (void)flagOut;
    // The head is passed on as raw bytes, so it is zeroed first: a field not set below goes out as
    // 0 and not as stack contents.
    MarketRequestHead head;
    std::memset(&head, 0, sizeof head);
    head.size = MARKET_REQUEST_HEAD_SIZE;
    head.dataType = dataType;
    // Only the first entry of each array is read, and a missing array counts as 0. A count of 0 is
    // still sent; only a negative one is refused below.
    head.codeCount = counts && countSlots > 0 ? counts[0] : 0;
    head.recordSize = sizes && sizeSlots > 0 ? sizes[0] : 0;
    head.replyMessage = replyMessage;
    head.replyWindow = replyWindow;
    const QDateTime now = QDateTime::currentDateTime();
    // Date and time are packed as decimal digits: 5 March 2024, 14:05:09 gives 20240305 and
    // 140509. Both come from one clock reading, so they cannot fall on different sides of
    // midnight.
    head.date = now.date().year() * 10000 + now.date().month() * 100 + now.date().day();
    head.time = now.time().hour() * 10000 + now.time().minute() * 100 + now.time().second();
    if (head.codeCount < 0) {
        tradehub::log(4, "行情请求[%d]的代码数[%d]无效, 未发送", dataType, head.codeCount);
        return -1;
    }
    return TZ_DCMarketSendReqData(serverId, reinterpret_cast<char*>(&head), list1, list2, list3, list4, list5);
}

int CTZ_MarketManager::CheckMarketServerLinkStatus(int serverId)
{
    // A negative id is turned away before the library is asked; a failed query and any state other
    // than 1 both read as not linked.
    int state = -1;
    if (serverId < 0 || TZ_DCMarketGetServerState(serverId, state) != 0)
        return 0;
    return state == 1 ? 1 : 0;   // connected
}

namespace {

// The price of the first opposite level whose cumulative volume covers the quantity, or of the
// deepest level that has a price.
std::int64_t automaticLevel(const void* priceField, const void* volumeField, std::int64_t quantity)
{
    // The fields of the packed record are not aligned: copied out before they are read.
    std::uint32_t prices[10];
    std::int64_t volumes[10];
    std::memcpy(prices, priceField, sizeof prices);
    std::memcpy(volumes, volumeField, sizeof volumes);
    std::int64_t covered = 0;
    std::int64_t deepest = 0;
    // Levels run from the best price outwards, and the first zero price ends the book. For a
    // quantity of 500 and volumes 200, 200 and 300 the sums are 200, 400 and 700, so the third
    // price is returned.
    for (int i = 0; i < 10; ++i) {
        if (prices[i] == 0)
            break;
        deepest = prices[i];
        covered += volumes[i];
        if (covered >= quantity)
            return prices[i];
    }
    // Reached when the priced levels together do not cover the quantity; still 0 when even the
    // first level has no price.
    return deepest;
}

// One price tick x 10000 of a security shown with the given decimals.
std::int64_t tickOf(int decimals)
{
    // Decimals outside 0 to 4 are treated as 2. The loop then multiplies by 10 for each missing
    // place: 2 decimals give a tick of 100, 3 give 10 and 4 give 1.
    if (decimals < 0 || decimals > 4)
        decimals = 2;
    std::int64_t tick = 1;
    for (int i = decimals; i < 4; ++i)
        tick *= 10;
    return tick;
}

// The nearest multiple of step; a tie goes down for a buy, up for a sell.
std::int64_t nearestOnGrid(std::int64_t price, std::int64_t step, bool buy)
{
    // Integer division drops to the grid line at or below the price. With step 100, 123456 has gap
    // 56 and goes up to 123500; 123450 is a tie, giving 123400 for a buy and 123500 for a sell.
    const std::int64_t below = price / step * step;
    const std::int64_t gap = price - below;
    if (gap == 0)
        return price;
    if (gap * 2 < step || (gap * 2 == step && buy))
        return below;
    return below + step;
}

std::int64_t levelPrice(const CTZDCM_struStockMarketData& s, int priceType, bool buy, std::int64_t quantity)
{
    // The ask kinds count down from level ten to level one while the arrays start at level one,
    // hence the reversed subtraction; the bid kinds run in array order.
    if (priceType >= PRICETYPE_ASK10 && priceType <= PRICETYPE_ASK1)
        return s.askPrice[PRICETYPE_ASK1 - priceType];
    if (priceType >= PRICETYPE_BID1 && priceType <= PRICETYPE_BID10)
        return s.bidPrice[priceType - PRICETYPE_BID1];
    switch (priceType) {
    case PRICETYPE_LIMITUP: return s.limitUp;
    case PRICETYPE_LAST: return s.last;
    case PRICETYPE_LIMITDOWN_ALT:
    case PRICETYPE_LIMITDOWN: return s.limitDown;
    case PRICETYPE_AUTO:
        return buy ? automaticLevel(s.askPrice, s.askVolume, quantity) : automaticLevel(s.bidPrice, s.bidVolume, quantity);
    case PRICETYPE_OPPOSITE: return buy ? s.askPrice[0] : s.bidPrice[0];
    // A stock has no nominal price of its own: the latest, before the first trade the
    // previous close.
    case PRICETYPE_BOARD: return s.last > 0 ? s.last : s.preClose;
    // An unknown kind yields 0, which the caller already handles as a level without a price.
    default: return 0;
    }
}

} // namespace

std::int64_t CTZ_MarketManager::GetStockMarketPrice(const CTZDCM_struStockMarketData* snapshot, int priceType,
                                                    int floatType, int direction, std::int64_t quantity, double,
                                                    int)
{
    if (!snapshot)
        return 0;
    CTZDCM_struStockMarketData s;
    std::memcpy(&s, snapshot, sizeof s);
    std::int64_t price = levelPrice(s, priceType, direction == 1, quantity);
    if (price <= 0)
        return 0;
    const std::int64_t tick = tickOf(s.decimals);
    // The offset is signed: 100000 with a tick of 100 and a floatType of -3 becomes 99700.
    price += static_cast<std::int64_t>(floatType) * tick;
    // A limit of 0 means the snapshot carries none, so it must not clamp; without the test every
    // price would be pulled down to 0.
    if (s.limitUp > 0 && price > s.limitUp)
        price = s.limitUp;
    if (s.limitDown > 0 && price < s.limitDown)
        price = s.limitDown;
    // Without a lower limit a large negative offset can reach 0 or less. One tick is returned
    // then, because 0 would tell the caller that the level has no price.
    return price > 0 ? price : tick;
}

int CTZ_MarketManager::GetStockMarketStatus(const CTZDCM_struStockMarketData* snapshot)
{
    if (!snapshot)
        return PRICESTATUS_NORMAL;
    CTZDCM_struStockMarketData s;
    std::memcpy(&s, snapshot, sizeof s);
    // Suspension is tested first, so it wins over a last price that stands at a limit.
    if (s.status == SNAPSHOT_PHASE_SUSPENDED)
        return PRICESTATUS_SUSPENDED;
    if (s.last > 0 && s.limitUp > 0 && s.last >= s.limitUp)
        return PRICESTATUS_LIMITUP;
    // The test for a positive last price matters here: before the first trade a last price of 0
    // would lie below the lower limit and read as limit-down.
    if (s.last > 0 && s.limitDown > 0 && s.last <= s.limitDown)
        return PRICESTATUS_LIMITDOWN;
    return PRICESTATUS_NORMAL;
}

std::int64_t CTZ_MarketManager::HKPriceStep(std::int64_t price)
{
    return hkex::priceStep(price);
}

std::int64_t CTZ_MarketManager::GetHKStockMarketPrice(const CTZDCM_struHKStockMarketData* snapshot, int priceType,
                                                      int floatType, int direction, std::int64_t quantity,
                                                      const char*)
{
    if (!snapshot)
        return 0;
    CTZDCM_struHKStockMarketData s;
    std::memcpy(&s, snapshot, sizeof s);
    const bool buy = direction == 1;
    std::int64_t price = 0;
    if (priceType >= PRICETYPE_ASK10 && priceType <= PRICETYPE_ASK1)
        price = s.askPrice[PRICETYPE_ASK1 - priceType];
    else if (priceType >= PRICETYPE_BID1 && priceType <= PRICETYPE_BID10)
        price = s.bidPrice[priceType - PRICETYPE_BID1];
    else if (priceType == PRICETYPE_LAST)
        price = s.last;
    else if (priceType == PRICETYPE_AUTO)
        price = buy ? automaticLevel(s.askPrice, s.askVolume, quantity) : automaticLevel(s.bidPrice, s.bidVolume, quantity);
    else if (priceType == PRICETYPE_OPPOSITE)
        price = buy ? s.askPrice[0] : s.bidPrice[0];
    else if (priceType == PRICETYPE_BOARD)
        price = s.nominal;
    if (price <= 0)
        return 0;
    // The step is looked up again on every pass, since the previous one may have moved the price
    // into another band.
    for (int i = 0; i < floatType; ++i)
        price += HKPriceStep(price);
    // Going down, the step is taken just below the current price, so that a price standing on a
    // band edge moves by the lower band's step. The bound of 1 stops the walk before the price
    // runs out.
    for (int i = 0; i > floatType && price > 1; --i)
        price -= HKPriceStep(price - 1);
    const std::int64_t least = HKPriceStep(0);
    return price >= least ? price : least;
}

int CTZ_MarketManager::GetHKStockMarketStatus(const CTZDCM_struHKStockMarketData* snapshot)
{
    if (!snapshot)
        return PRICESTATUS_NORMAL;
    CTZDCM_struHKStockMarketData s;
    std::memcpy(&s, snapshot, sizeof s);
    return s.figure516 == HK_TRADING_STATUS_SUSPENDED ? PRICESTATUS_SUSPENDED : PRICESTATUS_NORMAL;
}

int CTZ_MarketManager::StockValidPrice(const CTZDCM_struStockMarketData* snapshot, std::int64_t& price,
                                       int direction, int, int keepInLimits)
{
    if (!snapshot || price <= 0)
        return -1;
    CTZDCM_struStockMarketData s;
    std::memcpy(&s, snapshot, sizeof s);
    const std::int64_t tick = tickOf(s.decimals);
    // Rounding comes before the limits, so a price rounded up past a limit is still pulled back: a
    // sell at 109960 with tick 100 rounds to 110000, and an upper limit of 109900 brings it to
    // 109900.
    std::int64_t valid = nearestOnGrid(price, tick, direction == 1);
    if (keepInLimits) {
        if (s.limitUp > 0 && valid > s.limitUp)
            valid = s.limitUp;
        if (s.limitDown > 0 && valid < s.limitDown)
            valid = s.limitDown;
    }
    // A small price can round down to 0, as 30 does with a tick of 100; it is lifted to one tick.
    if (valid < tick)
        valid = tick;
    const bool changed = valid != price;
    price = valid;
    return changed ? 1 : 0;
}

int CTZ_MarketManager::StockHKValidPrice(const CTZDCM_struHKStockMarketData* snapshot, std::int64_t& price)
{
    // The snapshot is only tested for null; the band follows from the price alone. There is no
    // direction either, so ties go down as for a buy.
    if (!snapshot || price <= 0)
        return -1;
    // Every band edge lies on the grids of both bands it joins, so the nearest step of the
    // price's own band is always a valid price.
    std::int64_t valid = nearestOnGrid(price, HKPriceStep(price), true);
    const std::int64_t least = HKPriceStep(0);
    if (valid < least)
        valid = least;
    const bool changed = valid != price;
    price = valid;
    return changed ? 1 : 0;
}
