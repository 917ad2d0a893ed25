/*
 * Routes calls by server id to the markets' servers, routes the API's callbacks back to them, and
 * keeps the code tables. Start registers the callbacks before it starts the API; CreateServer then
 * puts a server into the map under its service handle, by which requests, data reads and callbacks
 * find it. They hold the server-map lock as readers for the whole call into the server, so
 * EndServer, a writer, cannot delete a server that is in use. Each code table has a lock of its
 * own, so a lookup waits only for changes to its own table.
 */
#include "quotefeed/MarketSingleton.h"

#include "platform/baseutil/ReadLockGuard.h"
#include "platform/baseutil/WriteLockGuard.h"
#include "platform/quotewire/MDApi.h"
#include "platform/win32/CodePage.h"
#include "quotefeed/CMarketServerFuture.h"
#include "quotefeed/CMarketServerHKStock.h"
#include "quotefeed/CMarketServerOption.h"
#include "quotefeed/CMarketServerStock.h"
#include "quotefeed/CTZ_DCMarketServer.h"
#include "quotefeed/CTZ_MarketMaintian.h"
#include "quotefeed/MarketLog.h"

#include <cstring>
#include <atomic>
#include <mutex>
#include <new>

namespace {

const char* const TAG = "TZ_Com_MarketSingleton";
// Layout of a Hong Kong basic record: 256 bytes, the market number at 0, the code from 8 on, the
// round lot at 172. The numbers are read with memcpy, as a char array promises no alignment for
// them.
constexpr int HK_BASIC_SIZE = 256;
constexpr int HK_BASIC_CODE_OFFSET = 8;
constexpr int HK_BASIC_ROUND_LOT_OFFSET = 172;

// A function's static is made at the first call, so the lock is ready even when the instance is
// asked for while other files' statics are still being made.
std::mutex& creationLock()
{
    static std::mutex lock;
    return lock;
}

// Published once made; read without a lock by every caller, the API's callbacks included.
std::atomic<MarketSingleton*> g_instance{nullptr};

std::mutex& factoryLock()
{
    static std::mutex lock;
    return lock;
}

// Empty until SetServerFactory fills it; read and written under factoryLock only. While it is
// empty, MakeServer builds the market's own server class.
MarketSingleton::ServerFactory& serverFactory()
{
    static MarketSingleton::ServerFactory factory;
    return factory;
}

// At unload the API's callbacks are taken away first, so that none of them reaches the
// singleton while it is being deleted. Taking them away waits for a callback in flight, which
// may ask for the instance: so no lock is held meanwhile (the creation lock may even be gone
// by now: it is a function's static, made after this object). The instance stays published
// while it ends its servers, whose workers still read it.
struct SingletonReaper
{
    // The workers convert texts until the reaper has ended them: the code page's converter,
    // made here first, is torn down only after it.
    SingletonReaper() { win32::toGbk(QString()); }

    ~SingletonReaper()
    {
        MarketSingleton* instance = g_instance.load();
        // The callbacks are registered by Start alone, which needs an instance: without one there
        // is nothing to take back.
        if (!instance)
            return;
        MDApi_RegisterCallback(MDAPI_CALLBACK_DATA, static_cast<MDApi_DataCallback>(nullptr), nullptr);
        MDApi_RegisterCallback(MDAPI_CALLBACK_LOG, static_cast<MDApi_LogCallback>(nullptr), nullptr);
        MDApi_RegisterCallback(MDAPI_CALLBACK_EVENT, static_cast<MDApi_EventCallback>(nullptr), nullptr);
        delete instance;
        g_instance.store(nullptr);
    }
} g_reaper;

// The state code of a server, or the caller's value for a status without one. It is set again
// after a failed GetState, so the result does not depend on what that call left behind.
int stateOfStatus(const CTZ_DCMarketServer& server, int unmapped)
{
    int state = unmapped;
    if (!server.GetState(state))
        state = unmapped;
    return state;
}

} // namespace

MarketSingleton* MarketSingleton::GetInstance()
{
    // Once made, the instance is read without a lock.
    if (MarketSingleton* instance = g_instance.load(std::memory_order_acquire))
        return instance;
    std::lock_guard<std::mutex> guard(creationLock());
    // Looked at again under the lock: two threads may both have found null above, and the second
    // must take the first one's object. The lock already orders this read, so relaxed is enough.
    MarketSingleton* instance = g_instance.load(std::memory_order_relaxed);
    if (!instance) {
        instance = new MarketSingleton;
        // Pairs with the acquire read above: a thread that sees the pointer also sees the finished
        // object.
        g_instance.store(instance, std::memory_order_release);
    }
    return instance;
}

