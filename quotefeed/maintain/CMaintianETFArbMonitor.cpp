#include "quotefeed/maintain/CMaintianETFArbMonitor.h"

#include "platform/quotewire/MDApiDataBlock.h"
#include "platform/quotewire/MDApiSeries.h"
#include "platform/quotewire/MDApiSubscription.h"
#include "platform/win32/WindowMessages.h"
#include "quotefeed/MarketLog.h"
#include "quotefeed/MarketSingleton.h"
#include "quotefeed/maintain/ApiBatch.h"
#include "quotefeed/maintain/RecordText.h"
#include "quotefeed/maintain/SnapshotFamily.h"

#include <cstring>
#include <new>

namespace {

const char* const TAG = "MaintianETFArbMonitor";
constexpr int API_KIND = 1;
constexpr int MARKET_CLASS = 0;
constexpr std::int64_t RETRY_WAIT_MS = 10001;

const char* const REQUEST_LINE = "订阅ETF套利监控数据:订阅类型[%d]数据类型[%d]时间[%d]市场[%d]代码[%s]";
const char* const TIMER_LINE = "订阅套利监控:订阅类型[%d]数据类型[%d]时间[%d]市场[%d]代码[%s]";
const char* const CANCEL_LINE = "取消订阅ETF套利监控数据:订阅类型[%d]数据类型[%d]时间[%d]市场[%d]代码[%s]";

bool IsStockMarket(int market)
{
    return market == TZ_MARKET_SZ || market == TZ_MARKET_SH;
}

} // namespace

CMaintianETFArbMonitor::CMaintianETFArbMonitor()
{
    m_apiKind = API_KIND;
    m_marketClass = MARKET_CLASS;
    SetDataType(DATATYPE_ETF_ARBMONITOR);
}

CMaintianETFArbMonitor::~CMaintianETFArbMonitor() = default;

int CMaintianETFArbMonitor::SendBatch(std::int64_t identity, int subType, const std::vector<MarketCodeItem>& items,
                                      int successLevel, int failureLevel, const char* itemLine)
{
    ApiBatch::Lines lines{TAG, successLevel, failureLevel, [=](const MarketCodeItem& item) {
                              MARKET_LOG(successLevel, TAG, itemLine, subType, MDAPI_SUBDATA_ETF_MONITOR, 0, -1,
                                         recordtext::Of(item.code2).c_str());
                          }};
    return ApiBatch::Subscribe(m_serviceHandle, m_marketClass, identity, subType, MDAPI_SUBDATA_ETF_MONITOR, 0, items,
                               lines);
}

void CMaintianETFArbMonitor::PutRetry(const std::vector<MarketCodeItem>& items)
{
    m_retrySet.Put(items);
    m_retry.store(1);
}

int CMaintianETFArbMonitor::ReqData(int loggedIn, int apiKind, MarketRequestHead* head, char* codes, char*, char*,
                                    char*, char*)
{
    if (loggedIn == 0) {
        MARKET_LOG(MLOG_ERROR, TAG, "订阅ETF套利监控数据，行情服务器未登陆！");
        return -1;
    }
    if (apiKind != m_apiKind || !head || !codes)
        return -1;
    const HWND hwnd = head->replyWindow;
    const int codeCount = head->codeCount;
    m_windows.Add(hwnd);

    std::vector<MarketCodeItem> newItems;
    for (int i = 0; i < codeCount; ++i) {
        MonitorCodeRecord code;
        std::memcpy(&code, codes + static_cast<std::size_t>(i) * sizeof(code), sizeof(code));
        const int market = ConvertReqMarket(code.market);
        if (!IsStockMarket(market))
            continue;
        const std::string text = recordtext::Of(code.code);
        const std::string key = CodeKey(text.c_str(), market);
        MarketCodeItem item;
        if (!MarketSingleton::GetInstance()->FindStockCode(key, &item))
            item = recordtext::BareItem(market, text);

        std::lock_guard<std::recursive_mutex> guard(m_codes.Lock());
        if (m_codes.Empty())
            m_reUpdate.store(0);
        if (!m_codes.Register(key, item, hwnd))
            newItems.push_back(item);
    }

    if (newItems.empty()) {
        NotifyCodeWnd({}, hwnd);
        return 0;
    }
    // A re-subscription after a reconnect is pending: it carries the new ETFs along.
    if (m_reUpdate.load() != 0)
        return 0;
    const bool opening = m_subscribed.exchange(1) == 0;
    const int type = opening ? MDAPI_SUB_NEW : MDAPI_SUB_ADD;
    const int result = SendBatch(m_identity.load(), type, newItems, MLOG_TRACE, MLOG_FATAL, REQUEST_LINE);
    if (result != 0 && opening)
        m_subscribed.store(0);
    if (result == ApiBatch::NO_MEMORY)
        return -1;
    if (result != 0)
        PutRetry(newItems);
    return 0;
}

