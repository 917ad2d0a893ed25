#pragma once

#include "equitydesk/TableLayoutKeeper.h"
#include "equitydesk/query/TradeStatisticsBook.h"
#include "platform/tradehub/CTZMarketStock.h"
#include "platform/tradehub/CTZTradeNormal.h"
#include <QWidget>
#include <string>
#include <unordered_set>
#include <vector>

namespace Ui {
class CTZStk_TradeStatistcsQuery;
}
class TZ_QListView;

// The "交易统计" tab of the stock module: the day's fills summed per security, exchange and
// trade direction, with the number of traded securities, the total amount and the total
// profit against the latest prices below. It asks for the fills when shown, on "执行统计" and
// on "刷新", and computes from the next fills answer that reaches it while visible; the
// latest prices are the snapshots the market object has cached by then. GUI thread.
class CTZStk_TradeStatistcsQuery : public QWidget, public CTZTradeNormal, public CTZMarketStock
{
    Q_OBJECT

public:
    static constexpr int kRowSize = 160;

    explicit CTZStk_TradeStatistcsQuery(QWidget* parent = nullptr);
    ~CTZStk_TradeStatistcsQuery() override;

    const std::vector<TradeStatisticsRow>& shownRows() const { return rows; }
    const std::unordered_set<std::string>& quoteCodes() const { return quotedCodes; }
    bool isRefreshPending() const { return refreshPending; }
    TZ_QListView* listModel() const;

    // "执行统计" and "刷新": ask for the fills; the answer computes.
    void executeStatistics();
    void refresh();
    void copyToClipboard();

    // The colour of the total profit: red above 0.0000005, green below -0.0000005, else black.
    static QString profitStyleSheet(double totalProfit);

protected:
    void showEvent(QShowEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;

private:
    void initTable();
    void collectQuoteCodes();
    // The trading and creation/redemption codes of the ETF lists the market server holds.
    TradeStatisticsBook::FundCodes fundCodes() const;
    void computeStatistics();
    void showTotals(int tradedCount, double totalAmount, double totalProfit);
    void redrawTable();

    Ui::CTZStk_TradeStatistcsQuery* ui;
    std::vector<TradeStatisticsRow> rows;
    // "code_exchange" of every security seen in the fills; never cleared
    std::unordered_set<std::string> quotedCodes;
    TradeStatisticsBook statistics;
    bool refreshPending = false;
    TableLayoutKeeper layoutKeeper;   // last: it writes the layout while the table still lives
};
