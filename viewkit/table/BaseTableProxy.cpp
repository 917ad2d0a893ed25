/*
 * Sits between a source model and a view, ordering rows by a typed comparison of their raw values
 * and, when enabled, hiding rows whose filter value is not true. Sorting enters at lessThan, which
 * fetches both values in the sort role from the source and leaves the comparison to
 * isVariantLessThan. Row numbers are made here from the proxy's own rows, so they do not follow
 * the source order.
 */
#include "viewkit/table/BaseTableProxy.h"
#include "viewkit/table/TableRoles.h"

#include <QDateTime>

BaseTableProxy::BaseTableProxy(QObject* parent)
    : QSortFilterProxyModel(parent)
{
    setSortRole(TableRole::RawValue);
    setFilterRole(TableRole::Filter);
    setFilterKeyColumn(0);
    setSortLocaleAware(true);
}

void BaseTableProxy::setFilterEnable(bool enable)
{
    if (m_filterEnable == enable)
        return;
    m_filterEnable = enable;
    // Acceptance depends on the flag, so the rows already mapped must be tested again.
    invalidateFilter();
}

bool BaseTableProxy::getFilterEnable() const
{
    return m_filterEnable;
}

void BaseTableProxy::setOrderColumn(int column)
{
    m_orderColumn = column;
    if (rowCount() > 0 && column >= 0 && column < columnCount())
        emit dataChanged(index(0, column), index(rowCount() - 1, column));
}

int BaseTableProxy::getOrderColumn() const
{
    return m_orderColumn;
}

QVariant BaseTableProxy::data(const QModelIndex& index, int role) const
{
    if (!mapToSource(index).isValid())
        return {};
    // Row 0 of the proxy shows 1 whatever source row it maps to. lessThan reads the source and so
    // does not see these numbers.
    if (role == Qt::DisplayRole && index.column() == m_orderColumn)
        return QString::number(index.row() + 1);
    return QSortFilterProxyModel::data(index, role);
}

bool BaseTableProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (!m_filterEnable)
        return true;
    if (!sourceModel())
        return false;
    const QModelIndex cell = sourceModel()->index(sourceRow, filterKeyColumn(), sourceParent);
    // A filter value that is missing reads as false and hides the row.
    return sourceModel()->data(cell, filterRole()).toBool();
}

bool BaseTableProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const QVariant leftValue = left.model() ? left.model()->data(left, sortRole()) : QVariant();
    const QVariant rightValue = right.model() ? right.model()->data(right, sortRole()) : QVariant();
    return isVariantLessThan(leftValue, rightValue, sortCaseSensitivity(), isSortLocaleAware());
}

bool BaseTableProxy::isVariantLessThan(const QVariant& left, const QVariant& right,
                                       Qt::CaseSensitivity caseSensitivity, bool localeAware) const
{
    // A missing value reads as 0: it sorts before 5 and after -3.
    if (!left.isValid() || !right.isValid())
        return left.toDouble() < right.toDouble();
    // The left value's type decides how both are read, so a column should keep to one type.
    switch (static_cast<int>(left.userType())) {
    case QMetaType::Int:
        return left.toInt() < right.toInt();
    case QMetaType::UInt:
        return left.toUInt() < right.toUInt();
    case QMetaType::LongLong:
        return left.toLongLong() < right.toLongLong();
    case QMetaType::ULongLong:
        return left.toULongLong() < right.toULongLong();
    case QMetaType::QChar:
        return left.toChar() < right.toChar();
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return left.toInt() < right.toInt();
    case QMetaType::QDate:
        return left.toDate() < right.toDate();
    case QMetaType::QTime:
        return left.toTime() < right.toTime();
    case QMetaType::QDateTime:
        return left.toDateTime() < right.toDateTime();
    case QMetaType::Float:
        return left.toFloat() < right.toFloat();
    case QMetaType::Double:
        return left.toDouble() < right.toDouble();
    default:
        break;
    }
    const QString leftText = left.toString();
    const QString rightText = right.toString();
    // Locale order leaves the caseSensitivity argument unused.
    if (localeAware)
        return QString::localeAwareCompare(leftText, rightText) < 0;
    return QString::compare(leftText, rightText, caseSensitivity) < 0;
}
