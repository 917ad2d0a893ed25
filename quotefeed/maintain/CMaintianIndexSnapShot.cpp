#include "quotefeed/maintain/CMaintianIndexSnapShot.h"

#include "platform/quotewire/MDApiSubscription.h"
#include "platform/win32/WindowMessages.h"
#include "quotefeed/MarketLog.h"
#include "quotefeed/MarketSingleton.h"
#include "quotefeed/maintain/SnapshotFamily.h"

#include <algorithm>
#include <cstring>
#include <new>

using namespace snapshotfamily;

namespace {

const char* const TAG = "CMaintianIndexSnapShot.cpp";
constexpr int MARKET_TYPE = 0;
constexpr int SUB_DATA_TYPE = 1;
constexpr int RECORD_SIZE = sizeof(CTZDCM_struStockMarketData);
// Identity of the re-subscription after a re-update: all bits set.
constexpr std::int64_t RESUBSCRIBE_IDENTITY = -1;

} // namespace

CMaintianIndexSnapShot::CMaintianIndexSnapShot()
{
    SetDataType(DATATYPE_INDEX_SNAPSHOT);
    m_apiKind = 10;
    m_marketClass = MARKET_TYPE;
    InitializeCriticalSection(&m_registrationLock);
    InitializeCriticalSection(&m_windowLock);
    InitializeCriticalSection(&m_cacheLock);
    InitializeCriticalSection(&m_retryLock);
}

CMaintianIndexSnapShot::~CMaintianIndexSnapShot()
{
    DeleteCriticalSection(&m_registrationLock);
    DeleteCriticalSection(&m_windowLock);
    DeleteCriticalSection(&m_cacheLock);
    DeleteCriticalSection(&m_retryLock);
}

int CMaintianIndexSnapShot::ReqData(int loggedIn, int apiKind, MarketRequestHead* head, char* codes, char*, char*,
                                    char*, char*)
{
    if (loggedIn == 0) {
        MARKET_LOG(MLOG_ERROR, TAG, "订阅指数行情快照，行情服务器未登陆！");
        return -1;
    }
    if (apiKind != m_apiKind || !head || !codes)
        return -1;
    // No wait for the code list: codes it lacks are repaired at their first copy-out after it came.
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
        Registration registration{inTable ? found : BareItem(code, market), {reply}};
        m_registrations[key] = registration;
        fresh.push_back(registration.item);
        freshKeys.push_back(key);
    }
    if (!fresh.empty() && SubscribeNewCodes(fresh, freshKeys) != 0)
        return -1;
    if (heldRegistered)
        NotifyCodeWnd({}, reply);
    return 0;
}

int CMaintianIndexSnapShot::SubscribeNewCodes(const std::vector<MarketCodeItem>& items,
                                              const std::vector<std::string>& keys)
{
    auto array = NewItems(items.size());
    if (!array) {
        MARKET_LOG(MLOG_ERROR, TAG, "申请内存失败");
        // Registered but unsent: the retry sends them instead of the next reconnect.
        PutIntoRetry(items, keys);
        return -1;
    }
    std::copy(items.begin(), items.end(), array.get());
    const int count = static_cast<int>(items.size());
    const int subType = m_subscribed.load() ? MDAPI_SUB_ADD : MDAPI_SUB_NEW;
    if (Subscribe(m_serviceHandle, MARKET_TYPE, m_identity.load(), subType, SUB_DATA_TYPE, array.get(), count) == 0) {
        m_subscribed = 1;
        MARKET_LOG(MLOG_INFO, TAG, "调用API接口函数 MDApi_SubscribeData() 成功");
        LogCodes(MLOG_DEBUG, "订阅指数行情快照:订阅类型[%d]数据类型[%d]时间[%d]市场[%d]代码[%s]", subType, array.get(),
                 count);
    } else {
        PutIntoRetry(items, keys);
        MARKET_LOG(MLOG_FATAL, TAG, "调用API接口函数 MDApi_SubscribeData() 失败");
    }
    return 0;
}

