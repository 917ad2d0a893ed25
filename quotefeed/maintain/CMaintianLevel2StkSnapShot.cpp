#include "quotefeed/maintain/CMaintianLevel2StkSnapShot.h"

#include "platform/quotewire/MDApiSubscription.h"
#include "platform/win32/ModuleFile.h"
#include "platform/win32/ProfileFile.h"
#include "platform/win32/WindowMessages.h"
#include "quotefeed/MarketLog.h"
#include "quotefeed/MarketSingleton.h"
#include "quotefeed/maintain/CMaintianStkSnapShot.h"
#include "quotefeed/maintain/SnapshotFamily.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

using namespace snapshotfamily;

namespace {

const char* const TAG = "CMaintianLevel2StkSnapShot.cpp";
constexpr int MARKET_TYPE = 0;
constexpr int SUB_DATA_TYPE = 13;
constexpr int LEVEL2_MODE = 1;

std::mutex g_configMutex;
std::string g_configFile;   // empty: the program folder's

std::string ProgramFolderConfig()
{
    char path[4096] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof(path) - 1);
    std::string folder(path, length);
    const std::size_t slash = folder.find_last_of('/');
    folder = slash == std::string::npos ? std::string(".") : folder.substr(0, slash);
    return folder + "/config/UserConfig.ini";
}

std::string MessageText(const char* msg, int msgLen)
{
    if (!msg || msgLen <= 0)
        return std::string();
    return MarketLog::Text(std::string(msg, std::min(msgLen, 254)).c_str());
}

} // namespace

CMaintianLevel2StkSnapShot::CMaintianLevel2StkSnapShot()
{
    SetDataType(DATATYPE_LEVEL2_SNAPSHOT);
    m_apiKind = 27;
    m_marketClass = MARKET_TYPE;
    InitializeCriticalSection(&m_registrationLock);
    InitializeCriticalSection(&m_windowLock);
    InitializeCriticalSection(&m_cacheLock);
    InitializeCriticalSection(&m_retryLock);
}

CMaintianLevel2StkSnapShot::~CMaintianLevel2StkSnapShot()
{
    DeleteCriticalSection(&m_registrationLock);
    DeleteCriticalSection(&m_windowLock);
    DeleteCriticalSection(&m_cacheLock);
    DeleteCriticalSection(&m_retryLock);
}

void CMaintianLevel2StkSnapShot::SetConfigFile(const std::string& path)
{
    std::lock_guard<std::mutex> guard(g_configMutex);
    g_configFile = path;
}

std::string CMaintianLevel2StkSnapShot::ConfigFile()
{
    {
        std::lock_guard<std::mutex> guard(g_configMutex);
        if (!g_configFile.empty())
            return g_configFile;
    }
    return ProgramFolderConfig();
}

void CMaintianLevel2StkSnapShot::ReadMarketMode()
{
    char value[260] = {};
    GetPrivateProfileStringA("Market", "MarketMode", "", value, sizeof(value) - 1, ConfigFile().c_str());
    SetMarketMode(std::atoi(value) == LEVEL2_MODE ? LEVEL2_MODE : 0);
}

void CMaintianLevel2StkSnapShot::SetMarketMode(int mode)
{
    m_mode = mode;
}

int CMaintianLevel2StkSnapShot::ReqData(int loggedIn, int apiKind, MarketRequestHead* head, char* codes, char*,
                                        char*, char*, char*)
{
    if (loggedIn == 0) {
        MARKET_LOG(MLOG_ERROR, TAG, "请求Level2现货行情快照，行情服务器未登陆！");
        return -1;
    }
    if (apiKind != m_apiKind || !head || !codes)
        return -1;
    if (MarketSingleton::GetInstance()->GetCodeCount(MARKET_TYPE) <= 0) {
        MARKET_LOG(MLOG_ERROR, TAG, "请求Level2现货行情快照,代码列表为空!");
        return -1;
    }
    const HWND reply = head->replyWindow;
    const int codeCount = head->codeCount;
    {
        win32::CriticalSectionLock guard(m_windowLock);
        m_windows.insert(reply);
    }
    std::vector<MarketCodeItem> fresh;
    std::vector<std::string> freshKeys;
    bool heldRegistered = false;
    for (int i = 0; i < codeCount; ++i) {
        std::string code;
        int market = -1;
        ReadCode(codes, i, code, market);
        market = ConvertReqMarket(market);
        if (market != 0 && market != 1)
            continue;
        const std::string key = CodeKey(code.c_str(), market);
        MarketCodeItem found;
        const bool inTable = MarketSingleton::GetInstance()->FindStockCode(key, &found);

        win32::CriticalSectionLock guard(m_registrationLock);
        auto it = m_registrations.find(key);
        if (it != m_registrations.end()) {
            std::vector<HWND>& windows = it->second.windows;
            if (std::find(windows.begin(), windows.end(), reply) == windows.end())
                windows.push_back(reply);
            heldRegistered = true;
            continue;
        }
        MARKET_LOG(MLOG_DEBUG, TAG, "请求Level2现货行情快照:代码[%s],市场[%d]未请求,需重新请求!", code.c_str(), market);
        Registration registration{inTable ? found : BareItem(code, market), {reply}};
        m_registrations[key] = registration;
        fresh.push_back(registration.item);
        freshKeys.push_back(key);
    }
    if (!fresh.empty() && SubscribeNewCodes(fresh, freshKeys) != 0)
        return -1;
    // The stock snapshot cache has answered the same request already.
    if (heldRegistered)
        MARKET_LOG(MLOG_TRACE, TAG, "请求Level2现货行情快照请求无需重新请求,窗口[0x%x]", static_cast<unsigned>(reply));
    return 0;
}

