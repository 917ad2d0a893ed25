#pragma once

#include <QSortFilterProxyModel>

// The sort and filter proxy of the table views: sorts by the raw values of role 14 compared by
// their type, filters by role 256 of column 0 when asked, and can show running row numbers.
class BaseTableProxy : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit BaseTableProxy(QObject* parent = nullptr);

    void setFilterEnable(bool enable);
    bool getFilterEnable() const;
    // The column that shows 1, 2, 3 ... from the top, whatever the sort; -1 none.
    void setOrderColumn(int column);
    int getOrderColumn() const;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

    // Numbers, characters, dates and times by value; empty values as doubles; the rest as text.
    bool isVariantLessThan(const QVariant& left, const QVariant& right,
                           Qt::CaseSensitivity caseSensitivity, bool localeAware) const;

private:
    bool m_filterEnable = false;
    int m_orderColumn = -1;
};
