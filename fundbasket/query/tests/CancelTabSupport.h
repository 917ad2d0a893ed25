/*
 * Lets a query tab run against data a test writes down instead of a trade and market connection.
 * Helpers build zeroed records, and the scripted templates override the core's calls so that the
 * pointers and counts the tab reads are aimed at the test's vectors. Those vectors stay the
 * owners, so a getter has to be called again after a vector changes. Cancels and orders are kept
 * as batches for later checks. Time stands on a manual clock, and timers run when a test advances
 * it and fires them.
 */
#pragma once

#include "fundbasket/common/clocktimer.h"
#include "fundbasket/workers/settings/configmanager.h"
#include "fundbasket/workers/tradeoperate.h"
#include "platform/testkit/TestSupport.h"
#include "platform/win32/Clock.h"
#include "include/SnapshotRecords.h"
#include "platform/tradehub/CTZMarketStock.h"
#include "platform/tradehub/CTZTradeNormal.h"
#include <QDir>
#include <QString>
#include <QStringList>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace canceltest {

// Codes starting with 6 or 5 get exchange 2 and the A-prefixed holder, others exchange 1. The
// price is in ten-thousandths, so 12340 reads as 1.234. The texts are copied without a length
// check and must fit their fields.
inline CTZStockAnsFun0304 orderOf(const char* entrustNo, const char* code, int tradeType, std::int64_t quantity = 1000,
                                  int time = 93000)
{
    CTZStockAnsFun0304 order;
    std::memset(&order, 0, sizeof order);
    std::strcpy(order.contractNo, entrustNo);
    std::strcpy(order.code, code);
    std::strcpy(order.holderId, code[0] == '6' || code[0] == '5' ? "A880001001" : "0880001001");
    order.exchange = code[0] == '6' || code[0] == '5' ? 2 : 1;
    order.tradeType = tradeType;
    order.time = time;
    order.quantity = quantity;
    order.price = 12340;
    return order;
}

// The default status '1' is the one the re-entry tests use for a cancellation fill; with '0' the
// same record leaves the order waiting.
inline StockFillRecord cancelFillOf(const char* entrustNo, const char* code, int tradeType, std::int64_t cancelled,
                                    char status = '1')
{
    StockFillRecord fill;
    std::memset(&fill, 0, sizeof fill);
    std::strcpy(fill.contractNo, entrustNo);
    std::strcpy(fill.code, code);
    fill.exchange = code[0] == '6' || code[0] == '5' ? 2 : 1;
    fill.status = status;
    fill.tradeType = tradeType;
    fill.cancelledQty = cancelled;
    return fill;
}

// A snapshot whose latest price is 12.340 and whose level prices are 12.350 (ask) and 12.330 (bid).
inline CTZDCM_struStockMarketData snapshotOf(const char* code, std::uint32_t preClose = 120000)
{
    CTZDCM_struStockMarketData snapshot;
    std::memset(&snapshot, 0, sizeof snapshot);
    std::strcpy(snapshot.code, code);
    // Market numbers here are 1 and 0, where the order records of the same codes carry exchange 2
    // and 1.
    snapshot.market = code[0] == '6' || code[0] == '5' ? 1 : 0;
    snapshot.decimals = 3;
    snapshot.preClose = preClose;
    snapshot.last = 123400;
    snapshot.askPrice[0] = 123500;
    snapshot.askVolume[0] = 1000000;
    snapshot.bidPrice[0] = 123300;
    snapshot.bidVolume[0] = 1000000;
    // The limits are ten percent either side of the default previous close: 120000 gives 132000
    // and 108000. They are constants, so passing another preClose does not move them.
    snapshot.limitUp = 132000;
    snapshot.limitDown = 108000;
    return snapshot;
}

// Uses the market numbers of snapshotOf, because GetMarketSnapShot compares the market as well as
// the code.
inline STTZ_SecurityCode codeOf(const char* code, int kind = 0x10)
{
    STTZ_SecurityCode entry{};
    std::strcpy(entry.code, code);
    entry.market = code[0] == '6' || code[0] == '5' ? 1 : 0;
    entry.kind = kind;
    return entry;
}

inline CTZStockAnsFun0302 holdingOf(const char* code, std::int64_t sellable)
{
    CTZStockAnsFun0302 holding;
    std::memset(&holding, 0, sizeof holding);
    std::strcpy(holding.code, code);
    holding.sellable = sellable;
    return holding;
}

