/*
 * Builds the lower pane and keeps its position tabs in step with the position manager. A basket
 * order arrives through basketLocalTradeSlot, which opens a view under a running number and files
 * it in three maps: number to view, id to number, id to last shown progress. A timer then fetches
 * the position list, matches records to tabs through these maps, rewrites titles and drops
 * complete positions. Query refreshes go to whichever fixed tab is in front. The message bridge is
 * handed over by setDataManager after construction, and the log and fills tabs get their sources
 * in the same call.
 */
#include "fundbasket/panes/bottomqueryarea.h"

#include "fundbasket/bridge/datamanager.h"
#include "fundbasket/panes/singletradepanel.h"
#include "fundbasket/query/tabbusinessquery.h"
#include "fundbasket/query/tabcancel.h"
#include "fundbasket/query/tabentrustquery.h"
#include "fundbasket/query/tabholdquery.h"
#include "fundbasket/query/tablogging.h"
#include "fundbasket/query/tz_qryposinfo.h"
#include "fundbasket/workers/settings/oemsetmanager.h"
#include "fundbasket/workers/tradeoperate.h"
#include "include/EtfTradeRecords.h"
#include "platform/portfoliostore/PositionManagerCalls.h"
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimerEvent>
#include <QVBoxLayout>
#include <cstdio>
#include <cstring>
#include <iterator>

// QByteArray carries the log lines as raw bytes from one record type to the other, so a size
// difference would shift each line after the first.
static_assert(sizeof(TradeLogRecord) == sizeof(LogTabLine), "the log tab reads the worker's lines as they are");

namespace {

const char* const kStyleSheet = "\n"
                                "/*刷新按钮*/\n"
                                "#btnFlush{ border:1px solid #E6ECF2; padding:2px; margin:0 0 2px 0; }\n"
                                "#btnFlush:hover{ background-color:rgb(180,215,243); }\n"
                                "#btnFlush:pressed{ background-color:rgb(128,188,235); }";

// A position complete: its orders are all filled.
constexpr double kComplete = 100.0;

} // namespace

// The panels get their trade type from their index: 0 for all, 1 for buy, 2 for sell. The same
// numbering serves the panel tabs, F1 and F2, and setDataManager.
BottomQueryArea::BottomQueryArea(QWidget* parent)
    : QWidget(parent), m_positionList(&TZ_COMPOS_GetAllArbPosInfoByType_1)
{
    buildForm();
    setAttribute(Qt::WA_StyledBackground);
    m_pPanelTabs->setCurrentIndex(0);
    for (int i = 0; i < 3; ++i)
        m_pPanels[i]->setTradeType(i);
    initTabs();
}

BottomQueryArea::~BottomQueryArea()
{
    // Deleting a view also takes it out of its Qt parent, so the tab widget does not delete it
    // again later. Views already dropped are no longer in the map.
    for (auto& entry : m_positionTabViews)
        delete entry.second;
    m_positionTabViews.clear();
    TZ_COMPOS_ReleasePtr(&m_pPositionRecords, 1);
}

void BottomQueryArea::buildForm()
{
    resize(558, 395);
    setMinimumHeight(300);
    setStyleSheet(QString::fromUtf8(kStyleSheet));
    auto* outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout"));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("scrollArea"));
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The contents grow with the area, and a horizontal bar appears once the query tabs and the
    // panels no longer fit side by side. There is no vertical bar, hence the minimum height above.
    scroll->setWidgetResizable(true);
    auto* contents = new QWidget;
    contents->setObjectName(QStringLiteral("scrollContents"));
    contents->setGeometry(0, 0, 556, 393);
    auto* layout = new QHBoxLayout(contents);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    m_pQueryTabs = new QTabWidget(contents);
    m_pQueryTabs->setObjectName(QStringLiteral("tabWidget"));
    m_pCancelTab = new TabCancel(m_pQueryTabs);
    m_pOrdersTab = new TabEntrustQuery(m_pQueryTabs);
    m_pFillsTab = new TabBusinessQuery(m_pQueryTabs);
    m_pHoldingsTab = new TabHoldQuery(m_pQueryTabs);
    m_pLogTab = new TabLogging(m_pQueryTabs);
    // The order here fixes the tab indexes 0 to 4 that refreshCurrentTab tests and LastQueryTab
    // ends. A new query tab needs a change in all three places.
    const std::pair<QWidget*, const char*> tabs[] = {
        {m_pCancelTab, "可撤单"}, {m_pOrdersTab, "委托"}, {m_pFillsTab, "成交"}, {m_pHoldingsTab, "持仓"}, {m_pLogTab, "日志"}};
    for (int i = 0; i < 5; ++i) {
        tabs[i].first->setObjectName(QStringLiteral("tab_%1").arg(i + 1));
        m_pQueryTabs->addTab(tabs[i].first, QString::fromUtf8(tabs[i].second));
    }
    // With stretch 1 against the panels' 0, the query tabs take the spare width.
    layout->addWidget(m_pQueryTabs, 1);

    m_pPanelTabs = new QTabWidget(contents);
    m_pPanelTabs->setObjectName(QStringLiteral("tabWidget_2"));
    m_pPanelTabs->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_pPanelTabs->setMinimumWidth(290);
    const char* panelTitles[] = {"全部", "买入(F1)", "卖出(F2)"};
    for (int i = 0; i < 3; ++i) {
        m_pPanels[i] = new SingleTradePanel(m_pPanelTabs);
        m_pPanels[i]->setObjectName(QStringLiteral("tab_%1").arg(i + 7));
        m_pPanelTabs->addTab(m_pPanels[i], QString::fromUtf8(panelTitles[i]));
    }
    layout->addWidget(m_pPanelTabs);
    scroll->setWidget(contents);
    outer->addWidget(scroll);
    setTabOrder(scroll, m_pQueryTabs);
    setTabOrder(m_pQueryTabs, m_pPanelTabs);
    m_pQueryTabs->setCurrentIndex(LastQueryTab);
}

