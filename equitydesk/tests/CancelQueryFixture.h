/*
 * Lets a test drive the cancellable orders view with records it made itself while its requests
 * still travel to the simulated broker. ScriptedCancelQuery points the view's data members at
 * vectors it owns; posting an answer head or firing a timer then makes the view read them through
 * its ordinary getters. BoxAnswerer runs beside it and closes the modal boxes that would otherwise
 * hold up the click that raised them. The builder functions give zeroed records with the fields
 * the tests depend on. Vectors have to be filled before the head or tick that reads them, because
 * the view is handed their storage and not a copy.
 */
#pragma once

#include "EquityDeskFixture.h"
#include "ViewTestSupport.h"
#include "equitydesk/EquityDeskValues.h"
#include "equitydesk/TZ_QListView.h"
#include "equitydesk/orders/CTZStk_CancelQuery.h"
#include "platform/log/Log.h"
#include "platform/tradehub/CTZMarketStock.h"
#include "platform/tradehub/CTZTradeNormal.h"
#include "platform/tradehub/CTZ_TradeManager.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WindowMessages.h"
#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QTimerEvent>
#include <cstring>
#include <vector>

// The cancellable orders view with the trading core's caches of cancellable orders, orders,
// fills and holdings optionally replaced by records a test made (the records the broker
// could not produce: Hong Kong connect orders, a partly filled order, given holdings); every
// request still goes to the simulated broker.
class ScriptedCancelQuery : public CTZStk_CancelQuery
{
public:
    // Runs before the base destructor and before the vectors go, so a pointer that still equals a
    // vector's storage is cleared while both exist. A block the base fetched by itself does not
    // compare equal and stays with the base.
    ~ScriptedCancelQuery() override
    {
        release(m_pCancelData, cancelRecords);
        release(m_pEntrustData, orderRecords);
        release(m_pBusinessData, fillRecords);
        release(m_pHoldData, holdRecords);
    }

    std::vector<CTZStockAnsFun0304> cancelRecords;
    std::vector<CTZStockAnsFun0304> orderRecords;
    std::vector<StockFillRecord> fillRecords;
    std::vector<CTZStockAnsFun0302> holdRecords;
    bool scriptCancel = false;
    bool scriptOrders = false;
    bool scriptFills = false;
    bool scriptHolds = false;
    bool failPrepare = false;
    bool failSend = false;
    bool zeroBoardPrice = false;
    // the broker does not know the scripted orders and refuses their cancels: while set, its
    // refusals read as taken, as they would be for orders it holds
    bool brokerTakesCancels = true;
    // the fill fetch fails while the block of an earlier fetch is still there
    bool failFillFetch = false;
    int snapshotRequests = 0;
    std::vector<std::pair<int, int>> boardPriceAsked;   // PRICETYPE, ticks

    // The flag decides, not whether the vector is empty, since an empty scripted list is an answer
    // of its own: count 0 and a null pointer. Without the flag the base fetches as usual.
    int GetCancelData() override { return scriptCancel ? use(m_pCancelData, m_nCancelDataCount, cancelRecords) : CTZStk_CancelQuery::GetCancelData(); }
    int GetEntrustData() override { return scriptOrders ? use(m_pEntrustData, m_nEntrustDataCount, orderRecords) : CTZStk_CancelQuery::GetEntrustData(); }
    int GetBusinessData(bool flag) override
    {
        // Checked before scriptFills so that it wins over it. The block is filled first and -1
        // returned afterwards, so a caller that looked at the records without checking the return
        // value would find a matching fill.
        if (failFillFetch) {
            use(m_pBusinessData, m_nBusinessDataCount, fillRecords);
            return -1;
        }
        return scriptFills ? use(m_pBusinessData, m_nBusinessDataCount, fillRecords) : CTZStk_CancelQuery::GetBusinessData(flag);
    }
    int GetHoldData() override { return scriptHolds ? use(m_pHoldData, m_nHoldDataCount, holdRecords) : CTZStk_CancelQuery::GetHoldData(); }
    int GetEntrustCancelAns(std::int64_t requestKey) override
    {
        const int got = CTZStk_CancelQuery::GetEntrustCancelAns(requestKey);
        // The answers are the broker's own; their result is overwritten in place after the base
        // fetched them, so whoever reads the block next sees 0. A fetch that failed or brought
        // nothing is left alone, and the returned count does not change.
        for (int i = 0; brokerTakesCancels && got > 0 && m_pCancelAns && i < m_nCancelAnsCount; ++i)
            m_pCancelAns[i].result = 0;
        return got;
    }
    int PrepareData0201(const CTZStockAnsFun0304* records, int count) override
    {
        return failPrepare ? 0 : CTZStk_CancelQuery::PrepareData0201(records, count);
    }
    std::int64_t SendCancelEntrustRequest(HWND window) override
    {
        return failSend ? -1 : CTZStk_CancelQuery::SendCancelEntrustRequest(window);
    }
    // Counts the calls of this one-argument form. Declaring the name here hides the base's
    // overloads, which the using declaration below makes callable again.
    int ReqMarketSnapShot(HWND window) override
    {
        ++snapshotRequests;
        return CTZStk_CancelQuery::ReqMarketSnapShot(window);
    }
    using CTZStk_CancelQuery::ReqMarketSnapShot;

