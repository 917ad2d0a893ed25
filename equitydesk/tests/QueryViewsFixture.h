#pragma once

#include "CancelQueryFixture.h"
#include "deskwidgets/record/TcTableView.h"
#include "equitydesk/query/CTZStk_BusinessQuery.h"
#include "equitydesk/query/CTZStk_EntrustQuery.h"
#include "equitydesk/query/CTZStk_TradeStatistcsQuery.h"
#include "equitydesk/query/CTZWnd_LogQuery.h"
#include "platform/tradehub/CTZ_LogManager.h"
#include <QAction>
#include <QMenu>
#include <string>

// Trade answers as the trading core posts them, to one window.
inline void postTradeAnswer(QWidget* window, int functionId, int result)
{
    static AnswerHead head;
    std::memset(&head, 0, sizeof head);
    head.size = 237;
    head.id = functionId;
    head.result = result;
    PostMessage(win32::handleOf(window), WM_TRADE_ANSWER, WPARAM(&head), 0);
    testkit::processEvents();
}

// A kept array of the trade object pointed at records of a test, or handed back before the
// object frees it.
template <typename Record>
int scriptedArray(Record*& data, int& count, std::vector<Record>& records)
{
    data = records.empty() ? nullptr : records.data();
    count = int(records.size());
    return count;
}
template <typename Record>
void unscriptArray(Record*& data, std::vector<Record>& records)
{
    if (data && !records.empty() && data == records.data())
        data = nullptr;
}

// The orders view with the trading core's orders and cancellable records optionally made up
// by the test (kinds and exchanges the broker does not produce); requests still go to the
// simulated broker.
class ScriptedEntrustQuery : public CTZStk_EntrustQuery
{
public:
    ~ScriptedEntrustQuery() override
    {
        unscriptArray(m_pEntrustData, orders);
        unscriptArray(m_pCancelData, cancellables);
    }
    std::vector<CTZStockAnsFun0304> orders;
    std::vector<CTZStockAnsFun0304> cancellables;
    bool scriptOrders = false;
    bool scriptCancellables = false;
    bool failPrepare = false;
    bool failSend = false;
    int cancelSends = 0;

    int GetEntrustData() override
    {
        return scriptOrders ? scriptedArray(m_pEntrustData, m_nEntrustDataCount, orders)
                            : CTZStk_EntrustQuery::GetEntrustData();
    }
    int GetCancelData() override
    {
        return scriptCancellables ? scriptedArray(m_pCancelData, m_nCancelDataCount, cancellables)
                                  : CTZStk_EntrustQuery::GetCancelData();
    }
    int PrepareData0201(const CTZStockAnsFun0304* records, int count) override
    {
        return failPrepare ? 0 : CTZStk_EntrustQuery::PrepareData0201(records, count);
    }
    std::int64_t SendCancelEntrustRequest(HWND window) override
    {
        ++cancelSends;
        return failSend ? -1 : CTZStk_EntrustQuery::SendCancelEntrustRequest(window);
    }
    void answerOrders(const std::vector<CTZStockAnsFun0304>& records)
    {
        orders = records;
        scriptOrders = true;
        postTradeAnswer(this, TRADE_FUNC_STOCK_ORDERS, 0);
    }
};

class ScriptedBusinessQuery : public CTZStk_BusinessQuery
{
public:
    ~ScriptedBusinessQuery() override { unscriptArray(m_pBusinessData, fills); }
    std::vector<StockFillRecord> fills;
    bool scriptFills = false;

    int GetBusinessData(bool flag) override
    {
        return scriptFills ? scriptedArray(m_pBusinessData, m_nBusinessDataCount, fills)
                           : CTZStk_BusinessQuery::GetBusinessData(flag);
    }
    void answerFills(const std::vector<StockFillRecord>& records)
    {
        fills = records;
        scriptFills = true;
        postTradeAnswer(this, TRADE_FUNC_STOCK_FILLS, 0);
    }
};

// The statistics view with made-up fills and snapshot cache where the test gives them.
class ScriptedStatisticsQuery : public CTZStk_TradeStatistcsQuery
{
public:
    ~ScriptedStatisticsQuery() override
    {
        unscriptArray(m_pBusinessData, fills);
        if (scriptShots)
            m_pSnapShot = nullptr;
    }
    std::vector<StockFillRecord> fills;
    std::vector<CTZDCM_struStockMarketData> shots;
    bool scriptFills = false;
    bool scriptShots = false;
    int snapshotRequests = 0;
    int fillRequests = 0;
    // the fills requests reach the broker (whose answers then come at their own time)
    bool sendRequests = false;

