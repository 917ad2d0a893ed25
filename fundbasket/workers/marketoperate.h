#pragma once

#include "fundbasket/common/etfrecords.h"
#include "fundbasket/workers/basketfigures.h"
#include "fundbasket/workers/basketimport.h"
#include "fundbasket/workers/etflistfigures.h"
#include "include/ETFMonitorRecords.h"
#include "include/MarketRecords.h"
#include "include/SnapshotRecords.h"
#include "platform/tradehub/CTZMarketHKStock.h"
#include "platform/tradehub/StockTradeRecords.h"
#include "platform/win32/Win32Types.h"
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class QTimer;
class TradeOperate;
class UiDataManager;

// The market worker of one module window. It lives in the window's worker thread and keeps
// the market side of the module: code tables, the list of all ETFs, snapshots of every ETF and
// of the constituents of every basket opened, and the arbitrage monitor figures. A 200 ms cycle
// asks for the ETF snapshots (state 0), waits for them (1), asks for the monitor figures (2),
// waits for them (3) and hands the ETF lists to the GUI (4); market answers arrive as copies
// of their heads through newMarketMessage. Other threads call the lookups directly; the tables
// they read are shared snapshots that the worker replaces whole.
class MarketOperate : public QObject, public CTZMarketHKStock
{
    Q_OBJECT

public:
    // How long a state that waits for an answer waits before it asks again.
    static constexpr std::uint64_t AnswerTimeoutMs = 5000;
    static constexpr int CycleIntervalMs = 200;

    // replyWindow: the message bridge's window, named by every market request of the worker.
    explicit MarketOperate(HWND replyWindow);
    ~MarketOperate() override;

    // Tests drive the cycle themselves: with the timers off, startOperate starts neither the
    // 200 ms cycle nor the 400 ms retry (process-wide, set before the worker starts).
    static void setTimersEnabled(bool enabled);

    // Waits in the calling worker for ms of the terminal's clock, or until done (asked every
    // few milliseconds) holds: whether it held. A clock that stands still (a test that moves it
    // by hand and stopped) cannot hold the worker for more than a few seconds of real time.
    static bool waitOnClock(std::uint64_t ms, const std::function<bool()>& done = {});

    // Set by the message bridge before the thread starts; never changed afterwards.
    void setTradeOperate(TradeOperate* tradeOperate) { m_pTradeOperate = tradeOperate; }
    void setUiDataManager(UiDataManager* uiDataManager) { m_pUiDataManager = uiDataManager; }
    TradeOperate* tradeOperate() const { return m_pTradeOperate; }

    // What the basket figures read of the trade side: a constituent's holding and the
    // quantities of the earlier sells of each code. Set where the workers are made, before the
    // thread starts; unset parts give no holdings and no earlier sells.
    struct TradeSource
    {
        std::function<bool(const char* code, CTZStockAnsFun0302* out)> findHolding;
        std::function<std::map<std::string, std::vector<int>>()> sellHistory;
    };
    void setTradeSource(TradeSource source) { m_tradeSource = std::move(source); }
    UiDataManager* uiDataManager() const { return m_pUiDataManager; }
    HWND replyWindow() const { return m_hReplyWnd; }

    // The stock market server id, looked up in the library's server list while not known;
    // 0 until the library lists a stock server.
    int marketServerId();
    int hkServerId() const { return m_nHkServerId.load(); }

    // An order panel's window: the target of the snapshot message from now on (the last
    // registration wins), mapped to its panel index.
    void registerPanelWindow(HWND panelWindow, int panelIndex);
    HWND panelWindow() const;
    // The index registered for a panel window, -1 when it never registered.
    int panelIndexOf(HWND panelWindow) const;

    // Market answers handled so far (the copies that reached the worker).
    int marketMessageCount() const { return m_nMarketMessages.load(); }
    int cycleState() const { return m_nCycleState.load(); }

