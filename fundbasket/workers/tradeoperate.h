#pragma once

#include "fundbasket/common/etfrecords.h"
#include "fundbasket/workers/creationorderfigures.h"
#include "include/EtfTradeRecords.h"
#include "include/SnapshotRecords.h"
#include "platform/tradehub/CTZTradeNormal.h"
#include "platform/win32/Win32Types.h"
#include <QByteArray>
#include <QMessageBox>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class BasketOrderBuilder;
class ClockTimer;
class MarketOperate;
class QTimerEvent;
class QWidget;
class UiDataManager;

// The trade worker of one module window. It lives in the window's worker thread beside the
// market worker, receives every trade answer of the window (copies of their answer heads
// through newTradeMessage), keeps the bookkeeping that ties answers to the requests that
// caused them and the window's operation log, and runs the six trade buttons. Other threads
// (the query tabs, the order panel) call the accessors, lookups and log writers directly;
// they lock what they touch and hand out copies.
class TradeOperate : public QObject, public CTZTradeNormal
{
    Q_OBJECT

public:
    // The fund account last found (empty before): for a window that connects after it was told.
    QString foundAccount() const;
    // The module's window id: the writer id of its operation-log lines.
    static constexpr int LogId = 20101;
    static constexpr int LogTextBytes = 255;
    static constexpr int RetryIntervalMs = 500;
    // How long a decision on the funds waits for their answer when none are known.
    static constexpr int FundWaitMs = 3000;
    static constexpr int FillLookIntervalMs = 1000;
    static constexpr int FillLooks = 5;

    // replyWindow: the message bridge's window, named by every trade request of the worker.
    explicit TradeOperate(HWND replyWindow);
    ~TradeOperate() override;

    HWND replyWindow() const { return m_hWnd; }

    // Shows the question in the GUI thread (a box on the main widget) and waits for it,
    // delivering the worker's other events meanwhile. Returns the button pressed, or Cancel at
    // once while another box of this kind is open anywhere in the process; Cancel also when the
    // window goes while the box is open.
    int messageBox(const QString& text, QMessageBox::StandardButtons buttons);
    // True while a box of messageBox is open somewhere in the process.
    static bool isBoxOpen();
    // The Shanghai call-auction warning: true to go on.
    bool confirmShanghaiAuction(const EtfFullInfo* etf);
    // The one-time notice of the combined buttons: true to go on.
    bool confirmComboDefaults();

    // The confirmation of one order before it is sent, shown in the GUI thread while the
    // caller waits as messageBox does (but without its one-at-a-time rule). kind: 0 stock buy,
    // 1 stock sell, 2 ETF buy, 3 ETF sell, 4 basket buy, 5 basket sell, 6 creation,
    // 7 redemption; each kind reads only the values its lines show. code and name are GBK.
    // True only when the user pressed "下单"; false for "取消", the close button, an unknown
    // kind and a window that goes meanwhile.
    // hkAmount: a basket's Hong Kong part in Hong Kong dollars, shown on a line of its own, when
    // no exchange rate turned it into yuan (0: none).
    bool confirmEntrust(int kind, qint64 kindCount, qint64 quantity, double amount, const char* code,
                        const char* name, double cashRatio, double requiredFunds, double hkAmount = 0);
    // The self-trade warning with one line per risky order, shown in the GUI thread; returns
    // once it is closed (or its window has gone).
    void showSelfTradeWarning(const QStringList& lines);
    // Refreshes the cancellable orders and collects into risky (emptied first) each new order
    // that would trade against one of them: a buy at or above an own sell's price, a sell at
    // or below an own buy's, same code; each order once. True when risky is not empty.
    bool findSelfTradeRisk(const CTZStockReqFun0200* orders, int count, std::vector<CTZStockReqFun0200>& risky);