    // The list as the trading core would answer it, delivered to the tab.
    void answerCancelList(const std::vector<CTZStockAnsFun0304>& records)
    {
        // Records and flag come before the head, because handling the head is what makes the view
        // call GetCancelData.
        cancelRecords = records;
        scriptCancel = true;
        postHead(TRADE_FUNC_STOCK_CANCELLABLE, 0);
    }

    void postHead(int functionId, int result, std::int64_t key = 0) { postTradeAnswerHead(this, functionId, result, key); }

    QTimer* timer(const char* name) { return findChild<QTimer*>(QString::fromLatin1(name)); }
    void tick(const char* name) { fireTimer(this, name); }

    QStringList requestedCancels() const
    {
        QStringList out;
        for (int i = 0; i < m_nCancelReqCount; ++i)
            out << QString::fromLatin1(m_pCancelReq[i].contractNo);
        return out;
    }

    // Goes through the model's rows rather than the table's, so the contracts come in model order
    // whatever column the table is sorted by.
    QStringList checkedContracts()
    {
        QStringList out;
        TZ_QListView* model = listModel();
        for (int row = 0; model && row < model->rowCount(); ++row) {
            if (model->getItemChecked(row))
                out << QString::fromLatin1(reinterpret_cast<const CTZStockAnsFun0304*>(model->getItemData(row))->contractNo);
        }
        return out;
    }

    // A contract that is not listed marks nothing and reports nothing; the caller's next
    // expectation has to notice it.
    void checkContract(const char* contract)
    {
        TZ_QListView* model = listModel();
        for (int row = 0; model && row < model->rowCount(); ++row) {
            if (std::strcmp(reinterpret_cast<const CTZStockAnsFun0304*>(model->getItemData(row))->contractNo, contract) == 0)
                model->checkRow(row, true);
        }
    }

protected:
    // Notes the choice in force at the moment of pricing and before the price is known, so a test
    // can tell which choice priced an entry even when zeroBoardPrice forces the result to 0.
    std::int64_t boardPrice(const CTZDCM_struStockMarketData& snapshot, int tradeType, std::int64_t quantity) override
    {
        boardPriceAsked.emplace_back(chasePrice(), chaseTicks());
        return zeroBoardPrice ? 0 : CTZStk_CancelQuery::boardPrice(snapshot, tradeType, quantity);
    }

private:
    // The address handed over holds only until the vector is reassigned or grows, so after
    // replacing records the getter has to run again before the view reads them.
    template <typename Record>
    static int use(Record*& data, int& count, std::vector<Record>& records)
    {
        data = records.empty() ? nullptr : records.data();
        count = int(records.size());
        return count;
    }
    template <typename Record>
    static void release(Record*& data, std::vector<Record>& records)
    {
        if (data && !records.empty() && data == records.data())
            data = nullptr;
    }
};

// The report number is derived from the contract number: "501" gets "R501", which the chase tests
// use to build fills that match by report number. Fields not set here stay 0, and the strings must
// fit the record's fixed fields with their terminator.
inline CTZStockAnsFun0304 cancellable(const char* contract, const char* code, int exchange, int tradeType, int time,
                                      std::int64_t quantity = 1000, std::int64_t filled = 0)
{
    CTZStockAnsFun0304 r;
    std::memset(&r, 0, sizeof r);
    std::strcpy(r.contractNo, contract);
    std::strcpy(r.reportNo, (std::string("R") + contract).c_str());
    std::strcpy(r.code, code);
    std::strcpy(r.holderId, "A880001001");
    r.exchange = exchange;
    r.tradeType = tradeType;
    r.priceType = 1;
    r.time = time;
    r.quantity = quantity;
    r.price = 100000;
    r.filledQty = filled;
    return r;
}

