/*
 * Takes the first account of the object's type from the trade link's list, copies it into the
 * object and sends queries in its name. GetTradeAccountInfo has to succeed first: while the server
 * id is -1, query and fetch return -1. query only sends; the answer is read later through fetch,
 * which replaces the caller's kept array. Shareholder entries go through a process-wide cache
 * under a mutex, which loadHolders fills from a kept answer or, failing that, by sending a query
 * for a later call to read.
 */
#include "platform/tradehub/CTZTradeBase.h"

#include "include/WindowMessageIds.h"
#include "platform/tradehub/CTZ_TradeManager.h"
#include "platform/tradehub/CTradeFunctionRouter.h"
#include "platform/tradehub/CTradeRefreshPublisher.h"
#include "platform/tradehub/TradeHubLog.h"
#include "platform/tradelink/TradeLink.h"
#include "platform/win32/Clock.h"
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

// The shareholder entries of each logged-in account, shared by every trade object of the
// process: asked for once, kept for the run.
struct HolderCache
{
    // Guards both maps; it is held for map access only, not while the trade manager is called.
    std::mutex lock;
    // Keyed by server id and fund account, so the same account under another server id is looked
    // up afresh.
    std::map<std::pair<int, std::string>, std::vector<CTZStockHolder>> holders;
    // Tick count of the last shareholder query for the key, which spaces out repeated queries.
    std::map<std::pair<int, std::string>, std::uint64_t> askedAt;
};

HolderCache& holderCache()
{
    // Allocated once and not deleted, so it stays usable while other static objects are being
    // destroyed at exit.
    static HolderCache* cache = new HolderCache;
    return *cache;
}

std::string fundAccountOf(const CTZTradeAccount& account)
{
    // strnlen bounds the read, as an account number that fills its field has no terminator.
    return std::string(account.fundAccount, strnlen(account.fundAccount, sizeof account.fundAccount));
}

// Shortest gap between two shareholder queries for one key: asked at tick 10000, a call at 12999
// sends nothing and one at 13000 asks again.
constexpr std::uint64_t kHolderRetryMs = 3000;

} // namespace

CTZTradeBase::CTZTradeBase(int accountType)
    : m_accountType(accountType)
{
}

CTZTradeBase::~CTZTradeBase() = default;

int CTZTradeBase::GetTradeAccountInfo()
{
    CTZDCTradeServerAccountInfo* list = nullptr;
    int count = 0;
    bool found = false;
    if (TZ_DCTradeGetServerAccoutInfo(list, count, 0, nullptr) == 0 && list) {
        for (int i = 0; i < count && !found; ++i) {
            if (list[i].accountType != m_accountType || !list[i].accounts || list[i].accountCount < 1)
                continue;
            // Has to be worked out before the copy below and before the server id is set, while
            // the members still describe the previous account. On the first call the id is -1, so
            // nothing matches.
            const bool sameAccount = m_nTradeServerId == list[i].serverId
                && std::strncmp(m_account.fundAccount, list[i].accounts[0].fundAccount, sizeof m_account.fundAccount) == 0;
            std::memcpy(&m_account, &list[i].accounts[0], sizeof m_account);
            // Shareholder entries belong to one account on one server; they survive a repeated
            // call for the same account and are dropped for a different one.
            if (!sameAccount) {
                m_holders.clear();
                m_nCurHolderIndex = -1;
            }
            m_nTradeServerId = list[i].serverId;
            found = true;
        }
    }
    // The chosen record has been copied by value, so the list can go whether or not an account was
    // found.
    TZ_DCTrade_ReleasePointer(list, true);
    if (!found) {
        // m_account keeps its old bytes here; currentAccount goes by m_pAccountInfo, so it returns
        // null all the same.
        m_pAccountInfo = nullptr;
        m_nAccountInfoCount = 0;
        m_nCurAccountIndex = -1;
        m_nTradeServerId = -1;
        m_nCurHolderIndex = -1;
        m_holders.clear();
        return 0;
    }
    // Runs before the entry is filled, since loading can move the vector's storage that
    // m_entry.holders points to.
    loadHolders();
    m_entry.serverId = m_nTradeServerId;
    m_entry.accountType = m_accountType;
    m_entry.account = &m_account;
    m_entry.accountCount = 1;
    m_entry.holders = m_holders.empty() ? nullptr : m_holders.data();
    m_entry.holderCount = static_cast<int>(m_holders.size());
    m_pAccountInfo = &m_entry;
    m_nAccountInfoCount = 1;
    m_nCurAccountIndex = 0;
    return 1;
}

