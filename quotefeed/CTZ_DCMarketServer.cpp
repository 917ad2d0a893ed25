/*
 * Runs the link of one market-data server and passes requests and answers between windows,
 * maintainers and the MDApi library. Init creates the API service, lets the derived class register
 * its maintainers by data type, then starts a fast and a slow worker thread. A request goes
 * through ReqData to the maintainer of its type, or waits in m_kept until the link can carry it.
 * Answers come back through OnRspData, which translates API kind into data type and finds the
 * maintainer in the same map. Site list, account list, map and kept requests each have their own
 * lock, so the order in which locks nest matters throughout.
 */
#include "quotefeed/CTZ_DCMarketServer.h"

#include "platform/baseutil/ReadLockGuard.h"
#include "platform/baseutil/WriteLockGuard.h"
#include "platform/quotewire/MDApi.h"
#include "platform/win32/Event.h"
#include "platform/win32/Handles.h"
#include "quotefeed/CTZ_MarketMaintian.h"
#include "quotefeed/LocalAddress.h"
#include "quotefeed/MarketAccountSetting.h"
#include "quotefeed/MarketLog.h"
#include "quotefeed/MarketNotifyRecords.h"
#include "quotefeed/MarketSingleton.h"
#include "include/WindowMessageIds.h"
#include "platform/win32/WindowMessages.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

const char* const TAG = "TZ_DCMarketServer";

// Shared by all servers and read only in StartWorkers, so a change reaches just the servers whose
// Init runs afterwards; running workers go on.
std::atomic<bool> g_workersEnabled{true};

constexpr int FAST_WAIT_MS = 100;
// Least time between two rounds of the maintainers' OnTimer, while the fast worker wakes after
// each FAST_WAIT_MS. With exact waits the passes at 100 and 200 ms skip the round and the one at
// 300 ms runs it.
constexpr int FAST_PASS_MS = 250;
constexpr int SLOW_WAIT_MS = 5000;
constexpr int RECONNECT_INTERVAL = 10;
constexpr int RECONNECT_COUNT = 3;
constexpr int HEARTBEAT_INTERVAL = 10;

// eSubDataType of a subscription answer -> the API kind and sub-kind of its data.
struct SubscriptionKind
{
    int subDataType;
    int apiKind;
    int subKind;
};

// Sub-types 11 and 12 have no row, so OnRspSubscribe logs and drops answers carrying them. The
// kinds still pass through the derived server's table: row {0, 9, 0} becomes data type 1101 on the
// stock server but 1103 on the futures server.
const SubscriptionKind subscriptionKinds[] = {
    {0, 9, 0},  {1, 10, 0}, {2, 1, 1},  {3, 2, 1},   {4, 3, 1},   {5, 4, 1},
    {6, 11, 0}, {7, 1, 2},  {8, 2, 2},  {9, 14, 0},  {10, 15, 0}, {13, 27, 0},
};

} // namespace

CTZ_DCMarketServer::CTZ_DCMarketServer(TZDCMARKET_TYPE marketType, const char* serverName)
    : m_marketType(marketType), m_serverName(serverName ? serverName : "")
{
    // The account is loaded once here; OnLoginAnswer later hands this same copy to the
    // maintainers.
    m_loginAccount = MarketAccountSetting::Load();
    std::memset(&m_currentSite, 0, sizeof(m_currentSite));
    InitializeCriticalSection(&m_loginAccountLock);
    // Starting from the present makes the first OnTimer round wait a full FAST_PASS_MS as well.
    m_lastFastTick = CTZ_MarketMaintian::ClockNow();
}

CTZ_DCMarketServer::~CTZ_DCMarketServer()
{
    // End joins the workers and empties the map first, because the account lock deleted next must
    // have no user left.
    End();
    DeleteCriticalSection(&m_loginAccountLock);
}

// Returns a copy of the site Connect last tried. It is recorded before the attempt, so it does not
// prove that a connection exists; before the first Connect all its fields are zero.
CTZDCMarketServerInfo CTZ_DCMarketServer::CurrentSite() const
{
    std::lock_guard<std::mutex> guard(m_currentSiteMutex);
    return m_currentSite;
}

void CTZ_DCMarketServer::SetWorkersEnabled(bool enabled)
{
    g_workersEnabled = enabled;
}

int CTZ_DCMarketServer::CodeListDataType(TZDCMARKET_TYPE marketType)
{
    switch (marketType) {
    case TZDCMARKET_STOCK: return DATATYPE_STOCK_CODELIST;
    case TZDCMARKET_FUTURE: return DATATYPE_FUTURE_CODELIST;
    case TZDCMARKET_OPTION: return DATATYPE_OPTION_CODELIST;
    case TZDCMARKET_HKSTOCK: return DATATYPE_HKSTOCK_CODELIST;
    }
    // An unlisted market gets -1, and StartCodeList then starts nothing unless a maintainer is
    // registered under that number.
    return -1;
}

