#pragma once

#include "quotefeed/maintain/CMaintianStockBasicInfo.h"

// Basic information of the options server (Shanghai and Shenzhen options, data type 1032).
class CMaintianOptionBasicInfo : public CMaintianStockBasicInfo
{
public:
    CMaintianOptionBasicInfo();
};