void CTZTradeBase::loadHolders()
{
    // Entries already held are not reloaded; GetTradeAccountInfo clears them when the account
    // changes.
    if (!m_holders.empty() || m_nTradeServerId < 0)
        return;
    const auto key = std::make_pair(m_nTradeServerId, fundAccountOf(m_account));
    HolderCache& cache = holderCache();
    {
        std::lock_guard<std::mutex> lock(cache.lock);
        const auto known = cache.holders.find(key);
        if (known != cache.holders.end()) {
            m_holders = known->second;
            return;
        }
    }
    // The lock is released by now; the kept answer to an earlier shareholder query is looked up
    // without it.
    char* data = nullptr;
    int count = 0;
    const int found = CTZ_TradeManager::GetTradeResponse(m_nTradeServerId, m_account, TRADE_FUNC_STOCK_HOLDERS, data,
                                                         count, 0, 0, 0, false);
    if (found == 0 && data && count > 0) {
        // The records are copied into the vector before the answer block is released.
        m_holders.assign(reinterpret_cast<CTZStockHolder*>(data), reinterpret_cast<CTZStockHolder*>(data) + count);
        CTZ_TradeManager::TZ_ReleasePointer(data, true);
        std::lock_guard<std::mutex> lock(cache.lock);
        cache.holders[key] = m_holders;
        return;
    }
    CTZ_TradeManager::TZ_ReleasePointer(data, true);
    // Not known yet: ask once in a while; the answer is kept as the function's latest and
    // read by the next call. Nobody waits for it, so no window is named.
    const std::uint64_t now = win32::tickCount64();
    {
        std::lock_guard<std::mutex> lock(cache.lock);
        const auto asked = cache.askedAt.find(key);
        if (asked != cache.askedAt.end() && now < asked->second + kHolderRetryMs)
            return;
        // Noted before sending, so a query that fails to go out also waits for the retry gap.
        cache.askedAt[key] = now;
    }
    query(0, TRADE_FUNC_STOCK_HOLDERS);
}

void CTZTradeBase::forgetKnownHolders()
{
    HolderCache& cache = holderCache();
    std::lock_guard<std::mutex> lock(cache.lock);
    cache.holders.clear();
    // The ask times go too, otherwise the retry gap could hold back the next query. Entries
    // already copied into a trade object stay there.
    cache.askedAt.clear();
}

int CTZTradeBase::GetOperatorHolder(int exchange)
{
    // Reset first, so that a failed search doesn't leave the holder of the exchange asked for
    // before.
    m_nCurHolderIndex = -1;
    if (!m_pAccountInfo)
        GetTradeAccountInfo();
    if (!m_pAccountInfo)
        return 0;
    // The query sent by an earlier loadHolders may have been answered since, so an empty list is
    // tried again, and the entry's pointer and count are renewed to match the vector.
    if (m_holders.empty()) {
        loadHolders();
        m_entry.holders = m_holders.empty() ? nullptr : m_holders.data();
        m_entry.holderCount = static_cast<int>(m_holders.size());
    }
    for (std::size_t i = 0; i < m_holders.size(); ++i) {
        if (m_holders[i].exchange != exchange)
            continue;
        // The first entry of the exchange is a fallback that a main account replaces. With entries
        // (exchange 1, not main), (exchange 2, main), (exchange 1, main), a search for 1 takes
        // index 0, then 2, and stops.
        if (m_nCurHolderIndex < 0 || m_holders[i].mainAccount == 1)
            m_nCurHolderIndex = static_cast<int>(i);
        if (m_holders[i].mainAccount == 1)
            break;
    }
    return m_nCurHolderIndex >= 0 ? 1 : 0;
}

