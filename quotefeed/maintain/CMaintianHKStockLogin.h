#pragma once

#include "quotefeed/maintain/CMaintianServerLogin.h"

// Login of the Hong Kong stock market-data server (TZDCMARKET_HKSTOCK).
class CMaintianHKStockLogin : public CMaintianServerLogin
{
public:
    CMaintianHKStockLogin();
};
