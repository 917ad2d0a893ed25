/*
 * Supplies the trade-by-trade series of stocks with its profile and its record conversion; the
 * base template does the caching and subscribing. The constructor passes the profile to the base,
 * and ConvertRecord turns one API trade into one output record without using any state of the
 * object.
 */
#include "quotefeed/maintain/CMaintianStkTrans.h"

#include "quotefeed/maintain/RecordText.h"

namespace {

// The callers' code records of a trade request lie 84 bytes apart unless the head says otherwise.
constexpr int CODE_STRIDE = 84;

// The profile is a function-local static, so it is built once, on first use. Its entries go by
// position, and many are plain strings, so the compiler would not notice two swapped texts.
const SubscribedSeriesMaintian::Profile& TradeProfile()
{
    static const SubscribedSeriesMaintian::Profile profile{
        "MaintianStkTrans",
        DATATYPE_STOCK_TRANS,
        11,
        MDAPI_SUBDATA_STOCK_TRANS,
        CODE_STRIDE,
        CMaintianStkTrans::TRADE_LIMIT,
        "请求现货逐笔成交数据，行情服务器未登陆！",
        "请求现货逐笔成交数据,代码列表为空!",
        "请求现货逐笔成交数据:代码[%s],市场[%d]未请求,需重新请求!",
        "订阅现货逐笔成交数据,申请内存失败!",
        "订阅现货逐笔成交数据:订阅类型[%d]数据类型[%d]时间[%d]市场[%d]代码[%s]",
        "现货逐笔成交数据无需重新请求, 直接发送消息至窗口[0x%x]获取!",
        "获取现货逐笔成交数据失败,msg=%s",
        "获取现货逐笔成交数据成功",
        "获取现货逐笔成交数据pHead和pData数据为空",
        "【现货逐笔成交数据】代码：%s，市场类型：%d",
        "订阅现货逐笔成交数据返回参数, eMarketType=%d, ulIdentity=%lld, eSubType = %d, eSubDataType = %d, nNum = %d",
        "订阅现货逐笔成交数据失败:代码[%s],市场[%d]",
        "请求现货逐笔成交数据，申请内存失败!",
        "调用API接口函数 MDApi_SubscribeData() 请求现货逐笔成交数据成功",
        "调用API接口函数 MDApi_SubscribeData() 请求现货逐笔成交数据失败",
        "调用API接口函数 MDApi_SubscribeData() 订阅现货逐笔成交数据成功",
        "调用API接口函数 MDApi_SubscribeData() 订阅现货逐笔成交数据失败",
        "请求逐笔成交数据，申请内存失败!",
        "取消订阅现货逐笔成交数据:订阅类型[%d]数据类型[%d]时间[%d]市场[%d]代码[%s]",
        "现货逐笔成交数据:清除缓存数据!",
        "现货逐笔成交数据:重新更新数据!",
        "申请内存失败!",
    };
    return profile;
}

} // namespace

CMaintianStkTrans::CMaintianStkTrans() : SubscribedSeriesCache(TradeProfile()) {}

void CMaintianStkTrans::ConvertRecord(const ApiStockTransRecord& trade, StockTransRecord& out)
{
    recordtext::Put(out.code, recordtext::Of(trade.code));
    out.date = trade.date;
    out.time = trade.time;
    out.tradeIndex = trade.tradeIndex;
    out.price = trade.price;
    out.volume = trade.volume;
    out.amount = trade.amount;
    out.side = trade.side;
    out.askOrderIndex = trade.askOrderIndex;
    out.bidOrderIndex = trade.bidOrderIndex;
    out.kind = trade.kind;
    out.functionCode = trade.functionCode;
    out.channel = trade.channel;
    // These three pairs join fields of different names. The numbers in each pair differ by 51 (76
    // to 127, 80 to 131, 84 to 135), which is a quick check when the list is edited.
    out.value127 = trade.value76;
    out.value131 = trade.value80;
    out.value135 = trade.value84;
}