const CTZTradeAccount* CTZTradeBase::currentAccount() const
{
    return m_pAccountInfo ? &m_account : nullptr;
}

const CTZTradeAccountEntry* CTZTradeBase::currentAccountEntry() const
{
    if (!m_pAccountInfo || m_nCurAccountIndex < 0 || m_nCurAccountIndex >= m_nAccountInfoCount)
        return nullptr;
    return m_pAccountInfo + m_nCurAccountIndex;
}

const CTZStockHolder* CTZTradeBase::currentHolder() const
{
    if (m_nCurHolderIndex < 0 || static_cast<std::size_t>(m_nCurHolderIndex) >= m_holders.size())
        return nullptr;
    // Points into m_holders, so it goes stale when the entries are cleared or reloaded.
    return &m_holders[static_cast<std::size_t>(m_nCurHolderIndex)];
}

std::int64_t CTZTradeBase::query(HWND window, int functionId)
{
    if (m_nTradeServerId < 0)
        return -1;
    // The account record itself is the query's single input record; a copy is sent because the
    // call takes a non-const buffer.
    CTZTradeAccount record = m_account;
    // Only the first of the five slots is used: one record of the account's size.
    int counts[5] = {1, 0, 0, 0, 0};
    int sizes[5] = {static_cast<int>(sizeof record), 0, 0, 0, 0};
    const std::int64_t key = CTZ_TradeManager::SendTradeRequest(m_nTradeServerId, window, m_account, functionId,
                                                                reinterpret_cast<char*>(&record), 1, 1,
                                                                WM_TRADE_ANSWER, counts, 5, sizes, 5);
    // Registered only for a named window and a positive key, so the shareholder query, which
    // passes window 0, is not watched.
    if (window && key > 0)
        CTradeRefreshPublisher::instance().watch(m_nTradeServerId, functionId, window, WM_TRADE_ANSWER);
    return key;
}

bool CTZTradeBase::IsAnswerKept(int functionId) const
{
    return m_nTradeServerId >= 0
        && CTradeFunctionRouter::instance().answers().contains(m_nTradeServerId, m_account, functionId, 0);
}

int CTZTradeBase::fetch(int functionId, std::int64_t requestKey, int recordSize, char*& data, int& count)
{
    // Freed and zeroed before anything can fail, so each early return leaves an empty array.
    // Pointers a caller took from the previous answer are invalid from here on.
    CTZ_TradeManager::TZ_ReleasePointer(data, true);
    count = 0;
    if (m_nTradeServerId < 0)
        return -1;
    char* fresh = nullptr;
    int freshCount = 0;
    if (CTradeFunctionRouter::instance().answers().copyPart(m_nTradeServerId, m_account, functionId, 0, requestKey,
                                                            recordSize, fresh, freshCount) != 0) {
        // Logged only for a specific request; having no latest answer is the ordinary state before
        // the first one arrives.
        if (requestKey != 0)
            tradehub::log(3, "功能号[%d]请求[%lld]的应答取不到, 上次的应答已清空", functionId,
                          static_cast<long long>(requestKey));
        return -1;
    }
    data = fresh;
    // An answer without records gives 0, which callers can tell from -1, no answer.
    count = fresh ? freshCount : 0;
    return count;
}

// A trade object of no particular account type serves none of the queries.
std::int64_t CTZTradeBase::ReqCancelData(HWND, int, char) { return -1; }
std::int64_t CTZTradeBase::ReqEntrustData(HWND, int, char) { return -1; }
std::int64_t CTZTradeBase::ReqBusinessData(HWND, int, char) { return -1; }
std::int64_t CTZTradeBase::ReqHoldData(HWND) { return -1; }
std::int64_t CTZTradeBase::ReqFundData(HWND) { return -1; }
int CTZTradeBase::GetCancelData() { return -1; }
int CTZTradeBase::GetEntrustData() { return -1; }
int CTZTradeBase::GetBusinessData(bool) { return -1; }
int CTZTradeBase::GetHoldData() { return -1; }
int CTZTradeBase::GetFundData() { return -1; }
std::int64_t CTZTradeBase::ReFreshReqData(HWND, int) { return -1; }