// The order is fixed: AddMaintian hands the service handle to each maintainer, so the service must
// exist first, and the workers use the map at once, so they start last. With a handle already held
// the call returns 1 and builds nothing.
int CTZ_DCMarketServer::Init()
{
    if (m_serviceHandle != 0)
        return 1;
    m_serviceHandle = MDApi_CreateService(this);
    if (m_serviceHandle == 0) {
        MARKET_LOG(MLOG_FATAL, TAG, "调用API接口函数 MDApi_CreateService() 失败");
        return 0;
    }
    try {
        CreateMaintian();
    } catch (const std::bad_alloc&) {
        // A server with a missing maintainer would answer some data types and not others.
        MARKET_LOG(MLOG_ERROR, TAG, "申请内存失败");
        ClearMaintians();
        m_serviceHandle = 0;
        return 0;
    }
    StartWorkers();
    MARKET_LOG(MLOG_TRACE, TAG, "调用API接口 MDApi_CreateService() 成功");
    return 1;
}

void CTZ_DCMarketServer::CreateMaintian() {}

// Takes ownership of the pointer and ignores null. A second maintainer with the same data type
// replaces and destroys the first.
void CTZ_DCMarketServer::AddMaintian(CTZ_MarketMaintian* maintian)
{
    std::unique_ptr<CTZ_MarketMaintian> owned(maintian);
    if (!owned)
        return;
    // Set before the maintainer enters the map, so a thread that finds it there also finds its
    // handle set.
    owned->SetServiceHandle(m_serviceHandle);
    util::WriteLockGuard guard(m_maintianLock);
    // std::move is only a cast here; the pointer leaves owned inside the assignment, after
    // DataType() has supplied the key.
    m_maintians[owned->DataType()] = std::move(owned);
}

// Adds to what is there without removing duplicates, so a type named twice gets the account twice.
// A type without a maintainer may be listed; the lookup at login skips it.
void CTZ_DCMarketServer::AppendLoginAccountList(const std::vector<int>& dataTypes)
{
    win32::CriticalSectionLock guard(m_loginAccountLock);
    m_loginAccountList.insert(m_loginAccountList.end(), dataTypes.begin(), dataTypes.end());
}

void CTZ_DCMarketServer::AppendWindowCheckList(const std::vector<int>& dataTypes)
{
    util::WriteLockGuard guard(m_windowCheckLock);
    m_windowCheckList.insert(m_windowCheckList.end(), dataTypes.begin(), dataTypes.end());
}

// The lock ends with the return, so the pointer holds only until AddMaintian replaces that type or
// ClearMaintians runs.
CTZ_MarketMaintian* CTZ_DCMarketServer::FindMaintian(int dataType) const
{
    util::ReadLockGuard guard(m_maintianLock);
    auto it = m_maintians.find(dataType);
    return it == m_maintians.end() ? nullptr : it->second.get();
}

// Replaces the whole list and connects at once. It returns 1 when the API accepted the connect and
// 0 otherwise, whereas AddServerInfo and DelServerInfo return 0 for success and -1 for bad input.
int CTZ_DCMarketServer::SetServerList(const CTZDCMarketServerInfo* infos, int count, int start)
{
    if (!infos || count < 1)
        return 0;
    {
        std::lock_guard<std::mutex> guard(m_sitesLock);
        m_sites.clear();
        try {
            for (int i = 0; i < count; ++i)
                m_sites.push_back(infos[i]);
        } catch (const std::bad_alloc&) {
            m_sites.shrink_to_fit();
            // A negative count carries the failure out of the locked block, so that logging
            // happens without m_sitesLock.
            count = -1;
        }
        // A start outside the list falls back to the first site: with three sites, start 2 is kept
        // while 3 or -1 gives 0.
        if (count > 0)
            m_currentIndex = (start >= 1 && start < static_cast<int>(m_sites.size())) ? start : 0;
    }
    if (count < 0) {
        MARKET_LOG(MLOG_ERROR, TAG, "申请内存失败");
        return 0;
    }

    if (MDApi_GetServiceStatus(m_serviceHandle) != MDAPI_STATUS_IDLE) {
        // Leave the old site first; the chosen site is then connected at once rather than
        // through the reconnect handling, which would move on to the site after it.
        if (MDApi_DisconnectService(m_serviceHandle))
            MARKET_LOG(MLOG_TRACE, TAG, "调用API接口 MDApi_DisconnectService() 断开连接成功");
        else
            MARKET_LOG(MLOG_FATAL, TAG, "调用API接口函数 MDApi_DisconnectService() 断开连接失败");
    }
    // Zero means no step forward: the chosen index is used unless that site is marked as not
    // serving this market.
    return Connect(0);
}

// Only extends the list; it neither connects nor moves the current index, and an entry already
// present is added again.
int CTZ_DCMarketServer::AddServerInfo(const CTZDCMarketServerInfo* infos, int count)
{
    if (!infos || count < 1)
        return -1;
    bool full = false;
    {
        std::lock_guard<std::mutex> guard(m_sitesLock);
        try {
            for (int i = 0; i < count; ++i)
                m_sites.push_back(infos[i]);
        } catch (const std::bad_alloc&) {
            full = true;
        }
    }
    if (full) {
        MARKET_LOG(MLOG_ERROR, TAG, "申请内存失败");
        return -1;
    }
    return 0;
}