void CMaintianETFArbMonitor::OnRspSubscribe(const MDAPI_AnsSubscription* answer)
{
    if (!answer)
        return;
    if (answer->subType == MDAPI_SUB_REMOVE && answer->identity == 0) {
        m_identity.store(0);
        m_subscribed.store(0);
        m_identityKnown.store(0);
        MARKET_LOG(MLOG_TRACE, TAG, "删除订阅号");
        ReUpdate();
    } else if (answer->subType != MDAPI_SUB_REMOVE && m_identityKnown.exchange(1) == 0) {
        m_identity.store(answer->identity);
        m_subscribed.store(1);
    }
    MARKET_LOG(MLOG_DEBUG, TAG,
               "订阅ETF套利监控数据返回参数, eMarketType=%d, ulIdentity=%lld, eSubType = %d, eSubDataType = %d, nNum = %d",
               answer->marketType, static_cast<long long>(answer->identity), answer->subType, answer->subDataType,
               answer->failedCount);
    if (!answer->failedCodes && answer->failedCount == 0)
        return;
    std::lock_guard<std::recursive_mutex> guard(m_retrySet.Lock());
    for (int i = 0; answer->failedCodes && i < answer->failedCount; ++i) {
        const MDAPI_CodeEntry& entry = answer->failedCodes[i];
        const std::string code = recordtext::Of(entry.code, sizeof(entry.code));
        if (code.empty())
            continue;
        MARKET_LOG(MLOG_ERROR, TAG, "订阅ETF套利监控数据数据订阅失败代码:代码[%s],市场[%d]", code.c_str(),
                   answer->marketType);
        MarketCodeItem item;
        const std::string key = CodeKey(code.c_str(), entry.market);
        if (m_codes.Find(key, &item))
            m_retrySet.Put(key, item);
    }
    m_retry.store(1);
}

void CMaintianETFArbMonitor::OnRspData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data,
                                       const char* msg, int)
{
    if (!head)
        return;
    if (head->result != 0) {
        MARKET_LOG(MLOG_ERROR, TAG, "获取ETF套利监控数据失败,msg=%s", MarketLog::Text(msg).c_str());
        return;
    }
    MARKET_LOG(MLOG_DEBUG, TAG, "获取ETF套利监控数据成功");
    if (!layout || !data) {
        MARKET_LOG(MLOG_DEBUG, TAG, "获取ETF套利监控数据pHead和pData数据为空");
        return;
    }
    const std::vector<MDAPI_ETFArbMonitor> records = snapshotfamily::CollectRecords<MDAPI_ETFArbMonitor>(layout, data);
    if (records.empty())
        return;

    std::vector<std::string> keys;
    {
        std::lock_guard<std::mutex> guard(m_cacheLock);
        for (const MDAPI_ETFArbMonitor& r : records) {
            const std::string code = recordtext::Of(r.code);
            const std::string key = CodeKey(code.c_str(), r.market);
            m_cache[key] = r;
            keys.push_back(key);
            MARKET_LOG(MLOG_DEBUG, TAG,
                       "【ETF套利监控】市场[%d]代码[%s]日期[%d]时间[%d]ETF溢价盘口市值[%lld]成份股溢价盘口市值[%lld]"
                       "溢价预期费用[%lld]溢价预期利润[%lld]ETF折价盘口市值[%lld]成份股折价盘口市值[%lld]折价预期费用[%lld]"
                       "折价预期利润[%lld]",
                       r.market, code.c_str(), r.date, r.time, static_cast<long long>(r.premiumEtfValue),
                       static_cast<long long>(r.premiumBasketValue), static_cast<long long>(r.premiumCost),
                       static_cast<long long>(r.premiumProfit), static_cast<long long>(r.discountEtfValue),
                       static_cast<long long>(r.discountBasketValue), static_cast<long long>(r.discountCost),
                       static_cast<long long>(r.discountProfit));
        }
    }
    NotifyCodeWnd(keys, 0);
}

void CMaintianETFArbMonitor::NotifyCodeWnd(const std::vector<std::string>& keys, HWND hwnd)
{
    if (hwnd != 0) {
        PostNotify(hwnd);
        return;
    }
    const std::vector<HWND> windows = keys.empty() ? m_windows.LiveWindows() : m_codes.WindowsOf(keys);
    for (HWND window : windows) {
        if (IsWindow(window))
            PostNotify(window);
    }
}

