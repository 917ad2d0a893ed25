#pragma once

#include "equitydesk/TableLayoutKeeper.h"
#include "platform/baseutil/CTZCore_SearchAndSort.h"
#include "platform/tradehub/CTZMarketStock.h"
#include "platform/tradehub/CTZTradeNormal.h"
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVector>
#include <QWidget>
#include <cstdint>
#include <map>
#include <vector>

namespace Ui {
class CTZStk_CancelQuery;
}
class QModelIndex;
struct AnswerHead;
class TZ_QListView;

// The "可撤单" tab of the stock module: the account's orders that can still be cancelled,
// filtered by code and trade type, cancelled singly (double-click), checked or all shown, and
// chased: cancelled and, once the trading core reports each cancellation as a fill, entered
// again for the cancelled quantity at a fresh price of the chosen board level and tick offset.
// The list is asked for when the account is known, when the tab is shown and on "刷新"; it is
// rebuilt from the answers that reach the tab while it is visible. GUI thread.
class CTZStk_CancelQuery : public QWidget, public CTZTradeNormal, public CTZMarketStock
{
    Q_OBJECT

public:
    // cancelOrders kinds
    static constexpr int CANCEL_CHECKED = 1;
    static constexpr int CANCEL_SHOWN = 2;
    static constexpr int kRowSize = 588;
    // The record table's columns by index (the check column is 0).
    static constexpr int COLUMN_CODE = 3;
    static constexpr int COLUMN_CONTRACT = 13;

    explicit CTZStk_CancelQuery(QWidget* parent = nullptr);
    ~CTZStk_CancelQuery() override;

    // Cancels the checked rows (CANCEL_CHECKED) or every shown row (CANCEL_SHOWN) after the
    // user confirmed; with reEntrust the cancelled orders are chased.
    // false when the user refused the question.
    bool cancelOrders(int kind, bool reEntrust);

    // The tick offset of an item of the offset box: 20, 10, 5, 2, 1, 0, -1, -2, -5, -10, -20; 0 outside.
    static int floatTicksFromIndex(int index);
    // Security types whose high nibble is 3 or 4 (0x30-0x4F) are not rounded to 100 shares.
    static bool isLotExempt(int securityType);
    // The quantity of a re-entry, never above the cancelled rest: buys (1, 11, 12, 13) rounded
    // down to 100 (0 when under one lot); sells (2, 14) exactly, within the sellable quantity
    // (sellable < 0: no holding); other kinds unchanged.
    static std::int64_t reEntrustQuantity(std::int64_t quantity, int tradeType, bool exempt, std::int64_t sellable);

    const std::vector<CTZStockAnsFun0304>& shownRecords() const { return shownRows; }
    const QVector<QString>& pendingContracts() const { return pendingReEntrust; }
    int chasePrice() const { return chasePriceType; }
    int chaseTicks() const { return chaseFloatTicks; }
    TZ_QListView* listModel() const;

public slots:
    void onCancelSelected();
    void onCancelAll();
    void onChaseSelected();
    void onChaseAll();
    void applyFilter();
    void refresh();
    void copyToClipboard();
    // The re-entry pump: enters the orders whose cancellation has been confirmed.
    void reEntrustPending();

protected:
    void showEvent(QShowEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;

    // The price of a board level of a snapshot for the re-entry (the trading core's rule).
    virtual std::int64_t boardPrice(const CTZDCM_struStockMarketData& snapshot, int tradeType, std::int64_t quantity);

private:
    void initTable();
    void connectSignals();
    // Asks for the list (function 0: the request; 110304: the refresh), finding the account
    // first while none is known.
    void askForList(int functionId);
    void onAccountTick();
    void onCodeTableTick();
    void onTableDoubleClicked(const QModelIndex& index);
    void subscribeQuotes();
    void showRows();
    bool hasCheckedRow() const;
    void showBox(const QString& text, int width);
    bool askBox(const QString& text, int width);
    bool linksUp(bool needMarket);
    // The checks of the cancel and chase buttons: the links (the market link for a chase),
    // shown rows and, with a text for it, a checked row. false after the box.
    bool readyToCancel(bool chase, const char* noRowsText, const char* noMarkText);
    // Takes the price choice, cancels the checked or shown orders for the chase and runs the pump.
    void chase(int kind);

    void addPendingReEntrust(const CTZStockAnsFun0304* records, int count);
    // Logs the cancel answer and drops the refused cancels of a chase from the pending list.
    void onCancelAnswer(const AnswerHead& head);
    // Moves the confirmed cancellations of pending entries into work; false when the fill
    // cache is empty.
    bool matchByContract(std::vector<StockFillRecord>& work);
    void matchByReport(std::vector<StockFillRecord>& work);
    // The newest cancel or rejection fill of a contract number (or report number); null when none.
    const StockFillRecord* latestCancelFill(const QByteArray& number, bool byReport) const;
    void makeEntrustRoom(int count);
    // The price and quantity of one re-entry; false (its line logged) when it is dropped.
    bool priceReEntry(const StockFillRecord& fill, std::int64_t& price, std::int64_t& quantity);
    bool checkStarOrder(StockFillRecord fill, std::int64_t* price, std::int64_t* quantity);
    // The chase price of the code from its latest snapshot; 0 without one.
    std::int64_t snapshotPrice(const StockFillRecord& fill, std::int64_t quantity);
    std::int64_t sellableOf(const StockFillRecord& fill) const;
    void logError(const QString& format, const StockFillRecord& fill, const QString& reason = QString());

    Ui::CTZStk_CancelQuery* ui;
    QTimer accountTimer;
    QTimer codeTableTimer;
    QTimer reEntrustTimer;
    std::vector<CTZStockAnsFun0304> shownRows;
    QSet<QString> quoteKeys;
    QVector<QString> pendingReEntrust;
    int chasePriceType = 23;
    int chaseFloatTicks = 0;
    CTZCore_SearchAndSort sorter;
    bool pumping = false;
    std::map<std::int64_t, QStringList> chaseCancels;   // cancel request key -> chased contract numbers
    TableLayoutKeeper layoutKeeper;   // last: it writes the layout while the table still lives
};
