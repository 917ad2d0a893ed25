/*
 * Answers requests for the latest stock snapshots from the cache that the base class keeps. The
 * constructor gives the base its log texts and rules. GetData turns the caller's code records into
 * keys, looks up their registrations and converts each cached record straight into a new output
 * buffer. A registered item adds name, market, kind and decimals, and a linked Level2 cache is
 * merged in last. Found records lie packed at the front, so a position in the output is not a
 * position in the request.
 */
#include "quotefeed/maintain/CMaintianStkSnapShot.h"

#include "quotefeed/MarketLog.h"
#include "quotefeed/MarketSingleton.h"
#include "quotefeed/maintain/CMaintianLevel2StkSnapShot.h"
#include "quotefeed/maintain/SnapshotFamily.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <utility>

using namespace snapshotfamily;

namespace {

const char* const TAG = "CMaintianStkSnapShot.cpp";
constexpr int RECORD_SIZE = sizeof(CTZDCM_struStockMarketData);
const char* const CODES = "订阅现货行情快照:订阅类型[%d]数据类型[%d]时间[%d]市场[%d]代码[%s]";

// The texts are matched to the members of WindowSetCacheTexts by position, so none can be added,
// dropped or moved here alone. CODES stands twice because two of the lines share one wording.
const WindowSetCacheTexts TEXTS = {
    TAG,
    "请求现货行情快照，行情服务器未登陆！",
    "请求现货行情快照,代码列表为空!",
    "请求现货行情快照:代码[%s],市场[%d]未请求,需重新请求!",
    "请求现货行情快照请求无需重新请求,直接发送消息至窗口[0x%x]获取行情快照数据!",
    "请求订阅现货行情，申请内存失败!",
    WindowSetCacheTexts::CALL_SENT,
    WindowSetCacheTexts::CALL_FAILED,
    CODES,
    CODES,
    "获取现货行情快照失败,msg=%s",
    "获取现货行情快照成功",
    "获取现货行情快照pHead和pData数据为空",
    "删除订阅号",
    "订阅现货行情快照返回参数, eMarketType=%d, ulIdentity=%lld, eSubType = %d, eSubDataType = %d, nNum = %d",
    "订阅现货行情快照数据订阅失败代码:代码[%s],市场[%d]",
    "请求现货行情快照，申请内存失败!",
    WindowSetCacheTexts::CALL_SENT,
    WindowSetCacheTexts::CALL_FAILED,
    "订阅现货行情快照，申请内存失败",
    WindowSetCacheTexts::CALL_SENT,
    WindowSetCacheTexts::CALL_FAILED,
    "取消订阅现货行情，申请内存失败!",
    WindowSetCacheTexts::CALL_SENT,
    WindowSetCacheTexts::CALL_FAILED,
    "取消订阅现货行情快照:订阅类型[%d]数据类型[%d]时间[%d]市场[%d]代码[%s]",
    "现货行情快照:清除缓存数据!",
    "现货行情快照:重新更新数据!",
};

// Market type 0, sub data type 0; a held request and the re-update tell the windows.
const WindowSetCacheRules RULES{0, 0, sizeof(ApiStockSnapshotRecord), true, true};

// The code text and the market of the index-th caller code record, for the trace line.
std::string RequestCodeText(const char* codes, int index)
{
    const char* code = codes + static_cast<std::size_t>(index) * sizeof(STTZ_SecurityCode);
    return FieldText(code, sizeof(STTZ_SecurityCode::code));
}

int RequestMarket(const char* codes, int index)
{
    // Copied bytewise because the code records lie in a plain char buffer, where the market need
    // not be aligned.
    std::int32_t market = 0;
    std::memcpy(&market, codes + static_cast<std::size_t>(index) * sizeof(STTZ_SecurityCode) +
                             offsetof(STTZ_SecurityCode, market), sizeof(market));
    return market;
}

// Zeroes count output records. Kept out of line: with the size unknown where it is called,
// the library's vector memset clears a record, several times faster than the inline string
// store the compiler emits for one record of known size.
[[gnu::noinline]] void ClearRecords(char* at, std::size_t count)
{
    std::memset(at, 0, count * RECORD_SIZE);
}

ApiStockSnapshotRecord ApiRecord(const char* record)
{
    ApiStockSnapshotRecord r;
    std::memcpy(&r, record, sizeof(r));
    return r;
}

} // namespace

CMaintianStkSnapShot::CMaintianStkSnapShot() : WindowSetSnapshotCache(TEXTS, RULES)
{
    SetDataType(DATATYPE_STOCK_SNAPSHOT);
    m_apiKind = 9;
}

CMaintianStkSnapShot::~CMaintianStkSnapShot() = default;

void CMaintianStkSnapShot::LogRecord(const char* record) const
{
    const ApiStockSnapshotRecord r = ApiRecord(record);
    const std::string code = FieldText(r.code, sizeof(r.code));
    MARKET_LOG(MLOG_DEBUG, TAG, "【现货行情快照】代码：%s，市场类型：%d", code.c_str(), r.market);
}

