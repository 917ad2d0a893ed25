/*
 * Gives the default answers of a row object, used where a subclass overrides nothing: a cell shows
 * its zero-based row number, refuses edits and can be selected.
 */
#include "viewkit/table/BaseTableData.h"
#include "viewkit/table/TableRoles.h"

BaseTableData::~BaseTableData() = default;

QVariant BaseTableData::getData(const QModelIndex& index, int role) const
{
    if (role == Qt::DisplayRole || role == TableRole::RawValue)
        return index.row();
    return {};
}

bool BaseTableData::setData(const QModelIndex&, const QVariant&, int)
{
    return false;
}

Qt::ItemFlags BaseTableData::getFlags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}
