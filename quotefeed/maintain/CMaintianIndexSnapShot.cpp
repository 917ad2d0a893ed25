/*
 * Specializes the shared window-set snapshot cache for indices, with its own texts, rules, log
 * line and copy-out. GetData looks up each requested code in the cache, lets ConvertRecord copy
 * the figures and FillFromRegistration add name, market, kind and decimals. The latter also
 * repairs a registration made before the code list was there, by taking the missing details from
 * the stock code table and storing them back.
 */
#include "quotefeed/maintain/CMaintianIndexSnapShot.h"

#include "quotefeed/MarketLog.h"
#include "quotefeed/MarketSingleton.h"
#include "quotefeed/maintain/SnapshotFamily.h"

#include <algorithm>
#include <cstring>
#include <new>

using namespace snapshotfamily;

namespace {

const char* const TAG = "CMaintianIndexSnapShot.cpp";
constexpr int RECORD_SIZE = sizeof(CTZDCM_struStockMarketData);
const char* const CODES = "订阅指数行情快照:订阅类型[%d]数据类型[%d]时间[%d]市场[%d]代码[%s]";

const WindowSetCacheTexts TEXTS = {
    TAG,
    "订阅指数行情快照，行情服务器未登陆！",
    nullptr,   // no wait for the code list: codes it lacks are repaired at their first copy-out after it came
    nullptr,
    nullptr,
    "申请内存失败",
    WindowSetCacheTexts::CALL_SENT,
    WindowSetCacheTexts::CALL_FAILED,
    CODES,
    CODES,
    "获取指数行情快照失败,msg=%s",
    "获取指数行情快照成功",
    "获取指数行情快照pHead和pData数据为空",
    "删除订阅号",
    "订阅指数行情快照返回参数, eMarketType=%d, ulIdentity=%lld, eSubType = %d, eSubDataType = %d, nNum = %d",
    "订阅指数行情快照数据订阅失败代码:代码[%s],市场[%d]",
    "请求指数行情快照,创建内存失败!",
    WindowSetCacheTexts::CALL_SENT,
    WindowSetCacheTexts::CALL_FAILED,
    "申请内存失败",
    WindowSetCacheTexts::CALL_SENT,
    WindowSetCacheTexts::CALL_FAILED,
    "申请内存失败",
    WindowSetCacheTexts::CALL_SENT,
    WindowSetCacheTexts::CALL_FAILED,
    "取消订阅指数行情快照:订阅类型[%d]数据类型[%d]时间[%d]市场[%d]代码[%s]",
    "指数行情快照:清除缓存数据!",
    "指数行情快照:重新更新数据!",
};

WindowSetCacheRules Rules()
{
    WindowSetCacheRules rules;
    rules.marketType = 0;
    rules.subDataType = 1;
    // Tells the base the byte size of the API records; it must remain that of the type which
    // ApiRecord and FindCached read.
    rules.apiRecordSize = sizeof(ApiIndexSnapshotRecord);
    rules.heldNotifies = true;
    rules.reUpdateNotifies = true;
    rules.levels = {MLOG_INFO, MLOG_FATAL, MLOG_DEBUG, MLOG_ERROR, MLOG_TRACE,
                    MLOG_TRACE, MLOG_DEBUG, MLOG_TRACE, MLOG_DEBUG};
    return rules;
}

// Copies the bytes into a local struct, since the raw pointer need not be aligned for direct
// access.
ApiIndexSnapshotRecord ApiRecord(const char* record)
{
    ApiIndexSnapshotRecord r;
    std::memcpy(&r, record, sizeof(r));
    return r;
}

} // namespace

CMaintianIndexSnapShot::CMaintianIndexSnapShot() : WindowSetSnapshotCache(TEXTS, Rules())
{
    SetDataType(DATATYPE_INDEX_SNAPSHOT);
    m_apiKind = 10;
}

CMaintianIndexSnapShot::~CMaintianIndexSnapShot() = default;

void CMaintianIndexSnapShot::LogRecord(const char* record) const
{
    const ApiIndexSnapshotRecord r = ApiRecord(record);
    MARKET_LOG(MLOG_DEBUG, TAG,
               "【指数行情快照】市场[%d]代码[%s]日期[%d]时间[%d]前盘指数[%d]今开盘指数[%d]最高指数[%d]"
               "最低指数[%d]最新指数[%d]参与计算相应指数的交易数量[%lld]参与计算相应指数的成交金额[%.4f]",
               r.market, FieldText(r.code, sizeof(r.code)).c_str(), r.date, r.time, static_cast<int>(r.preClose),
               static_cast<int>(r.open), static_cast<int>(r.high), static_cast<int>(r.low), static_cast<int>(r.last),
               static_cast<long long>(r.volume), r.turnover);
}

