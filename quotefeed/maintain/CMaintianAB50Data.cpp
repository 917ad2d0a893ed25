/*
 * Caches the order queue of each stock as a pair of sides, bid and ask, and tells windows when it
 * changes. ReqData registers a window for its codes and subscribes those not yet held; OnRspData
 * merges pushed sides into m_cache and notes their keys in m_lastPush; NotifyWnd uses those keys
 * to find the windows to tell. A told window then calls GetData, which returns both sides of one
 * stock. m_cacheLock guards the cache and the last push, and it is released before windows are
 * notified.
 */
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

#include <algorithm>
#include <cstring>
#include <new>

namespace {

const char* const TAG = "MaintianAB50Data";

SubscriptionPolicy::Texts Texts()
{
    SubscriptionPolicy::Texts texts{
        TAG,
        "订阅现货委托队列:订阅类型[%d]数据类型[%d]时间[%d]市场[%d]代码[%s]",
        "取消订阅现货委托队列:订阅类型[%d]数据类型[%d]时间[%d]市场[%d]代码[%s]",
        "订阅现货委托队列返回参数, eMarketType=%d, ulIdentity=%lld, eSubType = %d, eSubDataType = %d, nNum = %d",
        "订阅现货委托队列数据订阅失败代码:代码[%s],市场[%d]",
    };
    return texts;
}

} // namespace

CMaintianAB50Data::CMaintianAB50Data()
    // Market class 0 (the stock server), API kind 15.
    : KeyedRecordCache(Texts(), 0, MDAPI_SUBDATA_ORDER_QUEUE, 15, DATATYPE_AB50)
{
    m_policy.levels.refused = MLOG_ERROR;
}

CMaintianAB50Data::~CMaintianAB50Data() = default;

// Returns 0 once the codes are registered, even if the API refused the subscription; of the
// subscription results only NO_MEMORY turns into -1. The data itself arrives later through
// OnRspData.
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
    const std::vector<SubscriptionEngine::Entry> asked = m_engine.ReadRequestCodes(codes, head->codeCount);
    const SubscriptionEngine::Registered registered =
        m_engine.Register(hwnd, asked, SubscriptionEngine::WindowMode::AddWindow);
    // This loop only writes the log; the codes to subscribe are registered.fresh, whatever is
    // logged here.
    for (const SubscriptionEngine::Entry& entry : asked) {
        const bool fresh = std::any_of(registered.fresh.begin(), registered.fresh.end(),
                                       [&entry](const SubscriptionEngine::Entry& f) { return f.first == entry.first; });
        MARKET_LOG(MLOG_DEBUG, TAG, fresh ? "请求现货委托队列数据:代码[%s],市场[%d]未请求,需重新请求!"
                                          : "请求现货委托队列数据:代码[%s],市场[%d]已请求,无需重新请求!",
                   recordtext::Of(entry.second.code).c_str(), entry.second.market);
    }
    // Only fresh codes are sent. With codes A and B asked and A already registered, the API sees B
    // alone.
    if (m_engine.Subscribe(registered.fresh) == ApiBatch::NO_MEMORY)
        return -1;
    // For codes already held, the window is told right away, because it might otherwise wait until
    // the next push to learn that data can be fetched.
    if (registered.held) {
        NotifyWnd(hwnd);
        MARKET_LOG(MLOG_TRACE, TAG, "请求现货委托队列请求无需重新请求,直接发送消息至窗口[0x%x]获取现货委托队列数据!", hwnd);
    }
    return 0;
}

