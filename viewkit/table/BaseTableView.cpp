/*
 * Builds a table view from replaceable parts (proxy, model, delegate, header) and keeps them
 * connected. Data flows from the model through the proxy to the view; a header click comes back
 * through sortOrderChanged to tableSortByColumn, and clicked cells are mapped back to the model
 * before they are announced. The constructor installs the proxy before the model and applies the
 * general settings last, when all parts are there. Column widths and the model's own settings are
 * written to and read from a JSON layout, and around a model reset the selected row is remembered
 * and selected again.
 */
#include "viewkit/table/BaseTableView.h"

#include "viewkit/table/NumberColumnFit.h"
#include "viewkit/table/BaseHeaderView.h"
#include "viewkit/table/BaseTableDelegate.h"
#include "viewkit/table/BaseTableModel.h"
#include "viewkit/table/BaseTableProxy.h"
#include "viewkit/table/ReplacePart.h"
#include "viewkit/table/TableTextCopy.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QRegion>
#include <QStandardItem>
#include <algorithm>

namespace {
const QString widthKey = QStringLiteral("width");
const QString modelKey = QStringLiteral("model");
} // namespace

BaseTableView::BaseTableView(QWidget* parent)
    : BaseTableView(parent, DefaultParts{new BaseTableProxy, new BaseTableModel,
                                         new BaseTableDelegate,
                                         new BaseHeaderView(Qt::Horizontal)})
{
}

BaseTableView::BaseTableView(QWidget* parent, const DefaultParts& parts)
    : QTableView(parent)
{
    initDefaultModel(parts.proxy, parts.model);
    initDefualtDelegate(parts.delegate);
    initDefaultHeader(parts.header);
    initDefaultSet();
}

BaseTableView::~BaseTableView() = default;

void BaseTableView::initDefaultModel(QAbstractProxyModel* proxy, BaseTableModel* model)
{
    // With the proxy in place first, setTableModel puts the model behind it instead of into the
    // view directly.
    installProxy(proxy);
    setTableModel(model);
}

void BaseTableView::initDefualtDelegate(BaseTableDelegate* delegate)
{
    setTableDelegate(delegate);
}

void BaseTableView::initDefaultHeader(BaseHeaderView* header)
{
    // Users can drag columns, so a visual position may differ from the logical column number;
    // copying converts between the two.
    header->setSectionsMovable(true);
    setHorHeader(header);
}

void BaseTableView::initDefaultSet()
{
    setAlternatingRowColors(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAutoScroll(false);
    verticalHeader()->hide();
    // the minimum follows the font and would hold rows above their 21 pixels
    verticalHeader()->setMinimumSectionSize(std::min(verticalHeader()->minimumSectionSize(), 21));
    verticalHeader()->setDefaultSectionSize(21);
    // The empty filler column starts out last and takes the width left over by the data columns.
    horizontalHeader()->setStretchLastSection(true);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setWordWrap(false);
    setSortingEnabled(true);
    // The header reads this indicator when it is shown, so a first click on column 0 goes from
    // ascending to no sort.
    sortByColumn(0, Qt::AscendingOrder);
    NumberColumnFit::attach(this);
    connect(this, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { emit tableClicked(modelDataIndex(index)); });
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { emit tableDoubleClicked(modelDataIndex(index)); });
}

void BaseTableView::setTableModel(BaseTableModel* model)
{
    if (!model || model == m_model)
        return;
    BaseTableModel* old = m_model;
    if (old) {
        // Header items and alignments go over before the swap, so the view finds its columns in
        // the new model at once. Rows, check columns and the move setting are not carried over.
        model->setHorHeader(old->m_horHeaderItems);
        model->setVerHeader(old->m_verHeaderItems);
        model->setModelAlign(old->m_alignments);
    }
    m_model = model;
    model->setParent(this);
    if (m_proxy)
        m_proxy->setSourceModel(model);
    else
        QTableView::setModel(model);
    // Slots run in connection order, so with a proxy its reset handler, connected by
    // setSourceModel above, is done before the row is selected again.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this,
            &BaseTableView::rememberSelectedRow);
    connect(model, &QAbstractItemModel::modelReset, this, &BaseTableView::selectRememberedRow);
    if (old) {
        // Both models hold the same header items until the old one gives them up, which must come
        // before its deletion. Disconnecting first keeps the reset in giveUpHeaderItems from
        // reaching this view.
        old->disconnect(this);
        old->giveUpHeaderItems();
        old->deleteLater();
    }
}