MarketSingleton::~MarketSingleton()
{
    // The servers end before the tables are emptied, because their workers may look up codes until
    // then.
    EndAllServers();
    ClearCodeTables();
    {
        util::WriteLockGuard guard(m_hkBasicLock);
        m_hkBasic.clear();
    }
    m_speedTester.End();
}

// Affects servers made from now on; those in the map stay as they are.
void MarketSingleton::SetServerFactory(ServerFactory factory)
{
    std::lock_guard<std::mutex> guard(factoryLock());
    serverFactory() = std::move(factory);
}

const char* MarketSingleton::ServerNameOf(int type)
{
    switch (type) {
    case TZDCMARKET_STOCK: return "现货行情";
    case TZDCMARKET_FUTURE: return "期货行情";
    case TZDCMARKET_OPTION: return "期权行情";
    case TZDCMARKET_HKSTOCK: return "港股现货行情";
    }
    return nullptr;
}

// Returns a new object that the caller must own, or null for an unknown type.
CTZ_DCMarketServer* MarketSingleton::MakeServer(TZDCMARKET_TYPE type, const char* serverName)
{
    {
        std::lock_guard<std::mutex> guard(factoryLock());
        // The factory runs with factoryLock held, so it must not call SetServerFactory itself: the
        // mutex is not recursive.
        if (serverFactory())
            return serverFactory()(type, serverName);
    }
    switch (type) {
    case TZDCMARKET_STOCK: return new CMarketServerStock(type, serverName);
    case TZDCMARKET_FUTURE: return new CMarketServerFuture(type, serverName);
    case TZDCMARKET_OPTION: return new CMarketServerOption(type, serverName);
    case TZDCMARKET_HKSTOCK: return new CMarketServerHKStock(type, serverName);
    }
    return nullptr;
}

bool MarketSingleton::Start()
{
    // The setup is done once. After a failed MDApi_Start the state is STATE_CALLBACKS, so a second
    // try skips the registration and only starts the API again.
    if (m_state == STATE_NOT_SET_UP) {
        MarketLog::Attach();
        MARKET_LOG(MLOG_INFO, TAG, "系统启动...");
        char version[256] = {};
        MDApi_GetVersion(version);
        MARKET_LOG(MLOG_INFO, TAG, "API接口的版本：%s", MarketLog::Text(version, sizeof(version)).c_str());
        MDApi_RegisterCallback(MDAPI_CALLBACK_DATA, &MarketSingleton::OnApiData, nullptr);
        MDApi_RegisterCallback(MDAPI_CALLBACK_LOG, &MarketSingleton::OnApiLog, nullptr);
        MDApi_RegisterCallback(MDAPI_CALLBACK_EVENT, &MarketSingleton::OnApiEvent, nullptr);
        m_state = STATE_CALLBACKS;
    }
    if (MDApi_Start() != 0) {
        MARKET_LOG(MLOG_FATAL, TAG, "调用API接口函数 MDApi_Start() 失败");
        // Still true when an earlier call had started the API, since m_state keeps STATE_STARTED.
        return m_state == STATE_STARTED;
    }
    MARKET_LOG(MLOG_INFO, TAG, "调用API接口函数 MDApi_Start() 成功");
    m_state = STATE_STARTED;
    return true;
}

void MarketSingleton::Stop()
{
    // The servers are ended while the API still runs, and only then is the API stopped. The
    // callbacks stay registered.
    EndServer(-1);
    MARKET_LOG(MLOG_INFO, TAG, "系统停止...");
    MDApi_Stop();
}

// The pointer is good only while the caller holds the lock; after that EndServer may delete the
// server.
CTZ_DCMarketServer* MarketSingleton::FindServer(int id) const
{
    auto it = m_servers.find(id);
    return it == m_servers.end() ? nullptr : it->second.get();
}

CTZ_DCMarketServer* MarketSingleton::FindServerOfType(int type) const
{
    // The map is keyed by service handle, so a market type has to be searched for.
    for (const auto& entry : m_servers) {
        if (entry.second->MarketType() == type)
            return entry.second.get();
    }
    return nullptr;
}

