/*
 * Specializes the shared snapshot cache for Hong Kong stocks with texts, rules, a log line and the
 * conversion to the caller record. CopyOut joins two sources: ConvertRecord supplies the figures
 * from the cached API record, then the code's registration overrides the code and market and adds
 * kind and decimals. Where the registration has no decimals, the Hong Kong code table is asked.
 */
#include "quotefeed/maintain/CMaintianHKStockSnapShot.h"

#include "quotefeed/MarketLog.h"
#include "quotefeed/MarketSingleton.h"
#include "quotefeed/maintain/SnapshotFamily.h"

#include <cstring>

using namespace snapshotfamily;

namespace {

const char* const TAG = "CMaintianHKStockSnapShot.cpp";
constexpr int HK_MARKET = 8;

const SnapshotCacheTexts TEXTS = {
    TAG,
    "订阅港股行情快照，行情服务器未登陆！",
    "订阅港股行情快照:订阅类型[%d]数据类型[%d]时间[%d]市场[%d]代码[%s]",
    "取消订阅港股行情快照:订阅类型[%d]数据类型[%d]时间[%d]市场[%d]代码[%s]",
    "获取港股行情快照失败,msg=%s",
    "获取港股行情快照成功",
    "获取港股行情快照pHead和pData数据为空",
    "订阅港股行情快照返回参数, eMarketType=%d, ulIdentity=%lld, eSubType = %d, eSubDataType = %d, nNum = %d",
    "订阅港股行情快照数据订阅失败代码:代码[%s],市场[%d]",
};

SnapshotCacheRules Rules()
{
    // The braces zero the whole struct, so rules not named below are 0 or false instead of
    // indeterminate.
    SnapshotCacheRules rules{};
    rules.marketType = 3;
    rules.subDataType = 0;
    rules.retrySentLevel = MLOG_INFO;
    rules.retryFailedLevel = MLOG_ERROR;
    return rules;
}

} // namespace

CMaintianHKStockSnapShot::CMaintianHKStockSnapShot() : SnapshotRecordCache(TEXTS, Rules())
{
    SetDataType(DATATYPE_HKSTOCK_SNAPSHOT);
    m_apiKind = 9;
}

CMaintianHKStockSnapShot::~CMaintianHKStockSnapShot() = default;

void CMaintianHKStockSnapShot::LogRecord(const char* record) const
{
    const ApiHKStockSnapshotRecord r = ApiRecordAt(record);
    const std::string code = FieldText(r.code, sizeof(r.code));
    MARKET_LOG(MLOG_DEBUG, TAG,
               "【港股行情快照】市场[%d]代码[%s]日期[%d]时间[%d]前收盘价[%u]按盘价[%u]开盘价[%u]最高价[%u]"
               "最低价[%u]最新价[%u]成交总量[%lld]成交总金额[%lf]瞬时成交量[%u]",
               r.market, code.c_str(), r.date, r.time, r.preClose, r.nominal, r.open, r.high, r.low, r.last,
               static_cast<long long>(r.totalVolume), r.turnover, r.lastVolume);
}

void CMaintianHKStockSnapShot::CopyOut(const std::string& key, const char* raw, char* out)
{
    CTZDCM_struHKStockMarketData record;
    // Must come before ConvertRecord, which relies on a zeroed target. It also leaves kind and
    // decimals at 0 for a code without a registration.
    std::memset(&record, 0, sizeof(record));
    ConvertRecord(ApiRecordAt(raw), record);
    MarketCodeItem item;
    if (FindRegistered(key, &item)) {
        // Cut to one byte less than the target; with the memset below, the code always ends in a
        // zero byte.
        const std::string itemCode = FieldText(item.code, sizeof(record.code) - 1);
        std::memset(record.code, 0, sizeof(record.code));
        std::memcpy(record.code, itemCode.data(), itemCode.size());
        record.market = ConvertApiMarket(item.market);
        record.kind = item.kind;
        record.decimals = item.decimals;
        MarketCodeItem entry;
        // Zero decimals count as unknown: an item with 3 skips the table, one with 0 takes the
        // table's value, and a miss there leaves 0.
        if (record.decimals == 0 && MarketSingleton::GetInstance()->FindHKStockCode(key, &entry))
            record.decimals = entry.decimals;
    }
    // out is a plain char buffer with no promised alignment, so the finished record is copied in
    // as bytes.
    std::memcpy(out, &record, sizeof(record));
}

void CMaintianHKStockSnapShot::ConvertRecord(const ApiHKStockSnapshotRecord& from, CTZDCM_struHKStockMarketData& to)
{
    // The last byte of to.code is not written, so the caller must have zeroed it for the text to
    // be terminated.
    std::memcpy(to.code, from.code, sizeof(to.code) - 1);
    to.market = from.market;
    to.date = from.date;
    to.time = from.time;
    to.figure68 = from.figure28;
    to.preClose = from.preClose;
    to.nominal = from.nominal;
    to.open = from.open;
    to.high = from.high;
    to.low = from.low;
    to.last = from.last;
    to.totalVolume = from.totalVolume;
    to.turnover = from.turnover;
    // Lengths here and in the copies below come from the target arrays, so the API arrays must be
    // at least as long and have elements of the same type.
    std::memcpy(to.askPrice, from.askPrice, sizeof(to.askPrice));
    std::memcpy(to.askVolume, from.askVolume, sizeof(to.askVolume));
    std::memcpy(to.askFigures, from.askOrders, sizeof(to.askFigures));
    std::memcpy(to.bidPrice, from.bidPrice, sizeof(to.bidPrice));
    std::memcpy(to.bidVolume, from.bidVolume, sizeof(to.bidVolume));
    std::memcpy(to.bidFigures, from.bidOrders, sizeof(to.bidFigures));
    to.lastVolume = from.lastVolume;
    to.figure516 = from.figure476;
}
