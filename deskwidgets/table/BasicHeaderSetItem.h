#pragma once

#include "viewkit/table/BaseHeaderSetItem.h"

// One declared column of a BasicTableView: title, width, alignment and column delegate.
using BasicHeaderSetItem = BaseHeaderSetItem;