    // Bookkeeping (any thread).
    void addEntrustRequestId(qint64 key);
    // replaced: the entrust numbers of the orders the request enters again; an armed basket
    // that holds one of them waits for the new orders too.
    void addReEntrustRequestId(qint64 key, const std::vector<std::string>& replaced = {});
    void addSingleEntrustRequestId(qint64 key);
    bool takeSingleEntrustRequestId(qint64 key);
    void clearSellHistory();
    void mergeSellHistory(const std::map<std::string, std::vector<int>>& sold);
    void addWindowEntrustNo(const std::string& entrustNo);
    void addArbPosIdentify(HWND window, const QString& id);
    void arbPosIdentifies(HWND window, QStringList& out) const;
    void addAutoPurchasePosition(HWND window, const QString& id);
    void removeAutoPurchasePosition(HWND window, const QString& id);

    // Copies and lookups (any thread).
    std::vector<std::string> windowEntrustNumbers() const;
    // Newest line first.
    std::vector<TradeLogRecord> logRecords() const;
    // The same, each text led by the ETF of the window it was written for ("[510050]"), as the
    // log tab shows them.
    std::vector<TradeLogRecord> taggedLogRecords() const;
    int logRecordCount() const;
    std::vector<std::string> autoEntrustNumbers() const;
    std::vector<std::string> redemptionEntrustNumbers() const;
    std::vector<qint64> entrustRequestIds() const;
    std::vector<qint64> autoEntrustRequestIds() const;
    std::map<std::string, std::vector<int>> sellHistory() const;
    // Refreshes the holdings, then copies the first record of the code; false (out unchanged)
    // when there is none.
    bool findHolding(const char* code, CTZStockAnsFun0302* out);
    // Refreshes the funds, then copies the first RMB record; false when there is none.
    bool findRmbFund(CTZStockAnsFun0301* out);
    // The shareholder accounts of a trade object's account come with an answer of their own
    // after the login: waits for them on the clock (ShareholderWaitMs at most) when none are
    // known, each look under guard when one is given; true when they are.
    static bool waitForShareholders(CTZTradeBase& trade, std::recursive_mutex* guard = nullptr);
    static constexpr std::uint64_t ShareholderWaitMs = 5000;
    int tradeServerId() const { return m_nServerId.load(); }

