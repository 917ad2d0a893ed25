/*
 * Subscribes futures contracts on behalf of windows, keeps the latest snapshot pushed for a
 * contract and hands out caller records on request. ReqData registers the window's codes with
 * m_engine and subscribes those reported as fresh, OnRspData passes the server's records to
 * StoreLatest, and GetData converts what the cache holds for the requested codes. ConvertRecord
 * copies what the API record itself carries; market, name and decimals are added in GetData,
 * preferably from the registered item. CheckWnd and ReSubscribeWnd reduce subscriptions and leave
 * the cache alone.
 */
#include "quotefeed/maintain/CMaintianFutureSnapShot.h"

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
#include <utility>

namespace {

const char* const TAG = "MaintianFutSnapShot";
constexpr int API_KIND = 9;
constexpr int MARKET_CLASS = 1;

// The texts are log formats, so their placeholders must keep matching, in order and type, the
// arguments that the subscription code passes.
const SubscriptionPolicy::Texts TEXTS{
    TAG,
    "订阅期货行情快照:订阅类型[%d]数据类型[%d]时间[%d]市场[%d]代码[%s]",
    "取消订阅期货行情快照:订阅类型[%d]数据类型[%d]时间[%d]市场[%d]代码[%s]",
    "订阅期货行情快照返回参数, eMarketType=%d, ulIdentity=%lld, eSubType = %d, eSubDataType = %d, nNum = %d",
    "订阅期货行情快照数据订阅失败代码:代码[%s],市场[%d]",
};

} // namespace

CMaintianFutureSnapShot::CMaintianFutureSnapShot()
    : KeyedRecordCache(TEXTS, MARKET_CLASS, MDAPI_SUBDATA_SNAPSHOT, API_KIND, DATATYPE_FUTURE_SNAPSHOT)
{
}

CMaintianFutureSnapShot::~CMaintianFutureSnapShot() = default;

int CMaintianFutureSnapShot::ReqData(int loggedIn, int apiKind, MarketRequestHead* head, char* codes, char*, char*,
                                     char*, char*)
{
    if (loggedIn == 0) {
        MARKET_LOG(MLOG_ERROR, TAG, "订阅期货行情快照，行情服务器未登陆！");
        return -1;
    }
    // The kind is compared before head is read, so a request meant for another cache touches
    // nothing here.
    if (apiKind != m_apiKind || !head || !codes)
        return -1;
    const HWND hwnd = head->replyWindow;
    // ReplaceCodes makes this list the window's new set of codes instead of adding to the earlier
    // one.
    const SubscriptionEngine::Registered registered = m_engine.Register(
        hwnd, m_engine.ReadRequestCodes(codes, head->codeCount), SubscriptionEngine::WindowMode::ReplaceCodes);
    // Just the out-of-memory result fails the request; after other results of Subscribe the codes
    // stay registered and the method still returns 0.
    if (m_engine.Subscribe(registered.fresh) == ApiBatch::NO_MEMORY)
        return -1;
    // This window is told right away when the registration reports held codes, instead of waiting
    // for the next push.
    if (registered.held)
        NotifyCodeWnd({}, hwnd);
    return 0;
}

void CMaintianFutureSnapShot::OnRspData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data,
                                        const char* msg, int)
{
    static const AnswerLines lines{"获取期货行情快照失败,msg=%s", "获取期货行情快照成功", "获取期货行情快照pHead和pData数据为空"};
    // The message text is wrapped in a lambda, which leaves it to AnswerCarriesData whether the
    // text is built at all.
    if (!AnswerCarriesData(TAG, lines, head, layout, data, [msg] { return MarketLog::Text(msg); }))
        return;
    StoreLatest(layout, data, TAG, [](const MDAPI_FutureSnapshot& slot) {
        MARKET_LOG(MLOG_DEBUG, TAG, "【期货行情快照】市场[%d]代码[%s]日期[%d]时间[%d]最新价[%d]成交量[%lld]持仓量[%lld]",
                   slot.market, recordtext::Of(slot.code).c_str(), slot.date, slot.time, slot.last,
                   static_cast<long long>(slot.volume), static_cast<long long>(slot.openInterest));
    });
}

