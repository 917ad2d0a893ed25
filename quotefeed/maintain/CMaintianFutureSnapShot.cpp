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

#include <cstring>
#include <new>

namespace {

const char* const TAG = "MaintianFutSnapShot";
constexpr int API_KIND = 9;
constexpr int MARKET_CLASS = 1;
constexpr std::int64_t RETRY_WAIT_MS = 10001;

const char* const SUBSCRIBE_LINE = "订阅期货行情快照:订阅类型[%d]数据类型[%d]时间[%d]市场[%d]代码[%s]";
const char* const CANCEL_LINE = "取消订阅期货行情快照:订阅类型[%d]数据类型[%d]时间[%d]市场[%d]代码[%s]";

bool IsFuturesMarket(int market)
{
    return market >= TZ_MARKET_CFFEX && market <= TZ_MARKET_DCE;
}

} // namespace

CMaintianFutureSnapShot::CMaintianFutureSnapShot()
{
    m_apiKind = API_KIND;
    m_marketClass = MARKET_CLASS;
    SetDataType(DATATYPE_FUTURE_SNAPSHOT);
}

CMaintianFutureSnapShot::~CMaintianFutureSnapShot() = default;

int CMaintianFutureSnapShot::SendBatch(std::int64_t identity, int subType, const std::vector<MarketCodeItem>& items,
                                       int successLevel, int failureLevel, const char* itemLine)
{
    ApiBatch::Lines lines{TAG, successLevel, failureLevel, [=](const MarketCodeItem& item) {
                              MARKET_LOG(successLevel, TAG, itemLine, subType, MDAPI_SUBDATA_SNAPSHOT, 0, -1,
                                         recordtext::Of(item.code2).c_str());
                          }};
    return ApiBatch::Subscribe(m_serviceHandle, m_marketClass, identity, subType, MDAPI_SUBDATA_SNAPSHOT, 0, items,
                               lines);
}

void CMaintianFutureSnapShot::PutRetry(const std::vector<MarketCodeItem>& items)
{
    m_retrySet.Put(items);
    m_retry.store(1);
}

int CMaintianFutureSnapShot::ReqData(int loggedIn, int apiKind, MarketRequestHead* head, char* codes, char*, char*,
                                     char*, char*)
{
    if (loggedIn == 0) {
        MARKET_LOG(MLOG_ERROR, TAG, "订阅期货行情快照，行情服务器未登陆！");
        return -1;
    }
    if (apiKind != m_apiKind || !head || !codes)
        return -1;
    const HWND hwnd = head->replyWindow;
    const int codeCount = head->codeCount;
    m_windows.Reset(hwnd);

    bool answerNow = false;
    std::vector<MarketCodeItem> newItems;
    for (int i = 0; i < codeCount; ++i) {
        STTZ_SecurityCode code;
        std::memcpy(&code, codes + static_cast<std::size_t>(i) * sizeof(code), sizeof(code));
        const int market = ConvertReqMarket(code.market);
        if (!IsFuturesMarket(market))
            continue;
        const std::string text = recordtext::Of(code.code);
        const std::string key = CodeKey(text.c_str(), market);
        MarketCodeItem item;
        const bool found = MarketSingleton::GetInstance()->FindFutureCode(key, &item);
        if (!found)
            item = recordtext::BareItem(market, text);
        m_windows.AppendKey(hwnd, key);

        std::lock_guard<std::recursive_mutex> guard(m_codes.Lock());
        // Nothing is subscribed while nothing is registered: a re-subscription still pending
        // from a reconnect would open a second subscription beside the one sent here.
        if (m_codes.Empty())
            m_reUpdate.store(0);
        if (m_codes.Register(key, item, hwnd))
            answerNow = true;
        else
            newItems.push_back(item);
    }

    // While a re-subscription after a reconnect is pending, it carries the new codes along:
    // subscribing them here as well would open a second subscription beside it.
    if (!newItems.empty() && m_reUpdate.load() == 0) {
        const bool opening = m_subscribed.exchange(1) == 0;
        const int type = opening ? MDAPI_SUB_NEW : MDAPI_SUB_ADD;
        const int result = SendBatch(m_identity.load(), type, newItems, MLOG_TRACE, MLOG_FATAL, SUBSCRIBE_LINE);
        if (result != 0 && opening)
            m_subscribed.store(0);
        if (result == ApiBatch::NO_MEMORY)
            return -1;
        if (result != 0)
            PutRetry(newItems);
    }
    if (answerNow)
        NotifyCodeWnd({}, hwnd);
    return 0;
}

