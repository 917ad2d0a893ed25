/*
 * Keeps the latest monitor record of each subscribed code and converts it for callers on demand.
 * ReqData registers a window with its codes and subscribes the fresh ones, OnRspData hands pushed
 * records to StoreLatest, and GetData looks them up by keys made of code and market. Callers pass
 * codes as MonitorCodeRecord entries, and the layout given to the policy in the constructor must
 * be the one GetData steps through.
 */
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
    // The braces fill the members by position, so the order of these five strings matters;
    // resendLine is set by name afterwards.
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
    : KeyedRecordCache(Texts(), MARKET_CLASS, MDAPI_SUBDATA_ETF_MONITOR, API_KIND, DATATYPE_ETF_ARBMONITOR)
{
    m_policy.levels.retryRefused = MLOG_FATAL;
    // sizeof and offsetof keep these values in step with MonitorCodeRecord when a field is moved
    // or resized.
    m_policy.codeRecord = {sizeof(MonitorCodeRecord), offsetof(MonitorCodeRecord, code), sizeof(MonitorCodeRecord::code),
                           offsetof(MonitorCodeRecord, market)};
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
    const SubscriptionEngine::Registered registered =
        m_engine.RegisterRequest(hwnd, codes, m_engine.RequestBytes(head->codeCount),
                                 SubscriptionEngine::WindowMode::AddWindow,
                                 [&] { return m_engine.ReadRequestCodes(codes, head->codeCount); });
    // With no fresh code there is nothing to ask the server for, so the window is told at once and
    // the call succeeds.
    if (registered.fresh.empty()) {
        NotifyCodeWnd({}, hwnd);
        return 0;
    }
    // Just NO_MEMORY turns into -1; other outcomes return 0, with the window and its codes already
    // registered.
    return m_engine.Subscribe(registered.fresh) == ApiBatch::NO_MEMORY ? -1 : 0;
}

void CMaintianETFArbMonitor::OnRspData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data,
                                       const char* msg, int)
{
    static const AnswerLines lines{"获取ETF套利监控数据失败,msg=%s", "获取ETF套利监控数据成功",
                                   "获取ETF套利监控数据pHead和pData数据为空"};
    if (!AnswerCarriesData(TAG, lines, head, layout, data, [msg] { return MarketLog::Text(msg); }))
        return;
    StoreLatest(layout, data, TAG, [](const MDAPI_ETFArbMonitor& r) {
        // The casts give %lld the exact type it needs, since a variadic call does not convert
        // integers to match the format.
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

int CMaintianETFArbMonitor::GetData(int, char*& out, int& count, int, char* codes, int codeCount, TZ_ENUM_TICKDATA)
{
    // Null codes return before out is touched. A codeCount below 1 also gives -1, but with the old
    // buffer freed, out null and count 0.
    if (!codes)
        return -1;
    delete[] out;
    out = nullptr;
    count = 0;
    if (codeCount < 1)
        return -1;
    std::vector<std::string> keys(static_cast<std::size_t>(codeCount));
    for (int i = 0; i < codeCount; ++i) {
        // Entries lie back to back: the third, i = 2, starts at 2 * sizeof(MonitorCodeRecord). The
        // market is read with memcpy because a char buffer need not be aligned for an int32.
        const char* code = codes + static_cast<std::size_t>(i) * sizeof(MonitorCodeRecord);
        std::int32_t market = 0;
        std::memcpy(&market, code + offsetof(MonitorCodeRecord, market), sizeof(market));
        const char* text = code + offsetof(MonitorCodeRecord, code);
        // A code may fill its field without a terminator. The code alone is not the key: the
        // market, converted from the caller's numbering, has to be appended.
        keys[i].assign(text, strnlen(text, sizeof(MonitorCodeRecord::code)));
        AppendMarket(keys[i], ConvertReqMarket(market));
    }
    return CopyOutKeys<CTZDCM_struETFArbMonitorData>(
        keys, out, count, TAG,
        [this](const MDAPI_ETFArbMonitor& cached, const MarketCodeItem* item, std::size_t,
               CTZDCM_struETFArbMonitorData& record) {
            ConvertRecord(&cached, &record);
            // ConvertRecord sets neither market nor name. Both come from item, and without one
            // this callback leaves them as they were.
            if (item) {
                record.market = ConvertApiMarket(item->market);
                recordtext::Put(record.name, recordtext::Of(item->name));
            }
        });
}

void CMaintianETFArbMonitor::ConvertRecord(const MDAPI_ETFArbMonitor* r, CTZDCM_struETFArbMonitorData* out)
{
    // With either pointer null nothing is written.
    if (!r || !out)
        return;
    out->date = r->date;
    out->time = r->time;
    recordtext::Put(out->code, recordtext::Of(r->code));
    // The amounts are copied as delivered, without scaling.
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
