/*
 * Lets a test decide what the positions view gets to read while its requests still run.
 * answerHoldings and answerFunds store records, switch the script flag on and post an answer head;
 * the view reacts by calling GetHoldData or GetFundData, which lend it the vector's own storage
 * through m_pHoldData or m_pFundData. The base class treats those pointers as memory of the
 * trading core, so disown takes a lent pointer back before the vector changes or the base fetches
 * again. HoldQueryFixture logs in, shows the view and, for closing out, waits until shareholder
 * accounts and snapshots are there.
 */
#pragma once

#include "CancelQueryFixture.h"
#include "deskwidgets/record/TcTableView.h"
#include "equitydesk/TZDialog_equitydesk.h"
#include "equitydesk/query/CTZStk_HoldQuery.h"
#include "platform/panelhub/PanelHub.h"
#include "platform/panelhub/PluginEntry.h"
#include "platform/tradelink/TradeLink.h"
#include "platform/tradehub/FundAnswerRecords.h"
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

// The positions view with the trading core's holdings and funds optionally replaced by
// records a test made, snapshots optionally edited after each fetch (a code at its limit-up,
// a code without bid prices, a code without snapshot), and the split, the send and the
// request preparation made to fail on demand. Every request still goes to the simulated
// broker and market.
class ScriptedHoldQuery : public CTZStk_HoldQuery
{
public:
    explicit ScriptedHoldQuery(QWidget* parent = nullptr) : CTZStk_HoldQuery(parent) {}
    // The record vectors are destroyed after this body and before the base destructor runs, so
    // pointers into them have to be gone by then.
    ~ScriptedHoldQuery() override
    {
        disown(m_pHoldData, holdRecords);
        disown(m_pFundData, fundRecords);
    }

    std::vector<CTZStockAnsFun0302> holdRecords;
    std::vector<CTZStockAnsFun0301> fundRecords;
    bool scriptHolds = false;
    bool scriptFunds = false;
    bool failSplit = false;
    bool failSend = false;
    bool failHolder = false;
    std::set<std::string> limitUpCodes;
    std::set<std::string> noBidCodes;
    std::set<std::string> droppedSnapshots;
    // Books that replace what the market shows for a code, so that a test can state its prices.
    std::map<std::string, std::function<void(CTZDCM_struStockMarketData&)>> shapedSnapshots;
    // The counters see only calls made once construction is over: while the base constructor runs,
    // a virtual call still reaches the base version.
    int holdRequests = 0;
    int fundRequests = 0;
    int refreshRequests = 0;
    int snapshotRequests = 0;
    int sends = 0;

    // Without a script the lent pointer is dropped before the base fetches, so that the base never
    // handles the vector's memory as its own. With one, the test's records take the place of
    // whatever was fetched.
    int GetHoldData() override
    {
        if (!scriptHolds) {
            disown(m_pHoldData, holdRecords);
            return CTZStk_HoldQuery::GetHoldData();
        }
        return use(m_pHoldData, m_nHoldDataCount, holdRecords);
    }
    int GetFundData() override
    {
        if (!scriptFunds) {
            disown(m_pFundData, fundRecords);
            return CTZStk_HoldQuery::GetFundData();
        }
        return use(m_pFundData, m_nFundDataCount, fundRecords);
    }
    std::int64_t ReqHoldData(HWND window) override
    {
        ++holdRequests;
        return CTZStk_HoldQuery::ReqHoldData(window);
    }
    std::int64_t ReqFundData(HWND window) override
    {
        ++fundRequests;
        return CTZStk_HoldQuery::ReqFundData(window);
    }
    // Counts refreshes of the holdings only; other functions pass through uncounted.
    std::int64_t ReFreshReqData(HWND window, int functionId) override
    {
        if (functionId == TRADE_FUNC_STOCK_HOLD)
            ++refreshRequests;
        return CTZStk_HoldQuery::ReFreshReqData(window, functionId);
    }
    int ReqMarketSnapShot(HWND window) override
    {
        ++snapshotRequests;
        return CTZStk_HoldQuery::ReqMarketSnapShot(window);
    }
    using CTZStk_HoldQuery::ReqMarketSnapShot;

    // Lets the base fetch, then edits the array in place and closes the gaps. With three snapshots
    // and the second dropped, the third moves to slot 1 and the count becomes 2. When none is
    // left, or none came, the result is -1 instead of the base's.
    int GetMarketSnapShot() override
    {
        const int got = CTZStk_HoldQuery::GetMarketSnapShot();
        auto* shots = reinterpret_cast<CTZDCM_struStockMarketData*>(m_pSnapShot);
        int kept = 0;
        for (int i = 0; shots && i < m_nSnapShotCount; ++i) {
            // Works on a copy. The write position never passes the read position, so no snapshot
            // is overwritten before it was read.
            CTZDCM_struStockMarketData shot = shots[i];
            const std::string code(shot.code);
            if (droppedSnapshots.count(code))
                continue;
            // The shape comes first, so the limit-up and no-bid edits below win over prices it
            // sets; limit-up then uses the shaped limitUp value.
            if (const auto shape = shapedSnapshots.find(code); shape != shapedSnapshots.end())
                shape->second(shot);
            if (limitUpCodes.count(code))
                shot.last = shot.limitUp;
            if (noBidCodes.count(code)) {
                std::memset(shot.bidPrice, 0, sizeof shot.bidPrice);
                std::memset(shot.bidVolume, 0, sizeof shot.bidVolume);
            }
            shots[kept++] = shot;
        }
        // Only the count shrinks; the array stays the block the base fetched.
        if (shots && kept < m_nSnapShotCount)
            m_nSnapShotCount = kept;
        return kept > 0 ? got : -1;
    }
    using CTZStk_HoldQuery::GetMarketSnapShot;

