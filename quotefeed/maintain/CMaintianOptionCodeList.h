#pragma once

#include "quotefeed/maintain/CMaintianCodeList.h"

// Code list of the options (Shenzhen asked before Shanghai) market-data server.
class CMaintianOptionCodeList : public CMaintianCodeList
{
public:
    CMaintianOptionCodeList();
};
