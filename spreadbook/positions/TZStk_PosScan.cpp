/*
 * Shows the stored positions of one type in a table and passes the user's choices to the main
 * window as messages. A one-second timer drives reload, which releases the previous record array,
 * queries a new one, gives it to the model and puts the highlight back on the remembered id. A row
 * the user highlights is sent as an id and a double click is posted as a copy of the record, while
 * a delete goes to the store first and is announced afterwards.
 */
#include "spreadbook/positions/TZStk_PosScan.h"

#include "deskwidgets/MessageBoxFunctions.h"
#include "deskwidgets/record/TcTableView.h"
#include "platform/baseutil/CTZCore_SearchAndSort.h"
#include "platform/portfoliostore/PositionManagerCalls.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WindowMessages.h"
#include "spreadbook/common/CombConstants.h"
#include "spreadbook/common/CombMessages.h"
#include "spreadbook/common/CombModule.h"
#include "spreadbook/common/TZ_QListView.h"
#include "viewkit/table/BaseTableProxy.h"
#include <QAction>
#include <QItemSelectionModel>
#include <QScopedValueRollback>
#include <QMenu>
#include <QTimerEvent>
#include <QVBoxLayout>
#include <cstring>

namespace comb {

namespace {

// The stride of the record array; the sorter and the model both get it, so they agree on where a
// row begins.
constexpr int kRecordSize = int(sizeof(ArbPositionRecord));
constexpr int kRight = Qt::AlignRight | Qt::AlignVCenter;
constexpr int kCentre = Qt::AlignCenter;

// The fourth and fifth values are a field's byte offset and length in ArbPositionRecord: the name
// takes 32 bytes from 32, so it ends at 63. They are plain numbers the compiler can't check, so a
// change to the record's layout has to be repeated here.
QList<TcColumnSetItem> positionColumns()
{
    return {
        {QStringLiteral("序号"), 45, kRight, 0, 0, Tc_RowNumber},
        {QStringLiteral("头寸标识"), 100, kCentre, 0, 32, Tc_Text},
        {QStringLiteral("头寸名称"), 100, kCentre, 32, 32, Tc_Text},
        {QStringLiteral("状态"), 90, kCentre, 312, 4, Tc_Int},
        {QStringLiteral("目标规模"), 100, kCentre, 100, 8, Tc_Double},
        {QStringLiteral("已成交金额"), 100, kCentre, 116, 8, Tc_Double},
        {QStringLiteral("开仓进度(%)"), 80, kCentre, 148, 8, Tc_Double | Tc_ProgressBar},
        {QStringLiteral("平仓进度(%)"), 80, kCentre, 156, 8, Tc_Double | Tc_ProgressBar},
        {QStringLiteral("浮动盈亏"), 100, kRight, 140, 8, Tc_Double},
        {QStringLiteral("开仓时间"), 160, kCentre, 196, 32, Tc_Text},
        {QStringLiteral("平仓时间"), 160, kCentre, 228, 32, Tc_Text},
        {QStringLiteral("头寸建立时间"), 160, kCentre, 164, 32, Tc_Text},
    };
}

} // namespace

TZStk_PosScan::TZStk_PosScan(QWidget* parent) : QWidget(parent), m_view(new TcTableView(this))
{
    setObjectName("TZStk_PosScan");
    resize(657, 314);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName("verticalLayout");
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view->setObjectName("tabPosScan");
    layout->addWidget(m_view);
    m_model = new TZ_QListView(m_view);
    // Has to come before the selection model is connected below, since a Qt view gets a new
    // selection model when its model is set.
    m_view->setTcTableModel(m_model);
    m_model->setTableKind(TZ_QListView::KindPosition);
    m_model->setTcItemSize(kRecordSize);
    m_view->setTcColumnSet(positionColumns());
    m_view->sortByColumn(0, Qt::AscendingOrder);

    auto* menu = new QMenu(m_view);
    connect(menu->addAction(QStringLiteral("删除")), &QAction::triggered, this, [this] { deleteSelected(); });
    connect(menu->addAction(QStringLiteral("删除全部")), &QAction::triggered, this, [this] { deleteAll(); });
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("刷新")), &QAction::triggered, this, [this] { refresh(); });
    connect(menu->addAction(QStringLiteral("复制")), &QAction::triggered, this,
            [this] { m_view->copyAllDataToClipboard(QModelIndex(), QModelIndex()); });
    m_view->setContextMenu(menu);
    connect(m_view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) { activateRow(index); });
    // a row the user highlights (click or keys) is the one the query tabs show
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (!m_quiet && current.isValid())
                    announceRow(current);
            });
    // The first tick comes a second after construction; until then the list is empty unless
    // refresh or reload is called.
    m_timer.start(1000, this);
}

