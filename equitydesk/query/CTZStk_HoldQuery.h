#pragma once

#include "equitydesk/TableLayoutKeeper.h"
#include "platform/tradehub/CTZMarketStock.h"
#include "platform/tradehub/CTZTradeNormal.h"
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <vector>

namespace Ui {
class CTZStk_HoldQuery;
}
class QModelIndex;
class TZ_QListView;

// The "持仓" tab of the stock module: the account's holdings under a line of the renminbi
// funds, filtered by code, handed to the current entry tab on a double-click, and closed out
// (sold) in one go for the checked rows at a price of the chosen board level. Holdings and
// funds are asked for when the account is known, when the tab is shown and on "刷新"; holdings
// answers are taken only while the tab is visible, fund answers always. GUI thread.
class CTZStk_HoldQuery : public QWidget, public CTZTradeNormal, public CTZMarketStock
{
    Q_OBJECT

public:
    static constexpr int kRowSize = 271;
    // The record table's columns by index (the check column is 0).
    static constexpr int COLUMN_CODE = 2;

    explicit CTZStk_HoldQuery(QWidget* parent = nullptr);
    ~CTZStk_HoldQuery() override;

    const std::vector<CTZStockAnsFun0302>& shownRecords() const { return shownRows; }
    // The code_market keys of the snapshot request list as it was last built.
    const QStringList& subscribedCodes() const { return lastSubscribedCodes; }
    TZ_QListView* listModel() const;

public slots:
    void filterRows();
    void refreshHoldings();
    void activateRow(const QModelIndex& index);
    // "平仓": sells a share of every checked holding.
    void closeOutPositions();

protected:
    void showEvent(QShowEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;

private:
    void initTable();
    void connectSignals();
    void onHoldRetry();
    void onFundRetry();
    void onCodeTableTimer();
    // Finds the trade account while none is known: true once it is known. An account found
    // here is asked for holdings and funds at once, whichever of the timers, the showing of
    // the tab or "刷新" found it: the others would see it known and not ask.
    bool findTradeAccount();
    void onHoldAnswer();
    void subscribeHeldCodes();
    static int subscribedMarketOf(const CTZStockAnsFun0302& holding);
    void showFunds();
    void showBox(const QString& text, int width, int height = 150);
    bool closeOutAllowed();

    Ui::CTZStk_HoldQuery* ui;
    QTimer holdRetryTimer;
    QTimer fundRetryTimer;
    QTimer codeTableTimer;
    // The held codes (code_market, sorted) the snapshot subscription was last built for: it
    // is built again whenever that set changes, not only its size.
    QStringList lastSubscribedCodes;
    std::vector<CTZStockAnsFun0302> shownRows;
    CTZStockAnsFun0302 activatedRow;
    TableLayoutKeeper layoutKeeper;   // last: it writes the layout while the table still lives
};