    int GetBusinessData(bool flag) override
    {
        return scriptFills ? scriptedArray(m_pBusinessData, m_nBusinessDataCount, fills)
                           : CTZStk_TradeStatistcsQuery::GetBusinessData(flag);
    }
    int GetMarketSnapShot() override
    {
        if (!scriptShots)
            return CTZStk_TradeStatistcsQuery::GetMarketSnapShot();
        m_pSnapShot = shots.empty() ? nullptr : reinterpret_cast<char*>(shots.data());
        m_nSnapShotCount = int(shots.size());
        return shots.empty() ? -1 : m_nSnapShotCount;
    }
    using CTZStk_TradeStatistcsQuery::GetMarketSnapShot;
    int ReqMarketSnapShot(HWND window) override
    {
        ++snapshotRequests;
        return CTZStk_TradeStatistcsQuery::ReqMarketSnapShot(window);
    }
    using CTZStk_TradeStatistcsQuery::ReqMarketSnapShot;
    std::int64_t ReqBusinessData(HWND window, int reserved, char flag) override
    {
        ++fillRequests;
        return sendRequests ? CTZStk_TradeStatistcsQuery::ReqBusinessData(window, reserved, flag) : 1;
    }
    std::int64_t ReFreshReqData(HWND window, int functionId) override
    {
        ++fillRequests;
        return sendRequests ? CTZStk_TradeStatistcsQuery::ReFreshReqData(window, functionId) : 1;
    }
    void answerFills(const std::vector<StockFillRecord>& records)
    {
        fills = records;
        scriptFills = true;
        postTradeAnswer(this, TRADE_FUNC_STOCK_FILLS, 0);
    }
    QString label(const char* name) const { return findChild<QLabel*>(name)->text(); }
    QString profitStyle() const { return findChild<QLabel*>("label_TotalProfiLossValue")->styleSheet(); }
};

// The log view reading blocks of entries a test made instead of the log.
class ScriptedLogQuery : public CTZWnd_LogQuery
{
public:
    std::vector<TZ_struLog> block;
    bool scriptBlock = false;
    int reads = 0;
    std::vector<std::vector<TZ_struLog>> emitted;

    ScriptedLogQuery()
    {
        connect(this, &CTZWnd_LogQuery::newLogSignal, [this](std::vector<TZ_struLog> v) { emitted.push_back(v); });
    }

protected:
    int getLogInfo(char*& records, int& count, int limit) override
    {
        ++reads;
        if (!scriptBlock)
            return CTZWnd_LogQuery::getLogInfo(records, count, limit);
        // handed out as the log does, so that the view gives it back the same way
        auto* copy = block.empty() ? nullptr : new TZ_struLog[block.size()];
        if (copy)
            std::memcpy(copy, block.data(), block.size() * sizeof(TZ_struLog));
        records = reinterpret_cast<char*>(copy);
        count = int(block.size());
        return copy ? 0 : -1;
    }
};

inline TZ_struLog logEntry(int writerId, int type, const char* text, int date = 20260105, int time = 93015123)
{
    TZ_struLog entry;
    std::memset(&entry, 0, sizeof entry);
    entry.date = date;
    entry.time = time;
    std::strncpy(entry.message, text, sizeof entry.message - 1);
    entry.writerId = writerId;
    entry.type = type;
    return entry;
}

inline StockFillRecord fillOf(const char* code, int exchange, int tradeType, std::int64_t quantity, std::int64_t price,
                              char status = STOCK_FILL_NORMAL, std::int64_t cancelled = 0)
{
    StockFillRecord f;
    std::memset(&f, 0, sizeof f);
    std::strcpy(f.code, code);
    std::strcpy(f.name, code);
    std::strcpy(f.contractNo, "1");
    f.exchange = exchange;
    f.tradeType = tradeType;
    f.status = status;
    f.fillQty = quantity;
    f.fillPrice = price;
    f.orderQty = quantity + cancelled;
    f.cancelledQty = cancelled;
    f.time = 93000;
    return f;
}