// Returns 0 when the market has a server with the given sites, whether new or already there, and
// -1 for bad arguments, an unknown type or a failed setup.
int MarketSingleton::CreateServer(TZDCMARKET_TYPE type, const CTZDCMarketServerInfo* infos, int count, int start)
{
    const char* name = ServerNameOf(type);
    if (!infos || count < 1 || !name)
        return -1;
    {
        // A second list for a market only replaces the sites of its server.
        util::WriteLockGuard guard(m_serverLock);
        if (CTZ_DCMarketServer* server = FindServerOfType(type)) {
            server->SetServerList(infos, count, start);
            return 0;
        }
    }
    // Made and set up without the map lock, so that requests and callbacks of the other markets
    // are not held up meanwhile. The price is the second search below.
    std::unique_ptr<CTZ_DCMarketServer> server;
    try {
        server.reset(MakeServer(type, name));
    } catch (const std::bad_alloc&) {
        MARKET_LOG(MLOG_ERROR, TAG, "申请内存失败");
        return -1;
    }
    // Only 1 counts as success here; a server that fails is deleted by the unique_ptr and never
    // reaches the map.
    if (!server || server->Init() != 1)
        return -1;

    util::WriteLockGuard guard(m_serverLock);
    // Another thread may have created the market's server meanwhile: keep that one.
    if (CTZ_DCMarketServer* existing = FindServerOfType(type)) {
        existing->SetServerList(infos, count, start);
        // Locals are destroyed in reverse order: the lock is released first, then the spare server
        // is deleted outside it.
        return 0;
    }
    // Taken before the move below, which leaves the unique_ptr empty.
    CTZ_DCMarketServer* created = server.get();
    m_servers[created->ServiceHandle()] = std::move(server);
    // The sites come after the entry in the map, because callbacks find a server only through its
    // handle there.
    created->SetServerList(infos, count, start);
    return 0;
}

// Id -1 ends every server and succeeds even with an empty map; any other id must be in the map, or
// the result is -1. A server's End comes before its deletion. The write lock is held throughout,
// so no request or callback is inside a server at that time.
int MarketSingleton::EndServer(int id)
{
    util::WriteLockGuard guard(m_serverLock);
    if (id == -1) {
        for (auto& entry : m_servers)
            entry.second->End();
        m_servers.clear();
        return 0;
    }
    auto it = m_servers.find(id);
    if (it == m_servers.end())
        return -1;
    it->second->End();
    m_servers.erase(it);
    return 0;
}

void MarketSingleton::EndAllServers()
{
    EndServer(-1);
}

int MarketSingleton::GetLinkServer(int id, CTZDCMarketServerInfo& info)
{
    util::ReadLockGuard guard(m_serverLock);
    CTZ_DCMarketServer* server = FindServer(id);
    if (!server)
        return -1;
    // A copy made under the lock; on -1 the caller's info is left untouched.
    info = server->CurrentSite();
    return 0;
}

// Fills two arrays of the same order, by rising server id: states[i] belongs to infos[i]. The
// caller owns both and must pass null or arrays from an earlier call, since they are released with
// delete[] here.
int MarketSingleton::GetAllLinkServer(CTZDCMarketServerInfo*& infos, int*& states, int& count)
{
    util::ReadLockGuard guard(m_serverLock);
    // Returns before the caller's arrays and count are touched.
    if (m_servers.empty())
        return -1;
    delete[] infos;
    infos = nullptr;
    delete[] states;
    states = nullptr;
    count = 0;
    const size_t total = m_servers.size();
    infos = new (std::nothrow) CTZDCMarketServerInfo[total];
    states = new (std::nothrow) int[total];
    // One of the two may have been made: delete[] accepts the null one, and the caller gets both
    // back as null with a count of 0.
    if (!infos || !states) {
        delete[] infos;
        delete[] states;
        infos = nullptr;
        states = nullptr;
        MARKET_LOG(MLOG_ERROR, TAG, "申请内存失败");
        return -1;
    }
    std::memset(infos, 0, total * sizeof(CTZDCMarketServerInfo));
    std::memset(states, 0, total * sizeof(int));
    for (const auto& entry : m_servers) {
        infos[count] = entry.second->CurrentSite();
        // Here -1 marks a status without a code of its own, where GetServerState reports 0.
        states[count] = stateOfStatus(*entry.second, -1);
        ++count;
    }
    return 0;
}