BaseTableModel* BaseTableView::getTableModel() const
{
    return m_model;
}

void BaseTableView::setTableProxy(BaseTableProxy* proxy)
{
    installProxy(proxy);
}

BaseTableProxy* BaseTableView::getTableProxy() const
{
    return qobject_cast<BaseTableProxy*>(m_proxy);
}

void BaseTableView::installProxy(QAbstractProxyModel* proxy)
{
    if (!replacePart(m_proxy, proxy))
        return;
    proxy->setParent(this);
    if (m_model)
        proxy->setSourceModel(m_model);
    QTableView::setModel(proxy);
}

QAbstractProxyModel* BaseTableView::proxyModel() const
{
    return m_proxy;
}

void BaseTableView::setTableDelegate(BaseTableDelegate* delegate)
{
    if (!replacePart(m_delegate, delegate))
        return;
    // setItemDelegate takes no ownership, so the view is made the parent by hand.
    delegate->setParent(this);
    setItemDelegate(delegate);
}

BaseTableDelegate* BaseTableView::getTableDelegate() const
{
    return m_delegate;
}

// The unsortable sections and the check toggle belong to the header they were set on, so a
// replacement must be in place before declareRecordColumns.
void BaseTableView::setHorHeader(BaseHeaderView* header)
{
    if (!header || header == m_header)
        return;
    BaseHeaderView* old = m_header;
    if (old) {
        // the table view deletes a header it parents at once; ours goes on the event loop
        old->disconnect(this);
        old->setParent(nullptr);
        old->deleteLater();
    }
    m_header = header;
    setHorizontalHeader(header);
    connect(header, &BaseHeaderView::sortOrderChanged, this,
            [this](int section, BaseHeaderView::SortOrder order) { tableSortByColumn(section, order); });
}

BaseHeaderView* BaseTableView::getHorHeader() const
{
    return m_header;
}

void BaseTableView::setContextMenu(QMenu* menu)
{
    if (replacePart(m_contextMenu, menu))
        menu->setParent(this, menu->windowFlags());   // keeps it a pop-up
}

QMenu* BaseTableView::getContextMenu() const
{
    return m_contextMenu;
}

void BaseTableView::setHorHeaderLabels(const QList<BaseHeaderSetItem>& items)
{
    if (!m_model)
        return;
    QList<QStandardItem*> headerItems;
    QList<Qt::Alignment> alignments;
    for (const BaseHeaderSetItem& item : items) {
        headerItems.append(new QStandardItem(item.text));
        alignments.append(Qt::Alignment(item.alignment));
    }
    // Three items give four columns; the extra empty one is the filler that the model treats as
    // holding no data.
    headerItems.append(new QStandardItem());
    m_model->setHorHeader(headerItems);
    m_model->setModelAlign(alignments);
    // Widths can be set only once the model's reset has given the header its sections. Column
    // delegates stay in the caller's ownership.
    for (int column = 0; column < items.size(); ++column) {
        setColumnWidth(column, items.at(column).width);
        if (items.at(column).delegate)
            setItemDelegateForColumn(column, items.at(column).delegate);
    }
}

void BaseTableView::setHorHeaderLabels(const QList<QString>& titles)
{
    if (!m_model)
        return;
    QList<QStandardItem*> headerItems;
    for (const QString& title : titles)
        headerItems.append(new QStandardItem(title));
    headerItems.append(new QStandardItem());
    m_model->setHorHeader(headerItems);
}

void BaseTableView::setConfigPath(const QString& path)
{
    m_configPath = path;
}

QString BaseTableView::getConfigPath() const
{
    return m_configPath;
}

void BaseTableView::setDragDropMoveEnable(bool enable)
{
    if (!m_model)
        return;
    // The view is prepared for internal moves with either value; the drag and drop flags the model
    // adds to its items follow enable.
    m_model->setMoveEnable(enable);
    setDragEnabled(true);
    setDefaultDropAction(Qt::MoveAction);
    setDragDropMode(QAbstractItemView::InternalMove);
}

QModelIndex BaseTableView::modelDataIndex(const QModelIndex& index) const
{
    // mapToSource accepts only indexes of its own proxy; an index that already belongs to the
    // model is returned unchanged.
    if (!index.isValid() || !m_header || !m_proxy || !m_model || index.model() != m_proxy)
        return index;
    return m_proxy->mapToSource(index);
}

