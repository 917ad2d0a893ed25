/*
 * Passes trade requests to the function router, hands out its stored answers, and prepares order
 * batches before they are sent. Sending and fetching are separate steps, joined by the request key
 * that SendTradeRequest returns and GetTradeResponse takes. Batches live in arrays made with
 * new[]: AllocEntrustMemory supplies or enlarges one, and StockSplitEntrust may swap it for a
 * longer one, so callers must go on with the pointer they get back. The remaining methods
 * translate market, exchange and price codes into each other or into text.
 */
#include "platform/tradehub/CTZ_TradeManager.h"

#include "platform/tradehub/CTradeAnswerLayout.h"
#include "platform/tradehub/CTradeFunctionRouter.h"
#include "platform/tradehub/TradeHubLog.h"
#include "platform/tradelink/TradeLink.h"
#include <QStringList>
#include <cstring>
#include <new>
#include <vector>

std::int64_t CTZ_TradeManager::SendTradeRequest(int serverId, HWND replyWindow, const CTZTradeAccount& account,
                                                int functionId, char* records, int recordCount, int mode,
                                                UINT replyMessage, int* recordCounts, int countEntries,
                                                int* recordSizes, int sizeEntries)
{
    (void)mode;
    (void)recordCounts;
    (void)countEntries;
    // Counts and sizes below 1 are refused before the multiplication below, where a negative value
    // cast to size_t would become a huge length.
    if (!records || recordCount < 1 || !recordSizes || sizeEntries < 1 || recordSizes[0] < 1) {
        tradehub::log(4, "功能号[%d]的请求数据无效, 未发送", functionId);
        return -1;
    }
    TradeRequest request;
    request.serverId = serverId;
    request.replyWindow = replyWindow;
    request.replyMessage = replyMessage;
    request.functionId = functionId;
    request.account = account;
    request.recordCount = recordCount;
    request.recordSize = recordSizes[0];
    // recordSizes[0] is the size of one record, not of the block. Both factors are widened first,
    // so on a 64-bit build 100000 records of 50000 bytes give 5000000000, which an int could not
    // hold.
    const std::size_t bytes = static_cast<std::size_t>(recordCount) * static_cast<std::size_t>(recordSizes[0]);
    request.records.assign(records, records + bytes);
    return CTradeFunctionRouter::instance().dispatch(std::move(request));
}

int CTZ_TradeManager::GetTradeResponse(int serverId, const CTZTradeAccount& account, int functionId, char*& data,
                                       int& count, int reserved, int part, std::int64_t requestKey, bool flag)
{
    (void)reserved;
    (void)flag;
    // The expected record size comes from CTradeAnswerLayout and not from the caller, so a
    // function's layout entry has to agree with the records its answers carry.
    return CTradeFunctionRouter::instance().answers().copyPart(serverId, account, functionId, part, requestKey,
                                                               CTradeAnswerLayout::recordSize(functionId, part),
                                                               data, count);
}

void CTZ_TradeManager::TZ_ReleasePointer(void*& p, bool isArray)
{
    (void)isArray;   // every block handed out is a char array
    // The block must be the start of an array made with new char[]. Nulling the caller's variable
    // makes a second release of it do nothing, but other copies of the pointer are left dangling.
    delete[] static_cast<char*>(p);
    p = nullptr;
}

int CTZ_TradeManager::CheckTradeServerLinkStatus(int serverId)
{
    int state = -1;
    if (serverId < 0 || TZ_DCTradeGetServerState(serverId, state) != 0)
        return 0;
    return state == TZDCTRADE_STATE_CONNECTED ? 1 : 0;
}

namespace {

struct ExchangePair
{
    int market;
    int exchange;
};
// Both lookups take the first matching row, so the order matters: market 8 always gives
// TRADE_EXCHANGE_SH_HK, while both Hong Kong exchanges lead back to market 8. Swapping the last
// two rows would change the default route.
const ExchangePair kExchanges[] = {
    {0, TRADE_EXCHANGE_SZ},          // TZ_MARKET_SZ
    {1, TRADE_EXCHANGE_SH},          // TZ_MARKET_SH
    {7, TRADE_EXCHANGE_SZ_OPTION},   // TZ_MARKET_SZ_OPTION
    {6, TRADE_EXCHANGE_SH_OPTION},   // TZ_MARKET_SH_OPTION
    {8, TRADE_EXCHANGE_SH_HK},       // TZ_MARKET_HK through the Shanghai connect (the default)
    {8, TRADE_EXCHANGE_SZ_HK},       // TZ_MARKET_HK through the Shenzhen connect
};

// The comparison stops at the terminator of a code shorter than the prefix and then reports a
// mismatch, so the code must be terminated.
bool startsWith(const char* code, const char* prefix)
{
    return std::strncmp(code, prefix, std::strlen(prefix)) == 0;
}

bool isPricedOrder(int priceType)
{
    return priceType == 1 || priceType == 13;   // limit and after-hours fixed price
}

} // namespace

