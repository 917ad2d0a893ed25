#pragma once

#include "equitydesk/TableLayoutKeeper.h"
#include "equitydesk/preplaced/TZ_struPrePay.h"
#include "include/SnapshotRecords.h"
#include "platform/tradehub/CTZMarketStock.h"
#include "platform/tradehub/CTZTradeNormal.h"
#include "platform/win32/Win32Types.h"
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <map>
#include <set>
#include <vector>

class CTZ_PrePayDataManager;
class QModelIndex;
class QVBoxLayout;
class TcTableView;
class TZ_QListView;

// The pre-placed orders tab: the store's records as a table (refreshed every 500 ms, with
// delete, delete all, add a copy, copy and edit) and the trigger engine behind it, which keeps
// the snapshots of the store's codes, tests each armed leg once a second, sends a triggered
// leg as a normal stock order and follows its answer and fills to completion. GUI thread.
class CTZWnd_QueryPrePay : public QWidget, public CTZTradeNormal, public CTZMarketStock
{
    Q_OBJECT

public:
    explicit CTZWnd_QueryPrePay(QWidget* parent = nullptr);
    ~CTZWnd_QueryPrePay() override;

    void setPrePayManager(CTZ_PrePayDataManager* store, HWND entryDialog);
    TcTableView* table() const { return tableView; }

    // Trigger test of a leg: the last price (1/10000 yuan) against the trigger price in yuan.
    static bool isTriggerMet(int condition, double triggerPrice, std::int64_t lastPrice);
    // The order price of a leg in 1/10000 yuan: the limit price as given, or the price of the
    // board level with its fallbacks, kept inside the limit prices; 0 when none is found.
    static std::uint32_t legOrderPrice(const CTZDCM_struStockMarketData* snapshot, int priceType,
                                       double entrustPrice, int level);

    // The timer slots, public so that the main window and tests can run a turn at once.
    void refreshRows();
    void checkTriggers();
    // For a caller that runs the turns itself (tests): the four timers stop.
    void stopTimers();
    // One pass over the snapshots the view holds, without the link checks of checkTriggers.
    void runTriggerPass();
    void checkCompletion();

    void deleteSelectedOrder();
    void deleteAllOrders();
    void addSameOrder();
    void copyRows();
    void editOrder(const QModelIndex& index);

    int maxEntrustAmount = 1000000;
    // Completion turns a leg whose answer was lost is looked for before it is said to need a check.
    static constexpr int kLostAnswerTurns = 10;

protected:
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;

private:
    // What a sent leg waits for: its answer (by request key), then the fills of its pieces.
    struct SentLeg
    {
        QString number;              // the record's order number
        int leg = 0;
        bool answered = false;
        // the answer came but could not be read: the leg's orders are looked for in the day's
        // orders by what was sent
        bool answerLost = false;
        int searchTurns = 0;
        QByteArray code;
        int exchange = 0;
        int tradeType = 0;
        int sentTime = 0;                    // hhmmss of the market when it went out; 0 unknown
        std::vector<std::int64_t> pieces;    // the quantity of each piece
    };

    void setupUi();
    void initTable();
    void onCodeTableTimer();
    void subscribeSnapshots();
    // Sends the leg; false when the order was not handed to the trading core.
    bool sendLegOrder(int row, int leg, std::uint32_t price, int priceType, const CTZDCM_struStockMarketData* snapshot);
    void triggerLeg(int row, int leg, const CTZDCM_struStockMarketData* snapshot);
    // fetched: the answers of this request are in the entrust answer block.
    void onEntrustAnswer(bool accepted, std::int64_t key, bool fetched);
    // The legs whose answer was lost take their numbers from the day's orders, or are said to
    // need a check after kLostAnswerTurns turns.
    void findLostLegs();
    // The accepted answer of a sent leg could not be read.
    void answerLost(std::int64_t key);
    // The pieces of the leg in the day's orders (one order each, none another leg holds);
    // empty until all are there.
    QStringList ordersOfLeg(const SentLeg& sent) const;
    // Whether the fills can be read this turn; a failed read is said once per leg waiting.
    bool fillsReadable(int row, int leg);
    int rowOfNumber(const QString& number) const;
    int currentRow() const;
    void showBox(const QString& text, int width);
    bool confirm(const QString& text);
    void showPendingBoxes();

    QVBoxLayout* verticalLayout = nullptr;
    TcTableView* tableView = nullptr;
    TZ_QListView* model = nullptr;
    CTZ_PrePayDataManager* prePayManager = nullptr;
    HWND entryDialogWindow = 0;
    std::vector<TZ_struPrePay> rowBuffer;

    QTimer codeTableTimer;
    QTimer refreshTimer;
    QTimer triggerTimer;
    QTimer completionTimer;

    std::map<std::int64_t, SentLeg> sentLegs;   // by request key, legs of this run only
    bool passRunning = false;
    std::set<std::pair<QString, int>> legsWithoutPrice;   // order number and leg, logged once
    std::set<std::pair<QString, int>> legsWithoutFills;   // told that the fills could not be read
    int fillsRead = -2;   // the fills read of this completion turn; -2 not read yet
    std::vector<std::pair<QString, int>> pendingBoxes;   // text and width, shown after the pass
    TableLayoutKeeper layoutKeeper;   // last: it writes the layout while the table still lives
};