void BaseTableView::tableSortByColumn(int column, int order)
{
    // order holds BaseHeaderView's values and not Qt's: Qt::AscendingOrder is 0 and would end up
    // here as no sort.
    if (column < 0 || order == BaseHeaderView::NoSort) {
        horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
        // In a QSortFilterProxyModel, column -1 restores the source order.
        if (m_proxy)
            m_proxy->sort(-1);
        return;
    }
    if (order == BaseHeaderView::Descending)
        sortByColumn(column, Qt::DescendingOrder);
    else if (order == BaseHeaderView::Ascending)
        sortByColumn(column, Qt::AscendingOrder);
}

void BaseTableView::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    if (!m_contextMenu)
        return;
    emit tableRightClicked();   // a listener may still adjust the menu
    m_contextMenu->popup(event->globalPos());
}

void BaseTableView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                const QVector<int>& roles)
{
    // the item view repaints its whole viewport for any range; a press on the check header
    // changes the check column and two figures out of sight, not the thirteen others in sight
    if (!m_repaintsChangedCellsOnly || topLeft == bottomRight || !topLeft.isValid() || !bottomRight.isValid()
        || topLeft.parent() != bottomRight.parent() || !isVisible()) {
        QTableView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    // All columns share one strip height: unscrolled rows 2 to 4 at 21 pixels give top 42 and
    // bottom 84 + 21 = 105.
    const int top = rowViewportPosition(topLeft.row());
    const int bottom = rowViewportPosition(bottomRight.row()) + rowHeight(bottomRight.row());
    QRegion cells;
    // Each column gets its own rectangle, because dragged columns with neighbouring logical
    // numbers may lie apart on screen.
    for (int column = topLeft.column(); column <= bottomRight.column(); ++column)
        if (!isColumnHidden(column))
            cells += QRect(columnViewportPosition(column), top, columnWidth(column), bottom - top);
    viewport()->update(cells & viewport()->rect());
}

void BaseTableView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    // a click in the first column keeps the horizontal position
    if (index.column() > 0)
        QTableView::scrollTo(index, hint);
}

void BaseTableView::copyAllDataToClipboard(const QModelIndex& from, const QModelIndex& to)
{
    QAbstractItemModel* shown = m_proxy ? static_cast<QAbstractItemModel*>(m_proxy) : m_model;
    QHeaderView* columns = horizontalHeader();
    QHeaderView* rows = verticalHeader();
    if (!shown || !columns || !rows)
        return;
    // from and to belong to the shown model, and the range is counted in visual positions so that
    // the copy follows the screen: with columns shown as volume, name, price, a from in the
    // logically first column, name, starts at position 1.
    const int firstColumn = from.isValid() ? columns->visualIndex(from.column()) : 0;
    const int firstRow = from.isValid() ? rows->visualIndex(from.row()) : 0;
    const int lastColumn = to.isValid() ? columns->visualIndex(to.column()) : columns->count() - 1;
    const int lastRow = to.isValid() ? rows->visualIndex(to.row()) : shown->rowCount() - 1;
    if (firstColumn < 0 || firstColumn > lastColumn || (to.isValid() && firstRow > lastRow))
        return;
    TableTextCopy::toClipboard(TableTextCopy::text(
        firstColumn, lastColumn, firstRow, lastRow,
        [&](int column) {
            return shown->headerData(columns->logicalIndex(column), Qt::Horizontal).toString();
        },
        [&](int row, int column) {
            return shown->index(rows->logicalIndex(row), columns->logicalIndex(column))
                .data()
                .toString();
        }));
}

namespace {
// Far more than any layout of widths and column settings.
constexpr qint64 kMaxLayoutBytes = 4 * 1024 * 1024;
} // namespace

bool BaseTableView::saveConfig(const QString& path) const
{
    QJsonArray widths;
    // Widths are stored by logical column, so dragging columns does not shift them; the dragged
    // order itself is not stored.
    if (const QHeaderView* header = horizontalHeader())
        for (int column = 0; column < header->count(); ++column)
            widths.append(header->sectionSize(column));
    QJsonObject layout;
    layout.insert(widthKey, widths);
    if (m_model)
        layout.insert(modelKey, m_model->saveConfig());
    const QString target = path.isEmpty() ? m_configPath : path;
    win32::StoredFile other(target);
    // The file last loaded is written through the object that read it; another path gets an object
    // for this call alone.
    win32::StoredFile& file = target == m_layoutFile.path() ? m_layoutFile : other;
    QString error;
    if (!file.save(QJsonDocument(layout).toJson(QJsonDocument::Indented), &error)) {
        qWarning("table layout %s not saved, the file before stays: %s", qUtf8Printable(target), qUtf8Printable(error));
        return false;
    }
    return true;
}