int CTZ_TradeManager::MarketExchangeToTradeExchange(int market)
{
    for (const ExchangePair& p : kExchanges)
        if (p.market == market)
            return p.exchange;
    return -1;
}

int CTZ_TradeManager::TradeExchangeToMarketExchange(int exchange)
{
    for (const ExchangePair& p : kExchanges)
        if (p.exchange == exchange)
            return p.market;
    return -1;
}

std::int64_t CTZ_TradeManager::GetSplitEntrustAmount(const CTZStockReqFun0200* request,
                                                     const CTZDCM_struStockMarketData* snapshot)
{
    if (!request)
        return -1;
    // One byte longer than the field and zeroed, so the copy is terminated even when the code
    // fills the whole field.
    char code[sizeof request->code + 1] = {};
    std::memcpy(code, request->code, sizeof request->code);
    const int kind = snapshot ? snapshot->kind : 0;
    const bool priced = isPricedOrder(request->priceType);
    // Either the snapshot's kind or the exchange with the code prefix is enough, so the board is
    // found without a snapshot too. Checking the exchange keeps the same digits on another market
    // from matching. Orders without a price of their own get half the quantity of priced ones.
    if (kind == 21 || (request->exchange == TRADE_EXCHANGE_SH && startsWith(code, "688")))
        return priced ? 100000 : 50000;     // STAR market
    if (kind == 20 || (request->exchange == TRADE_EXCHANGE_SZ && (startsWith(code, "300") || startsWith(code, "301"))))
        return priced ? 300000 : 150000;    // ChiNext
    // Everything else gets this quantity, whatever its price type.
    return 1000000;
}

int CTZ_TradeManager::StockSplitEntrust(CTZStockReqFun0200*& requests, int& count, std::int64_t maxQuantity,
                                        const CTZDCM_struStockMarketData* snapshots, int snapshotCount)
{
    if (!requests || count < 1 || maxQuantity < 1)
        return -1;
    // The first pass only works out piece sizes and counts the pieces. The caller's array stays
    // untouched until the new one is complete, so every refusal leaves the batch as it was.
    std::vector<std::int64_t> pieceSizes(static_cast<std::size_t>(count));
    std::int64_t pieces = 0;
    for (int i = 0; i < count; ++i) {
        const CTZStockReqFun0200& r = requests[i];
        const CTZDCM_struStockMarketData* snapshot = nullptr;
        // The search ends at the first match. Code and exchange must both agree, because one code
        // can stand for different securities in Shenzhen and Shanghai.
        for (int s = 0; snapshots && s < snapshotCount && !snapshot; ++s)
            if (std::strncmp(snapshots[s].code, r.code, sizeof snapshots[s].code) == 0
                && MarketExchangeToTradeExchange(snapshots[s].market) == r.exchange)
                snapshot = &snapshots[s];
        std::int64_t piece = maxQuantity;
        const std::int64_t board = GetSplitEntrustAmount(&r, snapshot);
        // The smaller bound wins: with maxQuantity 500000 a limit order on the STAR market gets
        // pieces of 100000, an ordinary share pieces of 500000.
        if (board >= 1 && board < piece)
            piece = board;
        pieceSizes[static_cast<std::size_t>(i)] = piece;
        // The division rounds up: 250000 in pieces of 100000 is (250000 + 99999) / 100000 = 3. A
        // quantity within the piece size, 0 included, counts as one piece, just as the second pass
        // produces it.
        pieces += r.quantity > piece ? (r.quantity + piece - 1) / piece : 1;
        // Tested after each request, so the total stays small enough for the int counters below.
        // Unsplit requests count too, each as one piece.
        if (pieces > kMaxSplitPieces) {
            tradehub::log(3, "拆单数超过%d笔, 不拆单", kMaxSplitPieces);
            return -1;
        }
    }
    // Every request counts at least one piece, so equal totals mean that nothing needs splitting;
    // the caller keeps its own array.
    if (pieces == count)
        return count;
    auto* split = new (std::nothrow) CTZStockReqFun0200[static_cast<std::size_t>(pieces)];
    if (!split)
        return -1;
    int at = 0;
    for (int i = 0; i < count; ++i) {
        const CTZStockReqFun0200& r = requests[i];
        const std::int64_t piece = pieceSizes[static_cast<std::size_t>(i)];
        std::int64_t left = r.quantity;
        // The body runs at least once, so a quantity of 0 still yields its one record. Each piece
        // is a full copy with only the quantity changed: 250000 becomes 100000, 100000 and 50000.
        do {
            split[at] = r;
            split[at].quantity = left > piece ? piece : left;
            left -= split[at].quantity;
            ++at;
        } while (left > 0);
    }
    // Freed only now, since r refers into the old array throughout the loop. The array must come
    // from new[] of this record type.
    delete[] requests;
    requests = split;
    count = at;
    return count;
}

