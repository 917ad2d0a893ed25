#pragma once

#include "fundbasket/common/etfrecords.h"
#include "fundbasket/workers/etflistfigures.h"
#include "include/ETFMonitorRecords.h"
#include "include/MarketRecords.h"
#include "include/SnapshotRecords.h"
#include "platform/tradehub/CTZMarketHKStock.h"
#include "platform/win32/Win32Types.h"
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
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

    // Set by the message bridge before the thread starts; never changed afterwards.
    void setTradeOperate(TradeOperate* tradeOperate) { m_pTradeOperate = tradeOperate; }
    void setUiDataManager(UiDataManager* uiDataManager) { m_pUiDataManager = uiDataManager; }
    TradeOperate* tradeOperate() const { return m_pTradeOperate; }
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
    bool getEtfInfo(const char* etfCode, CTZMD_struETFRedemptionHead* head,
                    std::vector<CTZMD_struETFRedemptionCodeList>& list) const;
    bool isCrossMarketBasket(const EtfFullInfo& info) const;

    // Worker thread: the steps of the cycle and of the refreshes.
    bool initMarket();
    // Reloads the all-ETF list and asks for the snapshots of every ETF; true when that was sent.
    bool reloadEtfList();
    void buildEtfEntries();
    // True when the monitor request was sent.
    bool requestMonitor();
    void getEtfListMarketData();
    void getEtfMarketData();
    void getStockMarketData();
    void getMonitorData();
    void computeEtfRows();
    void emitEtfLists();
    int buildComponentCodes(const CTZMD_struETFRedemptionHead& head, const CTZMD_struETFRedemptionCodeList* list);
    bool setCurrentStock(const char* code);
    void loadBasket(QByteArray etfCode, bool fromImport);
    // One 200 ms step of the cycle.
    void cycleTick();

    // Copies for tests and for the figures' readers.
    std::vector<ETFMonitor> etfRows() const;
    int etfSnapshotCount() const;
    std::vector<STTZ_SecurityCode> etfCodeList() const { return m_vEtfCodes; }
    std::vector<STTZ_SecurityCode> componentCodeList() const { return m_vComponentCodes; }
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

signals:
    void etfListDataUpdated(QList<ETFMonitor> shenData, QList<ETFMonitor> huData);

private:
    // Code tables and the all-ETF list as the worker last loaded them; never changed once
    // published, so a reader keeps a whole one for as long as it holds the pointer.
    struct CodeTable
    {
        std::vector<STTZ_SecurityCode> records;
        std::map<std::string, STTZ_SecurityCode> byCode;   // a later record of a code wins
    };
    struct EtfList
    {
        std::vector<CTZMD_struETFRedemptionHead> heads;
        std::map<std::string, int> marketOfCode;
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
    // Fetches data type 1101 for codes into a buffer that keeps its capacity.
    void fetchSnapshots(const std::vector<STTZ_SecurityCode>& codes, char*& buffer, int& count, int& capacity);
    void postStockSnapshot();
    void computeBasket();
    void setCycleState(int state);
    void waitOnClock(std::uint64_t ms);

    const HWND m_hReplyWnd;
    TradeOperate* m_pTradeOperate = nullptr;
    UiDataManager* m_pUiDataManager = nullptr;

    std::vector<ETFMonitor> m_vEtfRows;
    mutable std::recursive_mutex m_mtxRows;                 // lock 1
    std::map<std::string, EtfListFigures::EtfEntry> m_mapEtfEntries;
    mutable std::recursive_mutex m_mtxEntries;              // lock 2

    mutable std::mutex m_mtxTables;                         // guards the three pointers only
    std::shared_ptr<const CodeTable> m_spStockCodes;
    std::shared_ptr<const CodeTable> m_spHkCodes;
    std::shared_ptr<const EtfList> m_spEtfList;

    std::vector<STTZ_SecurityCode> m_vEtfCodes;             // worker thread only
    std::vector<STTZ_SecurityCode> m_vComponentCodes;       // only grows
    STTZ_SecurityCode m_currentStock{};
    CTZDCM_struStockMarketData m_currentSnapshot{};
    std::shared_ptr<SnapshotPool> m_spSnapshotCopies;

    mutable std::recursive_mutex m_mtxComponentSnapshots;   // lock 3
    char* m_pComponentSnapshots = nullptr;
    int m_nComponentSnapshots = 0;
    int m_nComponentCapacity = 0;
    mutable std::recursive_mutex m_mtxEtfSnapshots;         // lock 4
    char* m_pEtfSnapshots = nullptr;
    int m_nEtfSnapshots = 0;
    int m_nEtfCapacity = 0;
    std::vector<MonitorCodeRecord> m_vMonitorRequest;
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

    std::atomic<int> m_nStockServerId{0};
    std::atomic<int> m_nHkServerId{0};
    std::atomic<int> m_nMarketMessages{0};
};
