/*
 * Adapts the shared tick series cache to option ticks, with lookups in the option code table.
 * Stored ticks pass through StoreTick and SaveAnswer into Append, and FillOut turns them back into
 * caller records. An option has two codes: ConvertRecord puts the API code into optionCode, and
 * FillOut then puts the trading code into code when the lookup succeeded. The order matters,
 * because the trading code comes from the table item and not from the tick.
 */
#include "quotefeed/maintain/CMaintianOptTickTrans.h"

#include "quotefeed/MarketLog.h"
#include "quotefeed/MarketSingleton.h"
#include "quotefeed/maintain/RecordText.h"

namespace {

const char* const TAG = "MaintianOptTickTrans";

const TickSeriesMaintian::Profile& OptionProfile()
{
    // Matched by position to the Profile members; the two null entries at the end stand where the
    // index series has its texts for clearing and updating the cache.
    static const TickSeriesMaintian::Profile profile{
        TAG,
        2,
        TZ_MARKET_SH_OPTION,
        TZ_MARKET_SZ_OPTION,
        0, 0,
        90000000, 160000000,
        0, 0,
        "请求期权分笔数据，行情服务器未登陆！",
        "请求期权分笔数据:市场数据类型[%d]日期[%d]起始时间[%d]终止时间[%d]市场[%d]代码[%s]",
        "请求期权分笔数据:市场数据类型[%d]日期[%d]起始时间[%d]终止时间[%d]市场[%d]代码[%s]",
        "获取期权分笔数据成功",
        "获取期权分笔数据失败,msg=%s",
        "获取期权分笔数据pHead和pData数据为空",
        "【期权分笔数据】重新订阅窗口HWND转换为unsigned long long返回值:%lld, 是否为窗口判断结果:%d",
        "【期权分笔数据】重新订阅 代码：%s 错误码：EMDAPI_ERROR_DataNull",
        "订阅期权分笔数据:订阅类型[%d]数据类型[%d]时间[%d]市场[%d]代码[%s]",
        "订阅期权分笔数据返回参数, eMarketType=%d, ulIdentity=%lld, eSubType = %d, eSubDataType = %d, nNum = %d",
        "订阅期权分笔数据订阅失败代码:代码[%s],市场[%d]",
        "取消订阅期权分笔数据:订阅类型[%d]数据类型[%d]时间[%d]市场[%d]代码[%s]",
        nullptr,
        nullptr,
    };
    return profile;
}

// The callers name an option by its code at byte 0 of the code record.
TickSeriesMaintian::SeriesKind OptionKind()
{
    TickSeriesMaintian::SeriesKind kind;
    kind.codeOffset = 0;
    // With offset 0 this makes the code bytes 0 to 15 of the caller's code record.
    kind.codeWidth = 16;
    kind.strideFromHead = true;
    return kind;
}

} // namespace

// The option record fills a Tick exactly, so a change in its size must be matched in TICK_SIZE,
// which the other tick series share.
static_assert(sizeof(ApiOptionTickRecord) == TickSeriesMaintian::TICK_SIZE);

CMaintianOptTickTrans::CMaintianOptTickTrans() : TickSeriesMaintian(OptionProfile(), OptionKind()) {}

bool CMaintianOptTickTrans::FindCode(const std::string& key, MarketCodeItem* item) const
{
    return MarketSingleton::GetInstance()->FindOptionCode(key, item);
}

void CMaintianOptTickTrans::StoreTick(const Tick& tick)
{
    SaveAnswer(RecordOf<ApiOptionTickRecord>(tick));
}

// Takes the typed record, so an API record can be appended directly as well as through StoreTick;
// both end in the same Append.
void CMaintianOptTickTrans::SaveAnswer(const ApiOptionTickRecord& tick)
{
    Append(TickOf(tick));
}

void CMaintianOptTickTrans::LogTick(const Tick& tick) const
{
    const ApiOptionTickRecord t = RecordOf<ApiOptionTickRecord>(tick);
    MARKET_LOG(MLOG_DEBUG, TAG,
               "【期权分笔数据】市场[%d]代码[%s]行情日期[%d]分笔时间[%d]成交价格[%u]成交数量[%lld]对比昨收盘价格涨跌标识[%c]"
               "价格涨跌标识[%c]价格方向[%c]买卖成交方向[%c]增仓[%lld]",
               t.market, recordtext::Of(t.code).c_str(), t.date, t.time, t.price, static_cast<long long>(t.volume),
               t.riseFlag, t.tickFlag, t.priceDirection, t.tradeSide, static_cast<long long>(t.openInterestChange));
}

void CMaintianOptTickTrans::ConvertRecord(const ApiOptionTickRecord& tick, TickRecord& out)
{
    recordtext::Put(out.optionCode, recordtext::Of(tick.code));
    seriesfamily::CopyTradeFields(tick, out);
    out.priceDirection = tick.priceDirection;
    out.openInterestChange = tick.openInterestChange;
    // The caller record's two volume fields carry other values for options: innerVolume holds the
    // open interest and outerVolume the tick index. Readers must not treat them as traded volumes.
    out.innerVolume = tick.openInterest;
    out.outerVolume = tick.tickIndex;
}

void CMaintianOptTickTrans::FillOut(const Tick& tick, bool found, const MarketCodeItem& item, char* out)
{
    // ConvertRecord is handed over as a plain function pointer, which is why it has to stay
    // static. The result is kept in a local so that the code can still be replaced before the
    // record is written.
    TickRecord record =
        seriesfamily::CallerRecord<TickRecord>(RecordOf<ApiOptionTickRecord>(tick), found, item, &ConvertRecord);
    // The callers know an option by its trading code, the code table's second code.
    if (found)
        recordtext::Put(record.code, recordtext::Of(item.code2));
    seriesfamily::WriteRecord(record, out);
}