// Codes without a snapshot are skipped and the others move up: of 3 codes with the second
// uncached, the third lands at index 1 and count is 2. Records therefore have to be matched by
// their code, not by their place in the request.
int CMaintianIndexSnapShot::GetData(int, char*& out, int& count, int, char* codes, int codeCount, TZ_ENUM_TICKDATA)
{
    if (!codes)
        return -1;
    // Null codes return before this line and leave out and count alone; past it the old buffer is
    // gone, so it must be null or come from new[].
    delete[] out;
    out = nullptr;
    count = 0;
    const std::size_t n = codeCount > 0 ? static_cast<std::size_t>(codeCount) : 0;
    // Sized for the case that every code is cached. At least one byte is allocated, so a request
    // without codes still gets a valid buffer.
    out = new (std::nothrow) char[n * RECORD_SIZE > 0 ? n * RECORD_SIZE : 1];
    if (!out) {
        MARKET_LOG(MLOG_ERROR, TAG, "申请内存失败");
        return -1;
    }
    std::memset(out, 0, n * RECORD_SIZE > 0 ? n * RECORD_SIZE : 1);
    for (std::size_t i = 0; i < n; ++i) {
        std::string code;
        int market = -1;
        ReadCode(codes, static_cast<int>(i), code, market);
        // The requested market has to be converted first, because the cache lookup and the
        // registration lookup both use this key.
        const std::string key = CodeKey(code.c_str(), ConvertReqMarket(market));
        ApiIndexSnapshotRecord cached;
        if (!FindCached(key, &cached))
            continue;
        CTZDCM_struStockMarketData record;
        std::memset(&record, 0, sizeof(record));
        ConvertRecord(cached, record);
        FillFromRegistration(key, record);
        std::memcpy(out + static_cast<std::size_t>(count) * RECORD_SIZE, &record, RECORD_SIZE);
        ++count;
    }
    // With nothing found the result is -1, yet out still holds an allocated buffer that the caller
    // must free or pass in again.
    return count > 0 ? 0 : -1;
}

// Expects a zeroed record that ConvertRecord has filled. A key without a registration leaves name,
// market, kind and decimals at 0.
void CMaintianIndexSnapShot::FillFromRegistration(const std::string& key, CTZDCM_struStockMarketData& record)
{
    MarketCodeItem item;
    if (!FindRegistered(key, &item))
        return;
    MarketCodeItem entry;
    // Looked up even when the item has a name, because the decimals fallback at the end needs the
    // entry too.
    const bool inTable = MarketSingleton::GetInstance()->FindStockCode(key, &entry);
    // Registered before the code list came: the item learns name, kind and decimals now.
    if (item.name[0] == '\0' && inTable) {
        // Clearing first and copying one byte less than the field keeps each text terminated.
        std::memset(item.name, 0, sizeof(item.name));
        std::memcpy(item.name, entry.name, sizeof(item.name) - 1);
        std::memset(item.code2, 0, sizeof(item.code2));
        std::memcpy(item.code2, entry.code2, sizeof(item.code2) - 1);
        std::memset(item.code, 0, sizeof(item.code));
        std::memcpy(item.code, entry.code, sizeof(item.code) - 1);
        item.kind = entry.kind;
        item.decimals = entry.decimals;
        // item is a local copy, so the repair must be written back; the next call then finds the
        // name set and skips this block.
        RepairRegistered(key, item);
    }
    const std::string name = FieldText(item.name, sizeof(record.name) - 1);
    std::memcpy(record.name, name.data(), name.size());
    record.market = ConvertApiMarket(item.market);
    record.kind = item.kind;
    // The item's decimals win, then the table's: an item with 0 and an entry with 2 gives 2, and 0
    // remains when neither knows.
    record.decimals = item.decimals != 0 ? item.decimals : (inTable ? entry.decimals : 0);
}

// Leaves name, market, kind and decimals to FillFromRegistration. The target must be zeroed
// beforehand, because the code is copied without a terminator and cut to leave room for one.
void CMaintianIndexSnapShot::ConvertRecord(const ApiIndexSnapshotRecord& from, CTZDCM_struStockMarketData& to)
{
    const std::string code = FieldText(from.code, sizeof(from.code));
    std::memcpy(to.code, code.data(), std::min(code.size(), sizeof(to.code) - 1));
    to.date = from.date;
    to.time = from.time;
    to.preClose = from.preClose;
    to.open = from.open;
    to.high = from.high;
    to.low = from.low;
    to.last = from.last;
    to.totalVolume = from.volume;
    to.turnover = from.turnover;
}
