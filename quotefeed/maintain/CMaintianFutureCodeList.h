#pragma once

#include "quotefeed/maintain/CMaintianCodeList.h"

// Code list of the futures (the four futures exchanges) market-data server.
class CMaintianFutureCodeList : public CMaintianCodeList
{
public:
    CMaintianFutureCodeList();
};
