#include "quotefeed/maintain/CMaintianStkSnapShot.h"

#include "include/WindowMessageIds.h"
#include "platform/quotewire/MDApiSubscription.h"
#include "platform/win32/WindowMessages.h"
#include "quotefeed/MarketLog.h"
#include "quotefeed/MarketSingleton.h"
#include "quotefeed/maintain/CMaintianLevel2StkSnapShot.h"
#include "quotefeed/maintain/SnapshotFamily.h"

#include <algorithm>
#include <cstring>
#include <new>

using namespace snapshotfamily;

namespace {

const char* const TAG = "CMaintianStkSnapShot.cpp";
constexpr int MARKET_TYPE = 0;
constexpr int SUB_DATA_TYPE = 0;
constexpr int RECORD_SIZE = sizeof(CTZDCM_struStockMarketData);

std::string MessageText(const char* msg, int msgLen)
{
    if (!msg || msgLen <= 0)
        return std::string();
    return MarketLog::Text(std::string(msg, std::min(msgLen, 254)).c_str());
}

} // namespace

CMaintianStkSnapShot::CMaintianStkSnapShot()
{
    SetDataType(DATATYPE_STOCK_SNAPSHOT);
    m_apiKind = 9;
    m_marketClass = MARKET_TYPE;
    InitializeCriticalSection(&m_registrationLock);
    InitializeCriticalSection(&m_windowLock);
    InitializeCriticalSection(&m_cacheLock);
    InitializeCriticalSection(&m_retryLock);
}

CMaintianStkSnapShot::~CMaintianStkSnapShot()
{
    DeleteCriticalSection(&m_registrationLock);
    DeleteCriticalSection(&m_windowLock);
    DeleteCriticalSection(&m_cacheLock);
    DeleteCriticalSection(&m_retryLock);
}

int CMaintianStkSnapShot::ReqData(int loggedIn, int apiKind, MarketRequestHead* head, char* codes, char*, char*,
                                  char*, char*)
{
    if (loggedIn == 0) {
        MARKET_LOG(MLOG_ERROR, TAG, "请求现货行情快照，行情服务器未登陆！");
        return -1;
    }
    if (apiKind != m_apiKind || !head || !codes)
        return -1;
    if (MarketSingleton::GetInstance()->GetCodeCount(MARKET_TYPE) <= 0) {
        MARKET_LOG(MLOG_ERROR, TAG, "请求现货行情快照,代码列表为空!");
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
        MARKET_LOG(MLOG_DEBUG, TAG, "请求现货行情快照:代码[%s],市场[%d]未请求,需重新请求!", code.c_str(), market);
        Registration registration{inTable ? found : BareItem(code, market), {reply}};
        m_registrations[key] = registration;
        fresh.push_back(registration.item);
        freshKeys.push_back(key);
    }

    if (!fresh.empty() && SubscribeNewCodes(fresh, freshKeys) != 0)
        return -1;
    if (heldRegistered) {
        NotifyCodeWnd({}, reply);
        MARKET_LOG(MLOG_TRACE, TAG, "请求现货行情快照请求无需重新请求,直接发送消息至窗口[0x%x]获取行情快照数据!",
                   static_cast<unsigned>(reply));
    }
    return 0;
}

int CMaintianStkSnapShot::SubscribeNewCodes(const std::vector<MarketCodeItem>& items,
                                            const std::vector<std::string>& keys)
{
    auto array = NewItems(items.size());
    if (!array) {
        MARKET_LOG(MLOG_ERROR, TAG, "请求订阅现货行情，申请内存失败!");
        // Registered but unsent: the retry sends them instead of the next reconnect.
        PutIntoRetry(items, keys);
        return -1;
    }
    std::copy(items.begin(), items.end(), array.get());
    const int count = static_cast<int>(items.size());
    const int subType = m_subscribed.load() ? MDAPI_SUB_ADD : MDAPI_SUB_NEW;
    if (Subscribe(m_serviceHandle, MARKET_TYPE, m_identity.load(), subType, SUB_DATA_TYPE, array.get(), count) == 0) {
        m_subscribed = 1;
        MARKET_LOG(MLOG_DEBUG, TAG, "调用API接口函数 MDApi_SubscribeData() 成功");
        LogCodes(MLOG_TRACE, "订阅现货行情快照:订阅类型[%d]数据类型[%d]时间[%d]市场[%d]代码[%s]", subType, array.get(),
                 count);
    } else {
        PutIntoRetry(items, keys);
        MARKET_LOG(MLOG_FATAL, TAG, "调用API接口函数 MDApi_SubscribeData() 失败");
    }
    return 0;
}

