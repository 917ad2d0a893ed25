/*
 * Sends new limit orders for pending entrust numbers whose orders turn up as cancelled or rejected
 * in the fill data. Numbers enter the pending list first; a poll then fetches the fills, matches
 * them directly or through a second reference, and splits the matches into normal and redemption
 * groups. Both groups use the trade object's one request buffer, so the first must be sent before
 * the second is prepared. Without a trade worker nothing is logged or tracked and every match
 * counts as normal.
 */
#include "fundbasket/query/reentryengine.h"

#include "fundbasket/workers/tradeoperate.h"
#include "platform/tradehub/CTZMarketStock.h"
#include "platform/tradehub/CTZ_MarketManager.h"
#include "platform/tradehub/CTZ_TradeManager.h"
#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace {

constexpr int LogKind = 2;
// Limit orders: the only order price type of a re-entry.
constexpr int LimitOrder = 1;

// The view points into the record and is cut at the field width, as a full field may lack a
// terminator. It is valid only while the record's buffer stays in place.
std::string_view fieldView(const char* field, std::size_t width)
{
    return std::string_view(field, strnlen(field, width));
}

bool isCancelOrRejection(char status)
{
    return status == STOCK_FILL_CANCEL || status == STOCK_FILL_REJECTED;
}

// 250 becomes 300, while 300 and 0 stay as they are.
std::int64_t roundedUpToHundred(std::int64_t quantity)
{
    return quantity % 100 == 0 ? quantity : quantity - quantity % 100 + 100;
}

} // namespace

ReEntryEngine::ReEntryEngine(CTZTradeNormal& trade, CTZMarketStock& market, HWND window)
    : m_trade(trade)
    , m_market(market)
    , m_hWnd(window)
{
}

ReEntryEngine::~ReEntryEngine() = default;

void ReEntryEngine::setPriceChoice(int priceType, int floatTicks)
{
    m_nPriceType = priceType;
    m_nFloatTicks = floatTicks;
}

void ReEntryEngine::addPending(const CTZStockAnsFun0304* records, int count)
{
    if (!records || count < 1)
        return;
    for (int i = 0; i < count; ++i)
        m_vPending.emplace_back(fieldView(records[i].contractNo, sizeof records[i].contractNo));
    // The order serves the binary search in leavePending. Dropping duplicates keeps one cancelled
    // order from being matched, and so sent again, twice in a pass.
    std::sort(m_vPending.begin(), m_vPending.end());
    m_vPending.erase(std::unique(m_vPending.begin(), m_vPending.end()), m_vPending.end());
}

void ReEntryEngine::poll(bool matchBySecondReference)
{
    // Must come before the matching, which reads the fills from the trade object's own data.
    m_trade.GetBusinessData(false);
    reEnterCancelled(matchBySecondReference);
}

const char* ReEntryEngine::marketShortName(int exchange)
{
    switch (exchange) {
    case 1:
    case 11:
        return "SZ";
    case 2:
    case 12:
        return "SH";
    case 3:
        return "SZB";
    case 4:
        return "SHB";
    case 5:
        return "TZA";
    case 6:
        return "TZB";
    case 100:
        return "股指";
    default:
        return "";
    }
}

// Matches by entrust number first and, if asked, by the second reference for what is left.
// Example: entry A1 has no cancel fill of its own, but its order record carries reference R7; a
// cancel fill with R7 then belongs to A1. Entries without a match are not reported and so stay
// pending.
std::vector<ReEntryEngine::Found> ReEntryEngine::findCancelled(bool matchBySecondReference) const
{
    std::vector<Found> found;
    const StockFillRecord* fills = m_trade.m_pBusinessData;
    const int fillCount = fills ? m_trade.m_nBusinessDataCount : 0;
    if (fillCount <= 0)
        return found;

    // the newest cancel or rejection fill of each entrust number and of each second
    // reference: the fills are read from the last one back
    std::unordered_map<std::string_view, const StockFillRecord*> byEntrustNo;
    std::unordered_map<std::string_view, const StockFillRecord*> byReference;
    for (int i = fillCount - 1; i >= 0; --i) {
        const StockFillRecord& fill = fills[i];
        if (!isCancelOrRejection(fill.status))
            continue;
        // emplace leaves an existing key alone, so with the newest fill read first the older ones
        // cannot replace it.
        byEntrustNo.emplace(fieldView(fill.contractNo, sizeof fill.contractNo), &fill);
        if (matchBySecondReference) {
            const std::string_view reference = fieldView(fill.reportNo, sizeof fill.reportNo);
            // An empty reference would tie unrelated orders together.
            if (!reference.empty())
                byReference.emplace(reference, &fill);
        }
    }

    std::vector<const std::string*> unmatched;
    for (const std::string& entry : m_vPending) {
        auto direct = byEntrustNo.find(entry);
        if (direct != byEntrustNo.end())
            found.push_back({entry, *direct->second});
        else if (matchBySecondReference && !byReference.empty())
            unmatched.push_back(&entry);
    }
    if (unmatched.empty())
        return found;

    // the second reference of the newest order record of each entry still unmatched: the
    // orders are read from the last one back, until every entry has its record
    struct OrderReference
    {
        bool seen = false;
        std::string_view reference;
    };
    std::unordered_map<std::string_view, OrderReference> referenceOfOrder;
    for (const std::string* entry : unmatched)
        referenceOfOrder.emplace(*entry, OrderReference());
    // Counts the entries still without an order record, so that the scan can stop before the
    // oldest order.
    std::size_t open = referenceOfOrder.size();
    const tradehub::StockOrderRecord* orders = m_trade.m_pEntrustData;
    for (int i = orders ? m_trade.m_nEntrustDataCount - 1 : -1; i >= 0 && open > 0; --i) {
        auto wanted = referenceOfOrder.find(fieldView(orders[i].contractNo, sizeof orders[i].contractNo));
        if (wanted == referenceOfOrder.end() || wanted->second.seen)
            continue;
        // seen is needed beside the reference because the newest record may have an empty one;
        // that still settles the entry, and older records are not consulted.
        wanted->second = {true, fieldView(orders[i].reportNo, sizeof orders[i].reportNo)};
        --open;
    }
    for (const std::string* entry : unmatched) {
        const std::string_view reference = referenceOfOrder[*entry].reference;
        if (reference.empty())
            continue;
        auto byRef = byReference.find(reference);
        if (byRef != byReference.end())
            found.push_back({*entry, *byRef->second});
    }
    return found;
}

