#include "quotefeed/maintain/CMaintianFutureMin.h"

#include "platform/quotewire/MDApiDataBlock.h"
#include "platform/win32/WindowMessages.h"
#include "quotefeed/MarketLog.h"
#include "quotefeed/MarketSingleton.h"
#include "quotefeed/maintain/ApiBatch.h"
#include "quotefeed/maintain/RecordText.h"

#include <cstring>
#include <new>

namespace {

const char* const TAG = "MaintianFutureMin";
constexpr int API_KIND = 1;
constexpr int MARKET_CLASS = 1;

bool IsFuturesMarket(int market)
{
    return market >= TZ_MARKET_CFFEX && market <= TZ_MARKET_DCE;
}

std::int64_t TagOfWindow(HWND hwnd)
{
    return static_cast<std::int64_t>(static_cast<std::int32_t>(hwnd));
}

} // namespace

CMaintianFutureMin::CMaintianFutureMin()
{
    m_apiKind = API_KIND;
    m_marketClass = MARKET_CLASS;
    SetDataType(DATATYPE_FUTURE_MIN);
}

CMaintianFutureMin::~CMaintianFutureMin() = default;

int CMaintianFutureMin::Request(HWND hwnd, int start, const std::vector<MarketCodeItem>& items)
{
    ApiBatch::Lines lines{TAG, MLOG_TRACE, MLOG_TRACE, [=](const MarketCodeItem& item) {
                              MARKET_LOG(MLOG_TRACE, TAG,
                                         "请求期货分时数据:合约编码[%s]市场[%d]日期[%d]起始时间[%d]终止时间[%d]",
                                         recordtext::Of(item.code2).c_str(), item.market, 0, start, 0);
                          }};
    return ApiBatch::RequestSeries(true, m_serviceHandle, m_marketClass, TagOfWindow(hwnd), start, 0, items, lines);
}

int CMaintianFutureMin::ReqData(int loggedIn, int apiKind, MarketRequestHead* head, char* codes, char*, char*, char*,
                                char*)
{
    if (loggedIn == 0) {
        MARKET_LOG(MLOG_ERROR, TAG, "请求期货分时数据，行情服务器未登陆！");
        return -1;
    }
    if (apiKind != m_apiKind || !head || !codes)
        return -1;
    const HWND hwnd = head->replyWindow;
    const int codeCount = head->codeCount;
    if (codeCount < 1)
        return -1;
    m_windows.Reset(hwnd);

    bool anyFound = false;
    std::vector<MarketCodeItem> newItems;
    for (int i = 0; i < codeCount; ++i) {
        MinCodeRecord code;
        std::memcpy(&code, codes + static_cast<std::size_t>(i) * sizeof(code), sizeof(code));
        const int market = ConvertReqMarket(code.market);
        if (!IsFuturesMarket(market))
            continue;
        const std::string key = CodeKey(recordtext::Of(code.code).c_str(), market);
        MarketCodeItem item;
        if (!MarketSingleton::GetInstance()->FindFutureCode(key, &item))
            continue;
        anyFound = true;
        m_windows.AppendKey(hwnd, key);

        std::lock_guard<std::mutex> guard(m_cacheLock);
        auto it = m_cache.find(key);
        if (it == m_cache.end()) {
            newItems.push_back(item);
            continue;
        }
        // A carried contract is asked for again from its first point on, which renews every minute since.
        const int start = it->second.empty() ? 0 : it->second.front().time;
        if (Request(hwnd, start, {item}) == ApiBatch::NO_MEMORY)
            return -1;
    }
    if (!anyFound)
        return -1;
    if (newItems.empty()) {
        NotifyWnd(hwnd);
        return 0;
    }
    if (Request(hwnd, 0, newItems) == ApiBatch::NO_MEMORY)
        return -1;
    return 0;
}

void CMaintianFutureMin::OnTimer(int)
{
    if (m_reUpdate.load() == 0 || m_windows.Empty() || m_marketClass > 3
        || MarketSingleton::GetInstance()->GetCodeCount(m_marketClass) <= 0)
        return;
    m_reUpdate.store(0);
    for (const auto& entry : m_windows.Entries()) {
        std::vector<MarketCodeItem> items;
        for (const std::string& key : entry.second) {
            MarketCodeItem item;
            if (MarketSingleton::GetInstance()->FindFutureCode(key, &item))
                items.push_back(item);
        }
        if (Request(entry.first, 0, items) == ApiBatch::NO_MEMORY)
            return;
    }
}

