#pragma once

#include "include/MarketRecords.h"

#include <string>

// The account with which every market-data server logs in. It is a setting (section
// "Account" of "./config/MarketAccount.ini", keys "OrgId", "UserId", "Password") whose
// defaults are the account the broker gives every terminal.
class MarketAccountSetting
{
public:
    static constexpr const char* DEFAULT_FILE = "./config/MarketAccount.ini";
    static constexpr const char* DEFAULT_ORG_ID = "TZKJ";
    static constexpr const char* DEFAULT_USER_ID = "EENO82431";
    static constexpr const char* DEFAULT_PASSWORD = "517302";

    // The account as the setting gives it, each text written bounded into its field.
    static MarketLoginAccount Load();

    // Another settings file (tests); an empty name goes back to the default file.
    static void SetFileName(const std::string& fileName);
    static std::string FileName();
};
