/*
 * Shows two time columns from raw record bytes and carries check marks and column order over a
 * refresh or a reopen. A cell of the log or pre-placed kind is matched by its header text and read
 * through recordInt; whatever does not match falls through to the base class. saveCheckState has
 * to run while the old records are still loaded and restoreCheckState once the new ones are,
 * because the marks travel as keys cut from record bytes. The column order lives in the header of
 * the parent table view, so without such a parent both config methods do nothing.
 */
#include "equitydesk/TZ_QListView.h"

#include <QHeaderView>
#include <QJsonArray>
#include <QJsonObject>
#include <QStandardItem>
#include <QTableView>
#include <cstdint>
#include <cstring>

namespace {

// Offsets in the log record (272 bytes) and the pre-placed order record (560 bytes).
constexpr int kLogDateAt = 0;
constexpr int kLogTimeAt = 4;
constexpr int kPrePayDateAt = 548;
constexpr int kPrePayTimeAt = 552;

QString dateText(int yyyymmdd)
{
    return QString::asprintf("%04d-%02d-%02d", yyyymmdd / 10000, yyyymmdd / 100 % 100, yyyymmdd % 100);
}

} // namespace

TZ_QListView::TZ_QListView(QObject* parent) : TcTableModel(parent) {}

void TZ_QListView::setViewKind(int kind)
{
    m_viewKind = kind;
}

// Copies with memcpy because the offset need not be aligned for an int. On false, value is left as
// it was; reading offset 552, for example, needs a record of at least 556 bytes.
bool TZ_QListView::recordInt(int row, int offset, int& value) const
{
    const char* record = getItemData(row);
    if (!record || m_records.recordSize() < offset + int(sizeof(std::int32_t)))
        return false;
    std::memcpy(&value, record + offset, sizeof value);
    return true;
}

QVariant TZ_QListView::getTcModelDisplayData(const QModelIndex& index) const
{
    if (m_viewKind != KIND_LOG && m_viewKind != KIND_PREPLACED)
        return TcTableModel::getTcModelDisplayData(index);
    const int column = index.column();
    // A column without a header item gets an empty title, which matches neither time column and so
    // ends in the inherited text.
    const QStandardItem* header = column >= 0 && column < m_horHeaderItems.size() ? m_horHeaderItems.at(column) : nullptr;
    const QString title = header ? header->text() : QString();
    int date = 0;
    int time = 0;
    if (m_viewKind == KIND_LOG && title == QStringLiteral("时间")) {
        if (recordInt(index.row(), kLogDateAt, date) && recordInt(index.row(), kLogTimeAt, time)) {
            // The log time carries milliseconds: 93015250 becomes 9:30:15.250. The pre-placed time
            // below has none, so its divisors are smaller and 93015 becomes 9:30:15.
            return dateText(date) + "  "
                + QString::asprintf("%d:%02d:%02d.%03d", time / 10000000, time / 100000 % 100, time / 1000 % 100,
                                    time % 1000);
        }
    } else if (m_viewKind == KIND_PREPLACED && title == QStringLiteral("创建时间")) {
        if (recordInt(index.row(), kPrePayDateAt, date) && recordInt(index.row(), kPrePayTimeAt, time))
            return dateText(date) + "  " + QString::asprintf("%d:%02d:%02d", time / 10000, time / 100 % 100, time % 100);
    }
    return TcTableModel::getTcModelDisplayData(index);
}

QVariant TZ_QListView::getTcModelColorData(const QModelIndex& index) const
{
    return TcTableModel::getTcModelColorData(index);
}

// Ranges that do not fit the record are skipped, and each one used is closed by a separator byte.
// Rows whose key bytes are equal share one mark after a refresh.
QByteArray TZ_QListView::checkKey(int row) const
{
    const char* record = getItemData(row);
    const int size = m_records.recordSize();
    if (!record)
        return {};
    QByteArray key;
    for (const auto& field : m_checkKeyFields) {
        if (field.first < 0 || field.second < 1 || field.first + field.second > size)
            continue;
        key += QByteArray(record + field.first, field.second) + '\x1f';
    }
    return key;
}

void TZ_QListView::saveCheckState()
{
    if (m_checkKeyFields.isEmpty()) {
        TcTableModel::saveCheckState();
        return;
    }
    if (m_checkItemColumn < 0)
        return;
    m_savedCheckKeys.clear();
    for (int row = 0; row < m_checkStates.size(); ++row) {
        if (m_checkStates.at(row))
            m_savedCheckKeys.insert(checkKey(row));
    }
}

void TZ_QListView::restoreCheckState()
{
    if (m_checkKeyFields.isEmpty()) {
        TcTableModel::restoreCheckState();
        return;
    }
    if (m_checkItemColumn < 0)
        return;
    const int rows = rowCount();
    // The list is rebuilt to exactly one entry per current row, so a record that was not there
    // before starts unchecked.
    m_checkStates = QList<bool>();
    m_checkStates.reserve(rows);
    for (int row = 0; row < rows; ++row)
        m_checkStates.append(!m_savedCheckKeys.isEmpty() && m_savedCheckKeys.contains(checkKey(row)));
}

namespace {
QHeaderView* headerOfParent(QObject* parent)
{
    auto* view = qobject_cast<QTableView*>(parent);
    return view ? view->horizontalHeader() : nullptr;
}
} // namespace

QJsonValue TZ_QListView::saveConfig()
{
    QHeaderView* header = headerOfParent(parent());
    if (!header)
        return QJsonValue();
    QJsonArray order;
    for (int visual = 0; visual < header->count(); ++visual)
        order.append(header->logicalIndex(visual));
    return QJsonObject{{QStringLiteral("order"), order}};
}

void TZ_QListView::loadConfig(const QJsonValue& config)
{
    QHeaderView* header = headerOfParent(parent());
    const QJsonArray order = config.toObject().value(QStringLiteral("order")).toArray();
    if (!header || order.size() != header->count())
        return;   // another set of columns: the declared order stays
    // The whole order is checked as a permutation before any section moves, so a damaged file such
    // as 0, 0, 1 leaves the header untouched.
    QVector<bool> seen(header->count(), false);
    for (const QJsonValue& value : order) {
        const int logical = value.toInt(-1);
        if (logical < 0 || logical >= header->count() || seen[logical])
            return;
        seen[logical] = true;
    }
    // Fills positions from the left, asking for visualIndex afresh since each move shifts other
    // sections. With order 2, 0, 1 the first step brings column 2 to the front and the other two
    // already stand right.
    for (int visual = 0; visual < order.size(); ++visual)
        header->moveSection(header->visualIndex(order.at(visual).toInt()), visual);
}