inline CTZDCM_struStockMarketData snapshotOf(const char* code, int market, std::uint32_t last, std::uint32_t preClose)
{
    CTZDCM_struStockMarketData s;
    std::memset(&s, 0, sizeof s);
    std::strcpy(s.code, code);
    s.market = market;
    s.last = last;
    s.preClose = preClose;
    return s;
}

// The text a cell of a record table shows, by the column's title.
inline QString cellText(TZ_QListView* model, int row, const QString& title)
{
    for (int column = 0; column < model->columnCount(); ++column) {
        if (model->headerData(column, Qt::Horizontal).toString() == title)
            return model->data(model->index(row, column), Qt::DisplayRole).toString();
    }
    return QStringLiteral("<no column %1>").arg(title);
}

inline QAction* menuAction(QWidget* view, const QString& text)
{
    auto* table = view->findChild<TcTableView*>();
    if (!table || !table->getContextMenu())
        return nullptr;
    for (QAction* action : table->getContextMenu()->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

class QueryViewsFixture : public CancelQueryFixture
{
protected:
    // A buy of 100 shares on the simulated broker: at the limit-up it fills at once, a little
    // above the limit-down it rests. The order's entrust number.
    std::string buy(const char* code, int exchange, bool fills) { return order(code, exchange, 1, fills, false); }

    // An order of 100 shares: marketable (a buy at the limit-up, a sell at the limit-down) or
    // resting (a buy a little above the limit-down); with logged its request and answer go to
    // the module's operation log as the order dialogs write them. The entrust number.
    std::string order(const char* code, int exchange, int tradeType, bool marketable, bool logged)
    {
        CTZTradeNormal trader;
        EXPECT_EQ(trader.GetTradeAccountInfo(), 1);
        EXPECT_TRUE(advanceUntil([&] { return trader.GetOperatorHolder(exchange) == 1; }));
        CTZMarketStock market;
        EXPECT_EQ(market.GetMarketAccountInfo(), 1);
        const int marketNo = CTZ_TradeManager::TradeExchangeToMarketExchange(exchange);
        QWidget replies;
        market.ReqMarketSnapShot(win32::handleOf(&replies), code, marketNo, 0);
        EXPECT_TRUE(advanceUntil([&] { return market.GetMarketSnapShot(code, marketNo) > 0; }));
        if (!market.snapshots())
            return {};
        const CTZDCM_struStockMarketData& shot = *market.snapshots();
        std::int64_t price = std::int64_t(shot.preClose) * 91 / 100 / 100 * 100 + 100;
        if (marketable)
            price = tradeType == 1 ? std::int64_t(shot.limitUp) : std::int64_t(shot.limitDown);
        CTZStockReqFun0200 request;
        EXPECT_EQ(trader.PrepareData0200(&request, code, exchange, tradeType, 1, price, 100), 1);
        trader.m_pEntrustReq = &request;
        trader.m_nEntrustReqCount = 1;
        const std::int64_t key = trader.SendEntrustRequest(win32::handleOf(&replies));
        if (logged)
            CTZ_LogManager::TZ_AddStockEntrustReqLog(equitydesk::kModuleLogId, &request, 1);
        trader.m_pEntrustReq = nullptr;
        trader.m_nEntrustReqCount = 0;
        EXPECT_GT(key, 0);
        std::string entrustNo;
        advanceUntil([&] {
            if (trader.GetEntrustAns(key) > 0 && trader.m_pEntrustAns)
                entrustNo = trader.m_pEntrustAns[0].entrustNo;
            return !entrustNo.empty();
        });
        if (logged)
            CTZ_LogManager::TZ_AddStockEntrustAnsLog(equitydesk::kModuleLogId, trader.m_pEntrustAns,
                                                     trader.m_nEntrustAnsCount);
        advanceUntil([] { return false; }, 200);
        return entrustNo;
    }

    // The trading core's latest list of cancellable orders of the account, asked for by
    // another window (the cancellable orders tab does so in the running module).
    void askCancellables()
    {
        CTZTradeNormal trader;
        ASSERT_EQ(trader.GetTradeAccountInfo(), 1);
        QWidget replies;
        ASSERT_GT(trader.ReqCancelData(win32::handleOf(&replies), 0, '0'), 0);
        advanceUntil([] { return false; }, 300);
    }

    template <typename View>
    void showView(View& view, int width = 900, int height = 360)
    {
        view.resize(width, height);
        view.show();
        advanceUntil([] { return false; }, 100);
    }
};
