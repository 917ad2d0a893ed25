/*
 * Holds the ETF lists of both exchanges and presents one of them as rows, chosen by m_group. A row
 * number is therefore only meaningful for the current group: findCode searches both lists but
 * switches the group before it returns a row. Switching the group or changing a list's size resets
 * the model, which makes attached views drop their current row; a refresh with equal sizes does
 * not.
 */
#include "fundbasket/widgets/etfcombomodel.h"

#include "platform/win32/CodePage.h"

#include <cstring>

namespace {
constexpr int codeLength = 6;
} // namespace

EtfComboModel::EtfComboModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

const QList<ETFMonitor>& EtfComboModel::currentList() const
{
    return m_group == ShanghaiGroup ? m_shanghaiList : m_shenzhenList;
}

int EtfComboModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : currentList().size();
}

QVariant EtfComboModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= currentList().size())
        return {};
    const ETFMonitor& etf = currentList().at(index.row());
    return win32::fromGbk(etf.code, sizeof etf.code) + QStringLiteral("  ")
           + win32::fromGbk(etf.name, sizeof etf.name);
}

int EtfComboModel::findIn(const QList<ETFMonitor>& list, const QByteArray& prefix)
{
    // Compares six characters of a field that need not end in NUL; of duplicate codes the first
    // row wins.
    for (int row = 0; row < list.size(); ++row)
        if (std::strncmp(list.at(row).code, prefix.constData(), codeLength) == 0)
            return row;
    return -1;
}

int EtfComboModel::findCode(const QString& text)
{
    const QByteArray prefix = text.toLatin1();
    // toLatin1 gives one byte per UTF-16 unit, so this counts the characters of the text.
    if (prefix.size() != codeLength)
        return -1;
    int row = findIn(m_shenzhenList, prefix);
    if (row >= 0) {
        setGroup(ShenzhenGroup);
        return row;
    }
    row = findIn(m_shanghaiList, prefix);
    if (row >= 0) {
        setGroup(ShanghaiGroup);
        return row;
    }
    return -1;
}

QByteArray EtfComboModel::codeAt(int row) const
{
    if (row < 0 || row >= currentList().size())
        return QByteArray();
    const ETFMonitor& etf = currentList().at(row);
    return QByteArray(etf.code, sizeof etf.code);
}

int EtfComboModel::group() const
{
    return m_group;
}

void EtfComboModel::setGroup(int group)
{
    // The group already shown must not reset, or each lookup in the same list would lose the
    // current row.
    if (group == m_group || (group != ShenzhenGroup && group != ShanghaiGroup))
        return;
    beginResetModel();
    m_group = group;
    endResetModel();
    emit currentGroupChanged();
}

void EtfComboModel::setEtfList(const QList<ETFMonitor>& shenzhenList, const QList<ETFMonitor>& shanghaiList)
{
    if (shenzhenList.size() == m_shenzhenList.size() && shanghaiList.size() == m_shanghaiList.size()) {
        m_shenzhenList = shenzhenList;
        m_shanghaiList = shanghaiList;
        // An empty list has no valid index to announce; the list not shown has no rows to refresh.
        if (rowCount() > 0)
            emit dataChanged(index(0), index(rowCount() - 1));
        return;
    }
    beginResetModel();
    m_shenzhenList = shenzhenList;
    m_shanghaiList = shanghaiList;
    endResetModel();
}