void CMaintianIndexSnapShot::PutIntoRetry(const std::vector<MarketCodeItem>& items,
                                          const std::vector<std::string>& keys)
{
    win32::CriticalSectionLock guard(m_retryLock);
    for (std::size_t i = 0; i < items.size() && i < keys.size(); ++i)
        m_retryList[keys[i]] = items[i];
    m_retry = 1;
}

void CMaintianIndexSnapShot::LogCodes(int level, const char* format, int subType, const MarketCodeItem* items,
                                      int count)
{
    for (int i = 0; i < count; ++i) {
        const std::string code = FieldText(items[i].code2, sizeof(items[i].code2));
        MARKET_LOG(level, TAG, format, subType, SUB_DATA_TYPE, 0, -1, code.c_str());
    }
}

void CMaintianIndexSnapShot::OnRspData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data,
                                       const char* msg, int msgLen)
{
    if (!head)
        return;
    if (head->result != 0) {
        MARKET_LOG(MLOG_ERROR, TAG, "获取指数行情快照失败,msg=%s", MessageText(msg, msgLen).c_str());
        return;
    }
    MARKET_LOG(MLOG_DEBUG, TAG, "获取指数行情快照成功");
    if (!layout || !data) {
        MARKET_LOG(MLOG_DEBUG, TAG, "获取指数行情快照pHead和pData数据为空");
        return;
    }
    const std::vector<ApiIndexSnapshotRecord> records = CollectRecords<ApiIndexSnapshotRecord>(layout, data, head->count);
    std::vector<std::string> changed;
    {
        win32::CriticalSectionLock guard(m_cacheLock);
        for (const ApiIndexSnapshotRecord& r : records) {
            const std::string code = FieldText(r.code, sizeof(r.code));
            const std::string key = CodeKey(code.c_str(), r.market);
            m_cache[key] = r;
            changed.push_back(key);
            MARKET_LOG(MLOG_DEBUG, TAG,
                       "【指数行情快照】市场[%d]代码[%s]日期[%d]时间[%d]前盘指数[%d]今开盘指数[%d]最高指数[%d]"
                       "最低指数[%d]最新指数[%d]参与计算相应指数的交易数量[%lld]参与计算相应指数的成交金额[%.4f]",
                       r.market, code.c_str(), r.date, r.time, static_cast<int>(r.preClose), static_cast<int>(r.open),
                       static_cast<int>(r.high), static_cast<int>(r.low), static_cast<int>(r.last),
                       static_cast<long long>(r.volume), r.turnover);
        }
    }
    if (!changed.empty())
        NotifyCodeWnd(changed, 0);
}

void CMaintianIndexSnapShot::NotifyCodeWnd(const std::vector<std::string>& keys, HWND hwnd)
{
    if (hwnd != 0) {
        PostNotify(hwnd);
        return;
    }
    if (keys.empty()) {
        win32::CriticalSectionLock guard(m_windowLock);
        for (HWND window : m_windows) {
            if (IsWindow(window))
                PostNotify(window);
        }
        return;
    }
    std::vector<HWND> windows;
    for (const std::string& key : keys) {
        win32::CriticalSectionLock guard(m_registrationLock);
        auto it = m_registrations.find(key);
        if (it == m_registrations.end())
            continue;
        for (HWND window : it->second.windows) {
            if (std::find(windows.begin(), windows.end(), window) == windows.end())
                windows.push_back(window);
        }
    }
    for (HWND window : windows) {
        if (IsWindow(window))
            PostNotify(window);
    }
}

