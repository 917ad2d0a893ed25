#include "quotefeed/maintain/CMaintianOptionIndicator.h"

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

const char* const TAG = "CMaintianOptionIndicator.cpp";
constexpr int MARKET_TYPE = 2;
constexpr int SUB_DATA_TYPE = 8;
constexpr int RECORD_SIZE = sizeof(OptionIndicatorRecord);
constexpr std::int64_t RESUBSCRIBE_IDENTITY = -1;

bool IsOptionMarket(int market)
{
    return market == 6 || market == 7;
}

std::string MessageText(const char* msg, int msgLen)
{
    if (!msg || msgLen <= 0)
        return std::string();
    return MarketLog::Text(std::string(msg, std::min(msgLen, 254)).c_str());
}

} // namespace

CMaintianOptionIndicator::CMaintianOptionIndicator()
{
    SetDataType(DATATYPE_OPTION_INDICATOR);
    m_apiKind = 2;
    m_marketClass = MARKET_TYPE;
    InitializeCriticalSection(&m_registrationLock);
    InitializeCriticalSection(&m_windowLock);
    InitializeCriticalSection(&m_cacheLock);
    InitializeCriticalSection(&m_retryLock);
}

CMaintianOptionIndicator::~CMaintianOptionIndicator()
{
    DeleteCriticalSection(&m_registrationLock);
    DeleteCriticalSection(&m_windowLock);
    DeleteCriticalSection(&m_cacheLock);
    DeleteCriticalSection(&m_retryLock);
}