int CTZ_DCMarketServer::SiteCount() const
{
    std::lock_guard<std::mutex> guard(m_sitesLock);
    return static_cast<int>(m_sites.size());
}

// Removes the first entry equal in address, name, port and market type, and returns 0 even if none
// matched. An open connection to that site is not closed.
int CTZ_DCMarketServer::DelServerInfo(const CTZDCMarketServerInfo* info)
{
    if (!info)
        return -1;
    std::lock_guard<std::mutex> guard(m_sitesLock);
    for (size_t i = 0; i < m_sites.size(); ++i) {
        const CTZDCMarketServerInfo& site = m_sites[i];
        // The comparisons are bounded by the field sizes because a text may fill its field with no
        // terminating zero.
        if (std::strncmp(site.address, info->address, sizeof(site.address)) != 0
            || std::strncmp(site.name, info->name, sizeof(site.name)) != 0 || site.port != info->port
            || site.marketType != info->marketType)
            continue;
        // With the current index at 2, erasing entry 0 shifts that site to 1 and the index
        // follows. Erasing entry 2 itself leaves the index at 2, which then names the following
        // site or lies past the end, a case Connect handles.
        m_sites.erase(m_sites.begin() + static_cast<std::ptrdiff_t>(i));
        // Keep pointing at the same site.
        if (static_cast<int>(i) < m_currentIndex.load())
            --m_currentIndex;
        break;
    }
    return 0;
}

// Picks a site and asks the API to connect; next 0 stays at the current index and 1 steps on. The
// site is copied under m_sitesLock and the API is called after its release, as OnEvent needs that
// lock too. A result of 1 means only that the API took the request; the outcome shows in OnEvent.
int CTZ_DCMarketServer::Connect(int next)
{
    CTZDCMarketServerInfo site;
    {
        std::lock_guard<std::mutex> guard(m_sitesLock);
        const int siteCount = static_cast<int>(m_sites.size());
        if (siteCount == 0) {
            // From here next serves as a flag for an empty list, so the message can be written
            // after the lock is released.
            next = -1;
        } else {
            // With three sites, index 2 and next 1, the index becomes 3, falls outside the list
            // and wraps to 0.
            int index = m_currentIndex.load();
            if (next == 1)
                ++index;
            // Round robin; deletions may also have left the index past the end.
            if (index < 0 || index >= siteCount)
                index = 0;
            // A site that said it serves none of our markets is passed over while another may serve.
            const int serving = NextServingSite(index);
            // If all sites are marked as not serving, the result is -1 and the index stays, so a
            // connect is still tried.
            if (serving >= 0)
                index = serving;
            m_currentIndex = index;
            site = m_sites[index];
        }
    }
    if (next == -1) {
        MARKET_LOG(MLOG_ERROR, TAG, "本机[%s],没有可连接的行情站点", m_serverName.c_str());
        return 0;
    }
    const bool byName = site.domainFlag == 1;
    {
        std::lock_guard<std::mutex> guard(m_currentSiteMutex);
        // Must be set before the connect, because SetServedMarkets uses CurrentSite to decide
        // which site a received table belongs to.
        m_currentSite = site;
    }
    MDApi_SetReconnect(m_serviceHandle, RECONNECT_INTERVAL, RECONNECT_COUNT);
    const std::string local = LocalAddress::Text();
    // The extra zero byte ends the text even when the address fills its whole field.
    char address[sizeof(site.address) + 1] = {};
    std::memcpy(address, site.address, sizeof(site.address));
    const auto port = static_cast<unsigned short>(site.port & 0xFFFF);
    if (!MDApi_ConnectService(m_serviceHandle, address, port, byName, local.c_str())) {
        MARKET_LOG(MLOG_FATAL, TAG, "调用API接口函数 MDApi_ConnectService() 失败");
        return 0;
    }
    MARKET_LOG(MLOG_TRACE, TAG, "调用API接口 MDApi_ConnectService() 成功");
    return 1;
}

