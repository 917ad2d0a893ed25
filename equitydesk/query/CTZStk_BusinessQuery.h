#pragma once

#include "equitydesk/TableLayoutKeeper.h"
#include "platform/tradehub/CTZTradeNormal.h"
#include <QTimer>
#include <QWidget>
#include <vector>

namespace Ui {
class CTZStk_BusinessQuery;
}
class TZ_QListView;

// The "成交" tab of the stock module: the account's fills of the day (cancellation and
// rejection fills among them), filtered by code and trade type; read-only. The list is
// asked for when the account is known, when the tab is shown and on "刷新", and rebuilt from
// the answers that reach the tab while it is visible. GUI thread.
class CTZStk_BusinessQuery : public QWidget, public CTZTradeNormal
{
    Q_OBJECT

public:
    static constexpr int kRowSize = 476;

    explicit CTZStk_BusinessQuery(QWidget* parent = nullptr);
    ~CTZStk_BusinessQuery() override;

    const std::vector<StockFillRecord>& shownRecords() const { return shownRows; }
    TZ_QListView* listModel() const;

    void applyFilter();
    void refresh();
    void copyToClipboard();

protected:
    void showEvent(QShowEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;

private:
    void initTable();
    // Asks for the fills (function 0: the request; 110306: the refresh), finding the account
    // first while none is known.
    void askForList(int functionId);
    void onAccountTick();

    Ui::CTZStk_BusinessQuery* ui;
    std::vector<StockFillRecord> shownRows;
    QTimer accountTimer;
    TableLayoutKeeper layoutKeeper;   // last: it writes the layout while the table still lives
};
