#pragma once

#include "deskwidgets/table/BasicTableData.h"
#include "viewkit/table/BaseTableModel.h"

// The table model the trading plug-ins import: the generic model with its check marks read
// through getItemChecked and getAllItemChecked.
class BasicTableModel : public BaseTableModel
{
    Q_OBJECT

public:
    explicit BasicTableModel(QObject* parent = nullptr);

    // False for a negative row or a row without a check state; no check column is needed.
    bool getItemChecked(int row) const;
    void getAllItemChecked(QList<bool>& out) const;

private:
    // the plug-ins' model has only the checks of all rows and of one row
    using BaseTableModel::checkRowOnly;
    using BaseTableModel::checkRowReverse;
    using BaseTableModel::getRowCheck;
    using BaseTableModel::getAllRowCheck;
};
