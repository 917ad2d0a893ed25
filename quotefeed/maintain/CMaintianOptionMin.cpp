/*
 * Adapts the shared minute series cache to options. The profile tells the base class which data
 * type, code record layout, markets and texts to use, and the overrides look up option codes, log
 * points and write caller records. FillOut builds a caller point, adds the trading code when the
 * lookup succeeded and writes the result out.
 */
#include "quotefeed/maintain/CMaintianOptionMin.h"

#include "quotefeed/MarketLog.h"
#include "quotefeed/MarketSingleton.h"
#include "quotefeed/maintain/RecordText.h"

namespace {

const char* const TAG = "MaintianOptionMin";

const MinuteSeriesMaintian::Profile& OptionProfile()
{
    // Matched by position to the Profile members. The record size and the market offset both come
    // from OptionMinuteCodeRecord, so they follow its layout by themselves but must keep naming
    // the same struct.
    static const MinuteSeriesMaintian::Profile profile{
        TAG,
        DATATYPE_OPTION_MIN,
        1,
        2,
        ApiBatch::Series::Minute,
        sizeof(OptionMinuteCodeRecord),
        offsetof(OptionMinuteCodeRecord, market),
        TZ_MARKET_SH_OPTION,
        TZ_MARKET_SZ_OPTION,
        false,
        "请求期权分时数据，行情服务器未登陆！",
        "请求期权分时数据，应答窗口为空！",
        "请求期权分时数据:合约编码[%s]市场[%d]日期[%d]起始时间[%d]终止时间[%d]",
        "请求期权分时数据:合约编码[%s]市场[%d]日期[%d]起始时间[%d]终止时间[%d]",
        "调用API接口函数 MDApi_ReqMin() 成功",
        "调用API接口函数 MDApi_ReqMin() 失败",
        "调用API接口函数 MDApi_ReqMin() 成功",
        "调用API接口函数 MDApi_ReqMin() 失败",
        "获取期权分时数据失败,msg=%s",
        "获取期权分时数据成功",
        "获取期权分时数据pHead和pData数据为空",
        nullptr,
        nullptr,
    };
    return profile;
}

} // namespace

CMaintianOptionMin::CMaintianOptionMin() : MinuteSeriesCache(OptionProfile()) {}

bool CMaintianOptionMin::FindCode(const std::string& key, MarketCodeItem* item) const
{
    return MarketSingleton::GetInstance()->FindOptionCode(key, item);
}

void CMaintianOptionMin::LogPoint(const Point& point) const
{
    // Works on a typed copy of the stored point; the 64-bit counts are cast below because %lld
    // needs long long on every platform.
    const ApiOptionMinRecord p = PointOf(point);
    MARKET_LOG(MLOG_DEBUG, TAG,
               "【期权分时数据】市场[%d]代码[%s]日期[%d]时间[%d]当前合约未平仓数[%lld]总成交数量[%lld]成交金额[%.4f]"
               "昨日结算价[%d]今日开盘价[%d]最高价[%d]最低价[%d]最新价[%d]今日结算价[%d]",
               p.market, recordtext::Of(p.code).c_str(), p.date, p.time, static_cast<long long>(p.openInterest),
               static_cast<long long>(p.totalVolume), p.amount, p.preSettle, p.open, p.high, p.low, p.latest,
               p.settle);
}

void CMaintianOptionMin::ConvertRecord(const ApiOptionMinRecord* source, OptionMinutePoint* target)
{
    // A null on either side leaves the target untouched, so the caller cannot tell from the call
    // whether anything was converted.
    if (!source || !target)
        return;
    // Fills code and the figures but not code2, which needs the code table and is added in
    // FillOut.
    recordtext::Put(target->code, recordtext::Of(source->code));
    target->date = source->date;
    target->time = source->time;
    target->openInterest = source->openInterest;
    target->totalVolume = source->totalVolume;
    target->amount = source->amount;
    target->preSettle = source->preSettle;
    target->open = source->open;
    target->high = source->high;
    target->low = source->low;
    target->latest = source->latest;
    target->settle = source->settle;
}

void CMaintianOptionMin::FillOut(const Point& point, bool found, const MarketCodeItem& item, char* out)
{
    // Held in a local so that code2 can be set before the write; when the code was not found,
    // code2 stays as CallerPoint left it.
    OptionMinutePoint minute = CallerPoint(point, found, item);
    // An option's point also carries its trading code from the code table.
    if (found)
        recordtext::Put(minute.code2, recordtext::Of(item.code2));
    seriesfamily::WriteRecord(minute, out);
}
