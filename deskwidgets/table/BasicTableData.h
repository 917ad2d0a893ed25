#pragma once

#include "viewkit/table/BaseTableData.h"

// The row object the trading plug-ins subclass; the same as the generic library's, so that
// one model serves both.
using BasicTableData = BaseTableData;
