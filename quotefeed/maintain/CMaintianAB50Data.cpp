#include "quotefeed/maintain/CMaintianAB50Data.h"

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

const char* const TAG = "MaintianAB50Data";
constexpr int API_KIND = 15;
constexpr int MARKET_CLASS = 0;
constexpr std::int64_t RETRY_WAIT_MS = 10001;

bool IsStockMarket(int market)
{
    return market == TZ_MARKET_SZ || market == TZ_MARKET_SH;
}

std::string KeyOfSide(const MDAPI_OrderQueue& side)
{
    return CTZ_MarketMaintian::CodeKey(recordtext::Of(side.code).c_str(), side.market);
}

} // namespace

CMaintianAB50Data::CMaintianAB50Data()
{
    m_apiKind = API_KIND;
    m_marketClass = MARKET_CLASS;
    SetDataType(DATATYPE_AB50);
}

CMaintianAB50Data::~CMaintianAB50Data() = default;

int CMaintianAB50Data::SendBatch(std::int64_t identity, int subType, const std::vector<MarketCodeItem>& items,
                                 int successLevel, int failureLevel)
{
    const char* line = subType == MDAPI_SUB_REMOVE ? "取消订阅现货委托队列:订阅类型[%d]数据类型[%d]时间[%d]市场[%d]代码[%s]"
                                                   : "订阅现货委托队列:订阅类型[%d]数据类型[%d]时间[%d]市场[%d]代码[%s]";
    ApiBatch::Lines lines{TAG, successLevel, failureLevel, [=](const MarketCodeItem& item) {
                              MARKET_LOG(successLevel, TAG, line, subType, MDAPI_SUBDATA_ORDER_QUEUE, 0, -1,
                                         recordtext::Of(item.code2).c_str());
                          }};
    return ApiBatch::Subscribe(m_serviceHandle, m_marketClass, identity, subType, MDAPI_SUBDATA_ORDER_QUEUE, 0, items,
                               lines);
}

void CMaintianAB50Data::PutRetry(const std::vector<MarketCodeItem>& items)
{
    m_retrySet.Put(items);
    m_retry.store(1);
}

int CMaintianAB50Data::ReqData(int loggedIn, int apiKind, MarketRequestHead* head, char* codes, char*, char*, char*,
                               char*)
{
    if (loggedIn == 0) {
        MARKET_LOG(MLOG_ERROR, TAG, "请求现货委托队列数据，行情服务器未登陆！");
        return -1;
    }
    if (apiKind != m_apiKind || !head || !codes)
        return -1;
    const HWND hwnd = head->replyWindow;
    const int codeCount = head->codeCount;
    m_windows.Add(hwnd);

    bool answerNow = false;
    std::vector<MarketCodeItem> newItems;
    for (int i = 0; i < codeCount; ++i) {
        STTZ_SecurityCode code;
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
        if (m_codes.Register(key, item, hwnd)) {
            MARKET_LOG(MLOG_DEBUG, TAG, "请求现货委托队列数据:代码[%s],市场[%d]已请求,无需重新请求!", text.c_str(), market);
            answerNow = true;
        } else {
            MARKET_LOG(MLOG_DEBUG, TAG, "请求现货委托队列数据:代码[%s],市场[%d]未请求,需重新请求!", text.c_str(), market);
            newItems.push_back(item);
        }
    }

    // While a re-subscription after a reconnect is pending, it carries the new codes along:
    // subscribing them here as well would open a second subscription beside it.
    if (!newItems.empty() && m_reUpdate.load() == 0) {
        const bool opening = m_subscribed.exchange(1) == 0;
        const int type = opening ? MDAPI_SUB_NEW : MDAPI_SUB_ADD;
        const int result = SendBatch(m_identity.load(), type, newItems, MLOG_TRACE, MLOG_ERROR);
        if (result != 0 && opening)
            m_subscribed.store(0);
        if (result == ApiBatch::NO_MEMORY)
            return -1;
        if (result != 0)
            PutRetry(newItems);
    }
    if (answerNow) {
        NotifyWnd(hwnd);
        MARKET_LOG(MLOG_TRACE, TAG, "请求现货委托队列请求无需重新请求,直接发送消息至窗口[0x%x]获取现货委托队列数据!", hwnd);
    }
    return 0;
}

