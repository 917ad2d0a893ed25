#pragma once

#include "quotefeed/maintain/CMaintianStockBasicInfo.h"

// Basic information of the futures server (the four futures exchanges, data type 1037).
class CMaintianFutureBasicInfo : public CMaintianStockBasicInfo
{
public:
    CMaintianFutureBasicInfo();
};