TZStk_PosScan::~TZStk_PosScan()
{
    TZ_COMPOS_ReleasePtr(&m_records, 1);
}

void TZStk_PosScan::refresh()
{
    m_model->clearModelData();
    reload();
    m_view->viewport()->update();
}

void TZStk_PosScan::reload()
{
    TZ_COMPOS_ReleasePtr(&m_records, 1);
    // The old count belonged to the array just released; while it is 0, modelRowOf turns down
    // every row.
    m_count = 0;
    if (TZ_COMPOS_GetAllArbPosInfoByType_1(ARB_POS_TYPE, 0, &m_records, &m_count)) {
        // Sorts the array in place before the model receives it, so model row numbers already
        // follow the sorted order.
        if (m_records && m_count > 0)
            CombModule::sorter().TZ_qSort(m_records, m_count, kRecordSize, 14, 0, 0);
        bool changed = false;
        {
            // the reset puts the highlight back on a row number; it is moved to its position below
            const QScopedValueRollback<bool> quiet(m_quiet, true);
            changed = m_model->setByteData(m_records, m_count);
        }
        // an empty list that stays empty has nothing to show again
        if (changed) {
            applyHighlight();
            m_view->viewport()->update();
        }
        return;
    }
    m_count = 0;
    // one retry while rows were shown; the model is cleared first, so a second failure ends here
    if (m_model->rowCount() > 0)
        refresh();
    m_model->clearModelData();
}

void TZStk_PosScan::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timer.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    // A hidden list leaves the store alone. m_busy drops a tick that arrives while an earlier one
    // is still inside reload, which would otherwise release the array in use.
    if (!isVisible() || m_busy)
        return;
    m_busy = true;
    reload();
    m_busy = false;
}

// Turns a view index into a row of the record array, or -1. Both the count and the model's rows
// bound it, as the two can differ for a moment: with m_count 3, row 3 gives -1 even if the model
// still has it.
int TZStk_PosScan::modelRowOf(const QModelIndex& viewIndex) const
{
    const QModelIndex index = m_view->modelDataIndex(viewIndex);
    if (!index.isValid() || index.row() < 0 || index.row() >= m_count || index.row() >= m_model->rowCount())
        return -1;
    return index.row();
}

void TZStk_PosScan::activateRow(const QModelIndex& viewIndex)
{
    const int row = modelRowOf(viewIndex);
    if (row < 0)
        return;
    // the next reload replaces the buffer: the message carries its own copy of the record
    ArbPositionRecord record;
    std::memcpy(&record, m_model->getItemData(row), sizeof record);
    CombModule::postRecordCopy(WM_COMB_POS_ACTIVATED, record);
}

void TZStk_PosScan::announceRow(const QModelIndex& viewIndex)
{
    const int row = modelRowOf(viewIndex);
    if (row < 0)
        return;
    // The id is the text at the start of the record, cut at 31 bytes so that a field without a
    // terminator is not read past its end.
    const QByteArray id(m_model->getItemData(row), int(strnlen(m_model->getItemData(row), 31)));
    if (id == m_highlighted)
        return;
    // Remembered before the send, so the same row coming up again during the call stops at the
    // comparison above.
    m_highlighted = id;
    // SendMessage returns only after the message is handled, so the pointer into the local id
    // stays valid throughout, even if m_highlighted is replaced meanwhile. A receiver that needs
    // the id longer has to copy it.
    SendMessage(CombModule::mainWindow(), WM_COMB_POS_SELECTED, reinterpret_cast<WPARAM>(id.constData()), 0);
}

void TZStk_PosScan::highlightPosition(const char* positionId)
{
    m_highlighted = positionId ? QByteArray(positionId, int(strnlen(positionId, 31))) : QByteArray();
    applyHighlight();
}

