/*
 * Exposes the trade links as plain functions that forward to the one CTradeLinkManager and turn
 * its servers and speed test results into flat buffers. A buffer goes out through a reference
 * parameter and belongs to the caller until it is passed to TZ_DCTrade_ReleasePointer or back into
 * the same function, which frees it before making a new one. Such a pointer must therefore be null
 * or come from here. The lookups and list calls return 0 on success and -1 on failure.
 */
#include "platform/tradelink/TradeLink.h"

#include "include/MarketRecords.h"
#include "platform/tradelink/CTradeLinkManager.h"
#include "platform/tradelink/CTradeServer.h"

#include <cstring>
#include <new>

namespace {

// Every buffer handed out comes from here and goes back through TZ_DCTrade_ReleasePointer,
// whatever type the caller holds it as.
void* allocateZeroed(size_t bytes)
{
    // The nothrow form reports lack of memory as null, which the callers test and turn into -1.
    void* p = ::operator new[](bytes, std::nothrow);
    if (p)
        std::memset(p, 0, bytes);
    return p;
}

void releaseBuffer(void* p)
{
    ::operator delete[](p);
}

// Null is accepted, so the error paths can release a pair of buffers of which only one was
// allocated.
template <typename T>
void releaseInto(T*& p)
{
    releaseBuffer(p);
    p = nullptr;
}

// Compares the address only up to its terminator, so stray bytes behind it do not matter, and
// never reads past the field.
bool sameSite(const CTZDCTradeServerInfo& a, const CTZDCTradeServerInfo& b)
{
    return a.port == b.port && a.accountType == b.accountType &&
           strncmp(a.address, b.address, sizeof a.address) == 0;
}

// One block: the records, then the account records they point to, so that one release
// frees both.
CTZDCTradeServerAccountInfo* buildAccountList(const std::vector<std::shared_ptr<CTradeServer>>& servers, int& count)
{
    // The accounts are copied out first and the block is sized from those copies, so a login
    // between sizing and filling cannot overrun it.
    std::vector<std::vector<CTradeServer::AccountRecord>> accounts;
    size_t accountBytes = 0;
    for (const auto& server : servers) {
        accounts.push_back(server->accounts());
        accountBytes += accounts.back().size() * TRADE_ACCOUNT_RECORD_SIZE;
    }
    // For two servers with three accounts and none, the block holds two list records followed by
    // three account records.
    const size_t listBytes = servers.size() * sizeof(CTZDCTradeServerAccountInfo);
    char* block = static_cast<char*>(allocateZeroed(listBytes + accountBytes));
    if (!block)
        return nullptr;
    auto* list = reinterpret_cast<CTZDCTradeServerAccountInfo*>(block);
    char* next = block + listBytes;
    for (size_t i = 0; i < servers.size(); ++i) {
        list[i].serverId = servers[i]->id();
        list[i].accountType = servers[i]->accountType();
        list[i].accountCount = static_cast<int32_t>(accounts[i].size());
        // The block is zeroed, so a server without accounts keeps a null accounts pointer beside
        // its count of 0.
        if (accounts[i].empty())
            continue;
        // Points into the same block, so it must not be released on its own and dies with the
        // list.
        list[i].accounts = reinterpret_cast<CTZTradeAccount*>(next);
        for (const auto& record : accounts[i]) {
            std::memcpy(next, record.data(), record.size());
            next += record.size();
        }
    }
    count = static_cast<int>(servers.size());
    return list;
}

} // namespace

int TZ_DCTradeStart()
{
    return CTradeLinkManager::instance().start();
}

int TZ_DCTradeStop()
{
    return CTradeLinkManager::instance().stop();
}

int TZ_DCTradeCreateServer(TZDCTRADE_TYPE type, CTZDCTradeServerInfo* sites, int count, int start)
{
    return CTradeLinkManager::instance().createServer(type, sites, count, start);
}

int TZ_DCTradeEndServer(int serverId)
{
    return CTradeLinkManager::instance().endServer(serverId);
}

int TZ_DCTradeGetServerState(int serverId, int& state)
{
    // The shared pointer keeps the server alive during the read even if it is ended meanwhile.
    const auto server = CTradeLinkManager::instance().server(serverId);
    if (!server)
        return -1;
    state = server->state();
    return 0;
}

int TZ_DCTradeGetServerAccoutInfo(CTZDCTradeServerAccountInfo*& list, int& count, int serverId, char*)
{
    // Released before the lookup, so after a failure the caller holds null and a count of 0, not
    // an old list.
    if (list)
        releaseInto(list);
    count = 0;
    CTradeLinkManager& manager = CTradeLinkManager::instance();
    std::vector<std::shared_ptr<CTradeServer>> servers;
    // Id 0 asks for all servers. Having none is a success with an empty list, whereas an unknown
    // id is an error.
    if (serverId == 0) {
        servers = manager.servers();
        if (servers.empty())
            return 0;
    } else {
        auto server = manager.server(serverId);
        if (!server)
            return -1;
        servers.push_back(server);
    }
    list = buildAccountList(servers, count);
    if (!list) {
        CTradeLinkManager::log(4, "申请内存失败");
        return -1;
    }
    return 0;
}

