#pragma once

#include "fundbasket/common/etfrecords.h"
#include <QBasicTimer>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <string>

class DataManager;
class QPushButton;
class QTabWidget;
class SingleTradePanel;
class TabBusinessQuery;
class TabCancel;
class TabEntrustQuery;
class TabHoldQuery;
class TabLogging;
class TZ_QryPosInfo;

// The lower pane of the module window: the query tabs (cancellable orders, orders, fills,
// holdings, log, and one tab per combination position a basket order opened) beside the
// three order panels. Every 2 seconds while shown it writes each position's opening progress
// into its tab title and closes the tab of a complete position.
class BottomQueryArea : public QWidget
{
    Q_OBJECT

public:
    static constexpr int PositionUpdateMs = 2000;
    // Tabs 0 to 4 are the query tabs; position tabs are numbered on from here.
    static constexpr int LastQueryTab = 4;

    // The position manager's list of the module's positions; the real call unless replaced.
    using PositionList = std::function<bool(const std::string& key, int kind, char** records, int* count)>;

    explicit BottomQueryArea(QWidget* parent = nullptr);
    ~BottomQueryArea() override;

    // Hands the message bridge to the query tabs, then to the order panels 0, 1 and 2.
    void setDataManager(DataManager* dm);
    SingleTradePanel* orderPanel1() const { return m_pPanels[0]; }
    SingleTradePanel* orderPanel2() const { return m_pPanels[1]; }
    SingleTradePanel* orderPanel3() const { return m_pPanels[2]; }
    QTabWidget* queryTabs() const { return m_pQueryTabs; }
    QTabWidget* panelTabs() const { return m_pPanelTabs; }
    TabCancel* cancelTab() const { return m_pCancelTab; }
    TabEntrustQuery* ordersTab() const { return m_pOrdersTab; }
    TabHoldQuery* holdingsTab() const { return m_pHoldingsTab; }
    TabBusinessQuery* fillsTab() const { return m_pFillsTab; }
    TabLogging* logTab() const { return m_pLogTab; }
    // Refreshes the visible query tab (0 to 4); a position tab is not refreshed.
    void refreshCurrentTab();
    // How often a query tab was refreshed (the query tabs count their own requests later).
    int refreshCount() const { return m_nRefreshCount; }

    // The view of an open position tab by its number, else null.
    TZ_QryPosInfo* positionTab(int number) const;
    // The number the last opened position tab got (4 before the first).
    int lastPositionTabNumber() const { return m_nPositionTabCounter; }
    // One update of the position tabs, as the timer runs it while the area is shown.
    void updatePositionTabs();
    void setPositionListCall(PositionList call) { m_positionList = std::move(call); }
    int positionTimerId() const { return m_positionTimer.timerId(); }

public slots:
    // Opens a position tab for the combination position, titled by the record's caption.
    void basketLocalTradeSlot(QString strArbPosIdentify, BasketBuySell basketBuySell);
    // The order panels recompute their account figures.
    void calCount();
    // Cost records of basket and ETF sells: the area shows none.
    void updateStkCostData(CostRecord costRecodeData);

protected:
    void timerEvent(QTimerEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildForm();
    void initTabs();
    void closeCurrentPositionTab();
    // Takes the tab off the tab widget and destroys its view once control is back in the
    // event loop: the view may be inside one of its own handlers.
    void dropPositionTab(std::map<int, TZ_QryPosInfo*>::iterator entry);

    QTabWidget* m_pQueryTabs = nullptr;
    QTabWidget* m_pPanelTabs = nullptr;
    QPushButton* m_pFlushButton = nullptr;
    SingleTradePanel* m_pPanels[3] = {};
    TabCancel* m_pCancelTab = nullptr;
    TabEntrustQuery* m_pOrdersTab = nullptr;
    TabHoldQuery* m_pHoldingsTab = nullptr;
    TabBusinessQuery* m_pFillsTab = nullptr;
    TabLogging* m_pLogTab = nullptr;
    QBasicTimer m_positionTimer;
    char* m_pPositionRecords = nullptr;   // the position manager's array, released before each query
    int m_nPositionCount = 0;
    std::map<int, TZ_QryPosInfo*> m_positionTabViews;     // tab number -> view
    std::map<std::string, int> m_positionTabNumbers;      // position id -> number of its first tab
    std::map<std::string, double> m_positionTabProgress;  // position id -> progress in its title
    int m_nCurrentIndex = 0;
    int m_nPositionTabCounter = LastQueryTab;
    PositionList m_positionList;
    int m_nRefreshCount = 0;
};