void TZStk_PosScan::applyHighlight()
{
    const QScopedValueRollback<bool> quiet(m_quiet, true);
    // Looks the position up by id because its row number can change with each reload. An empty id
    // skips the loop and goes straight to clearing the selection.
    for (int row = 0; !m_highlighted.isEmpty() && row < m_model->rowCount(); ++row) {
        const char* record = m_model->getItemData(row);
        if (record && QByteArray(record, int(strnlen(record, 31))) == m_highlighted) {
            // The model row is mapped through the proxy, since sorting in the view may show it at
            // another place.
            const QModelIndex viewIndex = m_view->getTableProxy()->mapFromSource(m_model->index(row, 1));
            m_view->setCurrentIndex(viewIndex);
            m_view->selectRow(viewIndex.row());
            return;
        }
    }
    // m_highlighted is kept when its row is not found, so the highlight returns if a later reload
    // brings the position back.
    m_view->clearSelection();
    m_view->setCurrentIndex(QModelIndex());
}

bool TZStk_PosScan::ask(const QString& text, const QSize& size)
{
    return OnMessageBoxWnd(this, QStringLiteral("提示"), text, size, QRect(25, 0, 25, 0), QColor(240, 240, 240));
}

// Only the count is wanted, so the records are released at once, whatever the query returned. A
// failed query counts as 0 and adds no note to the question.
int TZStk_PosScan::pendingOrders(const std::string& positionId)
{
    char* records = nullptr;
    int count = 0;
    const bool ok = TZ_COMPOS_GetAllComTradeCancelInfo_1(ARB_POS_TYPE, positionId, &records, &count);
    TZ_COMPOS_ReleasePtr(&records, 1);
    return ok && count > 0 ? count : 0;
}

// Deleting forgets the position, not its orders: those still resting stay at the broker and
// are then followed in the account's own order tabs only. The question says so first.
QString TZStk_PosScan::pendingNote(int orders)
{
    return orders > 0 ? QStringLiteral("尚有%1笔委托未完成，删除后这些委托仍在柜台，不再随头寸跟踪。<br>").arg(orders)
                      : QString();
}

void TZStk_PosScan::deleteSelected()
{
    const int row = modelRowOf(m_view->currentIndex());
    if (row < 0)
        return;
    // copied before asking: a reload while the box is open replaces the records
    char positionId[64] = {};
    // At most 31 characters go into a zeroed buffer of 64, so the text is terminated even when the
    // id fills its field.
    std::strncpy(positionId, m_model->getItemData(row), 31);
    const QString note = pendingNote(pendingOrders(positionId));
    if (!ask(note + QStringLiteral("是否删除头寸: %1？").arg(win32::fromGbk(positionId)),
             note.isEmpty() ? QSize(250, 150) : QSize(380, 170)))
        return;
    if (!TZ_COMPOS_DeleteArbPosByIdentify(ARB_POS_TYPE, positionId)) {
        ask(QStringLiteral("删除该头寸失败"));
        return;
    }
    // Sent, not posted, because the id lives on this stack frame. A first parameter of 0 means one
    // position, named by the second.
    SendMessage(CombModule::mainWindow(), WM_COMB_POS_DELETED, 0, reinterpret_cast<LPARAM>(positionId));
    refresh();
}

// The loop only adds up open orders for the question: positions with 2 and 3 give one note saying
// 5. The delete itself is given the type, not the listed ids.
void TZStk_PosScan::deleteAll()
{
    int orders = 0;
    for (int row = 0; row < m_count && row < m_model->rowCount(); ++row) {
        const char* record = m_model->getItemData(row);
        orders += pendingOrders(std::string(record, strnlen(record, 31)));
    }
    const QString note = pendingNote(orders);
    if (!ask(note + QStringLiteral("是否删除全部头寸？"), note.isEmpty() ? QSize(250, 150) : QSize(380, 170)))
        return;
    if (!TZ_COMPOS_DeleteAllArbPosByType(ARB_POS_TYPE, 0)) {
        ask(QStringLiteral("删除全部头寸失败！"));
        return;
    }
    // Carries 1 for all and no pointer, so it can be posted and handled after this function has
    // returned.
    PostMessage(CombModule::mainWindow(), WM_COMB_POS_DELETED, 1, 0);
    m_model->clearModelData();
    reload();
    m_view->viewport()->update();
}

} // namespace comb