// Ignores events of other services. Address and port are copied out in a block of their own,
// because Connect(1) further down locks m_sitesLock again, and a std::mutex must not be locked
// twice by one thread.
void CTZ_DCMarketServer::OnEvent(const MDAPI_ConnectEvent* event, const char* msg, void*)
{
    if (!event || event->service != m_serviceHandle)
        return;
    const std::string text = MarketLog::Text(msg);
    const char* name = m_serverName.c_str();
    char address[sizeof(CTZDCMarketServerInfo::address) + 1] = {};
    unsigned port = 0;
    {
        std::lock_guard<std::mutex> guard(m_sitesLock);
        const int index = m_currentIndex.load();
        if (index >= 0 && index < static_cast<int>(m_sites.size())) {
            std::memcpy(address, m_sites[index].address, sizeof(m_sites[index].address));
            port = static_cast<unsigned>(m_sites[index].port) & 0xFFFF;
        }
    }

    switch (event->code) {
    case MDAPI_EVENT_CONNECTING:
        MARKET_LOG(MLOG_INFO, TAG, "本机[%s],正在连接服务器[%s:%u]...", name, address, port);
        break;
    case MDAPI_EVENT_CONNECTED:
        MARKET_LOG(MLOG_INFO, TAG, "本机[%s],成功连接服务器[%s:%u]...", name, address, port);
        // Every connection after the first finds caches of a lost link: they start over.
        if (m_firstConnect.exchange(0) == 0)
            ReUpdateAll();
        // A new link needs a new login. Until OnLoginAnswer sets the flag again, ReqData keeps
        // requests and the fast timer serves the login maintainer alone.
        m_loggedIn = 0;
        break;
    case MDAPI_EVENT_CONNECT_FAILED:
        MARKET_LOG(MLOG_FATAL, TAG, "本机[%s],连接服务器失败[%s:%u]，msg=%s", name, address, port, text.c_str());
        break;
    case MDAPI_EVENT_DISCONNECTED:
        MARKET_LOG(MLOG_FATAL, TAG, "本机[%s],服务器链接断开[%s:%u]，msg=%s", name, address, port, text.c_str());
        break;
    case MDAPI_EVENT_HEARTBEAT:
        // every 10 s per server: kept out of a normal run's log
        MARKET_LOG(MLOG_DEBUG, TAG, "本机[%s],接收服务器[%s:%u]心跳", name, address, port);
        break;
    case MDAPI_EVENT_RECONNECT_FAILED:
        MARKET_LOG(MLOG_INFO, TAG, "本机[%s],重连失败[%s:%u]", name, address, port);
        // The library's own retries are used up, so the round robin moves on; with a single site
        // it wraps to the same one.
        Connect(1);
        break;
    case MDAPI_EVENT_ETF_CHANGED:
        MARKET_LOG(MLOG_INFO, TAG, "接收到更新ETF清单消息");
        if (m_marketType == TZDCMARKET_STOCK) {
            util::ReadLockGuard guard(m_maintianLock);
            auto it = m_maintians.find(DATATYPE_ETF_LIST);
            if (it != m_maintians.end())
                it->second->UpdateETFList();
        }
        break;
    default:
        break;
    }
}

void CTZ_DCMarketServer::ReUpdateAll()
{
    // The read lock only keeps the map from changing; other threads may be calling the same
    // maintainers at the same time.
    util::ReadLockGuard guard(m_maintianLock);
    for (auto& entry : m_maintians)
        entry.second->ReUpdate();
}

// Subscription answers branch off first, and everything else is translated and goes to its
// maintainer. A successful login answer does both: it opens the link for requests and still
// reaches the login maintainer. A failed one goes to the maintainer only, leaving m_loggedIn as it
// was.
void CTZ_DCMarketServer::OnRspData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data,
                                   const char* msg, int msgLen)
{
    if (!head)
        return;
    if (head->apiKind == MDAPI_KIND_SUBSCRIBE && head->subKind == 0) {
        OnRspSubscribe(head, layout, data, msg, msgLen);
        return;
    }
    // Series answers share API kind 1 with the login; only a plain answer is the login.
    if (head->apiKind == MDAPI_KIND_LOGIN && head->subKind == 0 && head->result == 0)
        OnLoginAnswer();

    int dataType = -1;
    ApiKindToDataType(head->apiKind, dataType, head->subKind);
    // Taken only now because OnLoginAnswer and OnRspSubscribe lock the map themselves.
    util::ReadLockGuard guard(m_maintianLock);
    auto it = m_maintians.find(dataType);
    if (it != m_maintians.end())
        it->second->OnRspData(head, layout, data, msg, msgLen);
}

void CTZ_DCMarketServer::OnLoginAnswer()
{
    m_loggedIn = 1;
    {
        // The account lock is taken before the map lock; code that needs both must keep this order
        // or two threads can block each other.
        win32::CriticalSectionLock accountGuard(m_loginAccountLock);
        util::ReadLockGuard mapGuard(m_maintianLock);
        for (int dataType : m_loginAccountList) {
            auto it = m_maintians.find(dataType);
            if (it != m_maintians.end())
                it->second->SetLoginAccount(m_loginAccount);
        }
    }
    // The link may have dropped since the answer was sent, so the heartbeat is set only while the
    // service still reports a connection.
    if (MDApi_GetServiceStatus(m_serviceHandle) == MDAPI_STATUS_CONNECTED)
        MDApi_SetHeartbeatTime(m_serviceHandle, HEARTBEAT_INTERVAL);
}