// Contract and report number are separate arguments, unlike in cancellable(), so that a fill can
// match an order by one of them and not by the other.
inline StockFillRecord cancelFill(const char* contract, const char* report, const char* code, int exchange,
                                  int tradeType, std::int64_t cancelled, char status = STOCK_FILL_CANCEL)
{
    StockFillRecord f;
    std::memset(&f, 0, sizeof f);
    std::strcpy(f.contractNo, contract);
    std::strcpy(f.reportNo, report);
    std::strcpy(f.code, code);
    f.exchange = exchange;
    f.tradeType = tradeType;
    f.status = status;
    f.cancelledQty = cancelled;
    return f;
}

inline CTZStockAnsFun0302 holding(const char* code, int exchange, std::int64_t sellable)
{
    CTZStockAnsFun0302 h;
    std::memset(&h, 0, sizeof h);
    std::strcpy(h.code, code);
    h.exchange = exchange;
    h.sellable = sellable;
    return h;
}

// Answers every modal box that comes up: OK while accept is set, else cancel; keeps the
// texts and widths of the boxes.
class BoxAnswerer
{
public:
    // The timer also fires inside the nested event loop of a modal box, which is how a box gets
    // closed while the click that opened it is still waiting. The lambda's connection ends with
    // m_timer, a member, so it does not outlive this object.
    explicit BoxAnswerer(bool acceptBoxes = true) : accept(acceptBoxes)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { turn(); });
        m_timer.start(1);
    }

    // Read again for each box, so a test may change it between two clicks.
    bool accept;
    QStringList texts;
    QList<int> widths;

    bool saw(const QString& text) const
    {
        for (const QString& t : texts)
            if (t.contains(text))
                return true;
        return false;
    }

private:
    void turn()
    {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // One entry is added to texts and to widths per answered box, so the two lists run in
        // parallel and texts.size() counts the boxes. Both are taken before the box is closed.
        QStringList parts;
        for (const QLabel* label : dialog->findChildren<QLabel*>())
            if (!label->text().isEmpty())
                parts << label->text();
        texts << parts.join('|');
        widths << dialog->width();
        if (accept)
            dialog->accept();
        else
            dialog->reject();
    }

    QTimer m_timer;
};

// Log lines of the module's writer id, newest first.
inline QStringList moduleLogLines()
{
    return logLinesOf(equitydesk::kModuleLogId);
}

class CancelQueryFixture : public EquityDeskFixture
{
protected:
    void SetUp() override
    {
        EquityDeskFixture::SetUp();
        // The mode is a global that some tests set to 1. It is reset on both sides of a test, and
        // TearDown runs even when an assertion ended the body early.
        equitydesk::reEntrustMode = 0;
    }
    void TearDown() override
    {
        equitydesk::reEntrustMode = 0;
        EquityDeskFixture::TearDown();
    }

    // A buy of 100 shares a little above the limit-down: it rests.
    void restingBuy(const char* code, int exchange)
    {
        CTZTradeNormal trader;
        ASSERT_EQ(trader.GetTradeAccountInfo(), 1);
        ASSERT_TRUE(advanceUntil([&] { return trader.GetOperatorHolder(exchange) == 1; }));
        CTZMarketStock market;
        ASSERT_EQ(market.GetMarketAccountInfo(), 1);
        const int marketNo = CTZ_TradeManager::TradeExchangeToMarketExchange(exchange);
        QWidget replies;
        market.ReqMarketSnapShot(win32::handleOf(&replies), code, marketNo, 0);
        ASSERT_TRUE(advanceUntil([&] { return market.GetMarketSnapShot(code, marketNo) > 0; }));
        // 91 percent of the previous close, cut down to a multiple of 100, plus 100. A close of
        // 123400 gives 112294, then 112200, then 112300. The cast comes first so that the
        // multiplication is done in 64 bits.
        const std::int64_t price = std::int64_t(market.snapshots()->preClose) * 91 / 100 / 100 * 100 + 100;
        CTZStockReqFun0200 request;
        ASSERT_EQ(trader.PrepareData0200(&request, code, exchange, 1, 1, price, 100), 1);
        // The request lives in this stack frame and is destroyed before trader, so its address is
        // lent for the send and taken back right after it.
        trader.m_pEntrustReq = &request;
        trader.m_nEntrustReqCount = 1;
        ASSERT_GT(trader.SendEntrustRequest(win32::handleOf(&replies)), 0);
        trader.m_pEntrustReq = nullptr;
        // The condition never holds, so this simply lets the simulated time run on for the given
        // span.
        advanceUntil([] { return false; }, 300);
    }

    // The view shown.
    void start(ScriptedCancelQuery& view)
    {
        // Tests call this before answerCancelList, because a hidden view does not read the list
        // when the answer head comes.
        view.resize(1065, 341);
        view.show();
        advanceUntil([] { return false; }, 100);
    }
};
