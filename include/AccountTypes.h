#pragma once

#include <cstdint>

// Kind of a trading account, as the trade connection lists its servers and the login
// dialog fixes it.
enum TZ_ACCOUNT_TYPE : std::int32_t
{
    ACCOUNT_TYPE_ASSET_MGMT = 1,  // "资管账户"; the login dialog's code, no trade server of its own
    ACCOUNT_TYPE_NORMAL = 10111,  // "普通账户"
    ACCOUNT_TYPE_CREDIT = 10112,  // "信用账户"
    ACCOUNT_TYPE_FUTURES = 10113, // "期货账户"
    ACCOUNT_TYPE_OPTION = 10114,  // "期权账户"
};

// Mode of the login dialog (DoModalLoginWnd): which account type it fixes and how it logs in.
enum LoginMode : std::int32_t
{
    LOGIN_ANY = 0,               // an account of any type, chosen in the dialog
    LOGIN_NORMAL = 1,
    LOGIN_CREDIT = 2,
    LOGIN_FUTURES = 3,
    LOGIN_OPTION = 4,
    LOGIN_ASSET_MGMT = 5,
    LOGIN_NORMAL_SERVICE_A = 6,  // normal account logged in again with function 140830
    LOGIN_CREDIT_SERVICE_A = 7,  // credit account logged in again with function 140830
    LOGIN_NORMAL_STRATEGY = 8,   // normal account logged in to the strategy server (140930)
    LOGIN_CREDIT_STRATEGY = 9,   // credit account logged in to the strategy server (140930)
};