// A failure result is logged but does not end the method: if data came with it, the maintainer
// still receives it. Missing data or an unlisted sub-type does end it.
void CTZ_DCMarketServer::OnRspSubscribe(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout,
                                        const char* answer, const char* msg, int)
{
    const char* user = m_loginAccount.userId;
    if (head->result != 0)
        MARKET_LOG(MLOG_ERROR, TAG, "账户[%s]订阅数据失败, msg=%s", user, MarketLog::Text(msg).c_str());
    else
        MARKET_LOG(MLOG_INFO, TAG, "账户[%s]订阅数据成功", user);
    if (!layout || !answer)
        MARKET_LOG(MLOG_INFO, TAG, "账户[%s]pHead和pData数据为空", user);
    if (!answer) {
        MARKET_LOG(MLOG_INFO, TAG, "账户[%s]订阅数据, MDAPI_AnsSubscription数据指针为空", user);
        return;
    }
    const auto* subscription = reinterpret_cast<const MDAPI_AnsSubscription*>(answer);
    const SubscriptionKind* kind = nullptr;
    for (const auto& candidate : subscriptionKinds) {
        if (candidate.subDataType == subscription->subDataType)
            kind = &candidate;
    }
    if (!kind) {
        MARKET_LOG(MLOG_INFO, TAG, "账户[%s]订阅数据, 订阅数据类型eSubDataType返回值未找到", user);
        return;
    }
    int dataType = -1;
    ApiKindToDataType(kind->apiKind, dataType, kind->subKind);
    util::ReadLockGuard guard(m_maintianLock);
    auto it = m_maintians.find(dataType);
    if (it != m_maintians.end())
        it->second->OnRspSubscribe(subscription);
}

void CTZ_DCMarketServer::StartCodeList()
{
    util::ReadLockGuard guard(m_maintianLock);
    auto it = m_maintians.find(CodeListDataType(m_marketType));
    if (it != m_maintians.end())
        it->second->OnStart();
}

// Leaving a site and serving kept requests come before the connection check, since a lost link
// must not stop kept requests from expiring. Only the maintainers' OnTimer needs the connection
// and is paced by FAST_PASS_MS.
void CTZ_DCMarketServer::OnFastTimer()
{
    LeaveUnservingSite();
    ServeKeptRequests();
    if (MDApi_GetServiceStatus(m_serviceHandle) != MDAPI_STATUS_CONNECTED)
        return;
    const std::int64_t now = CTZ_MarketMaintian::ClockNow();
    const std::int64_t passed = now - m_lastFastTick;
    if (passed < 0 || passed < FAST_PASS_MS)
        return;
    {
        // Until the login succeeded only the login maintainer works.
        const bool loggedIn = m_loggedIn.load() == 1;
        util::ReadLockGuard guard(m_maintianLock);
        for (auto& entry : m_maintians) {
            if (entry.first == DATATYPE_LOGIN || loggedIn)
                entry.second->OnTimer(0);
        }
    }
    // Uses the time read before the round, so the round's own duration counts towards the next
    // interval.
    m_lastFastTick = now;
}

void CTZ_DCMarketServer::OnSlowTimer()
{
    if (MDApi_GetServiceStatus(m_serviceHandle) != MDAPI_STATUS_CONNECTED)
        return;
    util::ReadLockGuard listGuard(m_windowCheckLock);
    for (int dataType : m_windowCheckList) {
        // Locked anew for each type, so a writer waiting for the map can get in between two
        // CheckWnd calls.
        util::ReadLockGuard mapGuard(m_maintianLock);
        auto it = m_maintians.find(dataType);
        if (it != m_maintians.end() && m_loggedIn.load() == 1)
            it->second->CheckWnd();
    }
}

void CTZ_DCMarketServer::StartWorkers()
{
    if (!g_workersEnabled.load())
        return;
    // Both events are manual-reset and start unsignalled. Once set they stay set, so a worker busy
    // in a pass still sees the stop at its next wait.
    m_fastEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_slowEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_fastWorker = std::thread([this] { RunFastWorker(); });
    m_slowWorker = std::thread([this] { RunSlowWorker(); });
}

void CTZ_DCMarketServer::RunFastWorker()
{
    StartCodeList();
    // The wait is both the pause and the stop signal: a timeout runs a pass, any other result ends
    // the loop.
    while (WaitForSingleObject(m_fastEvent, FAST_WAIT_MS) == WAIT_TIMEOUT) {
        try {
            OnFastTimer();
        } catch (...) {
            // A failed pass must not end the worker; the next pass tries again.
        }
    }
}

void CTZ_DCMarketServer::RunSlowWorker()
{
    // The wait comes first, so the first window check happens about 5 seconds after the start.
    while (WaitForSingleObject(m_slowEvent, SLOW_WAIT_MS) == WAIT_TIMEOUT) {
        try {
            OnSlowTimer();
        } catch (...) {
        }
    }
}

// Signals and joins both workers before closing the handles they wait on, so it can last as long
// as a running pass. The checks let it run twice or without started workers. It must not be called
// from a worker, as a thread cannot join itself.
void CTZ_DCMarketServer::StopWorkers()
{
    if (m_fastEvent)
        SetEvent(m_fastEvent);
    if (m_fastWorker.joinable())
        m_fastWorker.join();
    if (m_slowEvent)
        SetEvent(m_slowEvent);
    if (m_slowWorker.joinable())
        m_slowWorker.join();
    if (m_fastEvent)
        CloseHandle(m_fastEvent);
    if (m_slowEvent)
        CloseHandle(m_slowEvent);
    m_fastEvent = nullptr;
    m_slowEvent = nullptr;
}

