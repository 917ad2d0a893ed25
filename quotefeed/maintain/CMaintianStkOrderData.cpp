/*
 * Adapts stock order records to the shared tick series, which works with fixed-size ticks. The
 * profile and kind built here give the base its texts, time ranges and request settings. An
 * incoming tick passes through StoreTick and SaveAnswer into the time-ordered series, and FillOut
 * turns a tick into the caller's record.
 */
#include "quotefeed/maintain/CMaintianStkOrderData.h"

#include "quotefeed/MarketLog.h"
#include "quotefeed/MarketSingleton.h"
#include "quotefeed/maintain/RecordText.h"

namespace {

const char* const TAG = "MaintianStkOrderData";
// Every request asks for the trading day's orders, at most the latest 200 of a code.
constexpr int DAY_START = 90000000;
constexpr int DAY_END = 160000000;
// The callers' code records of an order request lie 76 bytes apart unless the head says otherwise.
constexpr int CODE_STRIDE = 76;

const TickSeriesMaintian::Profile& OrderProfile()
{
    // Built once on the first call and kept until the program ends, so the returned reference
    // stays valid. The entries are positional: the three time pairs and the two equal request
    // texts each fill a separate field and cannot be merged.
    static const TickSeriesMaintian::Profile profile{
        TAG,
        0,
        TZ_MARKET_SZ,
        TZ_MARKET_SH,
        DAY_START, DAY_END,
        DAY_START, DAY_END,
        DAY_START, DAY_END,
        "请求现货逐笔委托数据，行情服务器未登陆！",
        "请求现货逐笔委托数据:市场数据类型[%d]日期[%d]起始时间[%d]终止时间[%d]市场[%d]代码[%s]",
        "请求现货逐笔委托数据:市场数据类型[%d]日期[%d]起始时间[%d]终止时间[%d]市场[%d]代码[%s]",
        "获取现货逐笔委托数据成功",
        "获取现货逐笔委托数据失败,msg=%s",
        "获取现货逐笔委托数据pHead和pData数据为空",
        "【现货逐笔委托数据】重新订阅窗口HWND转换为unsigned long long返回值:%lld, 是否为窗口判断结果:%d",
        "【现货逐笔委托数据】重新订阅 代码：%s 错误码：EMDAPI_ERROR_DataNull",
        "订阅现货逐笔委托数据:订阅类型[%d]数据类型[%d]时间[%d]市场[%d]代码[%s]",
        "订阅现货逐笔委托数据返回参数, eMarketType=%d, ulIdentity=%lld, eSubType = %d, eSubDataType = %d, nNum = %d",
        "订阅现货逐笔委托数据订阅失败代码:代码[%s],市场[%d]",
        "取消订阅现货逐笔委托数据:订阅类型[%d]数据类型[%d]时间[%d]市场[%d]代码[%s]",
        "现货逐笔委托数据:清除缓存数据!",
        "现货逐笔委托数据:重新更新数据!",
    };
    return profile;
}

TickSeriesMaintian::SeriesKind OrderKind()
{
    TickSeriesMaintian::SeriesKind kind;
    kind.dataType = DATATYPE_STOCK_ORDER;
    kind.apiKind = 14;
    kind.subDataType = MDAPI_SUBDATA_STOCK_ORDER;
    kind.call = ApiBatch::Series::OrderData;
    // The same limit is passed to InsertInTimeOrder, so a request asks for no more records than
    // the series is told to keep.
    kind.recordLimit = static_cast<int>(CMaintianStkOrderData::ORDER_LIMIT);
    kind.codeStride = CODE_STRIDE;
    // Lets the request head override the stride set above. With the default of 76, the third code
    // record starts at byte 152.
    kind.strideFromHead = true;
    kind.requestOk = "调用API接口函数 MDApi_ReqGetMarketData() 请求逐笔委托成功";
    kind.requestFailed = "调用API接口函数 MDApi_ReqGetMarketData() 请求逐笔委托失败";
    // Copies the two pointers set just before, so these lines must come after them; full and
    // ordinary requests then log the same texts.
    kind.fullRequestOk = kind.requestOk;
    kind.fullRequestFailed = kind.requestFailed;
    return kind;
}

} // namespace

// An order travels inside a tick's fixed space, so a record that outgrows it must stop the build.
static_assert(sizeof(ApiStockOrderRecord) <= TickSeriesMaintian::TICK_SIZE);

CMaintianStkOrderData::CMaintianStkOrderData() : TickSeriesMaintian(OrderProfile(), OrderKind()) {}

bool CMaintianStkOrderData::FindCode(const std::string& key, MarketCodeItem* item) const
{
    return MarketSingleton::GetInstance()->FindStockCode(key, item);
}

void CMaintianStkOrderData::StoreTick(const Tick& tick)
{
    // Unpacks the order so that SaveAnswer is the single way into the series; it packs the order
    // again for the insert.
    SaveAnswer(RecordOf<ApiStockOrderRecord>(tick));
}

void CMaintianStkOrderData::SaveAnswer(const ApiStockOrderRecord& order)
{
    InsertInTimeOrder(TickOf(order), ORDER_LIMIT);
}

void CMaintianStkOrderData::LogTick(const Tick& tick) const
{
    // Works on a typed copy of the tick. Kind and code are single characters, hence %c, while
    // number, price and volume are unsigned.
    const ApiStockOrderRecord o = RecordOf<ApiStockOrderRecord>(tick);
    MARKET_LOG(MLOG_DEBUG, TAG,
               "【现货逐笔委托数据】市场[%d]代码[%s]日期[%d]时间[%d]委托编号[%u]委托价格[%u]委托数量[%u]委托类别[%c]委托代码[%c]",
               o.market, recordtext::Of(o.code).c_str(), o.date, o.time, o.orderIndex, o.price, o.volume,
               o.orderKind, o.orderCode);
}

void CMaintianStkOrderData::ConvertRecord(const ApiStockOrderRecord& order, StockOrderRecord& out)
{
    // The text helpers carry the code over, as the two fields need not have the same size. The
    // market is not set here.
    recordtext::Put(out.code, recordtext::Of(order.code));
    out.date = order.date;
    out.time = order.time;
    out.orderIndex = order.orderIndex;
    out.price = order.price;
    out.volume = order.volume;
    out.orderKind = order.orderKind;
    out.orderCode = order.orderCode;
}

void CMaintianStkOrderData::FillOut(const Tick& tick, bool found, const MarketCodeItem& item, char* out)
{
    // The flag found goes along with item because item has meaning only when the lookup succeeded.
    // ConvertRecord is passed as a plain function pointer, so it has to stay static. The buffer
    // out must have room for one StockOrderRecord.
    seriesfamily::WriteRecord(seriesfamily::CallerRecord<StockOrderRecord>(RecordOf<ApiStockOrderRecord>(tick), found,
                                                                           item, &ConvertRecord),
                              out);
}