void BottomQueryArea::initTabs()
{
    m_pQueryTabs->setCurrentIndex(0);
    m_pQueryTabs->setAttribute(Qt::WA_StyledBackground);
    m_pFlushButton = new QPushButton(QStringLiteral("刷新(F5)"), m_pQueryTabs);
    m_pFlushButton->setObjectName(QStringLiteral("btnFlush"));
    m_pFlushButton->setShortcut(QKeySequence(Qt::Key_F5));
    m_pQueryTabs->setCornerWidget(m_pFlushButton, Qt::TopRightCorner);
    connect(m_pFlushButton, &QPushButton::clicked, this, &BottomQueryArea::refreshCurrentTab);
    connect(m_pQueryTabs, &QTabWidget::currentChanged, this, [this](int index) { m_nCurrentIndex = index; });
    // Set by hand because the tab was switched to 0 before currentChanged was connected. From here
    // on the lambda keeps the index current.
    m_nCurrentIndex = 0;
    setFocusPolicy(Qt::StrongFocus);
    m_positionTimer.start(PositionUpdateMs, this);
    // Numbering goes on from 4, so the first position tab gets number 5.
    m_nPositionTabCounter = LastQueryTab;
}

void BottomQueryArea::setDataManager(DataManager* dm)
{
    m_pCancelTab->setDataManager(dm);
    m_pOrdersTab->setDataManager(dm);
    m_pFillsTab->setDataManager(dm);
    m_pHoldingsTab->setDataManager(dm);
    m_pLogTab->setDataManager(dm);
    // With a null bridge or no trade worker, the tabs keep the sources they had. The lambdas hold
    // the plain worker pointer, so the worker must live as long as the tabs may call them.
    if (TradeOperate* trade = dm ? dm->tradeOperate() : nullptr) {
        // the log tab reads the window's own trade worker, the fills tab its orders of this window
        m_pLogTab->setLogSource([trade] {
            // two windows log alike: each line says which window's ETF it came from
            const std::vector<TradeLogRecord> lines = trade->taggedLogRecords();
            // This constructor copies the bytes, so the array stays valid after the local vector
            // is gone.
            return QByteArray(reinterpret_cast<const char*>(lines.data()), int(lines.size() * sizeof(TradeLogRecord)));
        });
        m_pFillsTab->setWindowEntrustSource([trade] { return trade->windowEntrustNumbers(); });
    }
    for (int i = 0; i < 3; ++i)
        m_pPanels[i]->setDataManager(dm, i);
}

void BottomQueryArea::refreshCurrentTab()
{
    // A position tab has index 5 or more: it is neither counted nor refreshed.
    const int index = m_pQueryTabs->currentIndex();
    if (index >= 0 && index <= LastQueryTab)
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

void BottomQueryArea::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1)
        m_pPanelTabs->setCurrentIndex(1);
    else if (event->key() == Qt::Key_F2)
        m_pPanelTabs->setCurrentIndex(2);
    // The base class ignores the key, so the event goes on to the parent widget even after F1 or
    // F2 switched the panel.
    QWidget::keyPressEvent(event);
}

void BottomQueryArea::calCount()
{
    for (SingleTradePanel* panel : m_pPanels)
        panel->refreshAccountInfo();
}

void BottomQueryArea::updateStkCostData(CostRecord)
{
}

TZ_QryPosInfo* BottomQueryArea::positionTab(int number) const
{
    const auto found = m_positionTabViews.find(number);
    return found == m_positionTabViews.end() ? nullptr : found->second;
}

