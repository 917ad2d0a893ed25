#pragma once

#include "quotefeed/maintain/CMaintianCodeList.h"

// Code list of the stock (Shenzhen and Shanghai) market-data server.
class CMaintianStockCodeList : public CMaintianCodeList
{
public:
    CMaintianStockCodeList();
};
