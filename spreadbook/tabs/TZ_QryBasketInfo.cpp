/*
 * Shows the priced items of a basket in a table and tells the main window by message when an
 * item's check mark changes. setSamples keeps a copy of the items in m_items and loads the model
 * from it if the tab is visible. refresh rebuilds the model from that same copy, and showEvent
 * calls it to show what arrived while the tab was hidden. A click on a check cell and a press on
 * the check header both end in sendToggled, which reads the record and its mark from the model.
 */
#include "spreadbook/tabs/TZ_QryBasketInfo.h"

#include "deskwidgets/record/TcTableView.h"
#include "platform/win32/WindowMessages.h"
#include "spreadbook/common/CombMessages.h"
#include "spreadbook/common/CombModule.h"
#include "spreadbook/common/TZ_QListView.h"
#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QVBoxLayout>

namespace comb {

namespace {

constexpr int kRight = Qt::AlignRight | Qt::AlignVCenter;
constexpr int kCentre = Qt::AlignCenter;
constexpr int kCheckColumn = 0;
// Index into sampleColumns, counted from 0: moving columns there means changing this and
// kCheckColumn too.
constexpr int kCodeColumn = 2;

QList<TcColumnSetItem> sampleColumns()
{
    // The numbers before the cell type are the byte offset and length in BasketItemRecord: the
    // code takes bytes 4 to 27, so the name starts at 28. Display order need not follow record
    // order.
    return {
        {QStringLiteral("不交易"), 45, kRight, 0, 0, Tc_Check},
        {QStringLiteral("序"), 30, kCentre, 0, 0, Tc_RowNumber},
        {QStringLiteral("代码"), 70, kCentre, 4, 24, Tc_Text},
        {QStringLiteral("名称"), 80, kCentre, 28, 40, Tc_Text},
        {QStringLiteral("样本数量"), 80, kCentre, 72, 8, Tc_Int64},
        {QStringLiteral("状态"), 60, kCentre, 80, 4, Tc_Int},
        {QStringLiteral("涨幅"), 70, kCentre, 84, 8, Tc_Double},
        {QStringLiteral("现价"), 70, kRight, 92, 8, Tc_Price},
        {QStringLiteral("委托方式"), 80, kRight, 100, 4, Tc_TradeType},
        {QStringLiteral("取价"), 80, kRight, 104, 4, Tc_Int},
        {QStringLiteral("委托价格"), 80, kRight, 116, 8, Tc_Price},
        {QStringLiteral("委托数量"), 90, kRight, 124, 8, Tc_Int64},
        {QStringLiteral("委托总市值"), 90, kRight, 108, 8, Tc_Double},
        {QStringLiteral("持股数量"), 90, kRight, 132, 8, Tc_Int64},
        {QStringLiteral("可卖/可平数"), 90, kRight, 140, 8, Tc_Int64},
    };
}

} // namespace

TZ_QryBasketInfo::TZ_QryBasketInfo(QWidget* parent) : CombQueryTab(parent), m_view(new TcTableView(this))
{
    setObjectName("TZ_QryBasketInfo");
    resize(623, 304);
    setStyleSheet(QString());
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName("verticalLayout");
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view->setObjectName("tableViewBasketInfo");
    layout->addWidget(m_view);
    m_model = new TZ_QListView(m_view);
    m_view->setTcTableModel(m_model);
    m_model->setTableKind(TZ_QListView::KindBasketItem);
    m_model->setCheckCompareColumn(kCodeColumn);
    m_model->setTcItemSize(int(sizeof(BasketItemRecord)));
    // each cell shows its own field: a repricing reports and repaints the cells it moved, not
    // all of them
    m_model->setReportsChangedCells(true);
    m_view->setRepaintsChangedCellsOnly(true);
    m_view->setTcColumnSet(sampleColumns());
    m_view->sortByColumn(1, Qt::AscendingOrder);

    auto* menu = new QMenu(m_view);
    connect(menu->addAction(QStringLiteral("刷新")), &QAction::triggered, this, [this] { refresh(); });
    connect(menu->addAction(QStringLiteral("复制")), &QAction::triggered, this,
            [this] { m_view->copyAllDataToClipboard(QModelIndex(), QModelIndex()); });
    m_view->setContextMenu(menu);
    connect(m_view, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) { onCellClicked(index); });
    // made after the view's own connection in the column set: the marks are inverted already
    connect(m_view->horizontalHeader(), &QHeaderView::sectionPressed, this,
            [this](int section) { onHeaderPressed(section); });
}