void CMaintianFutureMin::OnRspData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data,
                                   const char* msg, int)
{
    if (!head)
        return;
    if (head->result != 0) {
        MARKET_LOG(MLOG_ERROR, TAG, "获取期货分时数据失败,msg=%s", MarketLog::Text(msg).c_str());
        return;
    }
    MARKET_LOG(MLOG_DEBUG, TAG, "获取期货分时数据成功");
    if (!layout || !data) {
        MARKET_LOG(MLOG_DEBUG, TAG, "获取期货分时数据pHead和pData数据为空");
        return;
    }
    std::int64_t lastTag = 0;
    // One walk over the groups: a block count above 1 would only store the same points again.
    for (std::uint32_t g = 0; g < layout->groupCount; ++g) {
        MDAPI_DataBlock block;
        std::memcpy(&block, data + static_cast<std::size_t>(g) * layout->groupStride, sizeof(block));
        lastTag = block.requestId;
        for (std::uint32_t r = 0; block.records && r < block.recordCount; ++r) {
            MDAPI_FutureMin p;
            std::memset(&p, 0, sizeof(p));
            const std::size_t size = block.recordStride < sizeof(p) ? block.recordStride : sizeof(p);
            std::memcpy(&p, block.records + static_cast<std::size_t>(r) * block.recordStride, size);
            MARKET_LOG(MLOG_DEBUG, TAG,
                       "【期货分时数据】市场[%d]代码[%s]日期[%d]时间[%d]上次结算价[%d]nPreClosePrice[%d]昨持仓量[%lld]"
                       "今开盘价[%d]最高价[%d]最 低 价[%d]最 新 价[%d]成交总量[%lld]成交总金额[%.4f]持 仓 量[%lld]"
                       "今收盘价[%d]本次结算价[%d]当日均价[%d]",
                       p.market, recordtext::Of(p.code).c_str(), p.date, p.time, p.preSettle, p.preClose,
                       static_cast<long long>(p.preOpenInterest), p.open, p.high, p.low, p.last,
                       static_cast<long long>(p.volume), p.turnover, static_cast<long long>(p.openInterest), p.close,
                       p.settle, p.avgPrice);
            SaveAnswer(&p);
        }
    }
    const HWND window = static_cast<HWND>(static_cast<std::uint64_t>(lastTag) & 0xFFFFFFFFu);
    if (window != 0 && IsWindow(window))
        NotifyWnd(window);
    else
        NotifyWnd(0);
}

void CMaintianFutureMin::SaveAnswer(const MDAPI_FutureMin* point)
{
    if (!point)
        return;
    const std::string key = CodeKey(recordtext::Of(point->code).c_str(), point->market);
    std::lock_guard<std::mutex> guard(m_cacheLock);
    try {
        std::vector<MDAPI_FutureMin>& series = m_cache[key];
        for (MDAPI_FutureMin& stored : series) {
            if (stored.time == point->time) {
                stored = *point;
                return;
            }
        }
        series.push_back(*point);
    } catch (const std::bad_alloc&) {
        MARKET_LOG(MLOG_ERROR, TAG, "申请内存失败");
    }
}

void CMaintianFutureMin::NotifyWnd(HWND hwnd)
{
    if (hwnd != 0) {
        PostNotify(hwnd);
        return;
    }
    for (HWND window : m_windows.LiveWindows())
        PostNotify(window);
}

void CMaintianFutureMin::CheckWnd()
{
    // A dead window's contracts would otherwise be asked for again after every reconnect.
    m_windows.DropDeadWindows();
}

void CMaintianFutureMin::ClearCache()
{
    std::lock_guard<std::mutex> guard(m_cacheLock);
    m_cache.clear();
}

void CMaintianFutureMin::ReUpdate()
{
    ClearCache();
    m_reUpdate.store(1);
    NotifyWnd(0);
}

int CMaintianFutureMin::GetData(int, char*& out, int& count, int, char* codes, int, TZ_ENUM_TICKDATA)
{
    if (!codes)
        return -1;
    delete[] out;
    out = nullptr;
    count = 0;
    MinCodeRecord code;
    std::memcpy(&code, codes, sizeof(code));
    const std::string key = CodeKey(recordtext::Of(code.code).c_str(), ConvertReqMarket(code.market));

    std::lock_guard<std::mutex> guard(m_cacheLock);
    auto it = m_cache.find(key);
    if (it == m_cache.end() || it->second.empty())
        return -1;
    const std::vector<MDAPI_FutureMin>& series = it->second;
    const std::size_t recordSize = sizeof(CTZDCM_struFutureMinData);
    char* buffer = new (std::nothrow) char[series.size() * recordSize];
    if (!buffer) {
        MARKET_LOG(MLOG_ERROR, TAG, "申请内存失败");
        return -1;
    }
    std::memset(buffer, 0, series.size() * recordSize);
    MarketCodeItem item;
    const bool found = MarketSingleton::GetInstance()->FindFutureCode(key, &item);
    for (const MDAPI_FutureMin& point : series) {
        CTZDCM_struFutureMinData record;
        std::memset(&record, 0, sizeof(record));
        ConvertRecord(&point, &record);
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

void CMaintianFutureMin::ConvertRecord(const MDAPI_FutureMin* p, CTZDCM_struFutureMinData* out)
{
    if (!p || !out)
        return;
    recordtext::Put(out->code, recordtext::Of(p->code));
    out->date = p->date;
    out->time = p->time;
    out->preSettle = p->preSettle;
    out->preClose = p->preClose;
    out->open = p->open;
    out->high = p->high;
    out->low = p->low;
    out->last = p->last;
    out->volume = p->volume;
    out->turnover = p->turnover;
    out->openInterest = static_cast<double>(p->openInterest);
    out->close = p->close;
    out->settle = p->settle;
    out->avgPrice = p->avgPrice;
}
