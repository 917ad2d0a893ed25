/*
 * Supplies what sets option snapshots apart in the shared snapshot cache: the log texts, the
 * request rules, a log line and the conversion to the caller's record. A raw API record enters
 * CopyOut as bytes, goes through ConvertRecord into a cleared record, is completed from the
 * contract's registration and leaves as bytes again. LogRecord reads the same raw form but changes
 * nothing. The class adds no state of its own.
 */
#include "quotefeed/maintain/CMaintianOptionSnapShot.h"

#include "quotefeed/MarketLog.h"
#include "quotefeed/MarketSingleton.h"
#include "quotefeed/maintain/SnapshotFamily.h"

#include <cstring>

using namespace snapshotfamily;

namespace {

const char* const TAG = "CMaintianOptionSnapShot.cpp";

// The entries are positional, so their order has to follow the fields of SnapshotCacheTexts. The
// placeholders in each text must keep their number and types, since the values are supplied where
// the text is logged.
const SnapshotCacheTexts TEXTS = {
    TAG,
    "订阅期权行情快照，行情服务器未登陆！",
    "订阅期权行情快照:订阅类型[%d]数据类型[%d]时间[%d]市场[%d]代码[%s]",
    "取消订阅期权行情快照:订阅类型[%d]数据类型[%d]时间[%d]市场[%d]代码[%s]",
    "获取期权行情快照失败,msg=%s",
    "获取期权行情快照成功",
    "获取期权行情快照pHead和pData数据为空",
    "订阅期权行情快照返回参数, eMarketType=%d, ulIdentity=%lld, eSubType = %d, eSubDataType = %d, nNum = %d",
    "订阅期权行情快照数据订阅失败代码:代码[%s],市场[%d]",
};

SnapshotCacheRules Rules()
{
    // The empty braces give the rules not set below a defined value instead of leftover memory.
    SnapshotCacheRules rules{};
    rules.marketType = 2;
    rules.subDataType = 0;
    rules.retrySentLevel = MLOG_DEBUG;
    rules.retryFailedLevel = MLOG_ERROR;
    return rules;
}

} // namespace

CMaintianOptionSnapShot::CMaintianOptionSnapShot() : SnapshotRecordCache(TEXTS, Rules())
{
    SetDataType(DATATYPE_OPTION_SNAPSHOT);
    m_apiKind = 9;
}

CMaintianOptionSnapShot::~CMaintianOptionSnapShot() = default;

void CMaintianOptionSnapShot::LogRecord(const char* record) const
{
    // Ask levels are printed from five down to one and bid levels from one up to five, so the best
    // prices meet in the middle. Index 0 is level one: askPrice[4] appears as the fifth ask. The
    // 64-bit quantities are cast because %lld expects long long.
    const ApiOptionSnapshotRecord r = ApiRecordAt(record);
    const std::string code = FieldText(r.code, sizeof(r.code));
    // The phase field has no terminator of its own: printed with its four characters at most.
    MARKET_LOG(MLOG_DEBUG, TAG,
               "【期权行情快照】市场[%d]代码[%s]日期[%d]时间[%d]当前合约未平仓数[%lld]总成交数量[%lld]成交金额[%.4f]"
               "昨日结算价[%d]今日开盘价[%d]动态参考价格[%d]虚拟匹配数量[%lld]最高价[%d]最低价[%d]最新价[%d]"
               "\t\t\t\t\t"
               "卖五[%d|%lld]卖四[%d|%lld]卖三[%d|%lld]卖二[%d|%lld]卖一[%d|%lld]"
               "买一[%d|%lld]买二[%d|%lld]买三[%d|%lld]买四[%d|%lld]买五[%d|%lld]"
               "\t\t\t\t\t"
               "今日结算价[%d]产品实时阶段及标志[%.4s]价差[%d]成交笔数[%lld]合约前收盘价[%d]涨幅上限价格[%d]"
               "跌幅下限价格[%d]",
               r.market, code.c_str(), r.date, r.time, static_cast<long long>(r.openInterest),
               static_cast<long long>(r.totalVolume), r.turnover, r.prevSettle, r.open, r.refPrice,
               static_cast<long long>(r.virtualMatchQty), r.high, r.low, r.last, r.askPrice[4],
               static_cast<long long>(r.askVolume[4]), r.askPrice[3], static_cast<long long>(r.askVolume[3]),
               r.askPrice[2], static_cast<long long>(r.askVolume[2]), r.askPrice[1],
               static_cast<long long>(r.askVolume[1]), r.askPrice[0], static_cast<long long>(r.askVolume[0]),
               r.bidPrice[0], static_cast<long long>(r.bidVolume[0]), r.bidPrice[1],
               static_cast<long long>(r.bidVolume[1]), r.bidPrice[2], static_cast<long long>(r.bidVolume[2]),
               r.bidPrice[3], static_cast<long long>(r.bidVolume[3]), r.bidPrice[4],
               static_cast<long long>(r.bidVolume[4]), r.settle, r.phase, r.priceDiff,
               static_cast<long long>(r.tradeCount), r.prevClose, r.limitUp, r.limitDown);
}