int CMaintianLevel2StkSnapShot::SubscribeNewCodes(const std::vector<MarketCodeItem>& items,
                                                  const std::vector<std::string>& keys)
{
    auto array = NewItems(items.size());
    if (!array) {
        MARKET_LOG(MLOG_ERROR, TAG, "请求订阅Level2行情，申请内存失败!");
        PutIntoRetry(items, keys);
        return -1;
    }
    std::copy(items.begin(), items.end(), array.get());
    const int count = static_cast<int>(items.size());
    const int subType = m_subscribed.load() ? MDAPI_SUB_ADD : MDAPI_SUB_NEW;
    if (Subscribe(m_serviceHandle, MARKET_TYPE, m_identity.load(), subType, SUB_DATA_TYPE, array.get(), count) == 0) {
        m_subscribed = 1;
        MARKET_LOG(MLOG_DEBUG, TAG, "请求订阅Level2行情，调用API接口函数 MDApi_SubscribeData() 成功");
        LogCodes(MLOG_TRACE, "请求订阅Level2现货行情快照:订阅类型[%d]数据类型[%d]时间[%d]市场[%d]代码[%s]", subType,
                 array.get(), count);
    } else {
        PutIntoRetry(items, keys);
        MARKET_LOG(MLOG_FATAL, TAG, "请求订阅Level2行情，调用API接口函数 MDApi_SubscribeData() 失败");
    }
    return 0;
}

void CMaintianLevel2StkSnapShot::PutIntoRetry(const std::vector<MarketCodeItem>& items,
                                              const std::vector<std::string>& keys)
{
    win32::CriticalSectionLock guard(m_retryLock);
    for (std::size_t i = 0; i < items.size() && i < keys.size(); ++i)
        m_retryList[keys[i]] = items[i];
    m_retry = 1;
}

void CMaintianLevel2StkSnapShot::LogCodes(int level, const char* format, int subType, const MarketCodeItem* items,
                                          int count)
{
    for (int i = 0; i < count; ++i) {
        const std::string code = FieldText(items[i].code2, sizeof(items[i].code2));
        MARKET_LOG(level, TAG, format, subType, SUB_DATA_TYPE, 0, -1, code.c_str());
    }
}

void CMaintianLevel2StkSnapShot::OnRspData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data,
                                           const char* msg, int msgLen)
{
    if (!head)
        return;
    if (head->result != 0) {
        MARKET_LOG(MLOG_ERROR, TAG, "获取Level2现货行情快照失败,msg=%s", MessageText(msg, msgLen).c_str());
        return;
    }
    MARKET_LOG(MLOG_DEBUG, TAG, "获取Level2现货行情快照成功");
    if (!layout || !data) {
        MARKET_LOG(MLOG_DEBUG, TAG, "获取Level2现货行情快照pHead和pData数据为空");
        return;
    }
    const std::vector<ApiLevel2SnapshotRecord> records = CollectRecords<ApiLevel2SnapshotRecord>(head, layout, data);
    std::vector<std::string> changed;
    {
        win32::CriticalSectionLock guard(m_cacheLock);
        for (const ApiLevel2SnapshotRecord& record : records) {
            const std::string code = FieldText(record.code, sizeof(record.code));
            const std::string key = CodeKey(code.c_str(), record.market);
            m_cache[key] = record;
            changed.push_back(key);
            MARKET_LOG(MLOG_DEBUG, TAG, "【Level2现货行情快照】代码：%s，市场类型：%d", code.c_str(), record.market);
        }
    }
    // Level1 mode keeps the books without telling anybody.
    if (!changed.empty() && m_mode.load() == LEVEL2_MODE && m_stock)
        m_stock->NotifyCodeWnd(changed, 0);
}

