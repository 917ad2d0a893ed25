/*
 * Adapts the shared minute series cache to Shenzhen and Shanghai indices. The profile tells the
 * base which data type, series and markets to request and what to log, FindCode resolves a key,
 * and ConvertRecord produces the stock minute point in which index minutes are handed out.
 */
#include "quotefeed/maintain/CMaintianIndexMin.h"

#include "quotefeed/MarketLog.h"
#include "quotefeed/MarketSingleton.h"
#include "quotefeed/maintain/RecordText.h"

namespace {

const char* const TAG = "MaintianIndexMin";

const MinuteSeriesMaintian::Profile& IndexProfile()
{
    // Positional like the Profile type itself, so entries cannot be reordered. The IndexMinute
    // series sets these requests apart from ordinary stock minutes.
    static const MinuteSeriesMaintian::Profile profile{
        TAG,
        DATATYPE_INDEX_MIN,
        2,
        0,
        ApiBatch::Series::IndexMinute,
        sizeof(MinuteCodeRecord),
        offsetof(MinuteCodeRecord, market),
        TZ_MARKET_SZ,
        TZ_MARKET_SH,
        true,
        "请求指数分时数据，行情服务器未登陆！",
        "请求指数分时数据，应答窗口为空！",
        "请求指数分时数据:合约编码[%s]市场[%d]日期[%d]起始时间[%d]终止时间[%d]",
        "请求指数分时数据:合约编码[%s]市场[%d]日期[%d]起始时间[%d]终止时间[%d]",
        "调用API接口函数 MDAPI_ReqIndexMin() 成功",
        "调用API接口函数 MDAPI_ReqIndexMin() 失败",
        "调用API接口函数 MDApi_ReqIndexMin() 成功",
        "调用API接口函数 MDApi_ReqIndexMin() 失败",
        "获取指数分时数据失败,msg=%s",
        "获取指数分时数据成功",
        "获取指数分时数据pHead和pData数据为空",
        "指数分时数据:清除缓存数据!",
        "指数分时数据:重新更新数据!",
    };
    return profile;
}

} // namespace

CMaintianIndexMin::CMaintianIndexMin() : MinuteSeriesCache(IndexProfile()) {}

// Indices are looked up in the stock code table, so that table must be filled before a key can be
// found.
bool CMaintianIndexMin::FindCode(const std::string& key, MarketCodeItem* item) const
{
    return MarketSingleton::GetInstance()->FindStockCode(key, item);
}

void CMaintianIndexMin::LogPoint(const Point& point) const
{
    const ApiIndexMinRecord p = PointOf(point);
    MARKET_LOG(MLOG_DEBUG, TAG,
               "【指数分时数据】市场[%d]代码[%s]日期[%d]时间[%d]前收盘指数[%d]今开盘指数[%d]最高指数[%d]最低指数[%d]"
               "最新指数[%d]参与计算相应指数的交易数量[%lld]参与计算相应指数的成交金额[%.4f]",
               p.market, recordtext::Of(p.code).c_str(), p.date, p.time, p.prevClose, p.open, p.high, p.low, p.latest,
               static_cast<long long>(p.volume), p.amount);
}

void CMaintianIndexMin::ConvertRecord(const ApiIndexMinRecord* source, StockMinutePoint* target)
{
    if (!source || !target)
        return;
    recordtext::Put(target->code, recordtext::Of(source->code));
    target->date = source->date;
    target->time = source->time;
    target->prevClose = source->prevClose;
    target->open = source->open;
    target->high = source->high;
    target->low = source->low;
    target->latest = source->latest;
    // The target type is shared with stocks, so the index's volume and amount go into the fields
    // named as totals.
    target->totalVolume = source->volume;
    target->totalAmount = source->amount;
}
