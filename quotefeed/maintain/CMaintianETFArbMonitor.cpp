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
    const std::vector<MDAPI_ETFArbMonitor> records = snapshotfamily::CollectRecords<MDAPI_ETFArbMonitor>(layout, data, TAG);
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
        if (m_engine.Find(key, &item)) {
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
