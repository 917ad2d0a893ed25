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

#include <cstddef>
#include <cstring>
#include <new>

namespace {

const char* const TAG = "MaintianETFArbMonitor";
constexpr int API_KIND = 1;
constexpr int MARKET_CLASS = 0;

SubscriptionPolicy::Texts Texts()
{
    SubscriptionPolicy::Texts texts{
        TAG,
        "订阅ETF套利监控数据:订阅类型[%d]数据类型[%d]时间[%d]市场[%d]代码[%s]",
        "取消订阅ETF套利监控数据:订阅类型[%d]数据类型[%d]时间[%d]市场[%d]代码[%s]",
        "订阅ETF套利监控数据返回参数, eMarketType=%d, ulIdentity=%lld, eSubType = %d, eSubDataType = %d, nNum = %d",
        "订阅ETF套利监控数据订阅失败代码:代码[%s],市场[%d]",
    };
    texts.resendLine = "订阅套利监控:订阅类型[%d]数据类型[%d]时间[%d]市场[%d]代码[%s]";
    return texts;
}

} // namespace

CMaintianETFArbMonitor::CMaintianETFArbMonitor()
    : m_policy(Texts(), MARKET_CLASS, MDAPI_SUBDATA_ETF_MONITOR), m_engine(*this, m_policy)
{
    m_policy.levels.retryRefused = MLOG_FATAL;
    m_policy.codeRecord = {sizeof(MonitorCodeRecord), offsetof(MonitorCodeRecord, code), sizeof(MonitorCodeRecord::code),
                           offsetof(MonitorCodeRecord, market)};
    m_apiKind = API_KIND;
    m_marketClass = MARKET_CLASS;
    SetDataType(DATATYPE_ETF_ARBMONITOR);
}

CMaintianETFArbMonitor::~CMaintianETFArbMonitor() = default;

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
    const SubscriptionEngine::Registered registered = m_engine.Register(
        hwnd, m_engine.ReadRequestCodes(codes, head->codeCount), SubscriptionEngine::WindowMode::AddWindow);
    if (registered.fresh.empty()) {
        NotifyCodeWnd({}, hwnd);
        return 0;
    }
    return m_engine.Subscribe(registered.fresh) == ApiBatch::NO_MEMORY ? -1 : 0;
}

void CMaintianETFArbMonitor::OnRspSubscribe(const MDAPI_AnsSubscription* answer)
{
    m_engine.OnAnswer(answer);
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
    // Records are read where they lie in the answer.
    const bool logRecords = MarketLog::Enabled(MLOG_DEBUG);
    std::vector<std::string> keys;
    std::string key;
    {
        std::lock_guard<std::mutex> guard(m_cacheLock);
        snapshotfamily::ForEachRecord(layout, data, sizeof(MDAPI_ETFArbMonitor), TAG,
                                      [&](const char* record, std::size_t bytes) {
            RecordKeyInto(record, key);
            MDAPI_ETFArbMonitor& r = m_cache[key];
            snapshotfamily::StoreRecord(r, record, bytes);
            keys.push_back(key);
            if (!logRecords)
                return;
            MARKET_LOG(MLOG_DEBUG, TAG,
                       "【ETF套利监控】市场[%d]代码[%s]日期[%d]时间[%d]ETF溢价盘口市值[%lld]成份股溢价盘口市值[%lld]"
                       "溢价预期费用[%lld]溢价预期利润[%lld]ETF折价盘口市值[%lld]成份股折价盘口市值[%lld]折价预期费用[%lld]"
                       "折价预期利润[%lld]",
                       r.market, recordtext::Of(r.code).c_str(), r.date, r.time, static_cast<long long>(r.premiumEtfValue),
                       static_cast<long long>(r.premiumBasketValue), static_cast<long long>(r.premiumCost),
                       static_cast<long long>(r.premiumProfit), static_cast<long long>(r.discountEtfValue),
                       static_cast<long long>(r.discountBasketValue), static_cast<long long>(r.discountCost),
                       static_cast<long long>(r.discountProfit));
        });
    }
    if (!keys.empty())
        NotifyCodeWnd(keys, 0);
}

void CMaintianETFArbMonitor::NotifyCodeWnd(const std::vector<std::string>& keys, HWND hwnd)
{
    for (HWND window : m_engine.NotifyTargets(keys, hwnd))
        PostNotify(window);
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
    std::vector<std::string> keys(static_cast<std::size_t>(codeCount));
    for (int i = 0; i < codeCount; ++i) {
        const char* code = codes + static_cast<std::size_t>(i) * sizeof(MonitorCodeRecord);
        std::int32_t market = 0;
        std::memcpy(&market, code + offsetof(MonitorCodeRecord, market), sizeof(market));
        const char* text = code + offsetof(MonitorCodeRecord, code);
        keys[i].assign(text, strnlen(text, sizeof(MonitorCodeRecord::code)));
        AppendMarket(keys[i], ConvertReqMarket(market));
    }
    // The registrations once for all the codes, then the cached records under one hold of the
    // cache lock, each converted straight into the caller's buffer.
    std::vector<MarketCodeItem> items;
    std::vector<char> registered;
    m_engine.FindMany(keys, items, registered);
    int written = 0;
    {
        std::lock_guard<std::mutex> guard(m_cacheLock);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            auto it = m_cache.find(keys[i]);
            if (it == m_cache.end())
                continue;
            CTZDCM_struETFArbMonitorData& record =
                *reinterpret_cast<CTZDCM_struETFArbMonitorData*>(buffer + static_cast<std::size_t>(written) * recordSize);
            std::memset(&record, 0, sizeof(record));
            ConvertRecord(&it->second, &record);
            if (registered[i]) {
                record.market = ConvertApiMarket(items[i].market);
                recordtext::Put(record.name, recordtext::Of(items[i].name));
            }
            ++written;
        }
    }
    // Only what was not filled is cleared.
    std::memset(buffer + static_cast<std::size_t>(written) * recordSize, 0,
                static_cast<std::size_t>(codeCount - written) * recordSize);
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
    return m_engine.SendRetry();
}

void CMaintianETFArbMonitor::OnTimer(int)
{
    m_engine.OnTimer();
}

void CMaintianETFArbMonitor::CheckWnd()
{
    const std::vector<std::string> cancelled = m_engine.CheckWindows();
    std::lock_guard<std::mutex> guard(m_cacheLock);
    for (const std::string& key : cancelled)
        m_cache.erase(key);
}

void CMaintianETFArbMonitor::ClearCache()
{
    m_engine.ClearRetry();
    std::lock_guard<std::mutex> guard(m_cacheLock);
    m_cache.clear();
}

void CMaintianETFArbMonitor::ReUpdate()
{
    ClearCache();
    m_engine.ResetSubscription();
    NotifyCodeWnd({}, 0);
}
