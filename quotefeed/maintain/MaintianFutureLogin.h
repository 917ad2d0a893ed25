#pragma once

#include "quotefeed/maintain/CMaintianServerLogin.h"

// Login of the futures market-data server (TZDCMARKET_FUTURE).
class MaintianFutureLogin : public CMaintianServerLogin
{
public:
    MaintianFutureLogin();
};
