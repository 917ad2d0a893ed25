#pragma once

#include "platform/tradehub/CTZTradeNormal.h"
#include <QWidget>
#include <memory>
#include <vector>

class ConfigManager;
class DataManager;
class OrderFilterBar;
class TZTableView;
class TradeOperate;

// The "委托" tab of the ETF module's bottom query area: the account's orders of the day,
// narrowed by a code fragment and a trade kind and, with the function switches, to this
// client's or this window's orders; one order is cancelled from the menu or by a double
// click. The tab is a trade object of its own: it asks for the orders once in its life with
// its own window and reads the answers there while visible. GUI thread.
class TabEntrustQuery : public QWidget, public CTZTradeNormal
{
    Q_OBJECT

public:
    static constexpr int RowSize = 588;
    static constexpr int AccountRetryMs = 1000;

    explicit TabEntrustQuery(QWidget* parent = nullptr);
    ~TabEntrustQuery() override;

    void setDataManager(DataManager* hub);
    // The window's trade worker that registers and logs the cancels; setDataManager takes it
    // from the hub.
    void setTradeOperate(TradeOperate* trade);
    // The settings store of the switches; the program's own unless a test hands another.
    void setConfigManager(ConfigManager* config);

    // Reads the latest orders without a new request (the area's refresh key, "刷新").
    void refresh();
    // Rebuilds the shown orders from the last answer and the filters.
    void updateTable();
    // Cancels the order of a row of the model, after the user confirmed it.
    void cancelRow(int row);

    // The tab's message box ("提示", "确认"/"取消"): Cancel at once while another box of this
    // class is open anywhere.
    static int showMessage(QWidget* parent, const QString& text, int buttons);

    const std::vector<CTZStockAnsFun0304>& shownRecords() const { return m_vShown; }
    TZTableView* tableView() const { return m_pTableView; }

protected:
    void showEvent(QShowEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;

private:
    void buildForm();
    void setUpTable();
    ConfigManager* config() const;

    TZTableView* m_pTableView = nullptr;
    std::unique_ptr<OrderFilterBar> m_pFilters;
    DataManager* m_pDataManager = nullptr;
    TradeOperate* m_pTradeOperate = nullptr;
    ConfigManager* m_pConfig = nullptr;
    std::vector<CTZStockAnsFun0304> m_vShown;
};