int TZ_DCTradeGetLinkServer(int serverId, CTZDCTradeServerInfo& site)
{
    const auto server = CTradeLinkManager::instance().server(serverId);
    if (!server)
        return -1;
    site = server->linkedSite();
    return 0;
}

int TZ_DCTradeGetAllLinkServer(CTZDCTradeServerInfo*& sites, int*& states, int& count)
{
    const auto servers = CTradeLinkManager::instance().servers();
    // Returns before the outputs are touched, so the caller's earlier buffers and count stay as
    // they were.
    if (servers.empty())
        return -1;
    if (sites)
        releaseInto(sites);
    if (states)
        releaseInto(states);
    count = 0;
    sites = static_cast<CTZDCTradeServerInfo*>(allocateZeroed(servers.size() * sizeof(CTZDCTradeServerInfo)));
    states = static_cast<int*>(allocateZeroed(servers.size() * sizeof(int)));
    if (!sites || !states) {
        CTradeLinkManager::log(4, "申请内存失败");
        releaseInto(sites);
        releaseInto(states);
        return -1;
    }
    for (const auto& server : servers) {
        // Both arrays share one index: sites[i] and states[i] describe the same server.
        sites[count] = server->linkedSite();
        states[count] = server->state();
        ++count;
    }
    return 0;
}

int TZ_DCTradeSpeedServer(CTZDCTradeServerInfo* sites, int count, char* head)
{
    // An empty list is refused here, so a running test cannot be replaced by nothing;
    // TZ_DCEndAllSpeedTradeServer ends it.
    if (!sites || !head || count < 1)
        return -1;
    MarketRequestHead request;
    // Copied out because a char buffer need not be aligned for the struct. The caller must supply
    // at least a whole MarketRequestHead, which names the window and message for the results.
    std::memcpy(&request, head, sizeof request);
    CTradeLinkManager::instance().speedTester().start(sites, count, request.replyWindow,
                                                      static_cast<UINT>(request.replyMessage));
    // 0 means that the test was taken on, not that a site could be reached; failures show up in
    // the records.
    return 0;
}

int TZ_DCTradeGetSpeedData(char*, int, char*& data, int& count, int)
{
    if (data)
        releaseInto(data);
    count = 0;
    CTradeLinkManager& manager = CTradeLinkManager::instance();
    std::vector<TradeSpeedTestRecord> records = manager.speedTester().results();
    // No test running gives -1, with data already null and count 0.
    if (records.empty())
        return -1;
    // A record is current when a connected trade server stands on its site.
    for (const auto& server : manager.servers()) {
        if (!server->connected())
            continue;
        const CTZDCTradeServerInfo linked = server->linkedSite();
        for (auto& record : records) {
            // Marks the local copy only, so the flag is worked out anew on each call and never
            // enters the tester's own records.
            if (sameSite(record.site, linked))
                record.current = 1;
        }
    }
    data = static_cast<char*>(allocateZeroed(records.size() * sizeof(TradeSpeedTestRecord)));
    if (!data) {
        CTradeLinkManager::log(4, "申请内存失败");
        return -1;
    }
    std::memcpy(data, records.data(), records.size() * sizeof(TradeSpeedTestRecord));
    count = static_cast<int>(records.size());
    return 0;
}

int TZ_DCEndAllSpeedTradeServer()
{
    CTradeLinkManager::instance().speedTester().end();
    return 0;
}

int TZ_DCTradeSetClientInfo(int accountType, char* buffer, int length)
{
    CTradeLinkManager::instance().setClientInfo(accountType, buffer, length);
    return 0;
}

int TZ_DCTradeSetAutoMaintian(char* account, TZDCTRADE_TYPE type, int* functionIds, int n)
{
    const auto server = CTradeLinkManager::instance().serverOfType(type);
    if (!server || !account)
        return -1;
    // The account is put on the server's list even if no login came through setLoggedIn, and from
    // then on hasAccounts() counts it.
    server->addAccount(account);
    server->setAutoRefresh(functionIds, n);
    return 0;
}

// The pointer is nulled through the reference, so releasing the same variable twice does nothing
// the second time. A second variable that holds the same address is not reset.
void TZ_DCTrade_ReleasePointer(void*& p, bool)
{
    if (!p)
        return;
    releaseBuffer(p);
    p = nullptr;
}