void CMaintianIndexSnapShot::OnRspSubscribe(const MDAPI_AnsSubscription* answer)
{
    if (!answer)
        return;
    if (answer->subType == MDAPI_SUB_REMOVE) {
        if (answer->identity == 0) {
            m_identity = 0;
            m_identityHeard = 0;
            m_subscribed = 0;
            MARKET_LOG(MLOG_TRACE, TAG, "删除订阅号");
            ReUpdate();
        }
    } else if (!m_subscribed.load() || !m_identityHeard.load()) {
        m_identity = answer->identity;
        m_identityHeard = 1;
        m_subscribed = 1;
    }
    MARKET_LOG(MLOG_DEBUG, TAG,
               "订阅指数行情快照返回参数, eMarketType=%d, ulIdentity=%lld, eSubType = %d, eSubDataType = %d, nNum = %d",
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
        MARKET_LOG(MLOG_ERROR, TAG, "订阅指数行情快照数据订阅失败代码:代码[%s],市场[%d]", code.c_str(),
                   answer->marketType);
        m_retryList[CodeKey(code.c_str(), entry.market)] = BareItem(code, entry.market);
    }
    m_retry = 1;
}

void CMaintianIndexSnapShot::OnTimer(int)
{
    if (!m_reUpdate.load()) {
        SendSubscribe();
        return;
    }
    if (MarketSingleton::GetInstance()->GetCodeCount(MARKET_TYPE) <= 0)
        return;
    ReSubscribeAll();
}

void CMaintianIndexSnapShot::ReSubscribeAll()
{
    m_identity = RESUBSCRIBE_IDENTITY;
    m_identityHeard = 0;
    std::vector<MarketCodeItem> items;
    std::vector<std::string> keys;
    std::unique_ptr<MarketCodeItem[]> array;
    {
        win32::CriticalSectionLock guard(m_registrationLock);
        if (m_registrations.empty())
            return;
        array = NewItems(m_registrations.size());
        if (!array) {
            MARKET_LOG(MLOG_ERROR, TAG, "请求指数行情快照,创建内存失败!");
            return;
        }
        for (const auto& entry : m_registrations) {
            array[items.size()] = entry.second.item;
            keys.push_back(entry.first);
            items.push_back(entry.second.item);
        }
    }
    m_reUpdate.exchange(0);
    const int count = static_cast<int>(items.size());
    const int subType = m_subscribed.load() ? MDAPI_SUB_ADD : MDAPI_SUB_NEW;
    if (Subscribe(m_serviceHandle, MARKET_TYPE, RESUBSCRIBE_IDENTITY, subType, SUB_DATA_TYPE, array.get(), count) == 0) {
        m_subscribed = 1;
        MARKET_LOG(MLOG_TRACE, TAG, "调用API接口函数 MDApi_SubscribeData() 成功");
        LogCodes(MLOG_TRACE, "订阅指数行情快照:订阅类型[%d]数据类型[%d]时间[%d]市场[%d]代码[%s]", subType, array.get(),
                 count);
        return;
    }
    PutIntoRetry(items, keys);
    MARKET_LOG(MLOG_FATAL, TAG, "调用API接口函数 MDApi_SubscribeData() 失败");
}

int CMaintianIndexSnapShot::SendSubscribe()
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
            MARKET_LOG(MLOG_ERROR, TAG, "申请内存失败");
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
        MARKET_LOG(MLOG_DEBUG, TAG, "调用API接口函数 MDApi_SubscribeData() 成功");
        LogCodes(MLOG_DEBUG, "订阅指数行情快照:订阅类型[%d]数据类型[%d]时间[%d]市场[%d]代码[%s]", subType, array.get(),
                 count);
    } else {
        MARKET_LOG(MLOG_ERROR, TAG, "调用API接口函数 MDApi_SubscribeData() 失败");
    }
    m_clockStamp = ClockNow();
    return 0;
}

void CMaintianIndexSnapShot::CheckWnd()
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
        MARKET_LOG(MLOG_ERROR, TAG, "申请内存失败");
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
        MARKET_LOG(MLOG_TRACE, TAG, "调用API接口函数 MDApi_SubscribeData() 成功");
        LogCodes(MLOG_TRACE, "取消订阅指数行情快照:订阅类型[%d]数据类型[%d]时间[%d]市场[%d]代码[%s]", MDAPI_SUB_REMOVE,
                 array.get(), count);
    } else {
        MARKET_LOG(MLOG_FATAL, TAG, "调用API接口函数 MDApi_SubscribeData() 失败");
    }
}