    // Lookups for any thread.
    bool findStockCode(const char* code, STTZ_SecurityCode* out) const;
    bool findHKCode(const char* code, STTZ_SecurityCode* out) const;
    QString stockName(const char* code) const;
    bool stockCodeTable(std::vector<STTZ_SecurityCode>& table) const;
    bool hkCodeTable(std::vector<STTZ_SecurityCode>& table) const;
    bool isEtfCode(const char* code) const;
    static bool isFundCodeRecord(const STTZ_SecurityCode& record);
    // The latest snapshot of a constituent of an opened basket.
    bool findSnapshot(const char* code, CTZDCM_struStockMarketData* out) const;
    // The market-data library's snapshots of any stock codes, by code (worker thread): those of
    // a basket no longer shown, which findSnapshot does not keep.
    std::map<std::string, CTZDCM_struStockMarketData> snapshotsOf(const std::vector<std::string>& codes);
    bool getEtfInfo(const char* etfCode, CTZMD_struETFRedemptionHead* head,
                    std::vector<CTZMD_struETFRedemptionCodeList>& list) const;
    bool isCrossMarketBasket(const EtfFullInfo& info) const;
    // The held Hong Kong snapshot of a code of the Hong Kong table; the code is subscribed once
    // per basket, later calls read the record the library keeps up to date.
    bool getHKSnapshot(const char* code, CTZDCM_struHKStockMarketData* out);
    // A Shanghai fund: its amounts count ten times its price and quantity.
    bool isFundCode(const char* code, int market) const;
    // A Shenzhen ETF holding Shanghai stocks; has159900: its list has the cash line.
    bool hasOtherMarketComponent(const EtfFullInfo& info, bool* has159900) const;
    // A Shanghai ETF holding a stock the code table does not know or a Shenzhen stock.
    bool hasUnknownComponent(const EtfFullInfo& info) const;
    // Sets *hasMissing to 1 when a code is not in the code table and *hasBothMarkets to 1 when
    // the constituents are in both exchanges; leaves them as they are otherwise.
    void classifyComponents(const std::vector<CTZMD_struETFRedemptionCodeList>& components, int* hasMissing,
                            int* hasBothMarkets) const;
    // Prices and amounts of a constituent at a price kind (side 1 buy, 2 sell).
    std::int64_t priceAt(const char* code, int kind, int ticks, int side, std::int64_t qty);
    std::int64_t levelPrice(const char* code, int kind, int side, int decimals);
    double amountAt(const char* code, int kind, int ticks, int side, std::int64_t qty);
    // The arbitrage estimate for units creation units (any thread); premiumCost, discountCost
    // and details (24 doubles) may be null.
    void calculateArbitrage(int units, const EtfFullInfo& info, const double etfPrices[2], FeeRateSet sz,
                            FeeRateSet sh, double* premiumProfit, double* discountProfit, bool shAlt, bool szAlt,
                            double* premiumCost, double* discountCost, double* details);
    // The constituents of an ETF whose price the estimate needs and does not have (any thread).
    BasketFigures::MissingPrices missingPrices(const EtfFullInfo& info);
    // Those of the current basket as its last fund figures found them (any thread): the basket
    // prices and the estimates are unknown while the list is not empty.
    std::vector<std::string> basketMissingPrices() const;
    // The Hong Kong exchange rate: the Shenzhen connect's for market 8, the Shanghai one's otherwise.
    double hkExchangeRate(int market) const;
    // The basket-wide side settings from the basket pane's form.
    void applySideSettings();
    // The rows and figures of the current basket (worker thread).
    void computeBasket();
    bool crossMarketSwitchCopy() const { return m_bCrossMarket.load(); }

