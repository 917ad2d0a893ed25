/*
 * Supplies the futures side of the shared minute series: a profile of settings and texts, the
 * lookup in the futures code table, and the typed logging and conversion of a point. Requests,
 * storage and replies run in the base classes, which are steered by the profile flags.
 */
#include "quotefeed/maintain/CMaintianFutureMin.h"

#include "quotefeed/MarketLog.h"
#include "quotefeed/MarketSingleton.h"
#include "quotefeed/maintain/RecordText.h"

#include <cstddef>

namespace {

const char* const TAG = "MaintianFutureMin";

MinuteSeriesMaintian::Profile MakeFutureProfile()
{
    // The braces fill fields by position, the assignments below by name. Record size, market
    // offset and codeWidth all describe MinCodeRecord, so they must change together if another
    // request record is used.
    MinuteSeriesMaintian::Profile profile{
        TAG,
        DATATYPE_FUTURE_MIN,
        1,
        1,
        ApiBatch::Series::Minute,
        sizeof(MinCodeRecord),
        offsetof(MinCodeRecord, market),
        TZ_MARKET_CFFEX,
        TZ_MARKET_DCE,
        true,
        "请求期货分时数据，行情服务器未登陆！",
        nullptr,
        "请求期货分时数据:合约编码[%s]市场[%d]日期[%d]起始时间[%d]终止时间[%d]",
        "请求期货分时数据:合约编码[%s]市场[%d]日期[%d]起始时间[%d]终止时间[%d]",
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        "获取期货分时数据失败,msg=%s",
        "获取期货分时数据成功",
        "获取期货分时数据pHead和pData数据为空",
        nullptr,
        nullptr,
    };
    profile.codeWidth = sizeof(MinCodeRecord::code);
    // The futures series keep every point they are sent, whatever its date.
    profile.newDayRestarts = false;
    profile.failedCallFails = false;
    profile.emptySeriesFails = true;
    return profile;
}

// The base constructor needs the profile before any member of this class exists, so it comes from
// a static that is built on the first call and lives on.
const MinuteSeriesMaintian::Profile& FutureProfile()
{
    static const MinuteSeriesMaintian::Profile profile = MakeFutureProfile();
    return profile;
}

} // namespace

CMaintianFutureMin::CMaintianFutureMin() : MinuteSeriesCache(FutureProfile()) {}

CMaintianFutureMin::~CMaintianFutureMin() = default;

bool CMaintianFutureMin::FindCode(const std::string& key, MarketCodeItem* item) const
{
    return MarketSingleton::GetInstance()->FindFutureCode(key, item);
}

void CMaintianFutureMin::LogPoint(const Point& point) const
{
    const MDAPI_FutureMin p = PointOf(point);
    MARKET_LOG(MLOG_DEBUG, TAG,
               "【期货分时数据】市场[%d]代码[%s]日期[%d]时间[%d]上次结算价[%d]nPreClosePrice[%d]昨持仓量[%lld]"
               "今开盘价[%d]最高价[%d]最 低 价[%d]最 新 价[%d]成交总量[%lld]成交总金额[%.4f]持 仓 量[%lld]"
               "今收盘价[%d]本次结算价[%d]当日均价[%d]",
               p.market, recordtext::Of(p.code).c_str(), p.date, p.time, p.preSettle, p.preClose,
               static_cast<long long>(p.preOpenInterest), p.open, p.high, p.low, p.last,
               static_cast<long long>(p.volume), p.turnover, static_cast<long long>(p.openInterest), p.close, p.settle,
               p.avgPrice);
}

// Assigns just the fields listed, so anything else in out keeps its value; preOpenInterest, for
// one, is logged but not passed on. A null on either side changes nothing.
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
    // The conversion to double is exact for whole numbers up to 2^53.
    out->openInterest = static_cast<double>(p->openInterest);
    out->close = p->close;
    out->settle = p->settle;
    out->avgPrice = p->avgPrice;
}