    // On a scripted failure requests and count stay as the caller passed them.
    int SplitEntrust(CTZStockReqFun0200*& requests, int& count, std::int64_t maxQuantity) override
    {
        return failSplit ? -1 : CTZStk_HoldQuery::SplitEntrust(requests, count, maxQuantity);
    }
    std::int64_t SendEntrustRequest(HWND window) override
    {
        // Counted before the failure switch is looked at, so an attempt that fails is a send too.
        ++sends;
        return failSend ? -1 : CTZStk_HoldQuery::SendEntrustRequest(window);
    }
    int PrepareData0200(CTZStockReqFun0200* request, const char* code, int exchange, int tradeType, int priceType,
                        std::int64_t price, std::int64_t quantity) override
    {
        // Answers 0 and leaves the request unfilled, as the view must cope with when no
        // shareholder account is found.
        if (failHolder)
            return 0;
        return CTZStk_HoldQuery::PrepareData0200(request, code, exchange, tradeType, priceType, price, quantity);
    }

    // The holdings as the trading core would answer them, delivered to the tab.
    void answerHoldings(const std::vector<CTZStockAnsFun0302>& records)
    {
        // Must come before the assignment, which may move or overwrite the storage m_pHoldData
        // points into.
        disown(m_pHoldData, holdRecords);
        holdRecords = records;
        // Set before the head is posted, because the view fetches when the head reaches it.
        scriptHolds = true;
        postHead(TRADE_FUNC_STOCK_HOLD, 0);
    }
    void answerFunds(const std::vector<CTZStockAnsFun0301>& records)
    {
        disown(m_pFundData, fundRecords);
        fundRecords = records;
        scriptFunds = true;
        postHead(TRADE_FUNC_STOCK_FUNDS, 0);
    }

    void postHead(int functionId, int result, std::int64_t key = 0) { postTradeAnswerHead(this, functionId, result, key); }

    QTimer* timer(const char* name) { return findChild<QTimer*>(QString::fromLatin1(name)); }
    void tick(const char* name) { fireTimer(this, name); }

    template <class Widget>
    Widget* part(const char* name)
    {
        return findChild<Widget*>(QString::fromLatin1(name));
    }
    TcTableView* table() { return part<TcTableView>("tableView"); }

    QStringList shownCodes() const
    {
        QStringList out;
        for (const CTZStockAnsFun0302& r : shownRecords())
            out << QString::fromLatin1(r.code);
        return out;
    }

    // Sorted, so that expectations do not depend on the row order.
    QStringList checkedCodes()
    {
        QStringList out;
        TZ_QListView* model = listModel();
        for (int row = 0; model && row < model->rowCount(); ++row) {
            if (model->getItemChecked(row))
                out << QString::fromLatin1(reinterpret_cast<const CTZStockAnsFun0302*>(model->getItemData(row))->code);
        }
        out.sort();
        return out;
    }

    // Checks every row with this code. A code held on two exchanges or under two accounts gets
    // several marks, so a test that needs just one has to pick the row by its holder.
    void checkCode(const char* code)
    {
        TZ_QListView* model = listModel();
        for (int row = 0; model && row < model->rowCount(); ++row) {
            if (std::strcmp(reinterpret_cast<const CTZStockAnsFun0302*>(model->getItemData(row))->code, code) == 0)
                model->checkRow(row, true);
        }
    }

    // The view row showing a code (under the view's sort), -1 when none.
    int viewRowOf(const char* code)
    {
        // Reads the table's model, which has the sort applied, so the row fits visualRect and
        // mouse clicks but not getItemData of the list model.
        QAbstractItemModel* shown = table()->model();
        for (int row = 0; row < shown->rowCount(); ++row)
            if (shown->index(row, COLUMN_CODE).data().toString() == QLatin1String(code))
                return row;
        return -1;
    }