void CMaintianLevel2StkSnapShot::MergeLevel2(const std::string& key, CTZDCM_struStockMarketData& record)
{
    if (m_mode.load() != LEVEL2_MODE)
        return;
    win32::CriticalSectionLock guard(m_cacheLock);
    auto it = m_cache.find(key);
    if (it == m_cache.end())
        return;
    const ApiLevel2SnapshotRecord& book = it->second;
    record.date = book.date;
    record.time = book.time;
    record.status = book.status;
    std::memcpy(record.askPrice, book.askPrice, sizeof(record.askPrice));
    std::memcpy(record.askVolume, book.askVolume, sizeof(record.askVolume));
    std::memcpy(record.bidPrice, book.bidPrice, sizeof(record.bidPrice));
    std::memcpy(record.bidVolume, book.bidVolume, sizeof(record.bidVolume));
}

void CMaintianLevel2StkSnapShot::OnRspSubscribe(const MDAPI_AnsSubscription* answer)
{
    if (!answer)
        return;
    if (answer->subType == MDAPI_SUB_REMOVE) {
        if (answer->identity == 0) {
            m_identity = 0;
            m_identityHeard = 0;
            MARKET_LOG(MLOG_TRACE, TAG, "删除Level2订阅号");
            ReUpdate();
        }
    } else if (!m_subscribed.load() || !m_identityHeard.load()) {
        m_identity = answer->identity;
        m_identityHeard = 1;
        m_subscribed = 1;
    }
    MARKET_LOG(MLOG_DEBUG, TAG,
               "订阅Level2现货行情快照返回参数, eMarketType=%d, ulIdentity=%lld, eSubType = %d, eSubDataType = %d, "
               "nNum = %d",
               answer->marketType, static_cast<long long>(answer->identity), answer->subType, answer->subDataType,
               answer->failedCount);
    if (!answer->failedCodes || answer->failedCount <= 0)
        return;
    win32::CriticalSectionLock guard(m_retryLock);
    for (int i = 0; i < answer->failedCount; ++i) {
        const ApiCodeEntry& entry = answer->failedCodes[i];
        const std::string code = FieldText(entry.code, sizeof(entry.code));
        if (code.empty())
            continue;
        MARKET_LOG(MLOG_ERROR, TAG, "订阅Level2现货行情快照数据订阅失败代码:代码[%s],市场[%d]", code.c_str(),
                   answer->marketType);
        m_retryList[CodeKey(code.c_str(), entry.market)] = BareItem(code, entry.market);
    }
    m_retry = 1;
}

void CMaintianLevel2StkSnapShot::OnTimer(int)
{
    ReadMarketMode();
    if (!m_reUpdate.load()) {
        SendSubscribe();
        return;
    }
    {
        win32::CriticalSectionLock guard(m_registrationLock);
        if (m_registrations.empty())
            return;
    }
    if (MarketSingleton::GetInstance()->GetCodeCount(MARKET_TYPE) <= 0) {
        MARKET_LOG(MLOG_ERROR, TAG, "请求Level2现货行情快照,代码列表为空!");
        return;
    }
    ReSubscribeAll();
}

void CMaintianLevel2StkSnapShot::ReSubscribeAll()
{
    m_identity = 0;
    m_identityHeard = 0;
    std::vector<MarketCodeItem> items;
    std::vector<std::string> keys;
    {
        win32::CriticalSectionLock guard(m_registrationLock);
        for (const auto& entry : m_registrations) {
            keys.push_back(entry.first);
            items.push_back(entry.second.item);
        }
    }
    auto array = NewItems(items.size());
    if (!array) {
        MARKET_LOG(MLOG_ERROR, TAG, "请求Level2现货行情快照，申请内存失败!");
        return;
    }
    std::copy(items.begin(), items.end(), array.get());
    m_reUpdate.exchange(0);
    const int count = static_cast<int>(items.size());
    const int subType = m_subscribed.load() ? MDAPI_SUB_ADD : MDAPI_SUB_NEW;
    if (Subscribe(m_serviceHandle, MARKET_TYPE, 0, subType, SUB_DATA_TYPE, array.get(), count) == 0) {
        m_subscribed = 1;
        MARKET_LOG(MLOG_DEBUG, TAG, "请求Level2现货行情快照，调用API接口函数 MDApi_SubscribeData() 成功");
        LogCodes(MLOG_TRACE, "订阅Level2现货行情快照:订阅类型[%d]数据类型[%d]时间[%d]市场[%d]代码[%s]", subType,
                 array.get(), count);
        return;
    }
    PutIntoRetry(items, keys);
    MARKET_LOG(MLOG_FATAL, TAG, "订阅Level2现货行情快照，调用API接口函数 MDApi_SubscribeData() 失败");
}

