#pragma once

#include "quotefeed/maintain/CMaintianCodeList.h"

// Code list of the Hong Kong stock market-data server.
class CMaintianHKStockCodeList : public CMaintianCodeList
{
public:
    CMaintianHKStockCodeList();
};
