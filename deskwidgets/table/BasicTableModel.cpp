/*
 * Reads row check marks from the generic model's list, singly or as a copy.
 */
#include "deskwidgets/table/BasicTableModel.h"

BasicTableModel::BasicTableModel(QObject* parent)
    : BaseTableModel(parent)
{
}

bool BasicTableModel::getItemChecked(int row) const
{
    // The range test must come first, since at() requires a valid index.
    return checkRowInRange(row) && m_checkStates.at(row);
}

void BasicTableModel::getAllItemChecked(QList<bool>& out) const
{
    out = m_checkStates;
}