void CMaintianOptionSnapShot::CopyOut(const std::string& key, const char* raw, char* out)
{
    OptionSnapshotRecord record;
    // Clearing covers padding as well as fields, since the whole struct is copied out at the end.
    // It also supplies the zero bytes that end the texts, and the values left when the contract is
    // not registered: empty display code and name, market 0, decimals 0.
    std::memset(&record, 0, sizeof(record));
    ConvertRecord(ApiRecordAt(raw), record);
    MarketCodeItem item;
    if (FindRegistered(key, &item)) {
        // Each limit is the target field's size less one, which leaves its last cleared byte as
        // the terminator.
        const std::string displayCode = FieldText(item.code2, sizeof(record.displayCode) - 1);
        const std::string name = FieldText(item.name, sizeof(record.name) - 1);
        std::memcpy(record.displayCode, displayCode.data(), displayCode.size());
        std::memcpy(record.name, name.data(), name.size());
        record.market = ConvertApiMarket(item.market);
        record.decimals = item.decimals;
        MarketCodeItem entry;
        // Zero decimals in the registration count as not filled in, so the option code table is
        // consulted. A registered 0 with 4 in the table gives 4; a registered 3 stays 3 without a
        // lookup.
        if (record.decimals == 0 && MarketSingleton::GetInstance()->FindOptionCode(key, &entry))
            record.decimals = entry.decimals;
    }
    std::memcpy(out, &record, sizeof(record));
}

void CMaintianOptionSnapShot::ConvertRecord(const ApiOptionSnapshotRecord& from, OptionSnapshotRecord& to)
{
    // Stops one byte short and writes no terminator, so the caller must pass a cleared target, as
    // CopyOut does. The market is not copied here either; CopyOut takes it from the registration.
    std::memcpy(to.code, from.code, sizeof(to.code) - 1);
    to.date = from.date;
    to.time = from.time;
    to.openInterest = from.openInterest;
    to.totalVolume = from.totalVolume;
    to.turnover = from.turnover;
    to.prevSettle = from.prevSettle;
    to.open = from.open;
    to.refPrice = from.refPrice;
    to.high = from.high;
    to.low = from.low;
    to.last = from.last;
    // The four level arrays are copied by the target's size, so element type and level count must
    // be the same in both records.
    std::memcpy(to.bidPrice, from.bidPrice, sizeof(to.bidPrice));
    std::memcpy(to.bidVolume, from.bidVolume, sizeof(to.bidVolume));
    std::memcpy(to.askPrice, from.askPrice, sizeof(to.askPrice));
    std::memcpy(to.askVolume, from.askVolume, sizeof(to.askVolume));
    to.settle = from.settle;
    // Copied at full width without a terminator; readers have to bound the text by the field's
    // size.
    std::memcpy(to.phase, from.phase, sizeof(to.phase));
    to.priceDiff = from.priceDiff;
    to.tradeCount = from.tradeCount;
    to.prevClose = from.prevClose;
    to.limitUp = from.limitUp;
    to.limitDown = from.limitDown;
}
