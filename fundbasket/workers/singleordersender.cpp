/*
 * Takes one order from the values captured at the click to the broker, and reports back by
 * signals. sendOrders checks code, suspension and amount, caps the amount at what can be sold,
 * asks the user, then fills one request, has the library split it, tests the parts for self-trades
 * and sends them. A step that refuses ends the order, so nothing after it runs. m_trade owns the
 * request buffer, and the helpers keep its pointer and count in step with what the library hands
 * back. forecastEarn stands apart: it reads the basket, fees and one holding and sends nothing.
 */
#include "fundbasket/workers/singleordersender.h"

#include "fundbasket/common/etfrecords.h"
#include "fundbasket/dialogs/selfbusinessdialog.h"
#include "fundbasket/workers/marketoperate.h"
#include "fundbasket/workers/operatehelper.h"
#include "fundbasket/workers/settings/configmanager.h"
#include "fundbasket/workers/settings/oemsetmanager.h"
#include "fundbasket/workers/tradeoperate.h"
#include "fundbasket/workers/uidatamanager.h"
#include "platform/log/Log.h"
#include "platform/tradehub/CTZ_MarketManager.h"
#include "platform/tradehub/CTZ_TradeManager.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/ThreadOrder.h"
#include <QMetaObject>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

const char* const WrongAmountText = "请输入正确的委托数量！";

QString codeOf(const CTZStockReqFun0200& request)
{
    return QString::fromLatin1(request.code, int(strnlen(request.code, sizeof request.code)));
}

} // namespace

SingleOrderSender::SingleOrderSender(MarketOperate* market, TradeOperate* trade, UiDataManager* store,
                                     QWidget* dialogParent)
    : m_pMarket(market)
    , m_pTrade(trade)
    , m_pStore(store)
    , m_pDialogParent(dialogParent)
{
}

SingleOrderSender::~SingleOrderSender()
{
    // the request buffer belongs to whoever installs it
    delete[] m_trade.m_pEntrustReq;
    // Cleared because m_trade is destroyed after this body and would otherwise still carry the
    // freed pointer.
    m_trade.m_pEntrustReq = nullptr;
}

void SingleOrderSender::refuseCode(const char* text)
{
    emit m_pHelper->entrustOrderResult1(QString::fromUtf8(text));
}

void SingleOrderSender::refuse(const QString& text)
{
    emit m_pHelper->entrustOrderResult3(text);
}

// Stops at the first broken rule, in the order code, suspension, amount, lot. Each refusal has
// sent its signal by the time false comes back, so the caller just returns.
bool SingleOrderSender::checkHkOrder(const SingleOrderContext& order)
{
    STTZ_SecurityCode entry;
    if (order.code.isEmpty() || !m_pMarket->findHKCode(order.code.constData(), &entry)) {
        refuseCode("请输入正确的证券代码");
        return false;
    }
    CTZDCM_struHKStockMarketData snapshot{};
    m_pMarket->getHKSnapshot(order.code.constData(), &snapshot);
    if (CTZ_MarketManager::GetHKStockMarketStatus(&snapshot) == 3) {
        refuseCode("停牌股票，不允许发单！");
        return false;
    }
    if (order.amount <= 0 || order.amount > MaxAmount) {
        refuse(QString::fromUtf8(WrongAmountText));
        return false;
    }
    // Only a buy must come in whole lots: with a unit of 500, buying 1200 is refused (1200 % 500
    // is 200) while selling 1200 passes. A unit of 0 switches the rule off and keeps the modulo
    // from dividing by zero.
    if (order.side == 1 && order.hkUnit > 0 && order.amount % order.hkUnit != 0) {
        emit m_pHelper->entrustOrderResult5(order.hkUnit);
        return false;
    }
    return true;
}

bool SingleOrderSender::checkShareOrder(const SingleOrderContext& order, const STTZ_SecurityCode& entry)
{
    // The mask keeps the upper four bits of the low byte, so kind 0x31 belongs to group 0x30. Buys
    // outside groups 0x30 and 0x40 must be positive hundreds: 150 is refused, 200 goes on to the
    // upper limit.
    const std::int32_t group = entry.kind & 0xF0;
    if (order.side == 1 && group != 0x30 && group != 0x40 && (order.amount <= 0 || order.amount % 100 != 0)) {
        emit m_pHelper->entrustOrderResult2(order.amount);
        return false;
    }
    // every other order needs an amount the requests can carry as well
    if (order.amount <= 0 || order.amount > MaxAmount) {
        refuse(QString::fromUtf8(WrongAmountText));
        return false;
    }
    return true;
}