    // Worker thread: the steps of the cycle and of the refreshes.
    bool initMarket();
    // Reloads the all-ETF list and asks for the snapshots of every ETF; true when that was sent.
    bool reloadEtfList();
    // The entries of the listed ETFs, built again when the code table or the list changed, and
    // the monitor request.
    void buildEtfEntries();
    // True when the monitor request was sent.
    bool requestMonitor();
    void getEtfListMarketData();
    void getEtfMarketData();
    void getStockMarketData();
    void getMonitorData();
    void computeEtfRows();
    void emitEtfLists();
    // Runs work on the worker thread, in the order handed over from any thread: what it
    // carries passes under a lock of the worker, so that the order is also visible to tools
    // that do not see Qt's event queue.
    void handOver(std::function<void()> work);
    // Both change what the fetches read: called from another thread they hand the change to
    // the worker thread (queued) and return at once, buildComponentCodes with 0.
    int buildComponentCodes(const CTZMD_struETFRedemptionHead& head, const CTZMD_struETFRedemptionCodeList* list);
    bool setCurrentStock(const char* code);
    // fromImport: the current import list, matched against the ETF's list, is the basket.
    void loadBasket(QByteArray etfCode, bool fromImport);
    // The entries of the last confirmed import (worker thread).
    std::vector<BasketImport::Entry> importList() const { return m_vImportList; }
    // One 200 ms step of the cycle.
    void cycleTick();

    // Copies for tests and for the figures' readers.
    std::vector<ETFMonitor> etfRows() const;
    int etfSnapshotCount() const;
    std::vector<STTZ_SecurityCode> etfCodeList() const { return m_vEtfCodes; }
    std::vector<STTZ_SecurityCode> componentCodeList() const;
    // Snapshot messages whose copy a panel has not handled yet.
    int snapshotCopiesInUse() const;
    int initAttempts() const { return m_nInitAttempts.load(); }

public slots:
    // Runs in the worker thread once the thread has started.
    void startOperate();
    // A copy of the 237-byte answer head of a market answer.
    void newMarketMessage(QByteArray msg);
    // The user asked for a fresh ETF list or basket.
    void manualGetEtfListData();
    void manualGetBasketData();
    // The basket pane chose an ETF, changed its settings or its not-traded marks.
    void updateBasketDataCode(QByteArray etfCode);
    void updateBasketDataSet(UiBasketSet sets, bool isRefresh);
    void updateBasketUntradeItem(QByteArray code, bool checked);
    void updateBasketUntradeAll(QByteArrayList code, bool checked);
    // The documents the user chose on the quote pane: once the user confirms, their codes and
    // quantities replace the current ETF's basket.
    void updateImportBasket(QList<QString> filePaths);
    // The exchange rates of the trade worker's answer: stockAnsFun0805 records of 33 bytes.
    void stockHKrateQuery(CTZStockAnsFun0805* AnsFun0805, int stockAnsFun0805);

signals:
    void etfListDataUpdated(QList<ETFMonitor> shenData, QList<ETFMonitor> huData);
    void basketDataUpdated(QList<BasketListInfo> basketData);
    void balanceInfoUpdated(double suspendValue, double limitUpValue, double limitDownValue);
    void benefitInfoUpdated(QVariantList benefitInfo);

private:
    // Code tables and the all-ETF list as the worker last loaded them; never changed once
    // published, so a reader keeps a whole one for as long as it holds the pointer.
    struct CodeTable
    {
        std::vector<STTZ_SecurityCode> records;
        std::map<std::string, STTZ_SecurityCode> byCode;   // a later record of a code wins
        std::unordered_map<std::string, int> marketOf;       // byCode's markets, hashed
    };
    struct EtfList
    {
        std::vector<CTZMD_struETFRedemptionHead> heads;
        // the head of each code in heads (a later head of a code wins); asked once per ETF and
        // once per code table record every cycle, so hashed
        std::unordered_map<std::string, const CTZMD_struETFRedemptionHead*> headOfCode;
        int marketOf(const std::string& code) const;
    };
    // Snapshots posted to the order panel: nothing writes a copy while its message may be
    // queued; the pool outlives the worker while a message still holds one.
    struct SnapshotCopy
    {
        CTZDCM_struStockMarketData record;
        std::atomic<bool> inUse{false};
    };
    static constexpr int SnapshotCopies = 8;
    using SnapshotPool = std::array<SnapshotCopy, SnapshotCopies>;