int CMaintianStkSnapShot::GetData(int, char*& out, int& count, int, char* codes, int codeCount, TZ_ENUM_TICKDATA)
{
    if (!codes || codeCount < 1)
        return -1;
    // Frees the caller's old buffer, so out must be null or come from new[]. A request without
    // codes has already returned and leaves out and count untouched.
    delete[] out;
    out = nullptr;
    count = 0;
    const std::size_t capacity = static_cast<std::size_t>(codeCount) * RECORD_SIZE;
    out = new (std::nothrow) char[capacity];
    if (!out) {
        MARKET_LOG(MLOG_ERROR, TAG, "申请内存失败!");
        return -1;
    }
    MARKET_LOG(MLOG_TRACE, TAG, "前端现货行情快照数据,个数[%d]!", codeCount);

    std::vector<std::string> keys(static_cast<std::size_t>(codeCount));
    // Asked once before the loop, so that no code text is built for each code while tracing is
    // off.
    const bool traceCodes = MarketLog::Enabled(MLOG_TRACE);
    for (int i = 0; i < codeCount; ++i) {
        RequestKeyInto(codes, i, keys[i]);
        if (traceCodes) {
            MARKET_LOG(MLOG_TRACE, TAG, "前端现货行情快照数据,代码[%s],市场[%d]!", RequestCodeText(codes, i).c_str(),
                       ConvertReqMarket(RequestMarket(codes, i)));
        }
    }
    // The registrations once for all the codes, then the cached records under one hold of
    // the cache lock; the conversion writes straight into the caller's buffer.
    std::vector<MarketCodeItem> items;
    std::vector<char> registered;
    std::vector<std::uint32_t> codeSlots;
    FindRegisteredMany(keys, items, registered, codeSlots);
    // Links output positions back to request positions. If the first and third of three codes are
    // cached and visited in that order, filled becomes {0, 2}, count 2, and the third code's
    // record lies at output position 1.
    std::vector<std::size_t> filled;   // the key of each record written
    filled.reserve(keys.size());
    ForEachCached(codeSlots, [&](std::size_t index, const char* cached) {
        const ApiStockSnapshotRecord& from = *reinterpret_cast<const ApiStockSnapshotRecord*>(cached);
        char* at = out + static_cast<std::size_t>(count) * RECORD_SIZE;
        // Must come before the conversion: ConvertRecord sets no name, market, kind or decimals
        // and writes no terminators, so an unregistered code would otherwise hand out leftover
        // heap bytes.
        ClearRecords(at, 1);
        CTZDCM_struStockMarketData& record = *reinterpret_cast<CTZDCM_struStockMarketData*>(at);
        ConvertRecord(from, record);
        if (registered[index])
            FillFromItem(keys[index], items[index], record);
        filled.push_back(index);
        ++count;
    });
    // Runs once ForEachCached has returned. Output record i belongs to keys[filled[i]], not to
    // keys[i]. Without a linked Level2 cache the loop does nothing.
    for (std::size_t i = 0; m_level2 && i < filled.size(); ++i) {
        m_level2->MergeLevel2(keys[filled[i]],
                              *reinterpret_cast<CTZDCM_struStockMarketData*>(out + i * RECORD_SIZE));
    }
    // Only what was not filled is cleared.
    ClearRecords(out + static_cast<std::size_t>(count) * RECORD_SIZE, static_cast<std::size_t>(codeCount - count));
    // With nothing cached the result is -1, yet out still holds a zeroed buffer that the caller
    // has to free.
    return count > 0 ? 0 : -1;
}

// Expects a zeroed record: the name is cut to leave its last byte free, and that zero ends the
// text. Decimals stay 0 when the code table does not know the key either.
void CMaintianStkSnapShot::FillFromItem(const std::string& key, const MarketCodeItem& item,
                                        CTZDCM_struStockMarketData& record)
{
    std::memcpy(record.name, item.name, FieldLength(item.name, std::min(sizeof(item.name), sizeof(record.name) - 1)));
    record.market = ConvertApiMarket(item.market);
    record.kind = item.kind;
    record.decimals = item.decimals;
    if (record.decimals == 0) {
        MarketCodeItem entry;
        if (MarketSingleton::GetInstance()->FindStockCode(key, &entry))
            record.decimals = entry.decimals;
    }
}

// Fills only what the snapshot itself carries and clears nothing, so the target must be zeroed
// first. The array copies take their sizes from the target, so the source arrays must be at least
// as long.
void CMaintianStkSnapShot::ConvertRecord(const ApiStockSnapshotRecord& from, CTZDCM_struStockMarketData& to)
{
    std::memcpy(to.code, from.code, FieldLength(from.code, std::min(sizeof(from.code), sizeof(to.code) - 1)));
    to.date = from.date;
    to.time = from.time;
    to.status = from.status;
    to.preClose = from.preClose;
    to.open = from.open;
    to.high = from.high;
    to.low = from.low;
    to.last = from.last;
    std::memcpy(to.askPrice, from.askPrice, sizeof(to.askPrice));
    std::memcpy(to.askVolume, from.askVolume, sizeof(to.askVolume));
    std::memcpy(to.bidPrice, from.bidPrice, sizeof(to.bidPrice));
    std::memcpy(to.bidVolume, from.bidVolume, sizeof(to.bidVolume));
    to.tradeCount = from.tradeCount;
    to.totalVolume = from.totalVolume;
    to.turnover = from.turnover;
    std::memcpy(to.extra1, from.extra1, sizeof(to.extra1));
    to.limitUp = from.limitUp;
    to.limitDown = from.limitDown;
    std::memcpy(to.extra2, from.extra2, sizeof(to.extra2));
}
