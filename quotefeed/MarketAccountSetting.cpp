/*
 * Reads the login account from an ini file and tells which part of it is absent. Load resolves the
 * path through FileName on each call, so a name given to SetFileName takes effect at the next
 * Load, and MissingKey can then check the result.
 */
#include "quotefeed/MarketAccountSetting.h"

#include "platform/win32/CodePage.h"
#include "platform/win32/ProfileFile.h"
#include "platform/win32/ProgramFolder.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

std::mutex g_fileMutex;
std::string g_fileName;

void readText(const std::string& file, const char* key, const char* fallback, char* field, int fieldSize)
{
    char value[256] = {};
    GetPrivateProfileStringA("Account", key, fallback, value, sizeof(value), file.c_str());
    // Cuts a value longer than the field to fieldSize - 1 characters and still terminates it.
    std::snprintf(field, fieldSize, "%s", value);
}

} // namespace

MarketLoginAccount MarketAccountSetting::Load()
{
    const std::string file = FileName();
    MarketLoginAccount account;
    std::memset(&account, 0, sizeof(account));
    readText(file, "OrgId", "", account.orgId, sizeof(account.orgId));
    readText(file, "UserId", "", account.userId, sizeof(account.userId));
    readText(file, "Password", "", account.password, sizeof(account.password));
    return account;
}

// Checks in a fixed order, so an account lacking both user and password reports "UserId".
const char* MarketAccountSetting::MissingKey(const MarketLoginAccount& account)
{
    if (account.orgId[0] == '\0')
        return "OrgId";
    if (account.userId[0] == '\0')
        return "UserId";
    if (account.password[0] == '\0')
        return "Password";
    return nullptr;
}

void MarketAccountSetting::SetFileName(const std::string& fileName)
{
    std::lock_guard<std::mutex> guard(g_fileMutex);
    g_fileName = fileName;
}

std::string MarketAccountSetting::FileName()
{
    std::string name;
    {
        // The lock covers only the copy of the name; the path is resolved after it is released.
        std::lock_guard<std::mutex> guard(g_fileMutex);
        name = g_fileName.empty() ? std::string(DEFAULT_FILE) : g_fileName;
    }
    // the file of the program folder, wherever the program was started from
    return win32::toGbk(win32::programFile(win32::fromGbk(name.c_str()))).toStdString();
}