namespace {

int MarketClassOf(TZDCMARKET_TYPE marketType)
{
    switch (marketType) {
    case TZDCMARKET_FUTURE: return 1;
    case TZDCMARKET_OPTION: return 2;
    case TZDCMARKET_HKSTOCK: return 3;
    default: return 0;
    }
}

} // namespace

// Both conditions are needed: m_loggedIn stays 1 after a disconnect and is cleared only by the
// next connect or by LeaveUnservingSite.
bool CTZ_DCMarketServer::LinkReady() const
{
    return m_loggedIn.load() == 1 && MDApi_GetServiceStatus(m_serviceHandle) == MDAPI_STATUS_CONNECTED;
}

bool CTZ_DCMarketServer::CodeTableReady() const
{
    // The library's first login fills the table a moment after the login answer.
    return MarketSingleton::GetInstance()->GetCodeCount(MarketClassOf(m_marketType)) > 0;
}

// Reads m_kept without locking, so the caller must hold m_keptLock.
bool CTZ_DCMarketServer::KeptOfType(int dataType) const
{
    return std::any_of(m_kept.begin(), m_kept.end(),
                       [dataType](const KeptRequest& kept) { return kept.head.dataType == dataType; });
}

std::size_t CTZ_DCMarketServer::KeptRequestCount() const
{
    std::lock_guard<std::mutex> guard(m_keptLock);
    return m_kept.size();
}

// Routes the request now or keeps it for ServeKeptRequests. For a kept request 0 means accepted,
// not sent; a later failure reaches the window through FailRequest. The map lock is taken before
// m_keptLock, the same order as in ServeKeptRequests.
int CTZ_DCMarketServer::ReqData(MarketRequestHead* head, char* codes, char* list2, char* list3, char* list4,
                                char* list5)
{
    if (!head)
        return -1;
    util::ReadLockGuard guard(m_maintianLock);
    auto it = m_maintians.find(head->dataType);
    if (it == m_maintians.end())
        return -1;
    const bool ready = LinkReady() && (!it->second->NeedsCodeTable() || CodeTableReady());
    {
        std::lock_guard<std::mutex> keptGuard(m_keptLock);
        // Behind a kept request of its type a new one waits too: a window's later request
        // replaces what its earlier one asked for.
        if (!ready || KeptOfType(head->dataType)) {
            try {
                KeptRequest kept;
                std::memcpy(&kept.head, head, sizeof(kept.head));
                // The codes come as a bare pointer, so the maintainer works out their length from
                // the head. They are copied because the caller's buffer need not outlive this
                // call. Null gives an empty copy, which is turned back into null when served.
                const std::size_t bytes = codes ? it->second->RequestCodeBytes(*head) : 0;
                kept.codes.assign(codes, codes + bytes);
                kept.since = CTZ_MarketMaintian::ClockNow();
                m_kept.push_back(std::move(kept));
                return 0;
            } catch (const std::bad_alloc&) {
                return -1;
            }
        }
    }
    return RouteRequest(head, codes, list2, list3, list4, list5);
}

// Sorts the kept requests into due, expired and still waiting, in order of arrival. Being due is
// tested before age, so an old request is still sent if the link is ready now. One without a
// maintainer needs no code table; it becomes due with the link, is refused by RouteRequest and
// then reported as failed.
void CTZ_DCMarketServer::ServeKeptRequests()
{
    {
        std::lock_guard<std::mutex> guard(m_keptLock);
        if (m_kept.empty())
            return;
    }
    // Link and table are read once, so all requests of a pass are judged by the same state.
    const bool linkReady = LinkReady();
    const bool tableReady = CodeTableReady();
    const std::int64_t now = CTZ_MarketMaintian::ClockNow();
    std::vector<KeptRequest> due;
    std::vector<KeptRequest> expired;
    util::ReadLockGuard mapGuard(m_maintianLock);
    {
        std::lock_guard<std::mutex> guard(m_keptLock);
        std::vector<KeptRequest> waiting;
        for (KeptRequest& kept : m_kept) {
            auto it = m_maintians.find(kept.head.dataType);
            const bool needsTable = it != m_maintians.end() && it->second->NeedsCodeTable();
            if (linkReady && (tableReady || !needsTable))
                due.push_back(std::move(kept));
            else if (now - kept.since > KEPT_REQUEST_MS)
                expired.push_back(std::move(kept));
            else
                waiting.push_back(std::move(kept));
        }
        m_kept.swap(waiting);
    }
    // A request expires only if the link or the code table was lacking, so with the link ready the
    // table must be the reason.
    for (const KeptRequest& kept : expired)
        FailRequest(kept.head, !linkReady ? "行情服务器未登陆或连接未恢复" : "行情代码表未取得");
    for (KeptRequest& kept : due) {
        char* codes = kept.codes.empty() ? nullptr : kept.codes.data();
        if (RouteRequest(&kept.head, codes, nullptr, nullptr, nullptr, nullptr) != 0)
            FailRequest(kept.head, "请求被拒绝");
    }
}