void ReEntryEngine::reEnterCancelled(bool matchBySecondReference)
{
    if (m_vPending.empty())
        return;
    const std::vector<Found> batch = findCancelled(matchBySecondReference);
    if (batch.empty())
        return;

    std::vector<std::string> redeemNumbers;
    if (m_pTradeOperate)
        redeemNumbers = m_pTradeOperate->autoEntrustNumbers();
    std::vector<const Found*> normal;
    std::vector<const Found*> redemption;
    for (const Found& item : batch) {
        // Redemption orders go out as a request of their own, since sendGroup reports that
        // request's key to the worker together with the numbers it replaces.
        const bool redeem = std::find(redeemNumbers.begin(), redeemNumbers.end(), item.entrustNo) != redeemNumbers.end();
        (redeem ? redemption : normal).push_back(&item);
    }
    // Only a failed buffer reservation gives false and holds back the redemption group as well. A
    // failed send gives true, and the second group still gets its turn.
    if (!normal.empty() && !sendGroup(normal, false))
        return;
    if (!redemption.empty())
        sendGroup(redemption, true);
}

bool ReEntryEngine::reserveRequests(int count)
{
    CTZStockReqFun0200* buffer = nullptr;
    if (!CTZ_TradeManager::AllocEntrustMemory(buffer, count, m_trade.m_pEntrustReq, m_trade.m_nEntrustReqCapacity))
        return false;
    // The allocation can hand back the buffer already in use; only a different one has to be
    // passed to the trade object.
    if (buffer != m_trade.m_pEntrustReq)
        m_trade.SetReqFun0200Ptr(buffer);
    m_trade.SetReqFun0200Num(count);
    return true;
}

bool ReEntryEngine::sendGroup(const std::vector<const Found*>& group, bool redemption)
{
    if (!reserveRequests(int(group.size()))) {
        // what this group and the later ones matched stays pending for the next pass
        prompt(QStringLiteral("reEntrustFindInBusiness委托下单，内存申请失败"));
        return false;
    }
    // Read only after the reservation, which may have replaced the buffer.
    CTZStockReqFun0200* requests = m_trade.m_pEntrustReq;
    int prepared = 0;
    for (const Found* item : group) {
        // A refused fill does not advance the index, so the next one takes its slot. With three
        // fills and the second refused, slots 0 and 1 hold the first and third.
        if (prepareRequest(item->fill, &requests[prepared]))
            ++prepared;
        // The number leaves whether or not its request was prepared, and before the send, so the
        // next poll does not match the same fill again.
        leavePending(item->entrustNo);
    }
    if (prepared == 0)
        return true;

    // Lowers the count from the group size to the slots really filled; otherwise leftover slots
    // would be sent too.
    m_trade.SetReqFun0200Num(prepared);
    const std::int64_t key = m_trade.SendEntrustRequest(m_hWnd);
    if (key < 0) {
        prompt(QStringLiteral("发送委托数据失败"));
        return true;
    }
    if (m_pTradeOperate) {
        m_pTradeOperate->addEntrustRequestId(key);
        m_pTradeOperate->logReEntrustRequests(requests, prepared);
        if (redemption) {
            // the armed basket the cancelled orders belonged to waits for these orders instead
            std::vector<std::string> replaced;
            for (const Found* item : group)
                replaced.push_back(item->entrustNo);
            m_pTradeOperate->addReEntrustRequestId(key, replaced);
        }
    }
    return true;
}