int CMaintianLevel2StkSnapShot::SendSubscribe()
{
    if (!m_retry.load())
        return -1;
    const std::int64_t now = ClockNow();
    if (now - m_clockStamp <= RETRY_INTERVAL_MS)
        return 0;
    std::vector<std::string> keys;
    std::unique_ptr<MarketCodeItem[]> array;
    {
        win32::CriticalSectionLock guard(m_retryLock);
        if (m_retryList.empty())
            return -1;
        array = NewItems(m_retryList.size());
        if (!array) {
            MARKET_LOG(MLOG_ERROR, TAG, "订阅Level2现货行情快照，申请内存失败");
            return -1;
        }
        for (const auto& entry : m_retryList) {
            array[keys.size()] = entry.second;
            keys.push_back(entry.first);
        }
    }
    const int count = static_cast<int>(keys.size());
    const int subType = m_subscribed.load() ? MDAPI_SUB_ADD : MDAPI_SUB_NEW;
    if (Subscribe(m_serviceHandle, MARKET_TYPE, m_identity.load(), subType, SUB_DATA_TYPE, array.get(), count) == 0) {
        m_subscribed = 1;
        {
            win32::CriticalSectionLock guard(m_retryLock);
            for (const std::string& key : keys)
                m_retryList.erase(key);
        }
        MARKET_LOG(MLOG_DEBUG, TAG, "订阅Level2现货行情快照，调用API接口函数 MDApi_SubscribeData() 成功");
        LogCodes(MLOG_TRACE, "订阅Level2现货行情快照:订阅类型[%d]数据类型[%d]时间[%d]市场[%d]代码[%s]", subType,
                 array.get(), count);
    } else {
        MARKET_LOG(MLOG_ERROR, TAG, "订阅Level2现货行情快照，调用API接口函数 MDApi_SubscribeData() 失败");
    }
    m_clockStamp = ClockNow();
    return 0;
}

void CMaintianLevel2StkSnapShot::CheckWnd()
{
    std::vector<MarketCodeItem> cancelled;
    std::vector<std::string> cancelledKeys;
    {
        win32::CriticalSectionLock guard(m_registrationLock);
        for (auto it = m_registrations.begin(); it != m_registrations.end();) {
            std::vector<HWND>& windows = it->second.windows;
            windows.erase(std::remove_if(windows.begin(), windows.end(), [](HWND w) { return !IsWindow(w); }),
                          windows.end());
            if (!windows.empty()) {
                ++it;
                continue;
            }
            cancelled.push_back(it->second.item);
            cancelledKeys.push_back(it->first);
            {
                win32::CriticalSectionLock retryGuard(m_retryLock);
                m_retryList.erase(it->first);
            }
            it = m_registrations.erase(it);
        }
    }
    {
        win32::CriticalSectionLock guard(m_windowLock);
        for (auto it = m_windows.begin(); it != m_windows.end();)
            it = IsWindow(*it) ? std::next(it) : m_windows.erase(it);
    }
    if (cancelled.empty())
        return;
    auto array = NewItems(cancelled.size());
    if (!array) {
        MARKET_LOG(MLOG_ERROR, TAG, "取消订阅Level2行情，申请内存失败!");
        return;
    }
    for (std::size_t i = 0; i < cancelled.size(); ++i) {
        array[i] = cancelled[i];
        win32::CriticalSectionLock guard(m_cacheLock);
        m_cache.erase(cancelledKeys[i]);
    }
    const int count = static_cast<int>(cancelled.size());
    if (Subscribe(m_serviceHandle, MARKET_TYPE, m_identity.load(), MDAPI_SUB_REMOVE, SUB_DATA_TYPE, array.get(), count)
        == 0) {
        MARKET_LOG(MLOG_DEBUG, TAG, "取消订阅Level2行情，调用API接口函数 MDApi_SubscribeData() 成功");
        LogCodes(MLOG_TRACE, "取消订阅Level2现货行情快照:订阅类型[%d]数据类型[%d]时间[%d]市场[%d]代码[%s]",
                 MDAPI_SUB_REMOVE, array.get(), count);
    } else {
        MARKET_LOG(MLOG_FATAL, TAG, "取消订阅Level2行情，调用API接口函数 MDApi_SubscribeData() 失败");
    }
}

void CMaintianLevel2StkSnapShot::ClearCache()
{
    {
        win32::CriticalSectionLock guard(m_retryLock);
        m_retryList.clear();
        m_retry = 0;
    }
    win32::CriticalSectionLock guard(m_cacheLock);
    m_cache.clear();
    MARKET_LOG(MLOG_TRACE, TAG, "Level2现货行情快照:清除缓存数据!");
}

void CMaintianLevel2StkSnapShot::ReUpdate()
{
    // No message: the stock snapshot cache's own re-update tells the same windows.
    ClearCache();
    m_reUpdate.exchange(1);
    m_subscribed = 0;
    MARKET_LOG(MLOG_TRACE, TAG, "Level2现货行情快照:重新更新数据!");
}
