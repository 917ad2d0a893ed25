/*
 * Gives the shared minute-series cache what is particular to stocks: the profile, the code lookup,
 * the log line and the record conversion. The base gets the profile at construction and declares
 * the lookup and logging hooks overridden here; the code table itself belongs to MarketSingleton.
 */
#include "quotefeed/maintain/CMaintianStockMin.h"

#include "quotefeed/MarketLog.h"
#include "quotefeed/MarketSingleton.h"
#include "quotefeed/maintain/RecordText.h"

namespace {

const char* const TAG = "MaintianStockMin";

// Record size and market offset are taken from MinuteCodeRecord itself, so they follow a change to
// that struct. The remaining entries go by position and must keep the order of Profile.
const MinuteSeriesMaintian::Profile& StockProfile()
{
    static const MinuteSeriesMaintian::Profile profile{
        TAG,
        DATATYPE_STOCK_MIN,
        1,
        0,
        ApiBatch::Series::Minute,
        sizeof(MinuteCodeRecord),
        offsetof(MinuteCodeRecord, market),
        TZ_MARKET_SZ,
        TZ_MARKET_SH,
        true,
        "请求现货分时数据，行情服务器未登陆！",
        "请求现货分时数据，应答窗口为空！",
        "请求现货分时数据:合约编码[%s]市场[%d]日期[%d]起始时间[%d]终止时间[%d]",
        "请求现货分时数据:合约编码[%s]市场[%d]日期[%d]起始时间[%d]终止时间[%d]",
        "调用API接口函数 MDApi_ReqMin() 成功",
        "调用API接口函数 MDApi_ReqMin() 失败",
        "调用API接口函数 MDApi_ReqMin() 成功",
        "调用API接口函数 MDApi_ReqMin() 失败",
        "获取现货分时数据失败,msg=%s",
        "获取现货分时数据成功",
        "获取现货分时数据pHead和pData数据为空",
        "现货分时数据:清除缓存数据!",
        "现货分时数据:重新更新数据!",
    };
    return profile;
}

} // namespace

CMaintianStockMin::CMaintianStockMin() : MinuteSeriesCache(StockProfile()) {}

bool CMaintianStockMin::FindCode(const std::string& key, MarketCodeItem* item) const
{
    return MarketSingleton::GetInstance()->FindStockCode(key, item);
}

// The 64-bit totals are cast to long long because %lld demands exactly that type, while int64_t is
// plain long on some platforms.
void CMaintianStockMin::LogPoint(const Point& point) const
{
    const ApiStockMinRecord p = PointOf(point);
    MARKET_LOG(MLOG_DEBUG, TAG,
               "【现货分时数据】市场[%d]代码[%s]日期[%d]时间[%d]状态[%d]前收盘价[%d]开[%d]高[%d]低[%d]最新[%d]成交总量[%lld]"
               "成交总金额[%.4f]委买总量[%lld]委卖总量[%lld]IOPV净值[%d]市盈率1[%d]升跌[%d]",
               p.market, recordtext::Of(p.code).c_str(), p.date, p.time, p.status, p.prevClose, p.open, p.high, p.low,
               p.latest, static_cast<long long>(p.totalVolume), p.totalAmount,
               static_cast<long long>(p.totalBidVolume), static_cast<long long>(p.totalAskVolume), p.iopv, p.peRatio,
               p.change);
}

// If either pointer is null, nothing is written and the target keeps its old content. The source's
// market is not carried over, although LogPoint prints it, and the target is not cleared first, so
// any field not assigned here keeps its value.
void CMaintianStockMin::ConvertRecord(const ApiStockMinRecord* source, StockMinutePoint* target)
{
    if (!source || !target)
        return;
    recordtext::Put(target->code, recordtext::Of(source->code));
    target->date = source->date;
    target->time = source->time;
    target->status = source->status;
    target->prevClose = source->prevClose;
    target->open = source->open;
    target->high = source->high;
    target->low = source->low;
    target->latest = source->latest;
    target->totalVolume = source->totalVolume;
    target->totalAmount = source->totalAmount;
    target->totalBidVolume = source->totalBidVolume;
    target->totalAskVolume = source->totalAskVolume;
    target->peRatio = source->peRatio;
    target->change = source->change;
    target->iopv = source->iopv;
}