int MarketSingleton::GetServerState(int id, int& state)
{
    util::ReadLockGuard guard(m_serverLock);
    CTZ_DCMarketServer* server = FindServer(id);
    if (!server)
        return -1;
    // A status without a code of its own (idle) is reported as not connected, so that the
    // caller never goes on with whatever its variable held before.
    state = stateOfStatus(*server, 0);
    return 0;
}

// Id 0 lists every server, any other id just that one. The caller owns the array, and the old one
// is released first, so even a failed call leaves null and a count of 0.
int MarketSingleton::GetServerAccoutInfo(CTZDCMarketServerAccountInfo*& infos, int& count, int id)
{
    delete[] infos;
    infos = nullptr;
    count = 0;
    util::ReadLockGuard guard(m_serverLock);
    if (id != 0) {
        CTZ_DCMarketServer* server = FindServer(id);
        if (!server)
            return -1;
        // An array of one, so that the callers' array release fits it.
        infos = new (std::nothrow) CTZDCMarketServerAccountInfo[1];
        if (!infos) {
            MARKET_LOG(MLOG_ERROR, TAG, "申请内存失败");
            return -1;
        }
        infos[0].serverId = server->ServiceHandle();
        infos[0].marketType = server->MarketType();
        count = 1;
        return 0;
    }
    // No servers is a success with an empty list, unlike in GetAllLinkServer.
    if (m_servers.empty())
        return 0;
    infos = new (std::nothrow) CTZDCMarketServerAccountInfo[m_servers.size()];
    if (!infos) {
        MARKET_LOG(MLOG_ERROR, TAG, "申请内存失败");
        return -1;
    }
    std::memset(infos, 0, m_servers.size() * sizeof(CTZDCMarketServerAccountInfo));
    for (const auto& entry : m_servers) {
        infos[count].serverId = entry.first;
        infos[count].marketType = entry.second->MarketType();
        ++count;
    }
    return 0;
}

// An unknown id gives -1, otherwise the server's own result is passed on. The head must point to a
// MarketRequestHead. The failure is logged after the braces have released the server-map lock, so
// that writing the log holds up nobody.
int MarketSingleton::SendReqData(int id, char* head, char* codes, char* list2, char* list3, char* list4, char* list5)
{
    int result = -1;
    {
        util::ReadLockGuard guard(m_serverLock);
        if (CTZ_DCMarketServer* server = FindServer(id))
            result = server->ReqData(reinterpret_cast<MarketRequestHead*>(head), codes, list2, list3, list4, list5);
    }
    if (result != 0) {
        // Stays 0 in the log line when the head is null; memcpy, because a char pointer promises
        // no alignment.
        std::int32_t dataType = 0;
        if (head)
            std::memcpy(&dataType, head + offsetof(MarketRequestHead, dataType), sizeof(dataType));
        MARKET_LOG(MLOG_ERROR, TAG, "请求行情失败，类型为：%d，返回值为：%d", dataType, result);
    }
    return result;
}

// Works like SendReqData: the server's call runs under the read lock, and the log line is written
// after it.
int MarketSingleton::GetMaintianData(int id, int dataType, char*& out, int& count, int reserved, char* codes,
                                     int codeCount, TZ_ENUM_TICKDATA tick)
{
    int result = -1;
    {
        util::ReadLockGuard guard(m_serverLock);
        if (CTZ_DCMarketServer* server = FindServer(id))
            result = server->GetData(dataType, out, count, reserved, codes, codeCount, tick);
    }
    if (result != 0)
        MARKET_LOG(MLOG_ERROR, TAG, "获取行情失败，类型为：%d，返回值为：%d", dataType, result);
    return result;
}

int MarketSingleton::ETFInfo(int id, char* code, int market, char*& head, char*& list, int reserved)
{
    int result = -1;
    {
        util::ReadLockGuard guard(m_serverLock);
        // The server takes the two outputs first, then reserved, code and market, an order other
        // than this method's own.
        if (CTZ_DCMarketServer* server = FindServer(id))
            result = server->GetETFInfo(head, list, reserved, code, market);
    }
    if (result != 0)
        MARKET_LOG(MLOG_ERROR, TAG, "获取ETF成分股列表失败，类型为：%d，返回值为：%d", DATATYPE_ETF_LIST, result);
    return result;
}