void TZ_QryBasketInfo::setSamples(const std::vector<BasketItemRecord>& items)
{
    // The argument must not be the vector that samples() returns: this clear would empty it before
    // it is read.
    m_items.clear();
    if (items.empty()) {
        // the basket trade tab sends its basket every 3 s, an empty one while none is chosen:
        // an empty table has nothing to draw again
        if (m_model->rowCount() == 0)
            return;
        m_model->clearModelData();
        m_view->viewport()->update();
        return;
    }
    m_items = items;
    // Fills the order value in the kept copy, not in the caller's items. A quantity of 100 at a
    // stored price of 123400 gives 12340000, shown as 1234.0.
    for (BasketItemRecord& item : m_items)
        item.orderValue = double(item.orderQuantity * item.orderPrice) / 10000.0;
    if (!isVisible())
        return;
    // the model's reset or its changed cells repaint what moved
    m_model->setByteData(reinterpret_cast<const char*>(m_items.data()), int(m_items.size()));
}

void TZ_QryBasketInfo::refresh()
{
    // The marks are read first because clearing the model drops its rows. They go back by position
    // up to the shorter side: 5 marks and 3 rows restore rows 0 to 2.
    QList<bool> ticks;
    m_model->getAllItemChecked(ticks);
    m_model->clearModelData();
    if (!m_items.empty()) {
        m_model->setByteData(reinterpret_cast<const char*>(m_items.data()), int(m_items.size()));
        for (int row = 0; row < ticks.size() && row < m_model->rowCount(); ++row)
            m_model->checkRow(row, ticks[row]);
    }
    m_view->viewport()->update();
}

void TZ_QryBasketInfo::showEvent(QShowEvent* event)
{
    CombQueryTab::showEvent(event);
    refresh();
}

void TZ_QryBasketInfo::onCellClicked(const QModelIndex& viewIndex)
{
    // Mapped to the model's index, because sendToggled looks the record up by model row.
    const QModelIndex index = m_view->modelDataIndex(viewIndex);
    if (!index.isValid() || index.column() != kCheckColumn)
        return;
    sendToggled(index.row());
}

void TZ_QryBasketInfo::onHeaderPressed(int section)
{
    if (section != kCheckColumn)
        return;
    // one run of marks: the trade tab recomputes the basket once, at its end
    SendMessage(CombModule::mainWindow(), WM_COMB_SAMPLE_TOGGLED, 0, 1);
    // Each of these messages carries a non-null code pointer, which tells it apart from the two
    // with 0 that open and close the run.
    for (int row = 0; row < m_model->rowCount(); ++row)
        sendToggled(row);
    SendMessage(CombModule::mainWindow(), WM_COMB_SAMPLE_TOGGLED, 0, 0);
}

void TZ_QryBasketInfo::sendToggled(int row)
{
    // A row without a record sends nothing.
    const char* record = m_model->getItemData(row);
    if (!record)
        return;
    // sent, not posted: the code points into the model's records, valid during the call
    SendMessage(CombModule::mainWindow(), WM_COMB_SAMPLE_TOGGLED,
                reinterpret_cast<WPARAM>(record + offsetof(BasketItemRecord, code)),
                m_model->getItemChecked(row) ? 1 : 0);
}

} // namespace comb
