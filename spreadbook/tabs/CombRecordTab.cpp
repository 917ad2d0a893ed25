/*
 * Shows one position's records in a table and keeps them current by polling. Setting a position,
 * refreshing, showing the tab and the timer all end in loadRecords, which releases the previous
 * array, runs the query of m_kind and gives the result to the model. m_positionId decides whether
 * there is anything to query, and m_records holds the one array that must be released.
 */
#include "spreadbook/tabs/CombRecordTab.h"

#include "deskwidgets/record/TcTableView.h"
#include "platform/portfoliostore/PositionManagerCalls.h"
#include "spreadbook/common/CombConstants.h"
#include "spreadbook/common/TZ_QListView.h"
#include <QAction>
#include <QMenu>
#include <QTimerEvent>
#include <QVBoxLayout>
#include <cstring>

namespace comb {

// The kind is copied into m_kind, so the caller may pass a temporary.
CombRecordTab::CombRecordTab(const CombRecordTabKind& kind, QWidget* parent)
    : CombQueryTab(parent), m_kind(kind), m_view(new TcTableView(this))
{
    setObjectName(QString::fromLatin1(kind.className));
    setWindowTitle(QString::fromLatin1(kind.className));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName("verticalLayout");
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view->setObjectName(QString::fromLatin1(kind.viewName));
    layout->addWidget(m_view);

    m_model = new TZ_QListView(m_view);
    m_view->setTcTableModel(m_model);
    m_model->setTableKind(kind.tableKind);
    m_model->setTcItemSize(kind.recordSize);
    m_view->setTcColumnSet(kind.columns);
    // column 0 is the row number: ascending keeps the position manager's order
    m_view->sortByColumn(0, Qt::AscendingOrder);

    auto* menu = new QMenu(m_view);
    connect(menu->addAction(QStringLiteral("刷新")), &QAction::triggered, this, [this] { refresh(); });
    connect(menu->addAction(QStringLiteral("复制")), &QAction::triggered, this,
            [this] { m_view->copyAllDataToClipboard(QModelIndex(), QModelIndex()); });
    m_view->setContextMenu(menu);
    m_timer.start(PollMs, this);
}

CombRecordTab::~CombRecordTab()
{
    // Gives back the array of the last query, which loadRecords leaves held.
    TZ_COMPOS_ReleasePtr(&m_records, 1);
}

void CombRecordTab::setPosition(const char* positionId)
{
    // Zeroing all 64 bytes and copying at most 63 keeps the id terminated: of a 70-character id
    // the first 63 remain.
    std::memset(m_positionId, 0, sizeof m_positionId);
    if (positionId && positionId[0] != '\0')
        std::memcpy(m_positionId, positionId, strnlen(positionId, sizeof m_positionId - 1));
    loadRecords();
}

void CombRecordTab::refresh()
{
    // The table is emptied first, so old rows do not stay up while the query runs; a poll skips
    // this step.
    m_model->clearModelData();
    loadRecords();
}

void CombRecordTab::loadRecords()
{
    // Without an id no query is made, and the array held so far stays until the next load or the
    // destructor.
    if (m_positionId[0] == '\0') {
        m_model->clearModelData();
        return;
    }
    TZ_COMPOS_ReleasePtr(&m_records, 1);
    m_count = 0;
    // A failed query, a null array and a count of 0 all end the same way, with an empty table.
    if (m_kind.query(ARB_POS_TYPE, std::string(m_positionId), &m_records, &m_count) && m_records && m_count > 0) {
        m_model->setByteData(m_records, m_count);
        update();
        return;
    }
    m_model->clearModelData();
}

void CombRecordTab::showEvent(QShowEvent* event)
{
    CombQueryTab::showEvent(event);
    // Loading at once spares the user a wait of up to 2000 ms for the next tick.
    loadRecords();
}

void CombRecordTab::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timer.timerId()) {
        CombQueryTab::timerEvent(event);
        return;
    }
    // only the shown tab polls; selecting a position loads every tab at once anyway
    if (!isVisible() || m_busy)
        return;
    // If the query let events through, a second tick could otherwise release m_records while this
    // load is still using it.
    m_busy = true;
    loadRecords();
    m_busy = false;
}

} // namespace comb