// The outcome reaches the panel by signal, with entrustOrderResult4 carrying the key of a sent
// order. Three ways out emit none: a missing market or trade object, a declined confirmation and a
// self-trade stop.
void SingleOrderSender::sendOrders(const SingleOrderContext& order)
{
    if (!m_pMarket || !m_pTrade)
        return;
    const char* code = order.code.constData();
    // an engine without a snapshot of the code gives the later steps an all-zero one
    CTZDCM_struStockMarketData snapshot{};
    m_pMarket->findSnapshot(code, &snapshot);
    STTZ_SecurityCode entry{};
    if (order.isHk) {
        if (!checkHkOrder(order))
            return;
    } else {
        if (order.code.isEmpty() || !m_pMarket->findStockCode(code, &entry)) {
            refuseCode("请输入正确的证券代码");
            return;
        }
        if (CTZ_MarketManager::GetStockMarketStatus(&snapshot) == 3) {
            refuseCode("停牌股票，不允许发单！");
            return;
        }
        if (!checkShareOrder(order, entry))
            return;
    }

    // what the user confirms is what goes out: the sellable cap and the price check first
    std::int64_t amount = order.amount;
    std::int64_t price = order.price;
    if (order.side == 2 && order.adaptive) {
        const std::int32_t group = entry.kind & 0xF0;
        CTZStockAnsFun0302 holding{};
        if (!m_pTrade->findHolding(code, &holding))
            std::memset(&holding, 0, sizeof holding);
        // With 1000 asked and 600 sellable the order shrinks to 600. An unknown holding counts as
        // 0, so in these two groups the amount drops to 0 and is refused below; other groups keep
        // the typed amount.
        if ((group == 0x10 || group == 0x20) && amount > holding.sellable)
            amount = holding.sellable;
        if (amount <= 0) {
            refuse(QString::fromUtf8(WrongAmountText));
            return;
        }
    }
    if (OemSetManager::instance()->validPrice() != 0)
        CTZ_MarketManager::StockValidPrice(&snapshot, price, 1, 0, 1);

    if (!order.unconfirmed) {
        const bool etf = m_pMarket->isEtfCode(code);
        // Gives the kinds that confirmEntrust knows: 0 and 1 for a share buy and sell, 2 and 3 for
        // an ETF. An ETF sell is 1 + 2 = 3.
        const int kind = (order.side == 1 ? 0 : 1) + (etf ? 2 : 0);
        // the amount of the order as it goes out, in every market: price times quantity
        const double value = double(price) * double(amount) / 10000.0;
        if (!m_pTrade->confirmEntrust(kind, 0, amount, value, code, order.name.constData(), 0.0, 0.0))
            return;
    }

    // the board is the code table's kind, which the snapshot repeats; an order typed before the
    // code's first snapshot came is held to the board's minimum all the same
    const bool starBoard = snapshot.kind == StarBoardKind || entry.kind == StarBoardKind;
    if (!order.isHk && order.side == 1 && starBoard && amount < StarBoardMinimum) {
        refuse(QStringLiteral("科创板买入下单数量[%1]必须大于200").arg(amount));
        return;
    }
    if (!reserveRequests(1)) {
        refuse(QStringLiteral("单笔委托下单，内存申请失败"));
        return;
    }
    int exchange = -1;
    if (order.isHk) {
        exchange = order.hkExchange;
        if (exchange == -1) {
            refuse(QStringLiteral("交易市场类型获取失败"));
            return;
        }
    } else {
        // Quotes and orders number the exchanges differently, so the code table's market is
        // converted here. The Hong Kong branch already has the trading number from the panel.
        exchange = CTZ_TradeManager::MarketExchangeToTradeExchange(entry.market);
        if (exchange == -1) {
            refuse(QStringLiteral("行情市场类别转交易市场类型失败"));
            return;
        }
    }
    // A local pointer, because the split below may hand back another buffer and a larger count;
    // installRequests then tells m_trade about both.
    CTZStockReqFun0200* requests = m_trade.m_pEntrustReq;
    waitForShareholders();
    const int priceKind = order.isHk ? order.hkPriceKind : 1;
    if (m_trade.PrepareData0200(requests, code, exchange, order.side, priceKind, price, amount) == 0) {
        refuse(order.isHk ? QStringLiteral("未成功获取该证券代码对应市场的股东！") : QStringLiteral("获取股东代码失败"));
        return;
    }
    int count = 1;
    if (CTZ_TradeManager::StockSplitEntrust(requests, count, SplitSize, &snapshot, 1) < 0) {
        // Puts m_trade back to one request, whatever the failed split left in count.
        installRequests(requests, 1);
        refuse(QStringLiteral("拆单失败"));
        return;
    }
    installRequests(requests, count);

    // Tested after the split, so the very requests that would go out are compared with the open
    // orders. One risky part holds back all of them.
    if (ConfigManager::instance()->functionSwitch(SelfTradeSwitch) && guardSelfTrade(requests, count))
        return;

    const std::int64_t key = m_trade.SendEntrustRequest(m_pTrade->replyWindow());
    m_pTrade->clearPendingAnswers();
    // The key is filed in two lists: the general one, and the panel's, from which
    // handleOrderAnswer learns that this answer may need a prompt.
    m_pTrade->addEntrustRequestId(key);
    m_pTrade->addSingleEntrustRequestId(key);
    m_pTrade->logEntrustRequests(requests, count);
    emit m_pHelper->entrustOrderResult4(key);
}

void SingleOrderSender::prepareAccount()
{
    m_trade.GetTradeAccountInfo();
}

void SingleOrderSender::waitForShareholders()
{
    // the entries come with a broker's answer that the trade object's first use asks for: an
    // order right after the login waits for it rather than being refused
    TradeOperate::waitForShareholders(m_trade);
}