// The business core's trade side of a query tab as a test scripts it: the answers it hands out
// are the test's vectors, requests are recorded and not sent, the account is known at once.
// Base is a tab or a bare trade object.
template <typename Base>
class ScriptedTrade : public Base
{
public:
    using Base::Base;
    // Runs before the vectors below are destroyed and before Base's destructor, so Base finds null
    // pointers and zero counts instead of addresses into vectors that no longer exist.
    ~ScriptedTrade() override
    {
        // the test's records, not the core's
        this->m_pCancelData = nullptr;
        this->m_nCancelDataCount = 0;
        this->m_pEntrustData = nullptr;
        this->m_nEntrustDataCount = 0;
        this->m_pBusinessData = nullptr;
        this->m_nBusinessDataCount = 0;
        this->m_pHoldData = nullptr;
        this->m_nHoldDataCount = 0;
    }

    std::vector<CTZStockAnsFun0304> cancellable;
    std::vector<CTZStockAnsFun0304> orders;
    std::vector<StockFillRecord> fills;
    std::vector<CTZStockAnsFun0302> holdings;
    // Codes for which PrepareData0200 reports failure, as for an account without a holder number
    // there.
    std::set<std::string> codesWithoutHolder;

    bool prepareCancelFails = false;
    bool sendCancelFails = false;
    bool sendOrderFails = false;
    int cancelDataRequests = 0;
    int fillReads = 0;
    std::vector<std::vector<CTZStockAnsFun0304>> cancelBatches;   // what each sent cancel held
    std::vector<std::vector<CTZStockReqFun0200>> orderBatches;    // what each sent order request held
    std::vector<std::int64_t> orderKeys;
    // Shared by cancels and orders: the first successful send of either kind returns 500, the next
    // 501.
    std::int64_t nextKey = 500;

    // Has to be called by the test after it fills orders, and again after it changes them, because
    // no getter here aims the entrust pointer at that vector.
    void useRecords()
    {
        this->m_pEntrustData = orders.empty() ? nullptr : orders.data();
        this->m_nEntrustDataCount = int(orders.size());
    }

    int GetTradeAccountInfo() override
    {
        this->m_nTradeServerId = 7;
        return 1;
    }
    // Counts the request and produces no answer; the test posts the answer itself when it wants
    // one.
    std::int64_t ReqCancelData(HWND, int, char) override
    {
        ++cancelDataRequests;
        return 1;
    }
    // Aims the pointer afresh at each call, so records added since the last call are seen. An
    // empty vector gives null and 0.
    int GetCancelData() override
    {
        this->m_pCancelData = cancellable.empty() ? nullptr : cancellable.data();
        this->m_nCancelDataCount = int(cancellable.size());
        return this->m_nCancelDataCount;
    }
    int GetBusinessData(bool) override
    {
        ++fillReads;
        this->m_pBusinessData = fills.empty() ? nullptr : fills.data();
        this->m_nBusinessDataCount = int(fills.size());
        return this->m_nBusinessDataCount;
    }
    int GetHoldData() override
    {
        this->m_pHoldData = holdings.empty() ? nullptr : holdings.data();
        this->m_nHoldDataCount = int(holdings.size());
        return this->m_nHoldDataCount;
    }
    // Records the batch already at preparation. SendCancelEntrustRequest takes it off again on
    // failure, so after a send the list holds what really went out.
    int PrepareData0201(const CTZStockAnsFun0304* records, int count) override
    {
        if (prepareCancelFails)
            return 0;
        // Copies the records, so the batch stays readable after the caller's buffer is gone.
        cancelBatches.emplace_back(records, records + count);
        return count;
    }
    std::int64_t SendCancelEntrustRequest(HWND) override
    {
        if (sendCancelFails) {
            // Relies on a successful PrepareData0201 just before; without one it would drop an
            // earlier batch or pop an empty vector.
            cancelBatches.pop_back();
            return -1;
        }
        return nextKey++;
    }
    int PrepareData0200(CTZStockReqFun0200* request, const char* code, int exchange, int tradeType, int priceType,
                        std::int64_t price, std::int64_t quantity) override
    {
        if (codesWithoutHolder.count(code))
            return 0;
        std::memset(request, 0, sizeof *request);
        // The record was zeroed above and the last byte is left alone, so the code stays
        // NUL-terminated even when it is cut.
        std::strncpy(request->code, code, sizeof request->code - 1);
        request->exchange = exchange;
        request->tradeType = tradeType;
        request->priceType = priceType;
        request->price = price;
        request->quantity = quantity;
        return 1;
    }
    std::int64_t SendEntrustRequest(HWND) override
    {
        if (sendOrderFails)
            return -1;
        // Copies the request array at sending time. On success the batch and its key are added
        // together, so the same index in orderBatches and orderKeys belongs to one request.
        orderBatches.emplace_back(this->m_pEntrustReq, this->m_pEntrustReq + this->m_nEntrustReqCount);
        orderKeys.push_back(nextKey);
        return nextKey++;
    }

};

