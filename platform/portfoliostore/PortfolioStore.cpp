/*
 * Keeps the manager's open flag and one process-wide list of logged-in accounts. The two are
 * independent: handing over accounts does not look at the flag, and closing leaves the list in
 * place. The list is read and changed under one mutex, and readers get a copy.
 */
#include "platform/portfoliostore/PortfolioStore.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

namespace {

std::atomic<bool> managerOpen{false};
std::mutex accountsMutex;
std::vector<portfoliostore::LoginAccount> accounts;

// The account records are 220 bytes apart with the account text at byte 24.
std::string accountText(const CTZTradeAccount* records, int index)
{
    const char* bytes = reinterpret_cast<const char*>(records) + index * TRADE_ACCOUNT_RECORD_SIZE
                      + TRADE_ACCOUNT_TEXT_OFFSET;
    // The scan ends with the record, 220 - 24 = 196 bytes on, so a text without a NUL cannot run
    // into the next one.
    return std::string(bytes, strnlen(bytes, TRADE_ACCOUNT_RECORD_SIZE - TRADE_ACCOUNT_TEXT_OFFSET));
}

} // namespace

int TZ_COMPOS_Init()
{
    managerOpen = true;
    return 0;
}

int TZ_COMPOS_UnInit()
{
    // Reads and clears in one step, so of two concurrent closers just one gets 0.
    return managerOpen.exchange(false) ? 0 : -1;
}

bool TZ_COMPOS_IsInit()
{
    return managerOpen;
}

int TZ_COMPOS_SetLoginAcount(CTZDCTradeServerAccountInfo* info)
{
    if (!info)
        return -1;
    std::lock_guard<std::mutex> lock(accountsMutex);
    // a server hands over its whole list again after every login: replace its entries
    accounts.erase(std::remove_if(accounts.begin(), accounts.end(),
                                  [&](const portfoliostore::LoginAccount& a) { return a.serverId == info->serverId; }),
                   accounts.end());
    // A null list or a count of 0 leaves the server without entries.
    for (int i = 0; info->accounts && i < info->accountCount; ++i)
        accounts.push_back({info->serverId, info->accountType, accountText(info->accounts, i)});
    return 0;
}

namespace portfoliostore {

std::vector<LoginAccount> loginAccounts()
{
    std::lock_guard<std::mutex> lock(accountsMutex);
    return accounts;
}

void clearLoginAccounts()
{
    std::lock_guard<std::mutex> lock(accountsMutex);
    accounts.clear();
}

} // namespace portfoliostore