void CMaintianFutureSnapShot::OnRspSubscribe(const MDAPI_AnsSubscription* answer)
{
    if (!answer)
        return;
    if (answer->subType == MDAPI_SUB_REMOVE && answer->identity == 0) {
        // The last code left the subscription, which is gone with it.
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
               "订阅期货行情快照返回参数, eMarketType=%d, ulIdentity=%lld, eSubType = %d, eSubDataType = %d, nNum = %d",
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
        MARKET_LOG(MLOG_ERROR, TAG, "订阅期货行情快照数据订阅失败代码:代码[%s],市场[%d]", code.c_str(),
                   answer->marketType);
        // Only a contract that a window still watches is worth subscribing again.
        MarketCodeItem item;
        const std::string key = CodeKey(code.c_str(), entry.market);
        if (m_codes.Find(key, &item))
            m_retrySet.Put(key, item);
    }
    m_retry.store(1);
}

void CMaintianFutureSnapShot::OnRspData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data,
                                        const char* msg, int)
{
    if (!head)
        return;
    if (head->result != 0) {
        MARKET_LOG(MLOG_ERROR, TAG, "获取期货行情快照失败,msg=%s", MarketLog::Text(msg).c_str());
        return;
    }
    MARKET_LOG(MLOG_DEBUG, TAG, "获取期货行情快照成功");
    if (!layout || !data) {
        MARKET_LOG(MLOG_DEBUG, TAG, "获取期货行情快照pHead和pData数据为空");
        return;
    }
    // One walk over the groups: a block count above 1 would only repeat the same records.
    const std::vector<MDAPI_FutureSnapshot> records = snapshotfamily::CollectRecords<MDAPI_FutureSnapshot>(layout, data);
    if (records.empty())
        return;

    std::vector<std::string> keys;
    {
        std::lock_guard<std::mutex> guard(m_cacheLock);
        for (const MDAPI_FutureSnapshot& snapshot : records) {
            const std::string code = recordtext::Of(snapshot.code);
            const std::string key = CodeKey(code.c_str(), snapshot.market);
            m_cache[key] = snapshot;
            keys.push_back(key);
            MARKET_LOG(MLOG_DEBUG, TAG, "【期货行情快照】市场[%d]代码[%s]日期[%d]时间[%d]最新价[%d]成交量[%lld]持仓量[%lld]",
                       snapshot.market, code.c_str(), snapshot.date, snapshot.time, snapshot.last,
                       static_cast<long long>(snapshot.volume), static_cast<long long>(snapshot.openInterest));
        }
    }
    NotifyCodeWnd(keys, 0);
}

void CMaintianFutureSnapShot::NotifyCodeWnd(const std::vector<std::string>& keys, HWND hwnd)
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

int CMaintianFutureSnapShot::GetData(int, char*& out, int& count, int, char* codes, int codeCount, TZ_ENUM_TICKDATA)
{
    if (!codes)
        return -1;
    delete[] out;
    out = nullptr;
    count = 0;
    if (codeCount < 1)
        return -1;
    const std::size_t recordSize = sizeof(CTZDCM_struFutureMarketData);
    char* buffer = new (std::nothrow) char[static_cast<std::size_t>(codeCount) * recordSize];
    if (!buffer) {
        MARKET_LOG(MLOG_ERROR, TAG, "申请内存失败");
        return -1;
    }
    std::memset(buffer, 0, static_cast<std::size_t>(codeCount) * recordSize);

    int written = 0;
    for (int i = 0; i < codeCount; ++i) {
        STTZ_SecurityCode code;
        std::memcpy(&code, codes + static_cast<std::size_t>(i) * sizeof(code), sizeof(code));
        const std::string key = CodeKey(recordtext::Of(code.code).c_str(), ConvertReqMarket(code.market));
        std::lock_guard<std::mutex> guard(m_cacheLock);
        auto it = m_cache.find(key);
        if (it == m_cache.end())
            continue;
        CTZDCM_struFutureMarketData record;
        std::memset(&record, 0, sizeof(record));
        ConvertRecord(&it->second, &record);
        MarketCodeItem item;
        if (m_codes.Find(key, &item)) {
            record.market = ConvertApiMarket(item.market);
            recordtext::Put(record.name, recordtext::Of(item.name));
            record.itemValue = item.decimals;
            MarketCodeItem tableItem;
            if (record.itemValue == 0 && MarketSingleton::GetInstance()->FindFutureCode(key, &tableItem))
                record.itemValue = tableItem.decimals;
        }
        std::memcpy(buffer + static_cast<std::size_t>(written) * recordSize, &record, recordSize);
        ++written;
    }
    if (written == 0) {
        // Nothing to hand out: a caller that sees -1 frees nothing, so nothing stays allocated.
        delete[] buffer;
        return -1;
    }
    out = buffer;
    count = written;
    return 0;
}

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