    std::shared_ptr<const CodeTable> stockCodes() const;
    std::shared_ptr<const CodeTable> hkCodes() const;
    std::shared_ptr<const EtfList> etfList() const;
    static std::shared_ptr<const CodeTable> makeCodeTable(const char* records, int count);
    static bool findIn(const CodeTable& table, const char* code, STTZ_SecurityCode* out);
    // Every record of the table in code order.
    static bool copyOut(const CodeTable& table, std::vector<STTZ_SecurityCode>& records);
    // The stock server id when its state is usable, else 0.
    int usableServerId();
    int sendMarketRequest(int dataType, int count, int recordSize, char* codes);
    // Builds the entries of the listed ETFs from the tables; true when both markets have ETFs.
    bool buildEtfEntries(const std::shared_ptr<const CodeTable>& table, const std::shared_ptr<const EtfList>& etfs);
    // Sends the built monitor request (worker thread).
    bool sendMonitorRequest();
    // Fetches data type 1101 for codes into a buffer that keeps its capacity.
    void fetchSnapshots(const std::vector<STTZ_SecurityCode>& codes, char*& buffer, int& count, int& capacity);
    void postStockSnapshot();
    // What the figures read of one constituent, and of the whole basket.
    using SnapshotIndex = std::map<std::string, CTZDCM_struStockMarketData>;
    // Every constituent snapshot (and the current stock's) by code, copied under lock 3 at once,
    // so that a basket of many constituents does not search the buffer once per constituent.
    SnapshotIndex snapshotIndex() const;
    BasketFigures::ComponentMarket componentMarket(const char* code, const SnapshotIndex& snapshots,
                                                   const std::map<std::string, std::vector<int>>& sells);
    BasketFigures::ComponentMarket lookupComponent(const char* code);
    void fillMarketInputs(BasketFigures::BasketInputs& in);
    // The market side of an estimate of info: the ETF's and the constituents' quotes and the rate.
    BasketFigures::BasketInputs estimateInputs(const EtfFullInfo& info);
    // The import branch of loadBasket: false when the import stops (no import, nothing matched,
    // too many quantities of a code); info is then left as it was.
    bool importedBasket(const QByteArray& etfCode, EtfFullInfo& info);
    // The ETF's list with the import list's quantities; the codes it does not hold go to notFound.
    void matchImport(const QByteArray& etfCode, EtfFullInfo& result, std::vector<QByteArray>& notFound);
    // Keeps each code once per quantity and orders the list; false (with its message) for a
    // list without constituents or with too many quantities of a code.
    bool resolveDuplicates(EtfFullInfo& info);
    // The trade worker's blocking box; Cancel without a trade worker.
    int askUser(const QString& text, int buttons);
    void setCycleState(int state);
    bool onWorkerThread() const;
    // The basket holds every line of its ETF's list at the list's quantities.
    bool isWholeList(const EtfFullInfo& basket) const;
    Q_INVOKABLE void runHandedOver();
    // Appends the constituents not in the list yet (worker thread, lock 3 held).
    void addComponentCodes(const CTZMD_struETFRedemptionHead& head, const CTZMD_struETFRedemptionCodeList* list,
                           const CodeTable& table);

    const HWND m_hReplyWnd;
    TradeOperate* m_pTradeOperate = nullptr;
    UiDataManager* m_pUiDataManager = nullptr;

    std::vector<ETFMonitor> m_vEtfRows;
    mutable std::recursive_mutex m_mtxRows;                 // lock 1
    std::unordered_map<std::string, EtfListFigures::EtfEntry> m_mapEtfEntries;
    mutable std::recursive_mutex m_mtxEntries;              // lock 2

    mutable std::mutex m_mtxTables;                         // guards the three pointers only
    std::shared_ptr<const CodeTable> m_spStockCodes;
    std::shared_ptr<const CodeTable> m_spHkCodes;
    std::shared_ptr<const EtfList> m_spEtfList;