void CMaintianAB50Data::OnRspSubscribe(const MDAPI_AnsSubscription* answer)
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
               "订阅现货委托队列返回参数, eMarketType=%d, ulIdentity=%lld, eSubType = %d, eSubDataType = %d, nNum = %d",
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
        MARKET_LOG(MLOG_ERROR, TAG, "订阅现货委托队列数据订阅失败代码:代码[%s],市场[%d]", code.c_str(), answer->marketType);
        MarketCodeItem item;
        const std::string key = CodeKey(code.c_str(), entry.market);
        if (m_codes.Find(key, &item))
            m_retrySet.Put(key, item);
    }
    m_retry.store(1);
}

void CMaintianAB50Data::OnRspData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data,
                                  const char* msg, int)
{
    if (!head)
        return;
    if (head->result != 0) {
        MARKET_LOG(MLOG_ERROR, TAG, "获取现货委托队列失败,msg=%s", MarketLog::Text(msg).c_str());
        return;
    }
    MARKET_LOG(MLOG_DEBUG, TAG, "获取现货委托队列成功");
    if (!layout || !data) {
        MARKET_LOG(MLOG_DEBUG, TAG, "获取现货委托队列pHead和pData数据为空");
        return;
    }
    const std::vector<MDAPI_OrderQueue> records = snapshotfamily::CollectRecords<MDAPI_OrderQueue>(layout, data);
    for (const MDAPI_OrderQueue& side : records) {
        MARKET_LOG(MLOG_DEBUG, TAG,
                   "【现货委托队列数据】市场[%d]代码[%s]日期[%d]时间[%d]价格档位[%c]买卖方向[%c]委托价格[%u]"
                   "价位总委托笔数[%u]价位揭示委托笔[%u]",
                   side.market, recordtext::Of(side.code).c_str(), side.date, side.time, side.level, side.side,
                   side.price, side.totalOrders, side.disclosedOrders);
    }

    if (records.empty()) {
        bool hadPush = false;
        {
            std::lock_guard<std::mutex> guard(m_cacheLock);
            hadPush = !m_lastPush.empty();
        }
        if (hadPush)
            NotifyWnd(0);
        return;
    }

    bool stored = false;
    {
        std::lock_guard<std::mutex> guard(m_cacheLock);
        // A push may carry one side of a stock only: the other side stays as it was cached.
        std::map<std::string, QueuePair> pairs;
        for (const MDAPI_OrderQueue& side : records) {
            if (side.side != 'B' && side.side != 'A') {
                MARKET_LOG(MLOG_ERROR, TAG, "现货委托队列数据:代码[%s]买卖方向[%c]无效", recordtext::Of(side.code).c_str(),
                           side.side);
                continue;
            }
            const std::string key = KeyOfSide(side);
            auto it = pairs.find(key);
            if (it == pairs.end()) {
                QueuePair start;
                auto cached = m_cache.find(key);
                if (cached != m_cache.end())
                    start = cached->second;
                else
                    std::memset(&start, 0, sizeof(start));
                it = pairs.emplace(key, start).first;
            }
            (side.side == 'B' ? it->second.bid : it->second.ask) = side;
        }
        try {
            std::vector<std::string> keys;
            for (const auto& pair : pairs)
                keys.push_back(pair.first);
            for (const auto& pair : pairs)
                m_cache[pair.first] = pair.second;
            m_lastPush.swap(keys);
            stored = !m_lastPush.empty();
        } catch (const std::bad_alloc&) {
            MARKET_LOG(MLOG_ERROR, TAG, "申请内存失败");
            m_lastPush.clear();
        }
    }
    if (stored)
        NotifyWnd(0);
}

void CMaintianAB50Data::NotifyWnd(HWND hwnd)
{
    if (hwnd != 0) {
        PostNotify(hwnd);
        return;
    }
    std::vector<std::string> keys;
    {
        std::lock_guard<std::mutex> guard(m_cacheLock);
        keys = m_lastPush;
    }
    const std::vector<HWND> windows = keys.empty() ? m_windows.LiveWindows() : m_codes.WindowsOf(keys);
    for (HWND window : windows) {
        if (IsWindow(window))
            PostNotify(window);
    }
}

void CMaintianAB50Data::NotifyCodeWnd() {}

