#pragma once

#include "platform/tradehub/CTZTradeNormal.h"
#include <QWidget>
#include <memory>
#include <functional>
#include <string>
#include <vector>

class ConfigManager;
class DataManager;
class OrderFilterBar;
class TZTableView;

// The "成交" tab of the ETF module's bottom query area: the account's fills of the day as the
// business core delivers them, narrowed by a code fragment and a trade kind, each fill shown
// once, and with the function switches only the fills of this client's or this window's orders.
// It asks for the fills once in its life and reads the answers only while visible. GUI thread.
class TabBusinessQuery : public QWidget, public CTZTradeNormal
{
public:
    static constexpr int RowSize = 476;
    static constexpr int AccountRetryMs = 1000;
    // The switches of ConfigManager: only this client's orders, only this window's orders.
    static constexpr unsigned ClientOrdersSwitch = 6;
    static constexpr unsigned WindowOrdersSwitch = 7;

    // The contract numbers of the orders sent from this window (the trade worker's list).
    using EntrustNumbersSource = std::function<std::vector<std::string>()>;

    explicit TabBusinessQuery(QWidget* parent = nullptr);
    ~TabBusinessQuery() override;

    void setDataManager(DataManager* hub);
    // Where the window's own contract numbers come from; without one the window filter keeps
    // nothing, as with an empty list.
    void setWindowEntrustSource(EntrustNumbersSource source);
    // The settings store of the switches and of today's entrust numbers; the program's own
    // store unless a test hands another.
    void setConfigManager(ConfigManager* config);

    // Reads the latest fills without a new request (the area's refresh key, "刷新").
    void refresh();
    // Rebuilds the shown fills from the last answer and the filters.
    void updateTable();

    const std::vector<StockFillRecord>& shownRecords() const { return m_vShown; }
    TZTableView* tableView() const { return m_pTableView; }
    int rebuildCount() const { return m_nRebuilds; }

protected:
    void showEvent(QShowEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;

private:
    void buildForm();
    void setUpTable();
    void requestFills();
    ConfigManager* config() const;

    TZTableView* m_pTableView = nullptr;
    std::unique_ptr<OrderFilterBar> m_pFilters;
    DataManager* m_pDataManager = nullptr;
    EntrustNumbersSource m_windowEntrustSource;
    ConfigManager* m_pConfig = nullptr;
    std::vector<StockFillRecord> m_vShown;
    int m_nRebuilds = 0;
};
