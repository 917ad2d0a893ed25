#pragma once

#include <QModelIndex>
#include <QVariant>

// One row of a BaseTableModel: answers the cells of its row itself. Plug-ins subclass it;
// role 14 is the raw value its column sorts by.
class BaseTableData
{
public:
    BaseTableData() = default;
    BaseTableData(const BaseTableData&) = default;
    BaseTableData& operator=(const BaseTableData&) = default;
    virtual ~BaseTableData();

    // The row number for the display and the sort role, nothing for other roles.
    virtual QVariant getData(const QModelIndex& index, int role) const;
    // Refuses every edit.
    virtual bool setData(const QModelIndex& index, const QVariant& value, int role);
    // Selectable and enabled for a valid index.
    virtual Qt::ItemFlags getFlags(const QModelIndex& index) const;
};
