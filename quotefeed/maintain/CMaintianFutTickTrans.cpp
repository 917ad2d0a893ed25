/*
 * Fits futures ticks into the shared tick series, which handles them as untyped Tick values. On
 * the way in, StoreTick restores the typed record and SaveAnswer passes it to InsertInTimeOrder.
 * On the way out, FillRecord converts a stored tick for the caller and adds the code table's data.
 * The class holds no state of its own.
 */
#include "quotefeed/maintain/CMaintianFutTickTrans.h"

#include "quotefeed/MarketLog.h"
#include "quotefeed/MarketSingleton.h"
#include "quotefeed/maintain/RecordText.h"
#include "quotefeed/maintain/SeriesFamily.h"

#include <cstring>

namespace {

// The entries are matched to Profile's fields by position alone, so a new or moved field there
// needs the same change here. The format strings must keep their placeholders in number, type and
// order.
const TickSeriesMaintian::Profile& FutureProfile()
{
    static const TickSeriesMaintian::Profile profile{
        "MaintianFutTickTrans",
        1,
        TZ_MARKET_CFFEX,
        TZ_MARKET_DCE,
        0, 0,
        // After a reconnect the contract's whole trading day, its night session included.
        0, 0,
        0, 0,
        "请求期货分笔数据，行情服务器未登陆！",
        "请求期货分笔数据:市场数据类型[%d]日期[%d]起始时间[%d]终止时间[%d]市场[%d]代码[%s]",
        "请求现货分笔数据:市场数据类型[%d]日期[%d]起始时间[%d]终止时间[%d]市场[%d]代码[%s]",
        "获取期货分笔数据成功",
        "获取期货分笔数据失败,msg=%s",
        "获取期货分笔数据pHead和pData数据为空",
        "【期货分笔数据】重新订阅窗口HWND转换为unsigned long long返回值:%lld, 是否为窗口判断结果:%d",
        "【期货分笔数据】重新订阅 代码：%s 错误码：EMDAPI_ERROR_DataNull",
        "订阅期货分笔数据:订阅类型[%d]数据类型[%d]时间[%d]市场[%d]代码[%s]",
        "订阅期货分笔数据返回参数, eMarketType=%d, ulIdentity=%lld, eSubType = %d, eSubDataType = %d, nNum = %d",
        "订阅期货分笔数据订阅失败代码:代码[%s],市场[%d]",
        "取消订阅期货指标数据:订阅类型[%d]数据类型[%d]时间[%d]市场[%d]代码[%s]",
        nullptr,
        nullptr,
    };
    return profile;
}

} // namespace

// RecordOf and TickOf convert between the record and Tick, so a size change must stop the build
// here.
static_assert(sizeof(MDAPI_FutureTick) == TickSeriesMaintian::TICK_SIZE);

CMaintianFutTickTrans::CMaintianFutTickTrans() : TickSeriesMaintian(FutureProfile()) {}

bool CMaintianFutTickTrans::FindCode(const std::string& key, MarketCodeItem* item) const
{
    return MarketSingleton::GetInstance()->FindFutureCode(key, item);
}

// Goes through the virtual SaveAnswer, so an override there sees stored ticks too.
void CMaintianFutTickTrans::StoreTick(const Tick& tick)
{
    const MDAPI_FutureTick record = RecordOf<MDAPI_FutureTick>(tick);
    SaveAnswer(&record);
}

void CMaintianFutTickTrans::SaveAnswer(const MDAPI_FutureTick* tick)
{
    if (!tick)
        return;
    InsertInTimeOrder(TickOf(*tick));
}

void CMaintianFutTickTrans::LogTick(const Tick& tick) const
{
    const MDAPI_FutureTick t = RecordOf<MDAPI_FutureTick>(tick);
    MARKET_LOG(MLOG_DEBUG, "MaintianFutTickTrans",
               "【期货分笔数据】市场[%d]代码[%s]行情日期[%d]分笔时间[%d]成交价格[%u]成交数量[%lld]对比昨收盘价格涨跌标识[%c]"
               "价格涨跌标识[%c]价格方向[%c]买卖成交方向[%c]增仓[%lld]",
               t.market, recordtext::Of(t.code).c_str(), t.date, t.time, t.price, static_cast<long long>(t.volume),
               t.riseFlag, t.tickFlag, t.priceDirection, t.tradeSide, static_cast<long long>(t.openInterestChange));
}

// With either pointer null, out stays unchanged.
void CMaintianFutTickTrans::ConvertRecord(const MDAPI_FutureTick* tick, CTZDCM_struTickTransData* out)
{
    if (!tick || !out)
        return;
    recordtext::Put(out->code, recordtext::Of(tick->code));
    seriesfamily::CopyTradeFields(*tick, *out);
    out->priceDirection = tick->priceDirection;
    out->openInterestChange = tick->openInterestChange;
    // The length is that of the destination, so tick->values must be at least as large.
    std::memcpy(out->values, tick->values, sizeof(out->values));
}

void CMaintianFutTickTrans::FillRecord(const Tick& tick, bool found, const MarketCodeItem& item,
                                       CTZDCM_struTickTransData* out)
{
    const MDAPI_FutureTick record = RecordOf<MDAPI_FutureTick>(tick);
    ConvertRecord(&record, out);
    // Runs after ConvertRecord so that the item's data goes onto a filled record; without a match
    // item is not read.
    if (found)
        seriesfamily::TakeItem(*out, item);
}