    // The operation log (any thread): one line, cut to 255 bytes, to Log and to the window's
    // log, newest first.
    void writeLog(int kind, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void logEntrustRequests(const CTZStockReqFun0200* requests, int count);
    void logReEntrustRequests(const CTZStockReqFun0200* requests, int count);
    void logEntrustAnswers(const CTZStockAnsFun0200* answers, int count);
    // The orders being cancelled, as the cancellable-orders query lists them.
    void logCancelRequests(const CTZStockAnsFun0304* orders, int count);
    void logCancelAnswers(const CTZStockAnsFun0201* answers, int count);

    // A trade button's press claims the worker before it is sent there (GUI thread): false while
    // an earlier press of the window is still under way (its order path, its questions, its
    // fund wait), which the button then refuses. The worker gives the claim back when the press
    // is done.
    bool claimPress() { return !m_bPressUnderWay.exchange(true); }
    bool pressUnderWay() const { return m_bPressUnderWay.load(); }

    // Trade answers handled so far (the copies that reached the worker).
    int tradeMessageCount() const { return m_nTradeMessages.load(); }

    // Set by the message bridge before the thread starts; never changed afterwards.
    MarketOperate* m_pMarketOperate = nullptr;
    UiDataManager* m_pUiDataManager = nullptr;
    QWidget* m_pMainWidget = nullptr;   // parent of every box the worker shows

signals:
    void fundDataUpdated(double usableFund, double securityValue, double totalFund);
    // The fund account the worker trades, once it is known.
    void accountFound(QString fundAccount);
    void stockHKrateUpdated(CTZStockAnsFun0805* ansFun0805, int stockAnsFun0805);
    void basketTaskReq(QString strArbPosIdentify, BasketBuySell basketBuySell);
    void singleCalCountSignal();

public slots:
    // Runs in the worker thread once the thread has started.
    void startOperate();
    // A copy of the 237-byte answer head of a trade answer.
    void newTradeMessage(QByteArray msg);
    // A trade button of the basket area: 1 buy, 2 sell, 3 creation, 4 redemption.
    void doTradeOperate(int tradeType, QString buttonName);

protected:
    void timerEvent(QTimerEvent* event) override;

    // The order paths the buttons hand over to; the basket and creation orders fill them.
    virtual void entrustBasket(int tradeType, const std::map<std::string, CTZStockAnsFun0306>& delivered,
                               bool afterRedeem, bool buyAndCreate);
    virtual void entrustPurchaseRedem(int tradeType, bool automatic, bool redeemThenSell);

    // What the dispatch asks of the links and of the market worker.
    virtual bool tradeLinkUp();
    virtual bool marketLinkUp();
    virtual bool isEtfCode(const char* code);
    virtual bool etfSnapshot(const char* code, CTZDCM_struStockMarketData* out);

    // Looks the account up again under the trade-data lock; true when there is one.
    bool refreshAccount();
    // messageBox; shown tells whether the box was really shown and answered.
    int askUser(const QString& text, QMessageBox::StandardButtons buttons, bool* shown);
    // Shows a modal dialog on the main widget from the GUI thread. show builds it with the
    // given parent, runs it and gives back its result, or nothing when the dialog went with
    // its parent (the window closed). The worker waits in a local event loop that keeps
    // delivering its other events; declined is the result unless the dialog answered.
    using GuiDialog = std::function<std::optional<int>(QWidget* parent)>;
    int waitForDialog(GuiDialog show, int declined, bool* answered);
    // The first RMB record of the kept funds, without a refresh.
    bool findRmbFundKept(CTZStockAnsFun0301* out) const;
    void requestAccountData(bool withExchangeRates);
    void handleOrderAnswer(qint64 key, bool succeeded);
    void handleFundAnswer();
    // The RMB funds for a decision: the kept ones, or, while none are known, the answer to a
    // fresh request (the worker waits for it); false when none came.
    bool rmbFundForDecision(CTZStockAnsFun0301* out);
    // After an answer that changes the funds: asks for them and the holdings again, and looks
    // at the fills for a while, since they come later.
    void requestFundsAfterChange();
    // A fills answer: when it holds new fills, the funds and holdings are asked for again.
    void followFills();

    bool m_bFlagAutoPurchase = false;
    bool m_bFlagEntrustState = false;
    std::atomic<bool> m_bFlagRedeemSell{false};   // read by the window when it closes
    bool m_bRedeemSellBusy = false;
    bool m_bSZCrossMarket = false;

    const HWND m_hWnd;

    mutable std::recursive_mutex m_mtxEntrustNo;
    std::vector<std::string> m_vEntrustNo;
    mutable std::recursive_mutex m_mtxLogInfo;
    std::deque<TradeLogRecord> m_vLogInfo;
    std::deque<std::string> m_vLogTags;   // "[ETF]" of each line of m_vLogInfo, same order

    // Guards the request-id lists, the position ids, the automatic entrust numbers, the
    // redemption numbers and the sell history.
    mutable std::recursive_mutex m_mtxLists;
    std::vector<qint64> m_vEntrustReqId;
    std::vector<qint64> m_vSingleReqId;
    std::map<std::string, std::vector<int>> m_mapSellHistory;
    std::vector<qint64> m_vAutoEntrustReqId;
    std::vector<std::string> m_vAutoEntrustNo;
    std::vector<std::string> m_vRedemEntrustNo;
    QStringList m_vAutoPurchasePosId;
    QStringList m_vArbPosIdentify;

    // Guards the trade base: the account and every kept answer array, so that a refresh and
    // the read that follows it never overlap with another thread's.
    mutable std::recursive_mutex m_mtxTradeData;
    QString m_foundAccount;   // under m_mtxTradeData

    int m_nAutoPurchaseTimer = 0;
    int m_nRedeemSellTimeoutTimer = 0;
    int m_nRedeemSellTimer = 0;
    QSet<QString> m_setAutoPurchaseEtf;
    QSet<QString> m_setRedeemSoldCode;
    void* m_pComEntrustInfo = nullptr;
    int m_nComEntrustInfo = 0;

private:
    struct BoxWait;

    ClockTimer* m_pAccountRetry = nullptr;   // the 500 ms retry while no account is known
    ClockTimer* m_pFillWatch = nullptr;      // looks at the fills after an order answer
    int m_nFillLooksLeft = 0;
    int m_nFillsSeen = -1;                   // fills of the last fills answer; -1 before the first
    std::atomic<int> m_nServerId{-1};
    std::atomic<int> m_nTradeMessages{0};

public:
    // Forgets the answers kept for the previous single order before the next one is sent
    // (any thread).
    void clearPendingAnswers();

    // True when a sell after the redemption already took the code.
    bool isRedeemSoldCode(const std::string& code) const;

protected:
    // The basket order's sending: one batch through the business core, or a new combination
    // position of the combination store (task mode). buy: the trade type is 1.
    // True when the orders went out.
    bool sendBasketDirect(const std::vector<CTZStockReqFun0200>& requests, const std::string& etfCode, bool buy,
                          bool buyAndCreate);
    bool sendBasketTask(const std::vector<CTZStockReqFun0200>& requests, const std::vector<ComEntrustItem>& items,
                        const std::string& etfCode, bool buy, bool buyAndCreate, bool useStock, bool limitRule,
                        int units, int sellShare);
    // Arms the automatic creation of a bought basket and turns the batch units switch off.
    void armAutoPurchase(const std::string& etfCode, bool armed);
    // The sale after a redemption that could not be sent: redeem-then-sell ends, the log
    // names what was not sold and why.
    void stopRedeemSale(const std::vector<std::string>& unsold, const char* reason);
    // Snapshots of an ETF and its constituents when it is not the one shown, whose prices the
    // market worker does not keep; empty for the shown one.
    std::map<std::string, CTZDCM_struStockMarketData> snapshotsIfNotShown(const EtfFullInfo& etf);
    // Writes a line of a waiting loop to the diagnostic log only when it differs from the last
    // one of the same loop, so that a wait logs once per state change.
    void logWaitState(const std::string& loop, int level, const std::string& text, const char* file, int line);

public:
    // Whether the account holds enough of the basket for a creation of the shown units (or of
    // the given units): the cash the missing constituents would need, against the highest
    // cash-substitution ratio of the settings.
    bool checkCreationHoldings(EtfFullInfo etf);
    bool checkCreationHoldings(EtfFullInfo etf, int units);
    // The same with the snapshots of a basket that is not shown.
    bool checkCreationHoldings(EtfFullInfo etf, int units, std::map<std::string, CTZDCM_struStockMarketData> fetched);
    // 0 for no constituents, 2 with constituents in both exchanges, else 1 when one is
    // missing from the stock code table, else 0.
    int componentMarketKind(const std::vector<CTZMD_struETFRedemptionCodeList>& components);
    // Refreshes the fills and sums them by code over the given entrust numbers (the first
    // record of a code, its filled quantity the sum); false when no fill is kept at all.
    bool collectFills(const std::vector<std::string>& entrustNumbers, std::map<std::string, CTZStockAnsFun0306>& out);

    // The ETF and the units a follow-up leg was armed with.
    struct ArmedBasket
    {
        ArmedBasket() = default;
        ArmedBasket(EtfFullInfo list, bool fromImport, int armedUnits)
            : etf(std::move(list)), imported(fromImport), units(armedUnits)
        {
        }
        EtfFullInfo etf;
        bool imported = false;
        int units = 1;
        // what ties the fills to this basket: the request keys of its orders (and of their
        // re-entries), the entrust numbers their answers brought, and in task mode the
        // combination positions that bought it
        std::vector<qint64> requestKeys;
        std::vector<std::string> entrustNumbers;
        QStringList positions;
        bool ordersSent = false;
    };
    // The baskets waiting for their automatic creation, in arming order.
    std::vector<ArmedBasket> autoPurchaseBaskets() const;
    bool redeemSellArmed() const { return m_bFlagRedeemSell; }
    // The follow-ups still armed, as the window names them when it closes ("买+申 510050",
    // "赎+卖 510300"); empty when none (any thread).
    QStringList armedFollowUps() const;
    // The window closes with them: the operation log and the "etf" log say what was dropped.
    void logDroppedFollowUps(const QStringList& dropped);

    // The follow-ups of the three timers, run in the worker thread. checkAutoPurchase (every
    // 1000 ms while a bought basket waits): creates the units of each armed basket once enough
    // of it has filled; true when that disarmed the automatic creation. checkRedeemSell (every
    // 200 ms): sells the constituents the redemption delivered since the last look.
    // endRedeemSell: once everything is sold (allSent) or 5000 ms after the redemption.
    virtual bool checkAutoPurchase();
    virtual void checkRedeemSell();
    virtual void endRedeemSell(bool allSent);
    // Disarms redeem-then-sell: timers, flags, the sold codes and the awaited numbers.
    void resetRedeemSell();
    // The constituents a redemption of the list hands over as shares (the others come as cash).
    static int deliveredComponentCount(const EtfFullInfo& etf);

protected:
    // One creation (3) or redemption (4) order of the given ETF and units.
    void sendPurchaseRedem(int tradeType, bool automatic, bool redeemThenSell, const ArmedBasket& basket);
    CreationOrderFigures::FillInputs fillInputs(const ArmedBasket& basket,
                                                const std::map<std::string, CTZStockAnsFun0306>& fills);
    // The entrust numbers of one armed basket's orders (in task mode those of its positions).
    std::vector<std::string> autoPurchaseEntrustNumbers(const ArmedBasket& basket);
    std::vector<CTZStockAnsFun0302> refreshedHoldings();
    // Drops the armed basket of an ETF (under m_mtxLists).
    void forgetAutoPurchase(const std::string& etfCode);
    // Takes the request keys and entrust numbers of a fired basket off the window's lists.
    void forgetAutoEntrusts(const ArmedBasket& basket);
    // The buy side's basket settings of the basket area, and the codes marked not to trade.
    BasketSideSet buySideSet(std::set<std::string>& untraded) const;

    // the basket the next buy-then-create arms (set just before it is sent)
    ArmedBasket m_nextAutoPurchase;
    std::vector<ArmedBasket> m_vAutoPurchaseBaskets;   // under m_mtxLists
    ArmedBasket m_redeemSellBasket;                    // the redemption redeem-then-sell sells
    // the request key of that redemption: only its answers' numbers are waited for
    std::int64_t m_nRedeemSellReqKey = -1;
    std::map<std::string, std::string> m_mapWaitLog;  // waiting loop -> its last line (worker thread)
    std::atomic<int> m_nFundAnswers{0};               // fund answers that reached the worker
    std::atomic<bool> m_bPressUnderWay{false};        // claimed by a press until doTradeOperate ends
    bool m_bInTradeOperate = false;                   // doTradeOperate runs (worker thread)

private:
    std::string m_sSellHistoryEtf;   // the ETF the sell history belongs to (under m_mtxLists)
    std::string m_sRedeemSellEtf;    // the ETF redeem-then-sell sells while armed (under m_mtxLists)
    std::string m_sOrderEtf;         // the ETF of the order path that runs (worker thread)
    // "[ETF]" of a log line: the order's ETF in the worker thread, else the window's shown one
    std::string logEtfTag() const;
    mutable std::mutex m_mtxPendingAnswers;
    std::map<qint64, QByteArray> m_mapPendingAnswers;   // request key -> answer head copy
};