void CMaintianStkSnapShot::PutIntoRetry(const std::vector<MarketCodeItem>& items, const std::vector<std::string>& keys)
{
    win32::CriticalSectionLock guard(m_retryLock);
    for (std::size_t i = 0; i < items.size() && i < keys.size(); ++i)
        m_retryList[keys[i]] = items[i];
    m_retry = 1;
}

void CMaintianStkSnapShot::LogCodes(int level, const char* format, int subType, const MarketCodeItem* items, int count)
{
    for (int i = 0; i < count; ++i) {
        const std::string code = FieldText(items[i].code2, sizeof(items[i].code2));
        MARKET_LOG(level, TAG, format, subType, SUB_DATA_TYPE, 0, -1, code.c_str());
    }
}

void CMaintianStkSnapShot::OnRspData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data,
                                     const char* msg, int msgLen)
{
    if (!head)
        return;
    if (head->result != 0) {
        MARKET_LOG(MLOG_ERROR, TAG, "获取现货行情快照失败,msg=%s", MessageText(msg, msgLen).c_str());
        return;
    }
    MARKET_LOG(MLOG_DEBUG, TAG, "获取现货行情快照成功");
    if (!layout || !data) {
        MARKET_LOG(MLOG_DEBUG, TAG, "获取现货行情快照pHead和pData数据为空");
        return;
    }
    const std::vector<ApiStockSnapshotRecord> records = CollectRecords<ApiStockSnapshotRecord>(head, layout, data);
    std::vector<std::string> changed;
    {
        win32::CriticalSectionLock guard(m_cacheLock);
        for (const ApiStockSnapshotRecord& record : records) {
            const std::string code = FieldText(record.code, sizeof(record.code));
            const std::string key = CodeKey(code.c_str(), record.market);
            m_cache[key] = record;
            changed.push_back(key);
            MARKET_LOG(MLOG_DEBUG, TAG, "【现货行情快照】代码：%s，市场类型：%d", code.c_str(), record.market);
        }
    }
    if (!changed.empty())
        NotifyCodeWnd(changed, 0);
}

void CMaintianStkSnapShot::NotifyCodeWnd(const std::vector<std::string>& keys, HWND hwnd)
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
    std::set<HWND> windows;
    for (const std::string& key : keys) {
        win32::CriticalSectionLock guard(m_registrationLock);
        auto it = m_registrations.find(key);
        if (it != m_registrations.end())
            windows.insert(it->second.windows.begin(), it->second.windows.end());
    }
    for (HWND window : windows) {
        if (IsWindow(window))
            PostNotify(window);
    }
}

void CMaintianStkSnapShot::OnRspSubscribe(const MDAPI_AnsSubscription* answer)
{
    if (!answer)
        return;
    if (answer->subType == MDAPI_SUB_REMOVE) {
        if (answer->identity == 0) {
            m_identity = 0;
            m_identityHeard = 0;
            MARKET_LOG(MLOG_TRACE, TAG, "删除订阅号");
            ReUpdate();
        }
    } else if (!m_subscribed.load() || !m_identityHeard.load()) {
        m_identity = answer->identity;
        m_identityHeard = 1;
        m_subscribed = 1;
    }
    MARKET_LOG(MLOG_DEBUG, TAG,
               "订阅现货行情快照返回参数, eMarketType=%d, ulIdentity=%lld, eSubType = %d, eSubDataType = %d, nNum = %d",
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
        MARKET_LOG(MLOG_ERROR, TAG, "订阅现货行情快照数据订阅失败代码:代码[%s],市场[%d]", code.c_str(),
                   answer->marketType);
        m_retryList[CodeKey(code.c_str(), entry.market)] = BareItem(code, entry.market);
    }
    m_retry = 1;
}

