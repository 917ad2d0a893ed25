#pragma once

#include "quotefeed/maintain/CMaintianServerLogin.h"

// Login of the stock-options market-data server (TZDCMARKET_OPTION).
class CMaintianOptionLogin : public CMaintianServerLogin
{
public:
    CMaintianOptionLogin();
};