int CMaintianFutureSnapShot::GetData(int, char*& out, int& count, int, char* codes, int codeCount, TZ_ENUM_TICKDATA)
{
    if (!codes)
        return -1;
    // The buffer passed in must be null or come from new[], because it is released here. A
    // codeCount below 1 then returns -1 with out null and count 0, whereas null codes return
    // before this point and leave both untouched.
    delete[] out;
    out = nullptr;
    count = 0;
    if (codeCount < 1)
        return -1;
    std::vector<std::string> keys(static_cast<std::size_t>(codeCount));
    for (int i = 0; i < codeCount; ++i)
        RequestKeyInto(codes, i, keys[i]);
    // Holds pointers into the output records, so these must stay in place until the loop after
    // CopyOutKeys has run. The index beside each pointer leads back to its key.
    std::vector<std::pair<CTZDCM_struFutureMarketData*, std::size_t>> withoutDecimals;   // record, key
    const int result = CopyOutKeys<CTZDCM_struFutureMarketData>(
        keys, out, count, TAG,
        [&](const MDAPI_FutureSnapshot& cached, const MarketCodeItem* item, std::size_t i,
            CTZDCM_struFutureMarketData& record) {
            ConvertRecord(&cached, &record);
            // The contract's own market, also once no window watches it any longer.
            record.market = ConvertApiMarket(cached.market);
            // A registered item overrides the market set from the snapshot and supplies name and
            // decimals. Without one, the record keeps the snapshot's market and gets no decimals
            // lookup.
            if (item) {
                record.market = ConvertApiMarket(item->market);
                recordtext::Put(record.name, recordtext::Of(item->name));
                record.itemValue = item->decimals;
                // Zero decimals count as unknown: an item with 2 is finished here, one with 0 is
                // queued for the code table.
                if (record.itemValue == 0)
                    withoutDecimals.emplace_back(&record, i);
            }
        });
    // Decimals from the code table where the registered item has none, outside the cache lock.
    for (const auto& missing : withoutDecimals) {
        MarketCodeItem tableItem;
        // A contract that the table lacks too keeps 0; the return value is unaffected, since it
        // was fixed by CopyOutKeys.
        if (MarketSingleton::GetInstance()->FindFutureCode(keys[missing.second], &tableItem))
            missing.first->itemValue = tableItem.decimals;
    }
    return result;
}

// Leaves market, name and itemValue unset, so a caller has to fill them afterwards as GetData
// does. Null arguments make it a no-op.
void CMaintianFutureSnapShot::ConvertRecord(const MDAPI_FutureSnapshot* s, CTZDCM_struFutureMarketData* out)
{
    if (!s || !out)
        return;
    recordtext::Put(out->code, recordtext::Of(s->code));
    out->date = s->date;
    out->time = s->time;
    recordtext::Put(out->exchange, recordtext::Of(s->exchange));
    recordtext::Put(out->exchangeCode, recordtext::Of(s->exchangeCode));
    out->preSettle = s->preSettle;
    out->preClose = s->preClose;
    // Open interest becomes a double in the caller record, which represents whole numbers exactly
    // up to 2^53.
    out->preOpenInterest = static_cast<double>(s->preOpenInterest);
    out->open = s->open;
    out->high = s->high;
    out->low = s->low;
    out->last = s->last;
    out->volume = s->volume;
    out->turnover = s->turnover;
    out->openInterest = static_cast<double>(s->openInterest);
    out->close = s->close;
    out->settle = s->settle;
    out->limitUp = s->limitUp;
    out->limitDown = s->limitDown;
    out->preDelta = s->preDelta;
    out->delta = s->delta;
    for (int i = 0; i < 5; ++i) {
        out->askPrice[i] = s->askPrice[i];
        out->askVolume[i] = s->askVolume[i];
        out->bidPrice[i] = s->bidPrice[i];
        out->bidVolume[i] = s->bidVolume[i];
    }
    out->avgPrice = s->avgPrice;
}

void CMaintianFutureSnapShot::CheckWnd()
{
    // The cached snapshots stay readable; only the subscription ends.
    m_engine.CheckWindows();
}

// Takes the window off the given codes, or off everything it watches when codes is null or count
// is below 1. A handle that is no longer a window returns -1 without removing anything.
int CMaintianFutureSnapShot::ReSubscribeWnd(HWND hwnd, char* codes, int count)
{
    if (!IsWindow(hwnd))
        return -1;
    if (codes && count > 0) {
        const std::vector<std::string> keys = m_engine.ReadRequestKeys(codes, count);
        m_engine.RemoveWindow(hwnd, &keys);
    } else {
        m_engine.RemoveWindow(hwnd, nullptr);
    }
    // Has to follow the removal, so that the engine's check already sees the codes this window
    // gave up.
    CheckWnd();
    return 0;
}
