#pragma once

#include "deskwidgets/table/InternalClass.h"
#include "viewkit/table/BaseTableDelegate.h"

// The default delegate of BasicTableView: cell colours kept in selected rows.
class DESKWIDGETS_INTERNAL BasicTableDelegate : public BaseTableDelegate
{
    Q_OBJECT

public:
    using BaseTableDelegate::BaseTableDelegate;
};