int CMaintianETFArbMonitor::GetData(int, char*& out, int& count, int, char* codes, int codeCount, TZ_ENUM_TICKDATA)
{
    if (!codes)
        return -1;
    delete[] out;
    out = nullptr;
    count = 0;
    if (codeCount < 1)
        return -1;
    const std::size_t recordSize = sizeof(CTZDCM_struETFArbMonitorData);
    char* buffer = new (std::nothrow) char[static_cast<std::size_t>(codeCount) * recordSize];
    if (!buffer) {
        MARKET_LOG(MLOG_ERROR, TAG, "申请内存失败");
        return -1;
    }
    std::memset(buffer, 0, static_cast<std::size_t>(codeCount) * recordSize);

    int written = 0;
    for (int i = 0; i < codeCount; ++i) {
        MonitorCodeRecord code;
        std::memcpy(&code, codes + static_cast<std::size_t>(i) * sizeof(code), sizeof(code));
        const std::string key = CodeKey(recordtext::Of(code.code).c_str(), ConvertReqMarket(code.market));
        std::lock_guard<std::mutex> guard(m_cacheLock);
        auto it = m_cache.find(key);
        if (it == m_cache.end())
            continue;
        CTZDCM_struETFArbMonitorData record;
        std::memset(&record, 0, sizeof(record));
        ConvertRecord(&it->second, &record);
        MarketCodeItem item;
        if (m_codes.Find(key, &item)) {
            record.market = ConvertApiMarket(item.market);
            recordtext::Put(record.name, recordtext::Of(item.name));
        }
        std::memcpy(buffer + static_cast<std::size_t>(written) * recordSize, &record, recordSize);
        ++written;
    }
    if (written == 0) {
        delete[] buffer;
        return -1;
    }
    out = buffer;
    count = written;
    return 0;
}

void CMaintianETFArbMonitor::ConvertRecord(const MDAPI_ETFArbMonitor* r, CTZDCM_struETFArbMonitorData* out)
{
    if (!r || !out)
        return;
    out->date = r->date;
    out->time = r->time;
    recordtext::Put(out->code, recordtext::Of(r->code));
    out->premiumEtfValue = r->premiumEtfValue;
    out->premiumBasketValue = r->premiumBasketValue;
    out->premiumCost = r->premiumCost;
    out->premiumProfit = r->premiumProfit;
    out->discountEtfValue = r->discountEtfValue;
    out->discountBasketValue = r->discountBasketValue;
    out->discountCost = r->discountCost;
    out->discountProfit = r->discountProfit;
    out->ninthFigure = r->iopv;
}

int CMaintianETFArbMonitor::SendSubscribe()
{
    if (m_retry.load() == 0)
        return -1;
    const std::int64_t now = ClockNow();
    const std::int64_t passed = now - m_clockStamp;
    if (passed < 0 || passed < RETRY_WAIT_MS)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(m_retrySet.Lock());
    if (m_retrySet.Empty())
        return -1;
    const int type = m_subscribed.load() ? MDAPI_SUB_ADD : MDAPI_SUB_NEW;
    const int result = SendBatch(m_identity.load(), type, m_retrySet.Items(), MLOG_DEBUG, MLOG_FATAL, REQUEST_LINE);
    if (result == ApiBatch::NO_MEMORY)
        return -1;
    if (result == 0) {
        m_retrySet.Clear();
        m_subscribed.store(1);
    }
    m_clockStamp = now;
    return 0;
}

void CMaintianETFArbMonitor::OnTimer(int)
{
    if (m_reUpdate.load() == 0) {
        SendSubscribe();
        return;
    }
    if (m_codes.Empty() || MarketSingleton::GetInstance()->GetCodeCount(m_marketClass) <= 0)
        return;
    m_reUpdate.store(0);
    m_identity.store(-1);
    m_subscribed.store(0);
    m_identityKnown.store(0);

    std::lock_guard<std::recursive_mutex> guard(m_codes.Lock());
    const std::vector<CodeRegistrations::Entry> entries = m_codes.Entries();
    std::vector<MarketCodeItem> items;
    for (const auto& entry : entries)
        items.push_back(entry.second);
    const int result = SendBatch(-1, MDAPI_SUB_NEW, items, MLOG_TRACE, MLOG_FATAL, TIMER_LINE);
    if (result == 0) {
        m_subscribed.store(1);
    } else if (result != ApiBatch::NO_MEMORY) {
        std::lock_guard<std::recursive_mutex> retryGuard(m_retrySet.Lock());
        for (const auto& entry : entries)
            m_retrySet.Put(entry.first, entry.second);
        m_retry.store(1);
    }
}

void CMaintianETFArbMonitor::CheckWnd()
{
    std::vector<CodeRegistrations::Entry> cancelled;
    {
        std::lock_guard<std::recursive_mutex> guard(m_codes.Lock());
        cancelled = m_codes.DropDeadWindows();
        for (const auto& entry : cancelled)
            m_retrySet.Remove(entry.first);
    }
    m_windows.DropDeadWindows();
    if (cancelled.empty())
        return;
    std::vector<MarketCodeItem> items;
    for (const auto& entry : cancelled) {
        items.push_back(entry.second);
        std::lock_guard<std::mutex> guard(m_cacheLock);
        m_cache.erase(entry.first);
    }
    SendBatch(m_identity.load(), MDAPI_SUB_REMOVE, items, MLOG_TRACE, MLOG_FATAL, CANCEL_LINE);
}

void CMaintianETFArbMonitor::ClearCache()
{
    {
        std::lock_guard<std::recursive_mutex> guard(m_retrySet.Lock());
        m_retrySet.Clear();
        m_retry.store(0);
    }
    std::lock_guard<std::mutex> guard(m_cacheLock);
    m_cache.clear();
}

void CMaintianETFArbMonitor::ReUpdate()
{
    ClearCache();
    m_reUpdate.store(1);
    NotifyCodeWnd({}, 0);
}