bool BaseTableView::loadConfig(const QString& path)
{
    m_layoutFile.setPath(path.isEmpty() ? m_configPath : path);
    QByteArray bytes;
    QString error;
    const win32::StoredFile::Read read = m_layoutFile.read(bytes, kMaxLayoutBytes, &error);
    if (read == win32::StoredFile::Read::Unreadable)
        qWarning("table layout %s cannot be read (%s); kept as %s", qUtf8Printable(m_layoutFile.path()),
                 qUtf8Printable(error), qUtf8Printable(m_layoutFile.keptAs()));
    // An empty file ends the load here, before keepAside.
    if (read != win32::StoredFile::Read::Whole || bytes.isEmpty())
        return false;
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parse);
    // A valid but empty object counts as no layout, and so does a top-level array.
    if (parse.error != QJsonParseError::NoError || document.isNull() || document.isEmpty()
        || !document.isObject()) {
        m_layoutFile.keepAside();
        qWarning("table layout %s is no layout (%s); the table keeps its widths, the file is kept as %s",
                 qUtf8Printable(m_layoutFile.path()), qUtf8Printable(parse.errorString()),
                 qUtf8Printable(m_layoutFile.keptAs()));
        return false;
    }
    const QJsonObject layout = document.object();
    QHeaderView* header = horizontalHeader();
    if (header && layout.contains(widthKey)) {
        const QJsonArray widths = layout.value(widthKey).toArray();
        // With five columns and three stored widths, the first three are resized and the rest keep
        // theirs. Only existing sections can be sized, so the headers must be set before loading.
        const int columns = std::min(header->count(), widths.size());
        for (int column = 0; column < columns; ++column)
            header->resizeSection(column, widths.at(column).toInt());
    }
    if (m_model && layout.contains(modelKey))
        m_model->loadConfig(layout.value(modelKey));
    return true;
}

QString BaseTableView::keptLayoutNotice() const
{
    if (m_layoutFile.keptAs().isEmpty())
        return QString();
    return m_layoutFile.keptAsideText(QStringLiteral("表格布局")) + QStringLiteral("；表格使用默认列宽。");
}

void BaseTableView::declareRecordColumns(const QList<BaseHeaderSetItem>& columns, int checkColumn,
                                         int orderColumn, BaseTableProxy* proxy, CheckToggle toggle)
{
    if (!m_model || !m_header)
        return;
    // The check column is set before the labels, whose header change resets the model, so views
    // reading it afresh already see the column as checkable. A checkColumn of -1 turns checking
    // off and leaves no toggle bound.
    m_model->setCheckItemColumn(checkColumn);
    // one binding per view: a second declaration must not toggle twice per press
    disconnect(m_checkToggle);
    if (checkColumn >= 0) {
        // Unsortable sections still send their press signals, so a click toggles the marks and
        // leaves the order alone.
        m_header->appendUnsortIndex(checkColumn);
        auto toggleAll = [this, checkColumn](int section) {
            if (section == checkColumn && m_model)
                m_model->checkAllRowReverse();
        };
        m_checkToggle = toggle == CheckToggle::OnPress
                            ? connect(m_header, &QHeaderView::sectionPressed, this, toggleAll)
                            : connect(m_header, &QHeaderView::sectionClicked, this, toggleAll);
    }
    if (proxy && orderColumn >= 0)
        proxy->setOrderColumn(orderColumn);
    setHorHeaderLabels(columns);
}

void BaseTableView::rememberSelectedRow()
{
    if (!selectionModel())
        return;
    // The row is one of the shown model, not of the source. With nothing selected the earlier row
    // stays remembered, so a clear followed by a refill still brings it back.
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    if (!selected.isEmpty())
        m_rememberedRow = selected.first().row();
}

void BaseTableView::selectRememberedRow()
{
    // Row 7 in a table that came back with five rows selects nothing, and stays remembered for the
    // next reset.
    if (m_rememberedRow >= 0)
        selectRow(m_rememberedRow);
}
