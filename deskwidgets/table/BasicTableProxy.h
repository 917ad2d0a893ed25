#pragma once

#include "deskwidgets/table/InternalClass.h"
#include "viewkit/table/BaseTableProxy.h"

// The default proxy of BasicTableView: the generic typed sort, filter and row numbers.
class DESKWIDGETS_INTERNAL BasicTableProxy : public BaseTableProxy
{
    Q_OBJECT

public:
    using BaseTableProxy::BaseTableProxy;
};