// Tells the waiting window that no data will come. PostMessage only queues the message, so calling
// this under the map lock does not wait for the window; without a window only the log entry
// remains.
void CTZ_DCMarketServer::FailRequest(const MarketRequestHead& head, const char* reason)
{
    MARKET_LOG(MLOG_ERROR, TAG, "本机[%s],请求行情失败，类型为：%d，窗口[0x%x]，原因：%s", m_serverName.c_str(),
               static_cast<int>(head.dataType), static_cast<unsigned>(head.replyWindow), reason);
    const HWND window = head.replyWindow;
    if (window != 0)
        PostMessage(window, WM_MARKET_ANSWER,
                    reinterpret_cast<WPARAM>(MarketNotifyRecords::ForDataType(head.dataType, -1)), 0);
}

// Looks up the map without locking, so callers must hold m_maintianLock, as ReqData and
// ServeKeptRequests do. The result is that of the requested type alone; the outcome of the added
// Level2 request is dropped.
int CTZ_DCMarketServer::RouteRequest(MarketRequestHead* head, char* codes, char* list2, char* list3, char* list4,
                                     char* list5)
{
    const int dataType = head->dataType;
    int result = -1;
    auto it = m_maintians.find(dataType);
    if (it != m_maintians.end()) {
        int apiKind = -1;
        DataTypeToApiKind(dataType, apiKind);
        result = it->second->ReqData(1, apiKind, head, codes, list2, list3, list4, list5);
    }
    // Every stock snapshot request is also a Level2 snapshot request.
    if (dataType == DATATYPE_STOCK_SNAPSHOT) {
        auto level2 = m_maintians.find(DATATYPE_LEVEL2_SNAPSHOT);
        if (level2 != m_maintians.end()) {
            // The type is changed in a copy, leaving the caller's head as it was. On the stock
            // server 1101 goes out as API kind 9 and the added 1107 as 27.
            MarketRequestHead copy;
            std::memcpy(&copy, head, sizeof(copy));
            copy.dataType = DATATYPE_LEVEL2_SNAPSHOT;
            int apiKind = -1;
            DataTypeToApiKind(DATATYPE_LEVEL2_SNAPSHOT, apiKind);
            level2->second->ReqData(1, apiKind, &copy, codes, list2, list3, list4, list5);
        }
    }
    return result;
}

int CTZ_DCMarketServer::GetData(int dataType, char*& out, int& count, int reserved, char* codes, int codeCount,
                                TZ_ENUM_TICKDATA tick)
{
    int apiKind = -1;
    DataTypeToApiKind(dataType, apiKind);
    // Held until the maintainer returns, so ClearMaintians cannot destroy it in the middle of the
    // call.
    util::ReadLockGuard guard(m_maintianLock);
    auto it = m_maintians.find(dataType);
    if (it == m_maintians.end())
        return -1;
    return it->second->GetData(apiKind, out, count, reserved, codes, codeCount, tick);
}

int CTZ_DCMarketServer::GetETFInfo(char*& head, char*& list, int reserved, char* code, int market)
{
    int apiKind = -1;
    DataTypeToApiKind(DATATYPE_ETF_LIST, apiKind);
    util::ReadLockGuard guard(m_maintianLock);
    auto it = m_maintians.find(DATATYPE_ETF_LIST);
    if (it == m_maintians.end())
        return -1;
    return it->second->GetETFInfo(apiKind, head, list, reserved, code, market);
}

int CTZ_DCMarketServer::GetAllETFInfo(char*& out, int& count, int reserved)
{
    util::ReadLockGuard guard(m_maintianLock);
    auto it = m_maintians.find(DATATYPE_ETF_LIST);
    if (it == m_maintians.end())
        return -1;
    return it->second->GetData(DATATYPE_ETF_LIST, out, count, reserved, nullptr, 0, TICKDATA_DEFAULT);
}

// For any other status, idle included, it returns false and leaves state untouched, so the caller
// must check the result before reading it.
bool CTZ_DCMarketServer::GetState(int& state) const
{
    switch (MDApi_GetServiceStatus(m_serviceHandle)) {
    case MDAPI_STATUS_CONNECTING:
    case MDAPI_STATUS_RECONNECTING:
        state = 6;
        return true;
    case MDAPI_STATUS_CONNECTED:
        state = 1;
        return true;
    case MDAPI_STATUS_LOST:
        state = 5;
        return true;
    default:
        return false;
    }
}

namespace {

// Built from address and port only, so two entries that differ just in name share one mark.
// strnlen stops at the field's end if no terminating zero is there.
std::string SiteKey(const CTZDCMarketServerInfo& site)
{
    return std::string(site.address, strnlen(site.address, sizeof(site.address))) + ":" + std::to_string(site.port);
}

} // namespace