int CTZ_TradeManager::EnablePercentToInt(int index)
{
    static const int kPercents[] = {100, 80, 50, 20, 10};
    return index >= 0 && index < 5 ? kPercents[index] : -1;
}

QString CTZ_TradeManager::TradeExchangeTypeToStr(int exchange)
{
    switch (exchange) {
    case TRADE_EXCHANGE_SZ: return QStringLiteral("深圳A股");
    case TRADE_EXCHANGE_SH: return QStringLiteral("上海A股");
    case TRADE_EXCHANGE_SZB: return QStringLiteral("深圳B股");
    case TRADE_EXCHANGE_SHB: return QStringLiteral("上海B股");
    case 5: return QStringLiteral("特转A");
    case 6: return QStringLiteral("特转B");
    case TRADE_EXCHANGE_SZ_OPTION: return QStringLiteral("深圳期权");
    case TRADE_EXCHANGE_SH_OPTION: return QStringLiteral("上海期权");
    case TRADE_EXCHANGE_SH_HK: return QStringLiteral("沪港通");
    case TRADE_EXCHANGE_SZ_HK: return QStringLiteral("深港通");
    // An unknown exchange keeps its number in the text, whereas the two price type functions below
    // return an empty string for an unknown code.
    default: return QStringLiteral("未知市场[%1]").arg(exchange);
    }
}

QString CTZ_TradeManager::PriceTypeToStr(int priceType)
{
    static const char* const kAsks[] = {"卖⑩", "卖⑨", "卖⑧", "卖⑦", "卖⑥", "卖⑤", "卖④", "卖③", "卖②", "卖①"};
    static const char* const kBids[] = {"买①", "买②", "买③", "买④", "买⑤", "买⑥", "买⑦", "买⑧", "买⑨", "买⑩"};
    // The tables follow the numbering: 1 is the tenth ask, 10 the first ask, 12 the first bid and
    // 21 the tenth bid. The number 11 between them is the latest price.
    if (priceType >= 1 && priceType <= 10)
        return QString::fromUtf8(kAsks[priceType - 1]);
    if (priceType >= 12 && priceType <= 21)
        return QString::fromUtf8(kBids[priceType - 12]);
    switch (priceType) {
    case 0: return QStringLiteral("涨停价");
    case 11: return QStringLiteral("最新价");
    case 22:
    case 24: return QStringLiteral("跌停价");
    case 23: return QStringLiteral("自动盘口");
    case 25: return QStringLiteral("对手价");
    case 26: return QStringLiteral("按盘价");
    default: return QString();
    }
}

QString CTZ_TradeManager::FloatTypeToStr(int floatType)
{
    if (floatType == 0)
        return QStringLiteral("不浮动");
    // The word carries the sign, so the number is shown positive: -3 gives 下浮3.
    return floatType > 0 ? QStringLiteral("上浮%1").arg(floatType) : QStringLiteral("下浮%1").arg(-floatType);
}

// These are order price types, a different numbering from the board levels of PriceTypeToStr: 1 is
// a limit order here but the tenth ask there.
QString CTZ_TradeManager::TradePriceTypeToStr(int tradePriceType)
{
    switch (tradePriceType) {
    case 1: return QStringLiteral("限价委托");
    case 2: return QStringLiteral("对手最优价格");
    case 3: return QStringLiteral("本方最优价格");
    case 4: return QStringLiteral("即时成交剩余撤销");
    case 5: return QStringLiteral("最优五档剩余撤销");
    case 6: return QStringLiteral("全额成交或撤销");
    case 7: return QStringLiteral("最优五档剩余转限");
    case 13: return QStringLiteral("盘后固定价");
    default: return QString();
    }
}

bool CTZ_TradeManager::AllocEntrustMemory(CTZStockReqFun0200*& out, int count, CTZStockReqFun0200* current,
                                          int capacity)
{
    // Cleared first, so that each failure path below leaves the caller with null.
    out = nullptr;
    if (count < 1 || count > kMaxEntrustBatch) {
        tradehub::log(3, "委托请求数[%d]无效, 未分配委托内存", count);
        return false;
    }
    // A buffer that is large enough is returned as it is, with its old records still in it; only a
    // new one starts zeroed.
    if (current && capacity >= count) {
        out = current;
        return true;
    }
    out = new (std::nothrow) CTZStockReqFun0200[static_cast<std::size_t>(count)]();
    if (!out)
        return false;
    // The old buffer goes only after the allocation has succeeded, so a failure leaves it usable.
    // Its records are not carried over to the new one.
    delete[] current;
    return true;
}
