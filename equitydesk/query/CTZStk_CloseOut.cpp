/*
 * Turns stock holdings into limit sell requests in the trade object's own order array. plan and
 * prepare both take their quantities from quantityToSell, so the question shown to the user and
 * the orders count shares the same way. prepareSell then needs a snapshot, a price and the
 * shareholder data; a step that fails hands back a log format, which prepare logs before it goes
 * on with the next holding. Only references to the two objects are held, so both must outlive this
 * one, and the snapshots must be fetched before prepare runs.
 */
#include "equitydesk/query/CTZStk_CloseOut.h"

#include "equitydesk/EquityDeskValues.h"
#include "equitydesk/orders/CTZStk_CancelQuery.h"
#include "platform/log/Log.h"
#include "platform/tradehub/CTZ_MarketManager.h"
#include "platform/tradehub/CTZ_TradeManager.h"
#include "platform/tradehub/TradeTypes.h"
#include "platform/win32/CodePage.h"
#include <QCoreApplication>
#include <cstring>

namespace {

// Given to both GetStockMarketPrice and PrepareData0200; the two must agree, or an order would be
// priced for the other side.
constexpr int kSell = 2;
constexpr int kLimitPrice = 1;

} // namespace

CTZStk_CloseOut::CTZStk_CloseOut(CTZTradeNormal& tradeObject, CTZMarketStock& marketObject)
    : trade(tradeObject), market(marketObject)
{
}

int CTZStk_CloseOut::floatTicksOfIndex(int index)
{
    // A combo box with nothing chosen reports -1, which ends as -200 here and does not reach the
    // lookup.
    return index >= 0 && index <= 10 ? CTZStk_CancelQuery::floatTicksFromIndex(index) : -200;
}

std::int64_t CTZStk_CloseOut::sellQuantity(std::int64_t sellable, int percent, bool lotExempt)
{
    // With 1250 sellable and 50 percent this gives 625: a lot-exempt security sells 625, another
    // one 600. With 150 sellable the share is 75, which rounds down to 0 and is refused by
    // quantityToSell.
    const std::int64_t quantity = static_cast<std::int64_t>(double(sellable * std::int64_t(percent)) / 100.0);
    // an odd lot may only be sold whole, so a share of it goes in round lots
    if (lotExempt || percent == 100)
        return quantity;
    return quantity / 100 * 100;
}

QString CTZStk_CloseOut::confirmationText(const Settings& settings, const Plan& plan)
{
    // This class is no QObject with a context of its own, so the texts are looked up under that of
    // the view.
    auto tr = [](const char* text) { return QCoreApplication::translate("CTZStk_HoldQuery", text); };
    return QStringLiteral("<p style='line-height:120%'>") + tr("确定对选择持仓记录进行平仓?")
        + tr("<br>平仓持仓：%1只，共%2股").arg(plan.holdings).arg(plan.shares)
        + tr("<br>价格类型：%1").arg(CTZ_TradeManager::PriceTypeToStr(settings.priceLevel))
        + tr("<br>浮动类型：%1").arg(CTZ_TradeManager::FloatTypeToStr(settings.floatTicks))
        + tr("<br>可卖百分比：%1%").arg(settings.percent)
        + tr("<br>涨停不交易：%1").arg(settings.skipLimitUp ? tr("是") : tr("否")) + QStringLiteral("</p>");
}

void CTZStk_CloseOut::makeRoom(int count)
{
    // Old requests are not carried over when the array grows, because prepare refills it from slot
    // 0. The whole capacity is zeroed, not just count entries, so nothing of an earlier close-out
    // stays behind the new requests.
    if (trade.m_nEntrustReqCapacity < count) {
        delete[] trade.m_pEntrustReq;
        trade.m_pEntrustReq = new CTZStockReqFun0200[static_cast<std::size_t>(count)];
        trade.m_nEntrustReqCapacity = count;
    }
    if (trade.m_pEntrustReq)
        std::memset(trade.m_pEntrustReq, 0,
                    sizeof(CTZStockReqFun0200) * static_cast<std::size_t>(trade.m_nEntrustReqCapacity));
    trade.m_nEntrustReqCount = 0;
}

int CTZStk_CloseOut::prepare(const std::vector<CTZStockAnsFun0302>& holdings, const Settings& settings)
{
    makeRoom(int(holdings.size()));
    int prepared = 0;
    for (const CTZStockAnsFun0302& holding : holdings) {
        // The slot advances only after a success: if the second of three holdings is refused, the
        // first takes slot 0, the third slot 1, and the count is 2. The index thus stays below
        // holdings.size(), the room makeRoom provided.
        CTZStockReqFun0200& request = trade.m_pEntrustReq[prepared];
        if (const char* refusal = prepareSell(holding, settings, request)) {
            logRefusal(refusal, holding.code, holding.exchange);
            // The next holding reuses this slot, so whatever the refused one left in it is cleared
            // first.
            std::memset(&request, 0, sizeof request);
            continue;
        }
        ++prepared;
    }
    trade.m_nEntrustReqCount = prepared;
    return prepared;
}