int CMaintianOptionIndicator::ReqData(int loggedIn, int apiKind, MarketRequestHead* head, char* codes, char*, char*,
                                      char*, char*)
{
    if (loggedIn == 0) {
        MARKET_LOG(MLOG_ERROR, TAG, "订阅期权行情指标，行情服务器未登陆！");
        return -1;
    }
    if (apiKind != m_apiKind || !head || !codes)
        return -1;
    const HWND reply = head->replyWindow;
    const int codeCount = head->codeCount;
    {
        // A new request of the window replaces the keys of its last one.
        win32::CriticalSectionLock guard(m_windowLock);
        m_windows[reply].clear();
    }
    std::vector<MarketCodeItem> fresh;
    std::vector<std::string> freshKeys;
    bool heldRegistered = false;
    for (int i = 0; i < codeCount; ++i) {
        std::string code;
        int market = -1;
        ReadCode(codes, i, code, market);
        market = ConvertReqMarket(market);
        if (!IsOptionMarket(market))
            continue;
        const std::string key = CodeKey(code.c_str(), market);
        MarketCodeItem found;
        const bool inTable = MarketSingleton::GetInstance()->FindOptionCode(key, &found);
        {
            win32::CriticalSectionLock guard(m_windowLock);
            m_windows[reply].push_back(key);
        }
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

int CMaintianOptionIndicator::SubscribeNewCodes(const std::vector<MarketCodeItem>& items,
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
    // The first request opens the subscription and marks it at once: should the call fail,
    // the retry goes out as an addition.
    const int subType = m_subscribed.exchange(1) ? MDAPI_SUB_ADD : MDAPI_SUB_NEW;
    if (Subscribe(m_serviceHandle, MARKET_TYPE, m_identity.load(), subType, SUB_DATA_TYPE, array.get(), count) == 0) {
        MARKET_LOG(MLOG_TRACE, TAG, "调用API接口函数 MDApi_SubscribeData() 成功");
        LogCodes(MLOG_TRACE, "订阅期权行情指标:订阅类型[%d]数据类型[%d]时间[%d]市场[%d]代码[%s]", subType, array.get(),
                 count);
    } else {
        PutIntoRetry(items, keys);
        MARKET_LOG(MLOG_FATAL, TAG, "调用API接口函数 MDApi_SubscribeData() 失败");
    }
    return 0;
}

void CMaintianOptionIndicator::PutIntoRetry(const std::vector<MarketCodeItem>& items,
                                            const std::vector<std::string>& keys)
{
    win32::CriticalSectionLock guard(m_retryLock);
    for (std::size_t i = 0; i < items.size() && i < keys.size(); ++i)
        m_retryList[keys[i]] = items[i];
    m_retry = 1;
}

void CMaintianOptionIndicator::LogCodes(int level, const char* format, int subType, const MarketCodeItem* items,
                                        int count)
{
    for (int i = 0; i < count; ++i) {
        const std::string code = FieldText(items[i].code, sizeof(items[i].code));
        MARKET_LOG(level, TAG, format, subType, SUB_DATA_TYPE, 0, -1, code.c_str());
    }
}

void CMaintianOptionIndicator::OnRspData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data,
                                         const char* msg, int msgLen)
{
    if (!head)
        return;
    if (head->result != 0) {
        MARKET_LOG(MLOG_ERROR, TAG, "获取期权行情指标失败,msg=%s", MessageText(msg, msgLen).c_str());
        return;
    }
    MARKET_LOG(MLOG_DEBUG, TAG, "获取期权行情指标成功");
    if (!layout || !data) {
        MARKET_LOG(MLOG_DEBUG, TAG, "获取期权行情指标pHead和pData数据为空");
        return;
    }
    const std::vector<ApiOptionIndicatorRecord> records = CollectRecords<ApiOptionIndicatorRecord>(head, layout, data);
    std::vector<std::string> changed;
    {
        win32::CriticalSectionLock guard(m_cacheLock);
        for (const ApiOptionIndicatorRecord& r : records) {
            const std::string code = FieldText(r.code, sizeof(r.code));
            const std::string key = CodeKey(code.c_str(), r.market);
            m_cache[key] = r;
            changed.push_back(key);
            LogRecord(r, code);
        }
    }
    if (!changed.empty())
        NotifyCodeWnd(changed, 0);
}

void CMaintianOptionIndicator::LogRecord(const ApiOptionIndicatorRecord& r, const std::string& code)
{
    MARKET_LOG(MLOG_DEBUG, TAG,
               "【期权行情指标】市场[%d]代码[%s]时间[%d]Delta[%.4f]Gamma[%.4f]Vega[%.4f]Theta[%.4f]Rho[%.4f]"
               "无风险利率[%.4f]\t\t\t\t\t\t\t\t\t"
               "标的资产年化波动率[%.4f]隐含波动率[%.4f]期权理论价格[%.4f]溢价率[%.4f]期权内在价值[%.4f]"
               "期权时间价值[%.4f]期权行权价值[%.4f]",
               r.market, code.c_str(), r.time, r.delta, r.gamma, r.vega, r.theta, r.rho, r.riskFreeRate,
               r.underlyingVolatility, r.impliedVolatility, r.theoreticalPrice, r.premiumRate, r.intrinsicValue,
               r.timeValue, r.exerciseValue);
}

void CMaintianOptionIndicator::NotifyCodeWnd(const std::vector<std::string>& keys, HWND hwnd)
{
    if (hwnd != 0) {
        PostNotify(hwnd);
        return;
    }
    if (keys.empty()) {
        win32::CriticalSectionLock guard(m_windowLock);
        for (const auto& entry : m_windows) {
            if (IsWindow(entry.first))
                PostNotify(entry.first);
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

void CMaintianOptionIndicator::OnRspSubscribe(const MDAPI_AnsSubscription* answer)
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
               "订阅期权行情指标返回参数, eMarketType=%d, ulIdentity=%lld, eSubType = %d, eSubDataType = %d, nNum = %d",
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
        MARKET_LOG(MLOG_ERROR, TAG, "订阅期权行情指标数据订阅失败代码:代码[%s],市场[%d]", code.c_str(),
                   answer->marketType);
        m_retryList[CodeKey(code.c_str(), entry.market)] = BareItem(code, entry.market);
    }
    m_retry = 1;
}

void CMaintianOptionIndicator::OnTimer(int)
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
    if (MarketSingleton::GetInstance()->GetCodeCount(MARKET_TYPE) <= 0)
        return;
    ReSubscribeAll();
}

void CMaintianOptionIndicator::ReSubscribeAll()
{
    // Always a new subscription: the flag is cleared here, not by the re-update.
    m_reUpdate.exchange(0);
    m_subscribed = 0;
    m_identity = RESUBSCRIBE_IDENTITY;
    m_identityHeard = 0;
    win32::CriticalSectionLock guard(m_registrationLock);
    std::vector<MarketCodeItem> items;
    std::vector<std::string> keys;
    for (const auto& entry : m_registrations) {
        keys.push_back(entry.first);
        items.push_back(entry.second.item);
    }
    auto array = NewItems(items.size());
    if (!array) {
        MARKET_LOG(MLOG_ERROR, TAG, "申请内存失败");
        // The flag is clear already: without the retry the codes would wait for the next reconnect.
        PutIntoRetry(items, keys);
        return;
    }
    std::copy(items.begin(), items.end(), array.get());
    const int count = static_cast<int>(items.size());
    const int subType = MDAPI_SUB_NEW;
    if (Subscribe(m_serviceHandle, MARKET_TYPE, RESUBSCRIBE_IDENTITY, subType, SUB_DATA_TYPE, array.get(), count) == 0) {
        m_subscribed = 1;
        MARKET_LOG(MLOG_TRACE, TAG, "调用API接口函数 MDApi_SubscribeData() 成功");
        LogCodes(MLOG_TRACE, "订阅期权行情指标:订阅类型[%d]数据类型[%d]时间[%d]市场[%d]代码[%s]", subType, array.get(),
                 count);
        return;
    }
    PutIntoRetry(items, keys);
    MARKET_LOG(MLOG_FATAL, TAG, "调用API接口函数 MDApi_SubscribeData() 失败");
}

int CMaintianOptionIndicator::SendSubscribe()
{
    if (!m_retry.load())
        return -1;
    const std::int64_t now = ClockNow();
    if (now - m_clockStamp <= RETRY_INTERVAL_MS)
        return 0;
    {
        // Held from the copy through the call and the emptying of the list.
        win32::CriticalSectionLock guard(m_retryLock);
        if (m_retryList.empty())
            return -1;
        auto array = NewItems(m_retryList.size());
        if (!array) {
            MARKET_LOG(MLOG_ERROR, TAG, "申请内存失败");
            return -1;
        }
        int count = 0;
        for (const auto& entry : m_retryList)
            array[count++] = entry.second;
        const int subType = m_subscribed.load() ? MDAPI_SUB_ADD : MDAPI_SUB_NEW;
        if (Subscribe(m_serviceHandle, MARKET_TYPE, m_identity.load(), subType, SUB_DATA_TYPE, array.get(), count)
            == 0) {
            m_subscribed = 1;
            m_retryList.clear();
            MARKET_LOG(MLOG_INFO, TAG, "调用API接口函数 MDApi_SubscribeData() 成功");
            LogCodes(MLOG_DEBUG, "订阅期权行情指标:订阅类型[%d]数据类型[%d]时间[%d]市场[%d]代码[%s]", subType,
                     array.get(), count);
        } else {
            MARKET_LOG(MLOG_FATAL, TAG, "调用API接口函数 MDApi_SubscribeData() 失败");
        }
    }
    m_clockStamp = ClockNow();
    return 0;
}

void CMaintianOptionIndicator::CheckWnd()
{
    std::vector<MarketCodeItem> cancelled;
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
            it = IsWindow(it->first) ? std::next(it) : m_windows.erase(it);
    }
    if (cancelled.empty())
        return;
    // A cancelled code keeps its last snapshot until the cache is cleared.
    auto array = NewItems(cancelled.size());
    if (!array) {
        MARKET_LOG(MLOG_ERROR, TAG, "申请内存失败");
        return;
    }
    std::copy(cancelled.begin(), cancelled.end(), array.get());
    const int count = static_cast<int>(cancelled.size());
    if (Subscribe(m_serviceHandle, MARKET_TYPE, m_identity.load(), MDAPI_SUB_REMOVE, SUB_DATA_TYPE, array.get(), count)
        == 0) {
        MARKET_LOG(MLOG_TRACE, TAG, "调用API接口函数 MDApi_SubscribeData() 成功");
        LogCodes(MLOG_TRACE, "取消订阅期权行情指标:订阅类型[%d]数据类型[%d]时间[%d]市场[%d]代码[%s]", MDAPI_SUB_REMOVE,
                 array.get(), count);
    } else {
        MARKET_LOG(MLOG_FATAL, TAG, "调用API接口函数 MDApi_SubscribeData() 失败");
    }
}