// The same with the stock-market side: the code table and the snapshots are the test's, and
// snapshot requests are recorded. Base is the tab, or a bare pair of trade and stock objects.
template <typename Base>
class ScriptedCore : public ScriptedTrade<Base>
{
public:
    using ScriptedTrade<Base>::ScriptedTrade;
    ~ScriptedCore() override
    {
        this->m_pCodeTable = nullptr;
        this->m_nCodeTableCount = 0;
        this->m_pSnapShot = nullptr;
        this->m_nSnapShotCount = 0;
    }

    std::vector<STTZ_SecurityCode> codes;
    std::vector<CTZDCM_struStockMarketData> quotes;
    int snapshotRequests = 0;
    std::vector<STTZ_SecurityCode> lastSubscription;

    int GetMarketAccountInfo() override
    {
        this->m_nMarketServerId = 3;
        return 1;
    }
    // An empty table returns -1, not 0, so a caller can tell it from a loaded one.
    int GetMarketCodeTable() override
    {
        this->m_pCodeTable = codes.empty() ? nullptr : codes.data();
        this->m_nCodeTableCount = int(codes.size());
        return codes.empty() ? -1 : this->m_nCodeTableCount;
    }
    // Refreshes the table first, so the returned index is valid in m_pCodeTable as well as in
    // codes; -1 when the code is absent.
    int IsValidCode(const char* code) override
    {
        GetMarketCodeTable();
        for (std::size_t i = 0; i < codes.size(); ++i)
            if (std::strncmp(codes[i].code, code, sizeof codes[i].code) == 0)
                return int(i);
        return -1;
    }
    int ReqMarketSnapShot(HWND) override
    {
        ++snapshotRequests;
        lastSubscription.assign(this->m_pReqList, this->m_pReqList + this->m_nReqListCount);
        return 0;
    }
    // Points at the matching element of quotes itself, so a test that edits a quote changes what
    // the next reading sees. A miss clears the pointer and returns -1.
    int GetMarketSnapShot(const char* code, int market) override
    {
        for (CTZDCM_struStockMarketData& quote : quotes)
            if (quote.market == market && std::strncmp(quote.code, code, sizeof quote.code) == 0) {
                this->m_pSnapShot = reinterpret_cast<char*>(&quote);
                this->m_nSnapShotCount = 1;
                return 1;
            }
        this->m_pSnapShot = nullptr;
        this->m_nSnapShotCount = 0;
        return -1;
    }
};

// The trade and stock objects of a tab without the tab.
class CoreObjects : public CTZTradeNormal, public CTZMarketStock
{
public:
    // Frees with delete[], so an array stored in m_pEntrustReq must come from new[]; null is
    // allowed.
    ~CoreObjects() override { delete[] m_pEntrustReq; }
};

// The window's trade worker, with the redemption numbers a test sets.
class TestTradeOperate : public TradeOperate
{
public:
    TestTradeOperate() : TradeOperate(0) {}
    void addRedeemNumber(const std::string& entrustNo)
    {
        std::lock_guard<std::recursive_mutex> lock(m_mtxLists);
        m_vAutoEntrustNo.push_back(entrustNo);
    }
    // Prepending turns the order of logRecords() round.
    QStringList logTexts() const
    {
        QStringList out;
        for (const TradeLogRecord& line : logRecords())
            out.prepend(QString::fromUtf8(line.text));
        return out;
    }
};

// A query tab's world: the replaceable clock, a settings store in a folder of its own, the
// window's trade worker and a tab widget on screen whose first tab is an empty one.
class TabWorld : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("Data")));
        config = std::make_unique<ConfigManager>(folder.path());
        tabs.resize(1000, 400);
    }
    // Shows the tab second, not current.
    void place(QWidget* tab, const QString& title)
    {
        // A QTabWidget makes its first page current, so adding the empty page first keeps the
        // tested tab hidden until showTab.
        tabs.addTab(other, QStringLiteral("-"));
        tabs.addTab(tab, title);
        tabs.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
    }
    void advance(int ms)
    {
        // The clock moves first, then the timers now due run, then the events they posted are
        // delivered.
        clock.advance(ms);
        ClockTimer::fireDue();
        testkit::processEvents();
    }
    void showTab(QWidget* tab)
    {
        tabs.setCurrentWidget(tab);
        testkit::processEvents();
    }

    win32::ManualClock clock;
    win32::ScopedClock useClock{&clock};
    QTemporaryDir folder;
    // Members are destroyed in reverse order, so the tab widget and its pages go while the store,
    // the trade worker and the clock still exist.
    std::unique_ptr<ConfigManager> config;
    TestTradeOperate trade;
    QTabWidget tabs;
    QWidget* other = new QWidget(&tabs);
};

} // namespace canceltest