int CMaintianIndexSnapShot::GetData(int, char*& out, int& count, int, char* codes, int codeCount, TZ_ENUM_TICKDATA)
{
    if (!codes)
        return -1;
    delete[] out;
    out = nullptr;
    count = 0;
    const std::size_t n = codeCount > 0 ? static_cast<std::size_t>(codeCount) : 0;
    out = new (std::nothrow) char[n * RECORD_SIZE > 0 ? n * RECORD_SIZE : 1];
    if (!out) {
        MARKET_LOG(MLOG_ERROR, TAG, "申请内存失败");
        return -1;
    }
    std::memset(out, 0, n * RECORD_SIZE > 0 ? n * RECORD_SIZE : 1);
    for (std::size_t i = 0; i < n; ++i) {
        std::string code;
        int market = -1;
        ReadCode(codes, static_cast<int>(i), code, market);
        const std::string key = CodeKey(code.c_str(), ConvertReqMarket(market));
        win32::CriticalSectionLock guard(m_cacheLock);
        auto it = m_cache.find(key);
        if (it == m_cache.end())
            continue;
        CTZDCM_struStockMarketData record;
        std::memset(&record, 0, sizeof(record));
        ConvertRecord(it->second, record);
        FillFromRegistration(key, record);
        std::memcpy(out + static_cast<std::size_t>(count) * RECORD_SIZE, &record, RECORD_SIZE);
        ++count;
    }
    return count > 0 ? 0 : -1;
}

void CMaintianIndexSnapShot::FillFromRegistration(const std::string& key, CTZDCM_struStockMarketData& record)
{
    win32::CriticalSectionLock guard(m_registrationLock);
    auto it = m_registrations.find(key);
    if (it == m_registrations.end())
        return;
    MarketCodeItem& item = it->second.item;
    MarketCodeItem entry;
    const bool inTable = MarketSingleton::GetInstance()->FindStockCode(key, &entry);
    // Registered before the code list came: the item learns name, kind and decimals now.
    if (item.name[0] == '\0' && inTable) {
        std::memset(item.name, 0, sizeof(item.name));
        std::memcpy(item.name, entry.name, sizeof(item.name) - 1);
        std::memset(item.code2, 0, sizeof(item.code2));
        std::memcpy(item.code2, entry.code2, sizeof(item.code2) - 1);
        std::memset(item.code, 0, sizeof(item.code));
        std::memcpy(item.code, entry.code, sizeof(item.code) - 1);
        item.kind = entry.kind;
        item.decimals = entry.decimals;
    }
    const std::string name = FieldText(item.name, sizeof(record.name) - 1);
    std::memcpy(record.name, name.data(), name.size());
    record.market = ConvertApiMarket(item.market);
    record.kind = item.kind;
    record.decimals = item.decimals != 0 ? item.decimals : (inTable ? entry.decimals : 0);
}

void CMaintianIndexSnapShot::ConvertRecord(const ApiIndexSnapshotRecord& from, CTZDCM_struStockMarketData& to)
{
    const std::string code = FieldText(from.code, sizeof(from.code));
    std::memcpy(to.code, code.data(), std::min(code.size(), sizeof(to.code) - 1));
    to.date = from.date;
    to.time = from.time;
    to.preClose = from.preClose;
    to.open = from.open;
    to.high = from.high;
    to.low = from.low;
    to.last = from.last;
    to.totalVolume = from.volume;
    to.turnover = from.turnover;
}

void CMaintianIndexSnapShot::ClearCache()
{
    {
        win32::CriticalSectionLock guard(m_retryLock);
        m_retryList.clear();
        m_retry = 0;
    }
    win32::CriticalSectionLock guard(m_cacheLock);
    m_cache.clear();
    MARKET_LOG(MLOG_TRACE, TAG, "指数行情快照:清除缓存数据!");
}

void CMaintianIndexSnapShot::ReUpdate()
{
    ClearCache();
    m_reUpdate.exchange(1);
    m_subscribed = 0;
    MARKET_LOG(MLOG_TRACE, TAG, "指数行情快照:重新更新数据!");
    NotifyCodeWnd({}, 0);
}