    std::vector<STTZ_SecurityCode> m_vEtfCodes;             // worker thread only
    std::vector<STTZ_SecurityCode> m_vComponentCodes;       // grows until another ETF is shown; worker thread, under lock 3
    STTZ_SecurityCode m_currentStock{};
    CTZDCM_struStockMarketData m_currentSnapshot{};
    // the basket's ETF, fetched on its own: the order panel's stock never takes its figures
    // (under m_mtxComponentSnapshots)
    STTZ_SecurityCode m_basketEtf{};
    CTZDCM_struStockMarketData m_basketEtfSnapshot{};
    void watchBasketEtf(const char* code);
    std::shared_ptr<SnapshotPool> m_spSnapshotCopies;

    mutable std::recursive_mutex m_mtxComponentSnapshots;   // lock 3
    char* m_pComponentSnapshots = nullptr;
    int m_nComponentSnapshots = 0;
    int m_nComponentCapacity = 0;
    mutable std::recursive_mutex m_mtxEtfSnapshots;         // lock 4
    char* m_pEtfSnapshots = nullptr;
    int m_nEtfSnapshots = 0;
    int m_nEtfCapacity = 0;
    // the tables the ETF entries were built from (worker thread): the cycle builds them again
    // only when one of them changed, and asks for the monitor when both markets have ETFs
    std::shared_ptr<const CodeTable> m_spEntriesCodes;
    std::shared_ptr<const EtfList> m_spEntriesList;
    bool m_bEntriesBothMarkets = false;
    std::vector<MonitorCodeRecord> m_vMonitorRequest;
    // the tables m_vMonitorRequest was built from: the cycle asks twice with the same ones
    std::shared_ptr<const CodeTable> m_spMonitorCodes;
    std::shared_ptr<const EtfList> m_spMonitorList;
    mutable std::recursive_mutex m_mtxMonitor;              // lock 5
    char* m_pMonitorAnswer = nullptr;
    int m_nMonitorAnswers = 0;

    mutable std::mutex m_mtxPanel;
    HWND m_hPanelWnd = 0;
    std::map<HWND, int> m_mapPanelIndex;

    std::atomic<int> m_nCycleState{0};
    bool m_bMarketReady = false;
    std::uint64_t m_nLastInitAttempt = 0;
    std::atomic<int> m_nInitAttempts{0};
    std::uint64_t m_nStateSince = 0;          // when the waiting state was entered
    std::uint64_t m_nLastEmission = 0;        // the cycle clock
    QTimer* m_pStateTimer = nullptr;
    QTimer* m_pBasketTimer = nullptr;

    TradeSource m_tradeSource;
    std::vector<BasketImport::Entry> m_vImportList;       // worker thread only
    QString m_importNotes;                                // the lines of the last import not imported
    // the exchange-rate slots of the two Hong Kong connects: rates written in one step
    struct RateSlot
    {
        std::atomic<int> market{0};
        std::atomic<double> rate{0.0};
        std::atomic<int> date{0};
    };
    RateSlot m_rateShenzhen;                                // market 14
    RateSlot m_rateShanghai;                                // market 13
    std::atomic<bool> m_bCrossMarket{false};                // switch 14 as the last fund run read it
    std::mutex m_mtxHandedOver;
    std::vector<std::function<void()>> m_vHandedOver;      // changes from other threads, not run yet
    mutable std::mutex m_mtxMissing;
    std::vector<std::string> m_vMissingPrices;              // of the last fund run
    mutable std::mutex m_mtxHk;                             // the Hong Kong base and its subscriptions
    std::set<std::string> m_setHkSubscribed;
    // Hong Kong codes whose last fetch found nothing: not fetched again (each failed fetch is an
    // error line of the market-data library) until the next Hong Kong answer comes
    std::set<std::string> m_setHkWithoutData;
    std::string m_sComponentsEtf;   // the ETF whose constituents the component codes hold (worker thread)

    std::atomic<int> m_nStockServerId{0};
    std::atomic<int> m_nHkServerId{0};
    std::atomic<int> m_nMarketMessages{0};
};