void CMaintianStkSnapShot::OnTimer(int)
{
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
        MARKET_LOG(MLOG_ERROR, TAG, "请求现货行情快照,代码列表为空!");
        return;
    }
    ReSubscribeAll();
}

void CMaintianStkSnapShot::ReSubscribeAll()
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
        MARKET_LOG(MLOG_ERROR, TAG, "请求现货行情快照，申请内存失败!");
        return;
    }
    std::copy(items.begin(), items.end(), array.get());
    m_reUpdate.exchange(0);
    const int count = static_cast<int>(items.size());
    const int subType = m_subscribed.load() ? MDAPI_SUB_ADD : MDAPI_SUB_NEW;
    if (Subscribe(m_serviceHandle, MARKET_TYPE, 0, subType, SUB_DATA_TYPE, array.get(), count) == 0) {
        m_subscribed = 1;
        MARKET_LOG(MLOG_DEBUG, TAG, "调用API接口函数 MDApi_SubscribeData() 成功");
        LogCodes(MLOG_TRACE, "订阅现货行情快照:订阅类型[%d]数据类型[%d]时间[%d]市场[%d]代码[%s]", subType, array.get(),
                 count);
        return;
    }
    PutIntoRetry(items, keys);
    MARKET_LOG(MLOG_FATAL, TAG, "调用API接口函数 MDApi_SubscribeData() 失败");
}

int CMaintianStkSnapShot::SendSubscribe()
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
            MARKET_LOG(MLOG_ERROR, TAG, "订阅现货行情快照，申请内存失败");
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
            // Only what was sent: codes that failed meanwhile wait for the next retry.
            win32::CriticalSectionLock guard(m_retryLock);
            for (const std::string& key : keys)
                m_retryList.erase(key);
        }
        MARKET_LOG(MLOG_DEBUG, TAG, "调用API接口函数 MDApi_SubscribeData() 成功");
        LogCodes(MLOG_TRACE, "订阅现货行情快照:订阅类型[%d]数据类型[%d]时间[%d]市场[%d]代码[%s]", subType, array.get(),
                 count);
    } else {
        MARKET_LOG(MLOG_ERROR, TAG, "调用API接口函数 MDApi_SubscribeData() 失败");
    }
    m_clockStamp = ClockNow();
    return 0;
}

void CMaintianStkSnapShot::CheckWnd()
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
        MARKET_LOG(MLOG_ERROR, TAG, "取消订阅现货行情，申请内存失败!");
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
        MARKET_LOG(MLOG_DEBUG, TAG, "调用API接口函数 MDApi_SubscribeData() 成功");
        LogCodes(MLOG_TRACE, "取消订阅现货行情快照:订阅类型[%d]数据类型[%d]时间[%d]市场[%d]代码[%s]", MDAPI_SUB_REMOVE,
                 array.get(), count);
    } else {
        MARKET_LOG(MLOG_FATAL, TAG, "调用API接口函数 MDApi_SubscribeData() 失败");
    }
}