int CMaintianOptionIndicator::ReSubscribeWnd(HWND hwnd, char* codes, int count)
{
    if (!IsWindow(hwnd))
        return -1;
    if (codes && count != 0) {
        for (int i = 0; i < count; ++i) {
            std::string code;
            int market = -1;
            ReadCode(codes, i, code, market);
            market = ConvertReqMarket(market);
            if (!IsOptionMarket(market))
                continue;
            const std::string key = CodeKey(code.c_str(), market);
            {
                win32::CriticalSectionLock guard(m_registrationLock);
                auto it = m_registrations.find(key);
                if (it != m_registrations.end()) {
                    std::vector<HWND>& windows = it->second.windows;
                    windows.erase(std::remove(windows.begin(), windows.end(), hwnd), windows.end());
                }
            }
            win32::CriticalSectionLock guard(m_windowLock);
            auto it = m_windows.find(hwnd);
            if (it != m_windows.end())
                it->second.erase(std::remove(it->second.begin(), it->second.end(), key), it->second.end());
        }
    } else {
        {
            win32::CriticalSectionLock guard(m_registrationLock);
            for (auto& entry : m_registrations) {
                std::vector<HWND>& windows = entry.second.windows;
                windows.erase(std::remove(windows.begin(), windows.end(), hwnd), windows.end());
            }
        }
        win32::CriticalSectionLock guard(m_windowLock);
        m_windows.erase(hwnd);
    }
    CheckWnd();
    return 0;
}