    // The requests as they went out: code, exchange, quantity, price.
    struct Sent
    {
        std::string code;
        int exchange;
        std::int64_t quantity;
        std::int64_t price;
    };
    // Reads the packed requests by byte offset: exchange at 220, code at 272 in at most 24 bytes,
    // quantity at 433 and price right behind it at 441. The odd offsets are not aligned for 8-byte
    // integers, hence memcpy. A change of the request layout has to be followed here.
    std::vector<Sent> sentRequests() const
    {
        std::vector<Sent> out;
        for (int i = 0; m_pEntrustReq && i < m_nEntrustReqCount; ++i) {
            const char* bytes = reinterpret_cast<const char*>(&m_pEntrustReq[i]);
            Sent s;
            s.code = std::string(bytes + 272, strnlen(bytes + 272, 24));
            std::memcpy(&s.exchange, bytes + 220, 4);
            std::memcpy(&s.quantity, bytes + 433, 8);
            std::memcpy(&s.price, bytes + 441, 8);
            out.push_back(s);
        }
        return out;
    }
    // The result points into the vector passed in, so that vector must be a named one that
    // outlives it. The first request for the code is returned, null when there is none.
    const Sent* sentOf(const std::vector<Sent>& sent, const char* code) const
    {
        for (const Sent& s : sent)
            if (s.code == code)
                return &s;
        return nullptr;
    }

private:
    // The trading core's array is freed before the test's records take its place; the
    // test's records are never given to the core to free.
    template <typename Record>
    static int use(Record*& data, int& count, std::vector<Record>& records)
    {
        // A pointer equal to records.data() is the test's own and is kept. With an empty vector
        // any non-null pointer counts as the core's and is released, so a lent one must be
        // disowned before its vector is emptied.
        if (data && (records.empty() || data != records.data()))
            CTZ_TradeManager::TZ_ReleasePointer(data, true);
        data = records.empty() ? nullptr : records.data();
        count = int(records.size());
        return count;
    }
    template <typename Record>
    static void disown(Record*& data, std::vector<Record>& records)
    {
        // Touches the pointer only when it is the vector's storage; an array of the core stays for
        // its owner to free.
        if (data && !records.empty() && data == records.data())
            data = nullptr;
    }
};

// Exchange 2 gets the account starting with A, any other exchange the one starting with 0. The
// market value follows from the quantity at 10 a share, so 1000 shares give 10000; cost price and
// profit are the same in each record.
inline CTZStockAnsFun0302 heldRecord(const char* code, int exchange, std::int64_t quantity, std::int64_t sellable)
{
    CTZStockAnsFun0302 h;
    std::memset(&h, 0, sizeof h);
    std::strcpy(h.code, code);
    std::strcpy(h.holderId, exchange == 2 ? "A880001001" : "0880001001");
    h.exchange = exchange;
    h.holding = quantity;
    h.shareBalance = quantity;
    h.sellable = sellable;
    h.costPrice = 100000;
    h.marketValue = double(quantity) * 10.0;
    h.floatingProfit = -12.5;
    return h;
}

inline CTZStockAnsFun0301 fundRecord(char currency, double total, double value, double available, double withdrawable)
{
    CTZStockAnsFun0301 f;
    // Zeroing first leaves the fields a test does not name at zero instead of at random bytes.
    std::memset(&f, 0, sizeof f);
    f.currency = currency;
    f.totalAssets = total;
    f.marketValue = value;
    f.available = available;
    f.withdrawable = withdrawable;
    return f;
}

class HoldQueryFixture : public CancelQueryFixture
{
protected:
    void SetUp() override
    {
        CancelQueryFixture::SetUp();
        login();
        ASSERT_NE(LoggedIn(TZDCMARKET_STOCK), nullptr);
    }

    void start(ScriptedHoldQuery& view)
    {
        view.resize(1191, 374);
        view.show();
        advanceUntil([] { return false; }, 100);
    }

    // Shown with the holdings and funds of the test only: the broker's answers to the
    // requests of the tab read them too.
    void startScripted(ScriptedHoldQuery& view)
    {
        view.scriptHolds = true;
        view.scriptFunds = true;
        start(view);
    }

    void click(ScriptedHoldQuery& view, const char* name)
    {
        // Looked up as the abstract button, so check boxes can be clicked by name as well as push
        // buttons.
        QAbstractButton* button = view.part<QAbstractButton>(name);
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
        advanceUntil([] { return false; }, 20);
    }

    // The view lists the holdings and holds the snapshots of every listed code, and the
    // shareholder accounts of both exchanges are known.
    void readyToCloseOut(ScriptedHoldQuery& view, const std::vector<CTZStockAnsFun0302>& holdings)
    {
        startScripted(view);
        view.answerHoldings(holdings);
        // Both accounts are awaited first; each exchange must report exactly one.
        ASSERT_TRUE(advanceUntil([&] { return view.GetOperatorHolder(1) == 1 && view.GetOperatorHolder(2) == 1; }));
        for (const CTZStockAnsFun0302& h : holdings) {
            const int market = CTZ_TradeManager::TradeExchangeToMarketExchange(h.exchange);
            // A holding without a market or with a code the view does not accept would never get a
            // snapshot, and waiting for it would run into the time limit and fail the test.
            if (market >= 0 && view.IsValidCode(h.code) >= 0) {
                ASSERT_TRUE(advanceUntil([&] { return view.GetMarketSnapShot(h.code, market) > 0; })) << h.code;
            }
        }
    }
};
