/*
 * Adapts the shared tick series to Hong Kong stocks by supplying its settings and the steps that
 * depend on the record type. Ticks travel through TickSeriesMaintian in the generic form Tick;
 * RecordOf and TickOf translate between that and MDAPI_HKStockTick. StoreTick feeds the series
 * through SaveAnswer, and FillRecord builds the caller record through ConvertRecord.
 */
#include "quotefeed/maintain/CMaintianHKStkTickTrans.h"

#include "quotefeed/MarketLog.h"
#include "quotefeed/MarketSingleton.h"
#include "quotefeed/maintain/RecordText.h"
#include "quotefeed/maintain/SeriesFamily.h"

#include <cstring>

namespace {

// Built on first use, so the constructor can hand it to the base class whatever the order of
// static initialization. The values are positional: an entry added or moved shifts the meaning of
// those after it.
const TickSeriesMaintian::Profile& HKProfile()
{
    static const TickSeriesMaintian::Profile profile{
        "MaintianHKStkTickTrans",
        3,
        TZ_MARKET_HK,
        TZ_MARKET_HK,
        90000000, 170000000,
        90000000, 170000000,
        90000000, 170000000,
        "请求HK现货分笔数据，行情服务器未登陆！",
        "请求HK现货分笔数据:市场数据类型[%d]日期[%d]起始时间[%d]终止时间[%d]市场[%d]代码[%s]",
        "请求HK现货分笔数据:市场数据类型[%d]日期[%d]起始时间[%d]终止时间[%d]市场[%d]代码[%s]",
        "获取HK现货分笔数据成功",
        "获取HK现货分笔数据失败,msg=%s",
        "获取HK现货分笔数据pHead和pData数据为空",
        "【HK现货分笔数据】重新订阅窗口HWND转换为unsigned long long返回值:%lld, 是否为窗口判断结果:%d",
        "【HK现货分笔数据】重新订阅 代码：%s 错误码：EMDAPI_ERROR_DataNull",
        "订阅HK现货分笔数据:订阅类型[%d]数据类型[%d]时间[%d]市场[%d]代码[%s]",
        "订阅HK现货分笔数据返回参数, eMarketType=%d, ulIdentity=%lld, eSubType = %d, eSubDataType = %d, nNum = %d",
        "订阅HK现货分笔数据订阅失败代码:代码[%s],市场[%d]",
        "取消订阅HK现货分笔数据:订阅类型[%d]数据类型[%d]时间[%d]市场[%d]代码[%s]",
        "HK现货分笔数据:清除缓存数据!",
        "HK现货分笔数据:重新更新数据!",
    };
    return profile;
}

} // namespace

// The generic tick and the API record stand for the same bytes, so a change in the record's size
// has to stop the build.
static_assert(sizeof(MDAPI_HKStockTick) == TickSeriesMaintian::TICK_SIZE);

CMaintianHKStkTickTrans::CMaintianHKStkTickTrans() : TickSeriesMaintian(HKProfile()) {}

bool CMaintianHKStkTickTrans::FindCode(const std::string& key, MarketCodeItem* item) const
{
    return MarketSingleton::GetInstance()->FindHKStockCode(key, item);
}

// Goes through the virtual SaveAnswer instead of appending directly, so an override of SaveAnswer
// also sees the ticks that arrive this way.
void CMaintianHKStkTickTrans::StoreTick(const Tick& tick)
{
    const MDAPI_HKStockTick record = RecordOf<MDAPI_HKStockTick>(tick);
    SaveAnswer(&record);
}

void CMaintianHKStkTickTrans::SaveAnswer(const MDAPI_HKStockTick* tick)
{
    if (!tick)
        return;
    // A repeated answer, or a push that starts at the last tick's time, adds nothing twice;
    // another trade at the same time is kept.
    AppendIfLater(TickOf(*tick));
}

void CMaintianHKStkTickTrans::LogTick(const Tick& tick) const
{
    const MDAPI_HKStockTick t = RecordOf<MDAPI_HKStockTick>(tick);
    MARKET_LOG(MLOG_DEBUG, "MaintianHKStkTickTrans",
               "【HK现货分笔数据】市场[%d]代码[%s]行情日期[%d]分笔时间[%d]成交价格[%u]成交数量[%lld]对比昨收盘价格涨跌标识[%c]"
               "价格涨跌标识[%c]买卖成交方向[%c]",
               t.market, recordtext::Of(t.code).c_str(), t.date, t.time, t.price, static_cast<long long>(t.volume),
               t.riseFlag, t.tickFlag, t.tradeSide);
}

void CMaintianHKStkTickTrans::ConvertRecord(const MDAPI_HKStockTick* tick, CTZDCM_struTickTransData* out)
{
    if (!tick || !out)
        return;
    recordtext::Put(out->code, recordtext::Of(tick->code));
    seriesfamily::CopyTradeFields(*tick, *out);
    // These two fields are set to 0 explicitly, so the result does not depend on what out held
    // before.
    out->priceDirection = 0;
    out->openInterestChange = 0;
    // The length is that of the target array, so the tick's values must be at least as long.
    std::memcpy(out->values, tick->values, sizeof(out->values));
}

// item is read only when found is true; otherwise the record keeps the tick's own data and market
// number.
void CMaintianHKStkTickTrans::FillRecord(const Tick& tick, bool found, const MarketCodeItem& item,
                                         CTZDCM_struTickTransData* out)
{
    const MDAPI_HKStockTick record = RecordOf<MDAPI_HKStockTick>(tick);
    ConvertRecord(&record, out);
    if (!found) {
        out->market = record.market;
        return;
    }
    seriesfamily::TakeItem(*out, item);
}