int CMaintianOptionIndicator::GetData(int, char*& out, int& count, int, char* codes, int codeCount,
                                      TZ_ENUM_TICKDATA)
{
    if (!codes)
        return -1;
    delete[] out;
    out = nullptr;
    count = 0;
    // A negative count is taken as 0: an empty buffer and -1.
    const std::size_t n = codeCount > 0 ? static_cast<std::size_t>(codeCount) : 0;
    const std::size_t bytes = n * RECORD_SIZE > 0 ? n * RECORD_SIZE : 1;
    out = new (std::nothrow) char[bytes];
    if (!out) {
        MARKET_LOG(MLOG_ERROR, TAG, "申请内存失败");
        return -1;
    }
    std::memset(out, 0, bytes);
    for (std::size_t i = 0; i < n; ++i) {
        std::string code;
        int market = -1;
        ReadCode(codes, static_cast<int>(i), code, market);
        const std::string key = CodeKey(code.c_str(), ConvertReqMarket(market));
        win32::CriticalSectionLock cacheGuard(m_cacheLock);
        auto it = m_cache.find(key);
        if (it == m_cache.end())
            continue;
        OptionIndicatorRecord record;
        std::memset(&record, 0, sizeof(record));
        ConvertRecord(it->second, record);
        std::memcpy(out + static_cast<std::size_t>(count) * RECORD_SIZE, &record, RECORD_SIZE);
        ++count;
    }
    return count > 0 ? 0 : -1;
}

void CMaintianOptionIndicator::ConvertRecord(const ApiOptionIndicatorRecord& from, OptionIndicatorRecord& to)
{
    to.market = ConvertApiMarket(from.market);
    std::memcpy(to.code, from.code, sizeof(to.code) - 1);
    to.time = from.time;
    to.delta = from.delta;
    to.gamma = from.gamma;
    to.vega = from.vega;
    to.theta = from.theta;
    to.rho = from.rho;
    to.riskFreeRate = from.riskFreeRate;
    to.underlyingVolatility = from.underlyingVolatility;
    to.impliedVolatility = from.impliedVolatility;
    to.theoreticalPrice = from.theoreticalPrice;
    to.premiumRate = from.premiumRate;
    to.intrinsicValue = from.intrinsicValue;
    to.timeValue = from.timeValue;
    to.exerciseValue = from.exerciseValue;
}

void CMaintianOptionIndicator::ClearCache()
{
    {
        win32::CriticalSectionLock guard(m_retryLock);
        m_retryList.clear();
        m_retry = 0;
    }
    win32::CriticalSectionLock guard(m_cacheLock);
    m_cache.clear();
}

void CMaintianOptionIndicator::ReUpdate()
{
    // The subscribed flag stays; the re-subscription of the next fast tick clears it.
    ClearCache();
    m_reUpdate.exchange(1);
    NotifyCodeWnd({}, 0);
}