// The allocator gets the present buffer with its capacity and names the buffer to use. On failure
// nothing is installed, so the pointer and count are not changed here.
bool SingleOrderSender::reserveRequests(int count)
{
    CTZStockReqFun0200* buffer = nullptr;
    if (!CTZ_TradeManager::AllocEntrustMemory(buffer, count, m_trade.m_pEntrustReq, m_trade.m_nEntrustReqCapacity))
        return false;
    installRequests(buffer, count);
    return true;
}

void SingleOrderSender::installRequests(CTZStockReqFun0200* requests, int count)
{
    if (requests != m_trade.m_pEntrustReq)
        m_trade.SetReqFun0200Ptr(requests);
    m_trade.SetReqFun0200Num(count);
}

QByteArray SingleOrderSender::selfTradeLogLine(const CTZStockReqFun0200& request)
{
    // Prices are in 1/10000, so 123456 is written as 12.3456.
    const QString text = QStringLiteral("自成交风险单, 不委托, 代码:%1, 委托价格:%2,委托数量:%3")
                             .arg(codeOf(request))
                             .arg(QString::number(double(request.price) / 10000.0, 'f', 4))
                             .arg(request.quantity);
    return win32::toGbk(text);
}

// True means that nothing may be sent, because at least one request could meet an open order of
// the account. That holds without a living panel too; then the log alone tells of it.
bool SingleOrderSender::guardSelfTrade(const CTZStockReqFun0200* requests, int count)
{
    std::vector<CTZStockReqFun0200> risky;
    if (!m_pTrade->findSelfTradeRisk(requests, count, risky))
        return false;
    QStringList lines;
    for (const CTZStockReqFun0200& request : risky) {
        TZ_AddLogInfo(TradeOperate::LogId, 2, "%s", selfTradeLogLine(request).constData());
        const QByteArray key = codeOf(request).toLatin1();
        lines << codeOf(request) + QStringLiteral(" ") + m_pMarket->stockName(key.constData());
    }
    // the warning does not hold the worker: it opens on the panel when the GUI thread gets to it
    QPointer<QWidget> parent = m_pDialogParent;
    if (parent) {
        // The call runs later on the GUI thread, so it carries its own copy of the lines and tests
        // the guarded pointer again: the panel may have closed since it was posted.
        win32::invokeAcross(
            parent.data(),
            [parent, lines] {
                if (!parent)
                    return;
                SelfBusinessDialog dialog(parent.data());
                dialog.setOrders(lines);
                dialog.exec();
            },
            Qt::QueuedConnection);
    }
    return true;
}

// Needing 1,000,000 and holding 999,850 leaves 150, which becomes (150 + 99) / 100 * 100 = 200. An
// exact multiple of 100 stays as it is.
std::int64_t SingleOrderSender::inventoryGap(std::int64_t needed, std::int64_t held)
{
    const std::int64_t gap = needed - held;
    if (gap <= 0)
        return 0;
    return (gap + 99) / 100 * 100;
}

// Emits one signal unless the market or store object is missing. The leading true marks a basket
// without a forecast, either with no list or across markets, and comes with a gap of -1.
void SingleOrderSender::forecastEarn(const ForecastContext& forecast)
{
    if (!m_pMarket || !m_pStore)
        return;
    EtfFullInfo info;
    const char* code = forecast.code.constData();
    if (m_pMarket->getEtfInfo(code, &info.head, info.components) && !info.components.empty())
        m_pMarket->buildComponentCodes(info.head, info.components.data());
    if (info.components.empty() || m_pMarket->isCrossMarketBasket(info)) {
        emit m_pHelper->showForcastEarnResult(true, 0.0, -1);
        return;
    }
    const int units = m_pStore->currentEtfCount();
    bool has159900 = false;
    const bool otherMarket = m_pMarket->hasOtherMarketComponent(info, &has159900);
    const bool unknown = m_pMarket->hasUnknownComponent(info);
    const double prices[2] = {0.0, forecast.price < 0 ? 0.0 : forecast.price};
    // calculateArbitrage fills both figures, but the panel is shown the discount side alone.
    double premium = 0.0;
    double discount = 0.0;
    m_pMarket->calculateArbitrage(units, info, prices, m_pStore->feeRates(0), m_pStore->feeRates(1), &premium,
                                  &discount, otherMarket, unknown, nullptr, nullptr, nullptr);
    CTZStockAnsFun0302 holding{};
    // Without a trade object or a holding this is 0, so the gap becomes the whole need, rounded
    // up.
    const std::int64_t held = m_pTrade && m_pTrade->findHolding(code, &holding) ? holding.redeemable : 0;
    // in 64 bits: many units of a large creation unit must not wrap
    const std::int64_t needed = std::int64_t(units) * info.head.unit;
    // an estimate over constituents without a price is unknown (NaN), not a number; the gap is known
    const double earn = m_pMarket->missingPrices(info).any() ? std::nan("") : discount;
    emit m_pHelper->showForcastEarnResult(false, earn, inventoryGap(needed, held));
}