void CMaintianAB50Data::OnRspData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data,
                                  const char* msg, int)
{
    static const AnswerLines lines{"获取现货委托队列失败,msg=%s", "获取现货委托队列成功", "获取现货委托队列pHead和pData数据为空"};
    if (!AnswerCarriesData(TAG, lines, head, layout, data, [msg] { return MarketLog::Text(msg); }))
        return;
    // Records are read where they lie in the answer. A push may carry one side of a stock
    // only: the other side stays as it was cached.
    const bool logRecords = MarketLog::Enabled(MLOG_DEBUG);
    // Counts records before their side is checked, so a push holding only invalid sides is not
    // mistaken for an empty one. Such a push empties m_lastPush and notifies nobody.
    std::size_t received = 0;
    bool stored = false;
    {
        std::lock_guard<std::mutex> guard(m_cacheLock);
        // Changed pairs are gathered here first and reach m_cache only after the whole answer has
        // been read.
        std::map<std::string, QueuePair> pairs;
        std::string key;
        snapshotfamily::ForEachRecord(layout, data, sizeof(MDAPI_OrderQueue), TAG,
                                      [&](const char* record, std::size_t bytes) {
            ++received;
            MDAPI_OrderQueue side;
            snapshotfamily::StoreRecord(side, record, bytes);
            if (logRecords) {
                MARKET_LOG(MLOG_DEBUG, TAG,
                           "【现货委托队列数据】市场[%d]代码[%s]日期[%d]时间[%d]价格档位[%c]买卖方向[%c]委托价格[%u]"
                           "价位总委托笔数[%u]价位揭示委托笔[%u]",
                           side.market, recordtext::Of(side.code).c_str(), side.date, side.time, side.level, side.side,
                           side.price, side.totalOrders, side.disclosedOrders);
            }
            if (side.side != 'B' && side.side != 'A') {
                MARKET_LOG(MLOG_ERROR, TAG, "现货委托队列数据:代码[%s]买卖方向[%c]无效", recordtext::Of(side.code).c_str(),
                           side.side);
                // Leaves only the lambda: this record is dropped and the walk goes on with the
                // next.
                return;
            }
            RecordKeyInto(record, key);
            auto it = pairs.find(key);
            // The first record of a stock starts from the cached pair, or from zeros if there is
            // none; later records of the same push build on that. If a push brings only side 'B'
            // of a cached stock, bid is replaced and the cached ask is written back unchanged.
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
        });
        if (received == 0) {
            stored = !m_lastPush.empty();   // an empty push tells the windows of the last one again
        } else {
            try {
                // The key list is complete before m_cache is touched, so running out of memory
                // while building it leaves the cache as it was. A failure during the later inserts
                // may leave some pairs stored, but the last push is then cleared and no window is
                // told.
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
    }
    // NotifyWnd locks m_cacheLock itself, and a std::mutex must not be locked twice by one thread,
    // so this call has to stay outside the block above.
    if (stored)
        NotifyWnd(0);
}

// A non-zero hwnd is told directly, whatever it asked for. Zero means the windows registered for
// the codes of the last push.
void CMaintianAB50Data::NotifyWnd(HWND hwnd)
{
    if (hwnd != 0) {
        PostNotify(hwnd);
        return;
    }
    // The keys are copied so that the engine lookup and the posting run without the cache lock.
    std::vector<std::string> keys;
    {
        std::lock_guard<std::mutex> guard(m_cacheLock);
        keys = m_lastPush;
    }
    for (HWND window : m_engine.WindowsOf(keys))
        PostNotify(window);
}

void CMaintianAB50Data::NotifyCodeWnd() {}

// Serves one stock per call: only the first entry of codes is read, even if codeCount is larger.
// Success gives two records, bid then ask, in a buffer that the caller releases. A side that was
// never received still takes its place, with zero prices and counts.
int CMaintianAB50Data::GetData(int, char*& out, int& count, int, char* codes, int codeCount, TZ_ENUM_TICKDATA)
{
    if (!codes || codeCount < 1)
        return -1;
    // The incoming buffer is freed, so out must be null or come from this library. From here on a
    // failure leaves out null and count 0, whereas the argument check above leaves both untouched.
    delete[] out;
    out = nullptr;
    count = 0;
    STTZ_SecurityCode code;
    // Copied out because a char buffer need not be aligned for the struct.
    std::memcpy(&code, codes, sizeof(code));
    const int market = ConvertReqMarket(code.market);
    const std::string text = recordtext::Of(code.code);
    // The market is converted before the key is built, since a key made from the front end's own
    // market number could miss the cached entry.
    const std::string key = CodeKey(text.c_str(), market);

    // Held to the end of the method, because the iterator points into m_cache while both sides are
    // copied.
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
    // The lookup only adds name and market. If the code is unknown, both stay zero in the records
    // and the queue data is still returned.
    const bool found = MarketSingleton::GetInstance()->FindStockCode(key, &item);
    for (const MDAPI_OrderQueue* side : {&it->second.bid, &it->second.ask}) {
        CTZDCM_struOrderQueueData record;
        std::memset(&record, 0, sizeof(record));
        FillSide(*side, record);
        if (found) {
            recordtext::Put(record.name, recordtext::Of(item.name));
            record.market = ConvertApiMarket(item.market);
        }
        // count doubles as the write index: the bid goes to offset 0, the ask to offset
        // recordSize, and count ends at 2.
        std::memcpy(buffer + static_cast<std::size_t>(count) * recordSize, &record, recordSize);
        ++count;
    }
    out = buffer;
    return 0;
}

// Leaves name and market alone; GetData sets them from the code table, as the same values serve
// both sides.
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
    // The length comes from the destination, so the orders array of the API record must be at
    // least as large.
    std::memcpy(out.orders, side.orders, sizeof(out.orders));
}

void CMaintianAB50Data::ClearCache()
{
    m_engine.ClearRetry();
    {
        // Both are cleared under one lock, so no thread sees m_lastPush naming stocks whose pairs
        // are already gone.
        std::lock_guard<std::mutex> guard(m_cacheLock);
        m_lastPush.clear();
        m_cache.clear();
    }
    MARKET_LOG(MLOG_TRACE, TAG, "现货委托队列:清除缓存数据!");
}

void CMaintianAB50Data::ReUpdate()
{
    // The cache is emptied before the subscription is reset; in the other order, data arriving
    // after the reset could be wiped along with the old.
    ClearCache();
    m_engine.ResetSubscription();
    MARKET_LOG(MLOG_TRACE, TAG, "现货委托队列:重新更新数据!");
    NotifyWnd(0);
}