int CMaintianStkSnapShot::GetData(int, char*& out, int& count, int, char* codes, int codeCount, TZ_ENUM_TICKDATA)
{
    if (!codes || codeCount < 1)
        return -1;
    delete[] out;
    out = nullptr;
    count = 0;
    out = new (std::nothrow) char[static_cast<std::size_t>(codeCount) * RECORD_SIZE];
    if (!out) {
        MARKET_LOG(MLOG_ERROR, TAG, "申请内存失败!");
        return -1;
    }
    std::memset(out, 0, static_cast<std::size_t>(codeCount) * RECORD_SIZE);
    MARKET_LOG(MLOG_TRACE, TAG, "前端现货行情快照数据,个数[%d]!", codeCount);

    std::vector<std::string> keys;
    for (int i = 0; i < codeCount; ++i) {
        std::string code;
        int market = -1;
        ReadCode(codes, i, code, market);
        market = ConvertReqMarket(market);
        MARKET_LOG(MLOG_TRACE, TAG, "前端现货行情快照数据,代码[%s],市场[%d]!", code.c_str(), market);
        keys.push_back(CodeKey(code.c_str(), market));
    }
    // One short hold of the cache lock for the asked codes; the conversion runs outside it.
    std::vector<std::pair<std::string, ApiStockSnapshotRecord>> found;
    {
        win32::CriticalSectionLock guard(m_cacheLock);
        for (const std::string& key : keys) {
            auto it = m_cache.find(key);
            if (it != m_cache.end())
                found.emplace_back(key, it->second);
        }
    }
    for (const auto& entry : found) {
        CTZDCM_struStockMarketData record;
        std::memset(&record, 0, sizeof(record));
        ConvertRecord(entry.second, record);
        if (m_level2)
            m_level2->MergeLevel2(entry.first, record);
        FillFromRegistration(entry.first, record);
        std::memcpy(out + static_cast<std::size_t>(count) * RECORD_SIZE, &record, RECORD_SIZE);
        ++count;
    }
    return count > 0 ? 0 : -1;
}

void CMaintianStkSnapShot::FillFromRegistration(const std::string& key, CTZDCM_struStockMarketData& record)
{
    win32::CriticalSectionLock guard(m_registrationLock);
    auto it = m_registrations.find(key);
    if (it == m_registrations.end())
        return;
    const MarketCodeItem& item = it->second.item;
    const std::string name = FieldText(item.name, sizeof(record.name) - 1);
    std::memcpy(record.name, name.data(), name.size());
    record.market = ConvertApiMarket(item.market);
    record.kind = item.kind;
    record.decimals = item.decimals;
    if (record.decimals == 0) {
        MarketCodeItem entry;
        if (MarketSingleton::GetInstance()->FindStockCode(key, &entry))
            record.decimals = entry.decimals;
    }
}

void CMaintianStkSnapShot::ConvertRecord(const ApiStockSnapshotRecord& from, CTZDCM_struStockMarketData& to)
{
    const std::string code = FieldText(from.code, sizeof(from.code));
    std::memcpy(to.code, code.data(), std::min(code.size(), sizeof(to.code) - 1));
    to.date = from.date;
    to.time = from.time;
    to.status = from.status;
    to.preClose = from.preClose;
    to.open = from.open;
    to.high = from.high;
    to.low = from.low;
    to.last = from.last;
    std::memcpy(to.askPrice, from.askPrice, sizeof(to.askPrice));
    std::memcpy(to.askVolume, from.askVolume, sizeof(to.askVolume));
    std::memcpy(to.bidPrice, from.bidPrice, sizeof(to.bidPrice));
    std::memcpy(to.bidVolume, from.bidVolume, sizeof(to.bidVolume));
    to.tradeCount = from.tradeCount;
    to.totalVolume = from.totalVolume;
    to.turnover = from.turnover;
    std::memcpy(to.extra1, from.extra1, sizeof(to.extra1));
    to.limitUp = from.limitUp;
    to.limitDown = from.limitDown;
    std::memcpy(to.extra2, from.extra2, sizeof(to.extra2));
}

void CMaintianStkSnapShot::ClearCache()
{
    {
        win32::CriticalSectionLock guard(m_retryLock);
        m_retryList.clear();
        m_retry = 0;
    }
    win32::CriticalSectionLock guard(m_cacheLock);
    m_cache.clear();
    MARKET_LOG(MLOG_TRACE, TAG, "现货行情快照:清除缓存数据!");
}

void CMaintianStkSnapShot::ReUpdate()
{
    ClearCache();
    m_reUpdate.exchange(1);
    m_subscribed = 0;
    MARKET_LOG(MLOG_TRACE, TAG, "现货行情快照:重新更新数据!");
    NotifyCodeWnd({}, 0);
}

std::vector<std::string> CMaintianStkSnapShot::RetryKeys()
{
    std::vector<std::string> keys;
    win32::CriticalSectionLock guard(m_retryLock);
    for (const auto& entry : m_retryList)
        keys.push_back(entry.first);
    return keys;
}
