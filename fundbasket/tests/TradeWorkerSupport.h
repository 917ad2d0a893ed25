#pragma once

#include "fundbasket/bridge/datamanager.h"
#include "fundbasket/workers/marketoperate.h"
#include "fundbasket/workers/tradeoperate.h"
#include "fundbasket/workers/uidatamanager.h"
#include "include/AnswerHead.h"
#include "platform/testkit/TestSupport.h"
#include "platform/win32/ThreadOrder.h"
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tradeworkertest {

// A module window's message bridge for owner, its workers running in their thread, and the
// bridge's own workers and data store. With ownerIsMainWindow the trade worker shows its boxes
// over owner, as over the module's main window.
inline void openBridge(std::unique_ptr<DataManager>& bridge, QWidget* owner, MarketOperate*& market,
                       TradeOperate*& trade, UiDataManager*& store, bool ownerIsMainWindow = false)
{
    bridge = std::make_unique<DataManager>(owner);
    market = bridge->marketOperate();
    trade = bridge->tradeOperate();
    store = bridge->uiDataManager();
    if (ownerIsMainWindow)
        trade->m_pMainWidget = owner;
}

// The copy of an answer head as the message bridge hands it to the workers.
inline QByteArray headCopy(int functionId, qint64 key, int result)
{
    AnswerHead head;
    std::memset(&head, 0, sizeof head);
    head.size = sizeof head;
    head.id = functionId;
    head.requestKey = key;
    head.result = result;
    return QByteArray(reinterpret_cast<const char*>(&head), sizeof head);
}

// Waits for the market worker's start, then has it load the ETF list, 510050 in it.
inline void loadEtfList(MarketOperate* market)
{
    ASSERT_TRUE(testkit::processEventsUntil([&] { return market->initAttempts() > 0; }));
    win32::invokeAcross(market, [market] { market->reloadEtfList(); }, Qt::BlockingQueuedConnection);
    ASSERT_TRUE(market->isEtfCode("510050"));
}

// Replaces a kept array of the trade base (array new, as the business core hands them out).
template <typename Record>
int installRecords(const std::vector<Record>& records, Record*& data, int& count)
{
    delete[] data;
    data = records.empty() ? nullptr : new Record[records.size()];
    std::copy(records.begin(), records.end(), data);
    count = static_cast<int>(records.size());
    return count;
}

// One call of an order path that the trade buttons hand over to.
struct OrderPathCall
{
    bool basket = false;     // entrustBasket, else entrustPurchaseRedem
    int tradeType = 0;
    bool afterRedeemOrAutomatic = false;
    bool createOrRedeemSell = false;

    bool operator==(const OrderPathCall& other) const
    {
        return basket == other.basket && tradeType == other.tradeType
            && afterRedeemOrAutomatic == other.afterRedeemOrAutomatic && createOrRedeemSell == other.createOrRedeemSell;
    }
};

// The trade worker with the links, the ETF list and the ETF's snapshot as a test sets them,
// optional fixture answers in place of the broker's, and the order paths recorded.
class FixtureTradeOperate : public TradeOperate
{
public:
    using TradeOperate::TradeOperate;
    using TradeOperate::confirmComboDefaults;
    using TradeOperate::confirmShanghaiAuction;

    std::atomic<bool> tradeUp{true};
    std::atomic<bool> marketUp{true};
    std::atomic<bool> etfKnown{true};
    std::atomic<char> etfPhase{'T'};
    std::atomic<int> dispatched{0};
    // Order-path calls of every fixture worker, also of those already deleted.
    static inline std::atomic<int> allCalls{0};

    // Fixture answers (set before the worker reads them; empty optional: the broker's).
    std::optional<std::vector<CTZStockAnsFun0301>> funds;
    std::optional<std::vector<CTZStockAnsFun0302>> holdings;
    std::optional<std::vector<CTZStockAnsFun0200>> orderAnswers;
    std::optional<std::vector<CTZStockAnsFun0304>> cancellable;
    std::atomic<int> cancelRefreshes{0};

    // As a sent redemption of redeem-then-sell arms it (worker thread).
    void armRedeemSellFor(qint64 key)
    {
        m_bFlagRedeemSell = true;
        m_nRedeemSellReqKey = key;
    }

    std::vector<OrderPathCall> calls() const
    {
        std::lock_guard<std::mutex> lock(m_callLock);
        return m_calls;
    }

    // A button click as the basket area sends it; dispatched counts the clicks handled.
    void click(int tradeType, const QString& button)
    {
        win32::invokeAcross(this, [this, tradeType, button] {
            doTradeOperate(tradeType, button);
            ++dispatched;
        }, Qt::QueuedConnection);
    }

    int GetFundData() override
    {
        if (!funds)
            return TradeOperate::GetFundData();
        return install(*funds, m_pFundData, m_nFundDataCount);
    }
    int GetHoldData() override
    {
        if (!holdings)
            return TradeOperate::GetHoldData();
        return install(*holdings, m_pHoldData, m_nHoldDataCount);
    }
    int GetEntrustAns(std::int64_t key) override
    {
        if (!orderAnswers)
            return TradeOperate::GetEntrustAns(key);
        return install(*orderAnswers, m_pEntrustAns, m_nEntrustAnsCount);
    }
    int GetCancelData() override
    {
        ++cancelRefreshes;
        if (!cancellable)
            return TradeOperate::GetCancelData();
        return install(*cancellable, m_pCancelData, m_nCancelDataCount);
    }

protected:
    bool tradeLinkUp() override { return tradeUp; }
    bool marketLinkUp() override { return marketUp; }
    bool isEtfCode(const char*) override { return etfKnown; }
    bool etfSnapshot(const char*, CTZDCM_struStockMarketData* out) override
    {
        out->status = etfPhase;
        return true;
    }
    void entrustBasket(int tradeType, const std::map<std::string, CTZStockAnsFun0306>&, bool afterRedeem,
                       bool buyAndCreate) override
    {
        ++allCalls;
        std::lock_guard<std::mutex> lock(m_callLock);
        m_calls.push_back({true, tradeType, afterRedeem, buyAndCreate});
    }
    void entrustPurchaseRedem(int tradeType, bool automatic, bool redeemThenSell) override
    {
        ++allCalls;
        std::lock_guard<std::mutex> lock(m_callLock);
        m_calls.push_back({false, tradeType, automatic, redeemThenSell});
    }

private:
    template <typename Record>
    static int install(const std::vector<Record>& records, Record*& data, int& count)
    {
        return installRecords(records, data, count);
    }

    mutable std::mutex m_callLock;
    std::vector<OrderPathCall> m_calls;
};

// A worker of type T in a thread of its own that really runs, as the message bridge sets it up.
template <typename T>
class WorkerInThread
{
public:
    WorkerInThread(QWidget* mainWidget, UiDataManager* store, bool start = true)
        : worker(new T(0))
    {
        worker->m_pMainWidget = mainWidget;
        worker->m_pUiDataManager = store;
        worker->moveToThread(&thread);
        QObject::connect(&thread, &QThread::started, worker, &TradeOperate::startOperate);
        QObject::connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
        win32::orderThreadEnd(&thread);
        if (start)
            thread.start();
    }
    ~WorkerInThread() { stop(); }

    // As the message bridge does when its window goes: quit, wait; the worker is deleted in
    // its thread as it ends.
    void stop()
    {
        win32::quitAndWait(&thread);
        worker = nullptr;
    }

    // Runs work in the worker thread and waits for it.
    void run(const std::function<void()>& work)
    {
        win32::invokeAcross(worker, work, Qt::BlockingQueuedConnection);
    }

    QThread thread;
    T* worker;
};

// Acts on each window of type W that shows while it lives, once: the next action of the script,
// or the unscripted action once the script is used up. record, when set, sees every window first.
template <typename W>
class ScriptedWindows
{
public:
    using Action = std::function<void(W*)>;

    explicit ScriptedWindows(Action unscripted, Action record = {})
        : m_unscripted(std::move(unscripted)), m_record(std::move(record))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { turn(); });
        m_timer.start(3);
    }

    void act(Action action) { m_script.push_back(std::move(action)); }
    // Windows acted on so far.
    int seen() const { return m_seen; }