CTZStk_CloseOut::Plan CTZStk_CloseOut::plan(const std::vector<CTZStockAnsFun0302>& holdings,
                                            const Settings& settings) const
{
    Plan planned;
    for (const CTZStockAnsFun0302& holding : holdings) {
        const char* refusal = nullptr;
        // The reason is dropped here; prepare runs the same check again and logs it, so planning
        // alone writes no log lines.
        const std::int64_t quantity = quantityToSell(holding, settings, refusal);
        if (quantity <= 0)
            continue;
        ++planned.holdings;
        planned.shares += quantity;
    }
    return planned;
}

std::int64_t CTZStk_CloseOut::quantityToSell(const CTZStockAnsFun0302& holding, const Settings& settings,
                                             const char*& refusal) const
{
    refusal = nullptr;
    if (holding.sellable <= 0) {
        refusal = QT_TRANSLATE_NOOP("CTZStk_HoldQuery", "错误日志:代码[%1],市场[%2]可卖数量为0,不委托");
        return 0;
    }
    // The last byte stays 0, so the lookup gets a terminated string even when the field is full.
    char code[sizeof holding.code] = {};
    std::memcpy(code, holding.code, sizeof code - 1);
    const int entry = market.IsValidCode(code);
    // The entry becomes an index into the code table below, so a missing table or an entry past
    // its end counts as an unknown code.
    if (entry < 0 || !market.m_pCodeTable || entry >= market.m_nCodeTableCount) {
        refusal = QT_TRANSLATE_NOOP("CTZStk_HoldQuery", "错误日志:代码[%1],市场[%2]代码列表中找不到该代码相关信息,不委托");
        return 0;
    }
    const bool lotExempt = CTZStk_CancelQuery::isLotExempt(market.m_pCodeTable[entry].kind);
    const std::int64_t quantity = sellQuantity(holding.sellable, settings.percent, lotExempt);
    if (quantity <= 0) {
        refusal = QT_TRANSLATE_NOOP("CTZStk_HoldQuery", "错误日志:代码[%1],市场[%2]委托数量为0,不委托");
        return 0;
    }
    return quantity;
}

const char* CTZStk_CloseOut::prepareSell(const CTZStockAnsFun0302& holding, const Settings& settings,
                                         CTZStockReqFun0200& request)
{
    const char* refusal = nullptr;
    const std::int64_t quantity = quantityToSell(holding, settings, refusal);
    if (quantity <= 0)
        return refusal;
    char code[sizeof holding.code] = {};
    std::memcpy(code, holding.code, sizeof code - 1);
    const CTZDCM_struStockMarketData* snapshot = snapshotOf(code, holding.exchange);
    if (!snapshot)
        return QT_TRANSLATE_NOOP("CTZStk_HoldQuery", "错误日志:代码[%1],市场[%2]获取行情数据失败,不委托");

    // a level without a price (no bids at limit-down) sells nothing, never at the previous close
    const std::int64_t price = CTZ_MarketManager::GetStockMarketPrice(snapshot, settings.priceLevel,
                                                                      settings.floatTicks, kSell, quantity, 0.0, 0);
    if (price <= 0)
        return QT_TRANSLATE_NOOP("CTZStk_HoldQuery", "错误日志:代码[%1],市场[%2]委托价格为0,不委托");
    if (settings.skipLimitUp && CTZ_MarketManager::GetStockMarketStatus(snapshot) == PRICESTATUS_LIMITUP)
        return QT_TRANSLATE_NOOP("CTZStk_HoldQuery", "错误日志:代码[%1],市场[%2]处于涨停状态,不委托");
    // the account block and the shareholder entry of the holding's exchange
    if (trade.PrepareData0200(&request, code, holding.exchange, kSell, kLimitPrice, price, quantity) == 0)
        return QT_TRANSLATE_NOOP("CTZStk_HoldQuery", "错误日志:代码[%1],市场[%2]获取股东代码失败,不委托");
    return nullptr;
}

const CTZDCM_struStockMarketData* CTZStk_CloseOut::snapshotOf(const char* code, int exchange) const
{
    const CTZDCM_struStockMarketData* shots = market.snapshots();
    for (int i = 0; shots && i < market.m_nSnapShotCount; ++i) {
        // The code alone does not decide, since the two exchanges can use the same number. The
        // snapshot's market number is translated to the trade side's numbering before it is
        // compared.
        if (std::strncmp(shots[i].code, code, sizeof shots[i].code) == 0
            && CTZ_TradeManager::MarketExchangeToTradeExchange(shots[i].market) == exchange)
            return &shots[i];
    }
    return nullptr;
}

void CTZStk_CloseOut::logRefusal(const char* format, const char* code, int exchange)
{
    // The field may be filled to its last byte without a terminator, hence the bounded length.
    const QString codeText = win32::fromGbk(code, int(strnlen(code, 24)));
    // one pass, so that a '%' in a code stays a character
    const QString text = QCoreApplication::translate("CTZStk_HoldQuery", format)
                             .arg(codeText, CTZ_TradeManager::TradeExchangeTypeToStr(exchange));
    // The text is an argument of "%s", so a '%' in it is not read as a format. The temporary GBK
    // bytes live until the call returns.
    TZ_AddLogInfo(equitydesk::kModuleLogId, 2, "%s", win32::toGbk(text).constData());
}