void BottomQueryArea::basketLocalTradeSlot(QString strArbPosIdentify, BasketBuySell basketBuySell)
{
    auto* view = new TZ_QryPosInfo(this);
    // Numbers are not reused, so they drift from tab indexes: open 5 and 6, close 5, and number 6
    // sits at index 5. That is why indexOf looks up a view's place each time.
    const int number = ++m_nPositionTabCounter;
    connect(view, &TZ_QryPosInfo::currentLabelClose, this, &BottomQueryArea::closeCurrentPositionTab);
    const QByteArray id = strArbPosIdentify.toUtf8();
    view->setPosition(id.constData());
    // The name may fill its whole array without a terminator, so strnlen bounds the read.
    const QString caption = QString::fromUtf8(basketBuySell.name, int(strnlen(basketBuySell.name, sizeof basketBuySell.name)));
    m_pQueryTabs->setCurrentIndex(m_pQueryTabs->addTab(view, caption));
    m_pQueryTabs->repaint();
    m_positionTabViews[number] = view;
    // a second tab of the same position is not followed: the id keeps its first tab
    m_positionTabNumbers.emplace(id.toStdString(), number);
    // Starting at 0.0 leaves the plain caption in place until the position reports a progress
    // other than zero.
    m_positionTabProgress.emplace(id.toStdString(), 0.0);
}

void BottomQueryArea::dropPositionTab(std::map<int, TZ_QryPosInfo*>::iterator entry)
{
    // The view is copied out first because the erase makes the iterator invalid. removeTab takes
    // the page off without destroying it, so the view still needs hiding and deleteLater.
    TZ_QryPosInfo* view = entry->second;
    m_positionTabViews.erase(entry);
    const int index = m_pQueryTabs->indexOf(view);
    if (index >= 0)
        m_pQueryTabs->removeTab(index);
    view->hide();
    view->deleteLater();
}

void BottomQueryArea::closeCurrentPositionTab()
{
    if (m_nCurrentIndex <= LastQueryTab)
        return;
    // Fetched before any tab is dropped: removing the tab changes the current index, and
    // m_nCurrentIndex with it.
    QWidget* shown = m_pQueryTabs->widget(m_nCurrentIndex);
    for (auto entry = m_positionTabViews.begin(); entry != m_positionTabViews.end();) {
        // Taken before the drop, which erases the entry and would leave nothing to step on from.
        auto next = std::next(entry);
        if (entry->second == shown)
            dropPositionTab(entry);
        entry = next;
    }
}

void BottomQueryArea::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_positionTimer.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    // While the area is hidden the timer keeps running without a query; the titles catch up at the
    // first tick after it is shown.
    if (isVisible())
        updatePositionTabs();
}

void BottomQueryArea::updatePositionTabs()
{
    // The previous array is given back before the pointer is overwritten. If the query then fails
    // or finds no position, the titles stay as they are.
    TZ_COMPOS_ReleasePtr(&m_pPositionRecords, 1);
    m_nPositionCount = 0;
    if (!m_positionList(OemSetManager::etfTransactionId(), 0, &m_pPositionRecords, &m_nPositionCount)
        || !m_pPositionRecords || m_nPositionCount <= 0)
        return;
    for (int i = 0; i < m_nPositionCount; ++i) {
        ArbPositionRecord record;
        // The list comes as a plain char array, so each record is copied out at its byte offset
        // instead of being read through a cast pointer of unknown alignment.
        std::memcpy(&record, m_pPositionRecords + std::size_t(i) * sizeof record, sizeof record);
        const std::string id(record.id, strnlen(record.id, sizeof record.id));
        const auto number = m_positionTabNumbers.find(id);
        if (number == m_positionTabNumbers.end())
            continue;
        const auto view = m_positionTabViews.find(number->second);
        // A tab the user closed leaves its id in the number map but has no view, so its record is
        // skipped.
        if (view == m_positionTabViews.end())
            continue;
        const int index = m_pQueryTabs->indexOf(view->second);
        const auto stored = m_positionTabProgress.find(id);
        // The title is rewritten when the progress differs from the one last shown. With 33.333 a
        // tab named "X-12.50%" is cut at the first dash to "X" and becomes "X-33.33%".
        if (stored != m_positionTabProgress.end() && record.openProgress != stored->second) {
            char percent[23];
            std::snprintf(percent, sizeof percent, "%.2f%%", record.openProgress);
            QString title = m_pQueryTabs->tabText(index);
            const int dash = title.indexOf(QLatin1Char('-'));
            if (dash >= 0)
                title.truncate(dash);
            m_pQueryTabs->setTabText(index, title + QLatin1Char('-') + QString::fromLatin1(percent));
            stored->second = record.openProgress;
        }
        // a tab whose prompt box runs is closed at a later tick: the box's action works on it
        if (record.openProgress == kComplete && number->second > LastQueryTab && !view->second->isBoxOpen())
            dropPositionTab(view);
    }
    m_pQueryTabs->repaint();
}