private:
    void turn()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<W*>(widget);
            if (!window || !window->isVisible() || window->property("scripted").toBool())
                continue;
            window->setProperty("scripted", true);
            ++m_seen;
            if (m_record)
                m_record(window);
            Action action = m_unscripted;
            if (!m_script.empty()) {
                action = std::move(m_script.front());
                m_script.pop_front();
            }
            action(window);
            return;
        }
    }

    QTimer m_timer;
    std::deque<Action> m_script;
    Action m_unscripted;
    Action m_record;
    int m_seen = 0;
};

// Answers the message boxes that show while it lives, one script entry per box in order:
// a button to press, or an action that runs while the box is open (it may close it itself).
// Boxes beyond the script are answered with Ok.
class ScriptedBoxes
{
public:
    using Action = std::function<void(QMessageBox*)>;

    ScriptedBoxes()
        : m_boxes([](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); },
                  [this](QMessageBox* box) { record(box); })
    {
    }

    void press(QMessageBox::StandardButton button)
    {
        m_boxes.act([button](QMessageBox* box) {
            if (QAbstractButton* b = box->button(button))
                b->click();
        });
    }
    void act(Action action) { m_boxes.act(std::move(action)); }

    QStringList texts;
    QStringList titles;
    QList<QStringList> buttonTexts;

private:
    void record(QMessageBox* box)
    {
        texts << box->text();
        titles << box->windowTitle();
        QStringList labels;
        for (QAbstractButton* b : box->buttons())
            labels << b->text();
        buttonTexts << labels;
    }

    ScriptedWindows<QMessageBox> m_boxes;
};

} // namespace tradeworkertest
