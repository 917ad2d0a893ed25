/*
 * Adapts the shared minute series cache to Hong Kong stocks. The profile gives the base its data
 * type, request layout and log texts, FindCode looks codes up in the Hong Kong table, and
 * ConvertRecord turns an API minute into the point handed to callers.
 */
#include "quotefeed/maintain/CMaintianHKStockMin.h"

#include "quotefeed/MarketLog.h"
#include "quotefeed/MarketSingleton.h"
#include "quotefeed/maintain/RecordText.h"

namespace {

const char* const TAG = "MaintianHKStockMin";

const MinuteSeriesMaintian::Profile& HKProfile()
{
    // Entries are positional, so their order must follow the Profile type. Size and market offset
    // are taken from MinuteCodeRecord itself and therefore follow a change in its layout.
    static const MinuteSeriesMaintian::Profile profile{
        TAG,
        DATATYPE_HKSTOCK_MIN,
        1,
        3,
        ApiBatch::Series::Minute,
        sizeof(MinuteCodeRecord),
        offsetof(MinuteCodeRecord, market),
        TZ_MARKET_HK,
        TZ_MARKET_HK,
        true,
        "请求HK现货分时数据，行情服务器未登陆！",
        "请求HK现货分时数据，应答窗口为空！",
        "请求HK现货分时数据:证券代码[%s]市场[%d]日期[%d]起始时间[%d]终止时间[%d]",
        "请求HK现货分时数据:合约编码[%s]市场[%d]日期[%d]起始时间[%d]终止时间[%d]",
        "调用API接口函数 MDApi_ReqMin() 成功",
        "调用API接口函数 MDApi_ReqMin() 失败",
        "调用API接口函数 MDApi_ReqMin() 成功",
        "调用API接口函数 MDApi_ReqMin() 失败",
        "获取HK现货分时数据失败,msg=%s",
        "获取HK现货分时数据成功",
        "获取HK现货分时数据pHead和pData数据为空",
        "HK现货分时数据:清除缓存数据!",
        "HK现货分时数据:重新更新数据!",
    };
    return profile;
}

} // namespace

CMaintianHKStockMin::CMaintianHKStockMin() : MinuteSeriesCache(HKProfile()) {}

bool CMaintianHKStockMin::FindCode(const std::string& key, MarketCodeItem* item) const
{
    return MarketSingleton::GetInstance()->FindHKStockCode(key, item);
}

void CMaintianHKStockMin::LogPoint(const Point& point) const
{
    const ApiHKStockMinRecord p = PointOf(point);
    MARKET_LOG(MLOG_DEBUG, TAG,
               "【HK现货分时数据】市场[%d]代码[%s]日期[%d]时间[%d]前收盘价[%d]开[%d]高[%d]低[%d]收[%d]成交总量[%lld]"
               "成交总金额[%.4f]",
               p.market, recordtext::Of(p.code).c_str(), p.date, p.time, p.prevClose, p.open, p.high, p.low, p.close,
               static_cast<long long>(p.totalVolume), p.totalAmount);
}

// Static, so it works from its arguments alone and uses no cache state. Prices are copied without
// scaling, and a null on either side leaves the target untouched.
void CMaintianHKStockMin::ConvertRecord(const ApiHKStockMinRecord* source, HKStockMinutePoint* target)
{
    if (!source || !target)
        return;
    recordtext::Put(target->code, recordtext::Of(source->code));
    target->date = source->date;
    target->time = source->time;
    target->open = source->open;
    target->high = source->high;
    target->low = source->low;
    target->close = source->close;
    target->prevClose = source->prevClose;
    target->totalVolume = source->totalVolume;
    target->totalAmount = source->totalAmount;
}
