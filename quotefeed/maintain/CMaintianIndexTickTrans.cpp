/*
 * Adapts the shared tick series cache to index ticks by giving its constructor a table of settings
 * and texts and by overriding the steps that depend on the record layout. A tick comes in as raw
 * Tick bytes; StoreTick reads them as an API index record and SaveAnswer wraps that record again
 * and appends it to the series. On the way out, FillOut reads the bytes back, converts them and
 * writes one caller record. Codes are looked up in the stock code table.
 */
#include "quotefeed/maintain/CMaintianIndexTickTrans.h"

#include "quotefeed/MarketLog.h"
#include "quotefeed/MarketSingleton.h"
#include "quotefeed/maintain/RecordText.h"

namespace {

const char* const TAG = "MaintianIndexTickTrans";

const TickSeriesMaintian::Profile& IndexProfile()
{
    // The entries are matched to the Profile members by position, so two neighbouring texts could
    // change places without a build error.
    static const TickSeriesMaintian::Profile profile{
        TAG,
        0,
        TZ_MARKET_SZ,
        TZ_MARKET_SH,
        0, 0,
        90000000, 160000000,
        0, 0,
        "请求指数分笔数据，行情服务器未登陆！",
        "请求指数分笔数据:市场数据类型[%d]日期[%d]起始时间[%d]终止时间[%d]市场[%d]代码[%s]",
        "请求指数分笔数据:市场数据类型[%d]日期[%d]起始时间[%d]终止时间[%d]市场[%d]代码[%s]",
        "获取指数分笔数据成功",
        "获取指数分笔数据失败,msg=%s",
        "获取指数分笔数据pHead和pData数据为空",
        "【指数分笔数据】重新订阅窗口HWND转换为unsigned long long返回值:%lld, 是否为窗口判断结果:%d",
        "【指数分笔数据】重新订阅 代码：%s 错误码：EMDAPI_ERROR_DataNull",
        "订阅指数分笔数据:订阅类型[%d]数据类型[%d]时间[%d]市场[%d]代码[%s]",
        "订阅指数分笔数据返回参数, eMarketType=%d, ulIdentity=%lld, eSubType = %d, eSubDataType = %d, nNum = %d",
        "订阅指数分笔数据订阅失败代码:代码[%s],市场[%d]",
        "取消订阅指数分笔数据:订阅类型[%d]数据类型[%d]时间[%d]市场[%d]代码[%s]",
        "指数分笔数据:清除缓存数据!",
        "指数分笔数据:重新更新数据!",
    };
    return profile;
}

TickSeriesMaintian::SeriesKind IndexKind()
{
    // The local is not value-initialised, so a member left unassigned below has only what
    // SeriesKind itself gives it.
    TickSeriesMaintian::SeriesKind kind;
    kind.dataType = DATATYPE_INDEX_TICK;
    kind.apiKind = 4;
    kind.subDataType = MDAPI_SUBDATA_INDEX_TICK;
    kind.call = ApiBatch::Series::IndexTick;
    kind.strideFromHead = true;
    kind.requestOk = "调用API接口函数 MDAPI_ReqIndexTickTransaction() 成功";
    kind.requestFailed = "调用API接口函数 MDAPI_ReqIndexTickTransaction() 失败";
    kind.fullRequestOk = "调用API接口函数 MDApi_ReqIndexTickTransaction() 成功";
    kind.fullRequestFailed = "调用API接口函数 MDApi_ReqIndexTickTransaction() 失败";
    return kind;
}

} // namespace

// The record may be smaller than a Tick but not larger; a record that outgrows the slot stops the
// build here.
static_assert(sizeof(ApiIndexTickRecord) <= TickSeriesMaintian::TICK_SIZE);

CMaintianIndexTickTrans::CMaintianIndexTickTrans() : TickSeriesMaintian(IndexProfile(), IndexKind()) {}

bool CMaintianIndexTickTrans::FindCode(const std::string& key, MarketCodeItem* item) const
{
    return MarketSingleton::GetInstance()->FindStockCode(key, item);
}

void CMaintianIndexTickTrans::StoreTick(const Tick& tick)
{
    SaveAnswer(RecordOf<ApiIndexTickRecord>(tick));
}

void CMaintianIndexTickTrans::SaveAnswer(const ApiIndexTickRecord& tick)
{
    Append(TickOf(tick));
}

void CMaintianIndexTickTrans::LogTick(const Tick& tick) const
{
    const ApiIndexTickRecord t = RecordOf<ApiIndexTickRecord>(tick);
    MARKET_LOG(MLOG_DEBUG, TAG, "【指数分笔数据】市场[%d]代码[%s]行情日期[%d]分笔时间[%d]成交总金额[%.4f]成交总量[%lld]",
               t.market, recordtext::Of(t.code).c_str(), t.date, t.time, t.totalTurnover,
               static_cast<long long>(t.totalVolume));
}

// Sets only these five fields and leaves the others as they were, so the caller has to pass a
// cleared record.
void CMaintianIndexTickTrans::ConvertRecord(const ApiIndexTickRecord& tick, TickRecord& out)
{
    recordtext::Put(out.code, recordtext::Of(tick.code));
    out.time = tick.time;
    // The API record's alignment gap is no price: the field stays 0.
    out.price = 0;
    out.totalTurnover = tick.totalTurnover;
    out.totalVolume = tick.totalVolume;
}

void CMaintianIndexTickTrans::FillOut(const Tick& tick, bool found, const MarketCodeItem& item, char* out)
{
    seriesfamily::WriteRecord(
        seriesfamily::CallerRecord<TickRecord>(RecordOf<ApiIndexTickRecord>(tick), found, item, &ConvertRecord), out);
}
