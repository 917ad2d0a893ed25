#pragma once

#include "fundbasket/common/etfrecords.h"
#include <QString>
#include <QWidget>

class DataManager;
class QTabWidget;
class SingleTradePanel;
class TabBusinessQuery;
class TabCancel;
class TabEntrustQuery;
class TabHoldQuery;
class TabLogging;

// The lower pane of the module window: the query tabs (cancellable orders, orders, fills,
// holdings, log, and one tab per combination position a basket order opened) beside the
// three order panels. This holds what the main widget wires; the query side fills the tabs.
class BottomQueryArea : public QWidget
{
    Q_OBJECT

public:
    explicit BottomQueryArea(QWidget* parent = nullptr);
    ~BottomQueryArea() override;

    // Hands the message bridge to the query tabs, then to the order panels 0, 1 and 2.
    void setDataManager(DataManager* dm);
    SingleTradePanel* orderPanel1() const { return m_pPanels[0]; }
    SingleTradePanel* orderPanel2() const { return m_pPanels[1]; }
    SingleTradePanel* orderPanel3() const { return m_pPanels[2]; }
    QTabWidget* queryTabs() const { return m_pQueryTabs; }
    TabCancel* cancelTab() const { return m_pCancelTab; }
    TabEntrustQuery* ordersTab() const { return m_pOrdersTab; }
    TabHoldQuery* holdingsTab() const { return m_pHoldingsTab; }
    TabBusinessQuery* fillsTab() const { return m_pFillsTab; }
    TabLogging* logTab() const { return m_pLogTab; }
    // Refreshes the visible query tab (0 to 4); other tabs are not refreshed.
    void refreshCurrentTab();
    // How often a query tab was refreshed (the query tabs count their own requests later).
    int refreshCount() const { return m_nRefreshCount; }

public slots:
    // Opens a query tab for the combination position, titled by the record's caption.
    void basketLocalTradeSlot(QString strArbPosIdentify, BasketBuySell basketBuySell);
    // The order panels recompute their account figures.
    void calCount();
    // Cost records of basket and ETF sells: the area shows none.
    void updateStkCostData(CostRecord costRecodeData);

private:
    QTabWidget* m_pQueryTabs = nullptr;
    QTabWidget* m_pPanelTabs = nullptr;
    SingleTradePanel* m_pPanels[3] = {};
    TabCancel* m_pCancelTab = nullptr;
    TabEntrustQuery* m_pOrdersTab = nullptr;
    TabHoldQuery* m_pHoldingsTab = nullptr;
    TabBusinessQuery* m_pFillsTab = nullptr;
    TabLogging* m_pLogTab = nullptr;
    int m_nRefreshCount = 0;
};