// Passes the table to all maintainers, then judges the current site by it. A site with nothing for
// this market is marked and the fast worker is asked to leave it; a later table that does serve
// removes the mark.
void CTZ_DCMarketServer::SetServedMarkets(const std::int32_t* table)
{
    if (!table)
        return;
    {
        util::ReadLockGuard guard(m_maintianLock);
        for (auto& entry : m_maintians)
            entry.second->SetServedMarkets(table);
    }
    const CTZDCMarketServerInfo site = CurrentSite();
    const std::string key = SiteKey(site);
    bool told = false;
    {
        std::lock_guard<std::mutex> guard(m_unservingMutex);
        if (ServesOwnMarket(table)) {
            m_unserving.erase(key);
            return;
        }
        // insert reports false for a site already marked, so the message is logged once until the
        // mark is removed.
        told = !m_unserving.insert(key).second;
    }
    if (!told)
        MARKET_LOG(MLOG_INFO, TAG, "本机[%s],行情站点[%s]未提供本市场的行情服务,换下一个站点", m_serverName.c_str(),
                   key.c_str());
    // The answer comes on the API's thread, which a disconnect from here would wait for.
    m_leaveSite = true;
}

// One positive entry in the market's index range is enough: for futures, zeros at 2 to 4 and a 1
// at 5 give true. The table must reach index 8. An unlisted market counts as served, so its sites
// are not marked.
bool CTZ_DCMarketServer::ServesOwnMarket(const std::int32_t* table) const
{
    int first = 0;
    int last = -1;
    switch (m_marketType) {
    case TZDCMARKET_STOCK: first = 0; last = 1; break;
    case TZDCMARKET_FUTURE: first = 2; last = 5; break;
    case TZDCMARKET_OPTION: first = 6; last = 7; break;
    case TZDCMARKET_HKSTOCK: first = 8; last = 8; break;
    default: return true;
    }
    for (int market = first; market <= last; ++market)
        if (table[market] > 0)
            return true;
    return false;
}

bool CTZ_DCMarketServer::SiteServesNothing(const CTZDCMarketServerInfo& site) const
{
    // Connect arrives here holding m_sitesLock, so code that holds m_unservingMutex must not go on
    // to take m_sitesLock.
    std::lock_guard<std::mutex> guard(m_unservingMutex);
    return m_unserving.count(SiteKey(site)) != 0;
}

// The caller holds m_sitesLock and passes an index inside the list. The search begins with that
// index and wraps: with four sites, index 3, and sites 3 and 0 marked, it tries 3, 0, 1 and
// returns 1. An empty or fully marked list gives -1.
int CTZ_DCMarketServer::NextServingSite(int index) const
{
    const int siteCount = static_cast<int>(m_sites.size());
    for (int step = 0; step < siteCount; ++step) {
        const int candidate = (index + step) % siteCount;
        if (!SiteServesNothing(m_sites[candidate]))
            return candidate;
    }
    return -1;
}

void CTZ_DCMarketServer::LeaveUnservingSite()
{
    // Reading and clearing in one step makes each request to leave count once, even if it is set
    // again meanwhile.
    if (!m_leaveSite.exchange(false))
        return;
    int serving = -1;
    {
        std::lock_guard<std::mutex> guard(m_sitesLock);
        const int siteCount = static_cast<int>(m_sites.size());
        // Searching from the next site puts the current one last, so it is returned only when no
        // other site is unmarked.
        if (siteCount > 0)
            serving = NextServingSite((m_currentIndex.load() + 1) % siteCount);
    }
    // With no site that may serve better the feed stays where it is.
    if (serving < 0 || serving == m_currentIndex.load())
        return;
    if (!MDApi_DisconnectService(m_serviceHandle))
        MARKET_LOG(MLOG_FATAL, TAG, "调用API接口函数 MDApi_DisconnectService() 断开连接失败");
    // Cleared before the new connect, so ServeKeptRequests, next in the same pass, does not take
    // the old login for the new link's.
    m_loggedIn = 0;
    Connect(1);
}

// The base translations leave the output as the caller set it, which is -1 in this class; a
// derived server must override both to get its answers routed.
void CTZ_DCMarketServer::DataTypeToApiKind(int, int&) {}
void CTZ_DCMarketServer::ApiKindToDataType(int, int&, int) {}

// The order matters: with the site list emptied, a late reconnect event finds nothing to connect
// to, and the workers are joined before the maintainers they call are destroyed. Requests still
// kept are reported as failed, so their windows do not go on waiting.
int CTZ_DCMarketServer::End()
{
    if (m_serviceHandle != 0)
        MDApi_DisconnectService(m_serviceHandle);
    {
        std::lock_guard<std::mutex> guard(m_sitesLock);
        m_sites.clear();
    }
    StopWorkers();
    std::vector<KeptRequest> kept;
    {
        std::lock_guard<std::mutex> guard(m_keptLock);
        kept.swap(m_kept);
    }
    for (const KeptRequest& request : kept)
        FailRequest(request.head, "行情服务器已停止");
    ClearMaintians();
    return 0;
}

// The write lock waits until no reader is inside a maintainer. All caches are cleared while every
// maintainer still exists, since some are linked to each other, as the stock and Level2 snapshots
// are.
void CTZ_DCMarketServer::ClearMaintians()
{
    util::WriteLockGuard guard(m_maintianLock);
    for (auto& entry : m_maintians)
        entry.second->ClearCache();
    m_maintians.clear();
}
