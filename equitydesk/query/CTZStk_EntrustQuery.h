#pragma once

#include "equitydesk/TableLayoutKeeper.h"
#include "platform/tradehub/CTZTradeNormal.h"
#include <QTimer>
#include <QWidget>
#include <vector>

namespace Ui {
class CTZStk_EntrustQuery;
}
class QModelIndex;
class TZ_QListView;

// The "委托" tab of the stock module: the account's orders of the day, filtered by code and
// trade type, one of which can be cancelled by a double-click or the menu. The list is asked
// for when the account is known, when the tab is shown and on "刷新", and rebuilt from the
// answers that reach the tab while it is visible. GUI thread.
class CTZStk_EntrustQuery : public QWidget, public CTZTradeNormal
{
    Q_OBJECT

public:
    static constexpr int kRowSize = 588;

    explicit CTZStk_EntrustQuery(QWidget* parent = nullptr);
    ~CTZStk_EntrustQuery() override;

    const std::vector<CTZStockAnsFun0304>& shownRecords() const { return shownRows; }
    TZ_QListView* listModel() const;

    void applyFilter();
    void refresh();
    void copyToClipboard();
    // The menu's "撤单": the current row of the table.
    void cancelCurrent();
    // Cancels the order of a row of the model after the user confirmed it.
    void cancelModelRow(int row);

protected:
    void showEvent(QShowEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;

private:
    void initTable();
    // Asks for the orders (function 0: the request; 110303: the refresh), finding the
    // account first while none is known.
    void askForList(int functionId);
    void onAccountTick();
    void onTableDoubleClicked(const QModelIndex& index);
    // The cancellable record of the order: same code, contract number and exchange; null when none.
    const CTZStockAnsFun0304* cancellableOf(const CTZStockAnsFun0304& order) const;

    Ui::CTZStk_EntrustQuery* ui;
    QTimer accountTimer;
    std::vector<CTZStockAnsFun0304> shownRows;
    TableLayoutKeeper layoutKeeper;   // last: it writes the layout while the table still lives
};
