#pragma once

#include "include/MarketRecords.h"

#include <string>

// The account with which every market-data server logs in. It is a setting (section
// "Account" of "./config/MarketAccount.ini" of the program folder, keys "OrgId", "UserId",
// "Password"); the file laid into the program folder holds the account the broker gives every
// terminal, the code holds none.
class MarketAccountSetting
{
public:
    static constexpr const char* DEFAULT_FILE = "./config/MarketAccount.ini";

    // The account as the setting gives it, each text written bounded into its field; a key
    // the file lacks (or no file) leaves its field empty.
    static MarketLoginAccount Load();
    // The first key whose value the account lacks ("OrgId", "UserId", "Password"), or null
    // when the account is complete: an incomplete account is not used to log in.
    static const char* MissingKey(const MarketLoginAccount& account);

    // Another settings file (tests); an empty name goes back to the default file.
    static void SetFileName(const std::string& fileName);
    // The file read (GBK), a relative name taken from the program folder.
    static std::string FileName();
};