int MarketSingleton::AllETFInfo(int id, char*& out, int& count, int reserved)
{
    int result = -1;
    {
        util::ReadLockGuard guard(m_serverLock);
        if (CTZ_DCMarketServer* server = FindServer(id))
            result = server->GetAllETFInfo(out, count, reserved);
    }
    if (result != 0)
        MARKET_LOG(MLOG_ERROR, TAG, "获取ETF清单信息失败，类型为：%d，返回值为：%d", DATATYPE_ETF_LIST, result);
    return result;
}

int MarketSingleton::AddServerInfo(TZDCMARKET_TYPE type, const CTZDCMarketServerInfo* infos, int count)
{
    util::WriteLockGuard guard(m_serverLock);
    // Unlike CreateServer this never makes a server: a market without one gives -1.
    CTZ_DCMarketServer* server = FindServerOfType(type);
    return server ? server->AddServerInfo(infos, count) : -1;
}

int MarketSingleton::DelServerInfo(TZDCMARKET_TYPE type, const CTZDCMarketServerInfo* info)
{
    util::WriteLockGuard guard(m_serverLock);
    CTZ_DCMarketServer* server = FindServerOfType(type);
    return server ? server->DelServerInfo(info) : -1;
}

int MarketSingleton::GetHKStockRoundLot(int market, const std::string& code)
{
    // The key must be built by the same function as in SetHKStockBasicTable, or no record would be
    // found.
    const std::string key = CTZ_MarketMaintian::CodeKey(code.c_str(), market);
    util::ReadLockGuard guard(m_hkBasicLock);
    auto it = m_hkBasic.find(key);
    if (it == m_hkBasic.end())
        return 0;   // no round lot known for that code
    std::int32_t lot = 0;
    std::memcpy(&lot, it->second.data() + HK_BASIC_ROUND_LOT_OFFSET, sizeof(lot));
    return lot;
}

// With a null out this only tells whether the key is known. Otherwise the entry is copied while
// the lock is held, as a new code list may drop it right after.
bool MarketSingleton::FindIn(LockedTable& table, const std::string& key, MarketCodeItem* out)
{
    util::ReadLockGuard guard(table.lock);
    auto it = table.entries.find(key);
    if (it == table.entries.end())
        return false;
    if (out)
        *out = it->second;
    return true;
}

bool MarketSingleton::FindStockCode(const std::string& key, MarketCodeItem* out)
{
    return FindIn(m_stockCodes, key, out);
}

bool MarketSingleton::FindFutureCode(const std::string& key, MarketCodeItem* out)
{
    return FindIn(m_futureCodes, key, out);
}

bool MarketSingleton::FindOptionCode(const std::string& key, MarketCodeItem* out)
{
    return FindIn(m_optionCodes, key, out);
}

bool MarketSingleton::FindHKStockCode(const std::string& key, MarketCodeItem* out)
{
    return FindIn(m_hkCodes, key, out);
}

int MarketSingleton::GetCodeCount(int marketClass)
{
    LockedTable* table = &m_stockCodes;
    if (marketClass == 1)
        table = &m_futureCodes;
    else if (marketClass == 2)
        table = &m_optionCodes;
    else if (marketClass == 3)
        table = &m_hkCodes;
    // Read under the table's lock: the code lists replace tables while caches wait on them.
    util::ReadLockGuard guard(table->lock);
    return static_cast<int>(table->entries.size());
}

// With replace false the lists are merged in: a table with codes A and B that gets B and C ends
// with A, B and C, with B taken from the list. With replace true it ends with B and C.
void MarketSingleton::StoreIn(LockedTable& table, const CodeLists& lists, bool replace)
{
    util::WriteLockGuard guard(table.lock);
    // Emptied and filled again under one write lock, so no reader sees a half-filled table.
    if (replace)
        table.entries.clear();
    for (const auto& list : lists) {
        // The map's market number is not used: the key takes the market of the item itself.
        for (const MarketCodeItem& item : list.second) {
            // One byte longer than the field, so a code that fills it completely still ends in a
            // zero.
            char code[sizeof(item.code) + 1] = {};
            std::memcpy(code, item.code, sizeof(item.code));
            table.entries[CTZ_MarketMaintian::CodeKey(code, item.market)] = item;
        }
    }
}

void MarketSingleton::ClearCodeTables()
{
    // One lock at a time, so no order among the table locks is needed; a reader may find one table
    // empty and the next still full.
    for (LockedTable* table : {&m_stockCodes, &m_futureCodes, &m_optionCodes, &m_hkCodes}) {
        util::WriteLockGuard guard(table->lock);
        table->entries.clear();
    }
}