int CMaintianAB50Data::GetData(int, char*& out, int& count, int, char* codes, int codeCount, TZ_ENUM_TICKDATA)
{
    if (!codes || codeCount < 1)
        return -1;
    delete[] out;
    out = nullptr;
    count = 0;
    STTZ_SecurityCode code;
    std::memcpy(&code, codes, sizeof(code));
    const int market = ConvertReqMarket(code.market);
    const std::string text = recordtext::Of(code.code);
    const std::string key = CodeKey(text.c_str(), market);

    std::lock_guard<std::mutex> guard(m_cacheLock);
    auto it = m_cache.find(key);
    if (it == m_cache.end()) {
        MARKET_LOG(MLOG_ERROR, TAG, "前端获取现货委托队列数据:代码[%s],市场[%d],获取失败,无该委托队列数据!", text.c_str(),
                   market);
        return -1;
    }
    const std::size_t recordSize = sizeof(CTZDCM_struOrderQueueData);
    char* buffer = new (std::nothrow) char[2 * recordSize];
    if (!buffer) {
        MARKET_LOG(MLOG_ERROR, TAG, "申请内存失败");
        return -1;
    }
    std::memset(buffer, 0, 2 * recordSize);
    MarketCodeItem item;
    const bool found = MarketSingleton::GetInstance()->FindStockCode(key, &item);
    for (const MDAPI_OrderQueue* side : {&it->second.bid, &it->second.ask}) {
        CTZDCM_struOrderQueueData record;
        std::memset(&record, 0, sizeof(record));
        FillSide(*side, record);
        if (found) {
            recordtext::Put(record.name, recordtext::Of(item.name));
            record.market = ConvertApiMarket(item.market);
        }
        std::memcpy(buffer + static_cast<std::size_t>(count) * recordSize, &record, recordSize);
        ++count;
    }
    out = buffer;
    return 0;
}

void CMaintianAB50Data::FillSide(const MDAPI_OrderQueue& side, CTZDCM_struOrderQueueData& out)
{
    recordtext::Put(out.code, recordtext::Of(side.code), 15);
    out.date = side.date;
    out.time = side.time;
    out.level = side.level;
    out.side = side.side;
    out.price = side.price;
    out.totalOrders = side.totalOrders;
    out.disclosedOrders = side.disclosedOrders;
    std::memcpy(out.orders, side.orders, sizeof(out.orders));
}

int CMaintianAB50Data::SendSubscribe()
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
    const bool opening = m_subscribed.exchange(1) == 0;
    const int result = SendBatch(m_identity.load(), opening ? MDAPI_SUB_NEW : MDAPI_SUB_ADD, m_retrySet.Items(),
                                 MLOG_DEBUG, MLOG_ERROR);
    if (result != 0 && opening)
        m_subscribed.store(0);
    if (result == ApiBatch::NO_MEMORY)
        return -1;
    if (result == 0)
        m_retrySet.Clear();
    m_clockStamp = now;
    return 0;
}

void CMaintianAB50Data::OnTimer(int)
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
    const int result = SendBatch(-1, MDAPI_SUB_NEW, items, MLOG_TRACE, MLOG_FATAL);
    if (result == 0) {
        m_subscribed.store(1);
    } else if (result != ApiBatch::NO_MEMORY) {
        std::lock_guard<std::recursive_mutex> retryGuard(m_retrySet.Lock());
        for (const auto& entry : entries)
            m_retrySet.Put(entry.first, entry.second);
        m_retry.store(1);
    }
}

void CMaintianAB50Data::CheckWnd()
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
    SendBatch(m_identity.load(), MDAPI_SUB_REMOVE, items, MLOG_TRACE, MLOG_FATAL);
}

void CMaintianAB50Data::ClearCache()
{
    {
        std::lock_guard<std::recursive_mutex> guard(m_retrySet.Lock());
        m_retrySet.Clear();
        m_retry.store(0);
    }
    {
        std::lock_guard<std::mutex> guard(m_cacheLock);
        m_lastPush.clear();
        m_cache.clear();
    }
    MARKET_LOG(MLOG_TRACE, TAG, "现货委托队列:清除缓存数据!");
}

void CMaintianAB50Data::ReUpdate()
{
    ClearCache();
    m_reUpdate.store(1);
    m_subscribed.store(0);
    m_identityKnown.store(0);
    MARKET_LOG(MLOG_TRACE, TAG, "现货委托队列:重新更新数据!");
    NotifyWnd(0);
}
