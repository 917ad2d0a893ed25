#include "fundbasket/panes/bottomqueryarea.h"

#include "fundbasket/bridge/datamanager.h"
#include "fundbasket/panes/singletradepanel.h"
#include "fundbasket/query/tabbusinessquery.h"
#include "fundbasket/query/tabcancel.h"
#include "fundbasket/query/tabentrustquery.h"
#include "fundbasket/query/tabholdquery.h"
#include "fundbasket/query/tablogging.h"
#include "fundbasket/workers/tradeoperate.h"
#include "include/EtfTradeRecords.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <cstring>

static_assert(sizeof(TradeLogRecord) == sizeof(LogTabLine), "the log tab reads the worker's lines as they are");

BottomQueryArea::BottomQueryArea(QWidget* parent)
    : QWidget(parent)
{
    resize(558, 395);
    setMinimumHeight(300);
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pQueryTabs = new QTabWidget(this);
    m_pQueryTabs->setObjectName(QStringLiteral("tabWidget"));
    const char* titles[] = {"可撤单", "委托", "成交", "持仓", "日志"};
    for (int i = 0; i < 5; ++i) {
        QWidget* tab = i == 0   ? static_cast<QWidget*>(m_pCancelTab = new TabCancel(m_pQueryTabs))
                       : i == 1 ? static_cast<QWidget*>(m_pOrdersTab = new TabEntrustQuery(m_pQueryTabs))
                       : i == 2 ? static_cast<QWidget*>(m_pFillsTab = new TabBusinessQuery(m_pQueryTabs))
                       : i == 3 ? static_cast<QWidget*>(m_pHoldingsTab = new TabHoldQuery(m_pQueryTabs))
                       : i == 4 ? static_cast<QWidget*>(m_pLogTab = new TabLogging(m_pQueryTabs))
                                : new QWidget(m_pQueryTabs);
        tab->setObjectName(QStringLiteral("tab_%1").arg(i + 1));
        m_pQueryTabs->addTab(tab, QString::fromUtf8(titles[i]));
    }
    layout->addWidget(m_pQueryTabs, 1);
    m_pPanelTabs = new QTabWidget(this);
    m_pPanelTabs->setObjectName(QStringLiteral("tabWidget_2"));
    m_pPanelTabs->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_pPanelTabs->setMinimumWidth(290);
    const char* panelTitles[] = {"全部", "买入(F1)", "卖出(F2)"};
    for (int i = 0; i < 3; ++i) {
        m_pPanels[i] = new SingleTradePanel(m_pPanelTabs);
        m_pPanels[i]->setObjectName(QStringLiteral("tab_%1").arg(i + 7));
        m_pPanelTabs->addTab(m_pPanels[i], QString::fromUtf8(panelTitles[i]));
        m_pPanels[i]->setTradeType(i);
    }
    layout->addWidget(m_pPanelTabs);
    m_pQueryTabs->setCurrentIndex(0);
    m_pPanelTabs->setCurrentIndex(0);
}

BottomQueryArea::~BottomQueryArea() = default;

void BottomQueryArea::setDataManager(DataManager* dm)
{
    m_pCancelTab->setDataManager(dm);
    m_pOrdersTab->setDataManager(dm);
    m_pFillsTab->setDataManager(dm);
    m_pHoldingsTab->setDataManager(dm);
    m_pLogTab->setDataManager(dm);
    if (TradeOperate* trade = dm ? dm->tradeOperate() : nullptr) {
        // the log tab reads the window's own trade worker, the fills tab its orders of this window
        m_pLogTab->setLogSource([trade] {
            const std::vector<TradeLogRecord> lines = trade->logRecords();
            return QByteArray(reinterpret_cast<const char*>(lines.data()), int(lines.size() * sizeof(TradeLogRecord)));
        });
        m_pFillsTab->setWindowEntrustSource([trade] { return trade->windowEntrustNumbers(); });
    }
    for (int i = 0; i < 3; ++i)
        m_pPanels[i]->setDataManager(dm, i);
}

void BottomQueryArea::refreshCurrentTab()
{
    const int index = m_pQueryTabs->currentIndex();
    if (index >= 0 && index <= 4)
        ++m_nRefreshCount;
    if (index == 0)
        m_pCancelTab->refresh();
    else if (index == 1)
        m_pOrdersTab->refresh();
    else if (index == 2)
        m_pFillsTab->refresh();
    else if (index == 3)
        m_pHoldingsTab->refresh();
    else if (index == 4)
        m_pLogTab->refresh();
}

void BottomQueryArea::basketLocalTradeSlot(QString strArbPosIdentify, BasketBuySell basketBuySell)
{
    auto* tab = new QLabel(strArbPosIdentify, m_pQueryTabs);
    tab->setAlignment(Qt::AlignCenter);
    const QString caption = QString::fromUtf8(basketBuySell.name, int(strnlen(basketBuySell.name, sizeof basketBuySell.name)));
    m_pQueryTabs->setCurrentIndex(m_pQueryTabs->addTab(tab, caption));
    m_pQueryTabs->repaint();
}

void BottomQueryArea::updateStkCostData(CostRecord)
{
}

void BottomQueryArea::calCount()
{
    for (SingleTradePanel* panel : m_pPanels)
        panel->refreshAccountInfo();
}