void MarketSingleton::SetStockCodeTable(const CodeLists& lists)
{
    // Merged, so codes missing from the new lists stay in the table; futures and options are
    // replaced instead.
    StoreIn(m_stockCodes, lists, false);
}

void MarketSingleton::SetFutureCodeTable(const CodeLists& lists)
{
    StoreIn(m_futureCodes, lists, true);
}

void MarketSingleton::SetOptionCodeTable(const CodeLists& lists)
{
    StoreIn(m_optionCodes, lists, true);
}

void MarketSingleton::SetHKStockCodeTable(const CodeLists& lists)
{
    StoreIn(m_hkCodes, lists, false);
}

void MarketSingleton::SetHKStockBasicTable(const char* records, int count)
{
    util::WriteLockGuard guard(m_hkBasicLock);
    // Comes before the check of the arguments: null or a count of 0 empties the table.
    m_hkBasic.clear();
    if (!records || count <= 0)
        return;
    for (int i = 0; i < count; ++i) {
        HKBasicRecord record;
        // Record i starts at byte i * 256, the third one at 512. The cast makes the product a
        // size_t, so a large count does not overflow an int.
        std::memcpy(record.data(), records + static_cast<size_t>(i) * HK_BASIC_SIZE, HK_BASIC_SIZE);
        std::int32_t market = 0;
        std::memcpy(&market, record.data(), sizeof(market));
        // 256 - 8 + 1 = 249 bytes, one more than is copied, so the text ends in a zero whatever
        // the record holds.
        char code[HK_BASIC_SIZE - HK_BASIC_CODE_OFFSET + 1] = {};
        std::memcpy(code, record.data() + HK_BASIC_CODE_OFFSET, HK_BASIC_SIZE - HK_BASIC_CODE_OFFSET);
        m_hkBasic[CTZ_MarketMaintian::CodeKey(code, market)] = record;
    }
}

void MarketSingleton::SetServedMarkets(int serviceHandle, const std::int32_t* table)
{
    if (!table)
        return;
    // The login answer arrives on a thread that holds this lock as reader already.
    util::ReadLockGuard guard(m_serverLock);
    if (CTZ_DCMarketServer* server = FindServer(serviceHandle))
        server->SetServedMarkets(table);
}

void MarketSingleton::OnApiData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data,
                                const char* msg, int msgLen, void*)
{
    if (!head)
        return;
    MarketSingleton* self = GetInstance();
    // Sorted out before the server lookup: the service of such an answer is one of the speed
    // test's own and is not in the server map.
    if (head->subKind == 0 && head->apiKind == MDAPI_KIND_NETWORK_SPEED) {
        self->m_speedTester.OnRspData(head, layout, data, msg, msgLen);
        return;
    }
    util::ReadLockGuard guard(self->m_serverLock);
    if (CTZ_DCMarketServer* server = self->FindServer(head->service))
        server->OnRspData(head, layout, data, msg, msgLen);
}

void MarketSingleton::OnApiLog(int type, const char* text, void*, void*)
{
    // Indexed by the API's log type: 3 becomes an error and 4 a fatal line, so MLOG_ALARM is left
    // out. The check below keeps the index within the five entries.
    static const int levels[] = {MLOG_DEBUG, MLOG_INFO, MLOG_WARN, MLOG_ERROR, MLOG_FATAL};
    if (type < 0 || type > 4)
        return;
    // Allows 2000 bytes in place of the default 254, which would cut longer API texts.
    MARKET_LOG(levels[type], TAG, "[API]%s", MarketLog::Text(text, 2000).c_str());
}

void MarketSingleton::OnApiEvent(const MDAPI_ConnectEvent* event, const char* msg, void* a3, void*)
{
    if (!event)
        return;
    MarketSingleton* self = GetInstance();
    {
        util::ReadLockGuard guard(self->m_serverLock);
        if (CTZ_DCMarketServer* server = self->FindServer(event->service))
            server->OnEvent(event, msg, a3);
    }
    // Asked after the server-map lock is released, so that lock and the tester's are not held
    // together here. If the record goes between the two calls, OnEvent finds none and returns.
    if (self->m_speedTester.HasService(event->service))
        self->m_speedTester.OnEvent(event);
}
