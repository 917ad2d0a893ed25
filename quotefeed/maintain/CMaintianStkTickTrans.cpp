/*
 * Supplies the stock tick series with its profile and its record conversion, while the base
 * template does the caching and subscribing. The base is instantiated with this class, the API
 * record and the output record, so a change to either record has to be followed in ConvertRecord.
 */
#include "quotefeed/maintain/CMaintianStkTickTrans.h"

#include "quotefeed/maintain/RecordText.h"

namespace {

// Built on the first call and kept for the whole run. The entries are matched by position, so
// their order must follow the Profile struct.
const SubscribedSeriesMaintian::Profile& TickProfile()
{
    static const SubscribedSeriesMaintian::Profile profile{
        "MaintianStkTickTrans",
        DATATYPE_TICK,
        3,
        MDAPI_SUBDATA_TICK,
        88,
        CMaintianStkTickTrans::TICK_LIMIT,
        "请求现货分笔成交数据，行情服务器未登陆！",
        "请求现货分笔成交数据,代码列表为空!",
        "请求现货分笔成交数据:代码[%s],市场[%d]未请求,需重新请求!",
        "订阅现货分笔成交数据,申请内存失败!",
        "订阅现货分笔成交数据:订阅类型[%d]数据类型[%d]时间[%d]市场[%d]代码[%s]",
        "现货分笔成交数据无需重新请求, 直接发送消息至窗口[0x%x]获取!",
        "获取现货分笔成交数据失败,msg=%s",
        "获取现货分笔成交数据成功",
        "获取现货分笔成交数据pHead和pData数据为空",
        "【现货分笔成交数据】代码：%s，市场类型：%d",
        "订阅现货分笔成交数据返回参数, eMarketType=%d, ulIdentity=%lld, eSubType = %d, eSubDataType = %d, nNum = %d",
        "订阅现货分笔成交数据失败:代码[%s],市场[%d]",
        "请求分笔成交数据，申请内存失败!",
        "调用API接口函数 MDApi_SubscribeData() 订阅现货分笔成交数据成功",
        "调用API接口函数 MDApi_SubscribeData() 订阅现货分笔成交数据失败",
        "调用API接口函数 MDApi_SubscribeData() 订阅现货分笔成交数据成功",
        "调用API接口函数 MDApi_SubscribeData() 订阅现货分笔成交数据失败",
        "请求分笔成交数据，申请内存失败!",
        "取消订阅现货分笔成交数据:订阅类型[%d]数据类型[%d]时间[%d]市场[%d]代码[%s]",
        "现货分笔成交数据:清除缓存数据!",
        "现货分笔成交数据:重新更新数据!",
        "申请内存失败!",
    };
    return profile;
}

} // namespace

CMaintianStkTickTrans::CMaintianStkTickTrans() : SubscribedSeriesCache(TickProfile()) {}

void CMaintianStkTickTrans::ConvertRecord(const ApiStockTickRecord& tick, TickRecord& out)
{
    recordtext::Put(out.code, recordtext::Of(tick.code));
    seriesfamily::CopyTradeFields(tick, out);
    // The tick's index goes into the field named value100; the names do not match here, unlike the
    // two volumes below.
    out.value100 = tick.tickIndex;
    out.innerVolume = tick.innerVolume;
    out.outerVolume = tick.outerVolume;
}