int CMaintianFutureSnapShot::SendSubscribe()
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
    const int result = SendBatch(m_identity.load(), type, m_retrySet.Items(), MLOG_DEBUG, MLOG_ERROR, SUBSCRIBE_LINE);
    if (result == ApiBatch::NO_MEMORY)
        return -1;
    if (result == 0) {
        m_subscribed.store(1);
        m_retrySet.Clear();
    }
    m_clockStamp = now;
    return 0;
}

void CMaintianFutureSnapShot::OnTimer(int)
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
    const int result = SendBatch(-1, MDAPI_SUB_NEW, items, MLOG_TRACE, MLOG_FATAL, SUBSCRIBE_LINE);
    if (result == 0) {
        m_subscribed.store(1);
    } else if (result != ApiBatch::NO_MEMORY) {
        std::lock_guard<std::recursive_mutex> retryGuard(m_retrySet.Lock());
        for (const auto& entry : entries)
            m_retrySet.Put(entry.first, entry.second);
        m_retry.store(1);
    }
}

void CMaintianFutureSnapShot::CheckWnd()
{
    std::vector<MarketCodeItem> cancelled;
    {
        std::lock_guard<std::recursive_mutex> guard(m_codes.Lock());
        for (const auto& entry : m_codes.DropDeadWindows()) {
            cancelled.push_back(entry.second);
            m_retrySet.Remove(entry.first);
        }
    }
    m_windows.DropDeadWindows();
    if (cancelled.empty())
        return;
    // The cached snapshots stay readable; only the subscription ends.
    SendBatch(m_identity.load(), MDAPI_SUB_REMOVE, cancelled, MLOG_TRACE, MLOG_FATAL, CANCEL_LINE);
}

void CMaintianFutureSnapShot::ClearCache()
{
    {
        std::lock_guard<std::recursive_mutex> guard(m_retrySet.Lock());
        m_retrySet.Clear();
        m_retry.store(0);
    }
    std::lock_guard<std::mutex> guard(m_cacheLock);
    m_cache.clear();
}

void CMaintianFutureSnapShot::ReUpdate()
{
    ClearCache();
    m_subscribed.store(0);
    m_identityKnown.store(0);
    m_reUpdate.store(1);
    // The windows find their snapshots gone and wait for the re-subscription's pushes.
    NotifyCodeWnd({}, 0);
}

int CMaintianFutureSnapShot::ReSubscribeWnd(HWND hwnd, char* codes, int count)
{
    if (!IsWindow(hwnd))
        return -1;
    if (codes && count > 0) {
        for (int i = 0; i < count; ++i) {
            STTZ_SecurityCode code;
            std::memcpy(&code, codes + static_cast<std::size_t>(i) * sizeof(code), sizeof(code));
            const int market = ConvertReqMarket(code.market);
            if (!IsFuturesMarket(market))
                continue;
            const std::string key = CodeKey(recordtext::Of(code.code).c_str(), market);
            m_codes.RemoveWindow(hwnd, &key);
            m_windows.RemoveKey(hwnd, key);
        }
    } else {
        m_codes.RemoveWindow(hwnd, nullptr);
        m_windows.Remove(hwnd);
    }
    CheckWnd();
    return 0;
}