// Turns one cancel fill into a request for the cancelled quantity at a fresh price. False means
// that the reason was logged and the slot must not be counted. Trade types outside the two
// branches keep their quantity unrounded.
bool ReEntryEngine::prepareRequest(const StockFillRecord& fill, CTZStockReqFun0200* request)
{
    // One byte longer than the field, so the copy is terminated even when the code fills it.
    char code[sizeof fill.code + 1] = {};
    std::memcpy(code, fill.code, sizeof fill.code);
    const int codeIndex = m_market.IsValidCode(code);
    if (codeIndex == -1) {
        log("错误日志:代码[%s],市场[%s],代码列表中找不到该代码相关信息,不委托", fill);
        return false;
    }
    const int tradeType = fill.tradeType;
    std::int64_t quantity = fill.cancelledQty;
    const bool exempt = exemptFromRounding(codeIndex);
    if (tradeType == 1 || tradeType == 11 || tradeType == 12 || tradeType == 13) {
        if (!exempt)
            quantity = roundedUpToHundred(quantity);
    } else if (tradeType == 2 || tradeType == 14) {
        // a sell never rounds above what can be sold
        const std::int64_t sellable = sellableOf(code);
        // With 250 cancelled and 270 sellable the order is for 270, with 1000 sellable for 300. A
        // quantity at or above the sellable one, or a code without a holding record, stays
        // unchanged.
        if (sellable >= 0 && quantity < sellable)
            quantity = std::min(exempt ? quantity : roundedUpToHundred(quantity), sellable);
    }

    // Comes after the rounding because the price lookup takes the final quantity.
    const std::int64_t price = priceOf(fill, tradeType, quantity);
    if (price == 0) {
        log("错误日志:代码[%s],市场[%s],追单价格为0,不委托", fill);
        return false;
    }
    if (!m_trade.PrepareData0200(request, code, fill.exchange, tradeType, LimitOrder, price, quantity)) {
        // without a shareholder account of the exchange the slot would keep an older request
        log("错误日志:代码[%s],市场[%s]获取股东代码失败,不委托", fill);
        std::memset(request, 0, sizeof *request);
        return false;
    }
    return true;
}

bool ReEntryEngine::exemptFromRounding(int codeIndex) const
{
    if (!m_market.m_pCodeTable || codeIndex < 0 || codeIndex >= m_market.m_nCodeTableCount)
        return false;
    // Only the high four bits decide: 0x3A falls into group 0x30 and is exempt, 0x25 is not.
    // Without a usable table entry the code counts as not exempt and is rounded.
    const int group = m_market.m_pCodeTable[codeIndex].kind & 0xF0;
    return group == 0x30 || group == 0x40;
}

std::int64_t ReEntryEngine::sellableOf(const char* code)
{
    m_trade.GetHoldData();
    const CTZStockAnsFun0302* holdings = m_trade.m_pHoldData;
    for (int i = 0; holdings && i < m_trade.m_nHoldDataCount; ++i)
        if (std::strncmp(holdings[i].code, code, sizeof holdings[i].code) == 0)
            return holdings[i].sellable;
    // -1 marks a code with no holding record, as distinct from a holding with 0 sellable.
    return -1;
}

// Returns 0 when no snapshot of the code can be had, which makes prepareRequest refuse the order.
std::int64_t ReEntryEngine::priceOf(const StockFillRecord& fill, int tradeType, std::int64_t quantity)
{
    char code[sizeof fill.code + 1] = {};
    std::memcpy(code, fill.code, sizeof fill.code);
    const int market = CTZ_TradeManager::TradeExchangeToMarketExchange(fill.exchange);
    if (m_market.GetMarketSnapShot(code, market) <= 0)
        return 0;
    const CTZDCM_struStockMarketData* snapshots = m_market.snapshots();
    for (int i = 0; snapshots && i < m_market.m_nSnapShotCount; ++i) {
        const CTZDCM_struStockMarketData& snapshot = snapshots[i];
        // The market is compared too, because the same code can exist on two exchanges.
        if (snapshot.market != market || std::strncmp(snapshot.code, code, sizeof snapshot.code) != 0)
            continue;
        const std::int64_t price = CTZ_MarketManager::GetStockMarketPrice(&snapshot, m_nPriceType, m_nFloatTicks,
                                                                          tradeType, quantity, 0.0, 0);
        // A zero result for the chosen price type falls back to the previous close; if that is 0
        // as well, the caller sees no price.
        return price != 0 ? price : std::int64_t(snapshot.preClose);
    }
    return 0;
}

// The format must take exactly two strings, first the code and then the market name.
void ReEntryEngine::log(const char* format, const StockFillRecord& fill)
{
    if (!m_pTradeOperate)
        return;
    const std::string code(fieldView(fill.code, sizeof fill.code));
    m_pTradeOperate->writeLog(LogKind, format, code.c_str(), marketShortName(fill.exchange));
}

void ReEntryEngine::prompt(const QString& text)
{
    if (m_prompt)
        m_prompt(text);
}

void ReEntryEngine::leavePending(const std::string& entrustNo)
{
    // Relies on the order set up in addPending; erasing one element keeps it.
    auto it = std::lower_bound(m_vPending.begin(), m_vPending.end(), entrustNo);
    if (it != m_vPending.end() && *it == entrustNo)
        m_vPending.erase(it);
}
