#pragma once

#include "quotefeed/maintain/CMaintianServerLogin.h"

// Login of the stock market-data server (TZDCMARKET_STOCK).
class CMaintianStockLogin : public CMaintianServerLogin
{
public:
    CMaintianStockLogin();
};
