/*
 * Caches the latest indicator record per option contract, leaving subscription and storage to the
 * shared snapshot cache. The constructor supplies texts, rules, data type and API kind; the
 * overrides supply what depends on the record. CopyOut reads the stored API bytes, lets
 * ConvertRecord fill a cleared caller record and copies that to the output buffer.
 */
#include "quotefeed/maintain/CMaintianOptionIndicator.h"

#include "quotefeed/MarketLog.h"
#include "quotefeed/MarketSingleton.h"
#include "quotefeed/maintain/SnapshotFamily.h"

#include <cstring>

using namespace snapshotfamily;

namespace {

const char* const TAG = "CMaintianOptionIndicator.cpp";

const SnapshotCacheTexts TEXTS = {
    TAG,
    "订阅期权行情指标，行情服务器未登陆！",
    "订阅期权行情指标:订阅类型[%d]数据类型[%d]时间[%d]市场[%d]代码[%s]",
    "取消订阅期权行情指标:订阅类型[%d]数据类型[%d]时间[%d]市场[%d]代码[%s]",
    "获取期权行情指标失败,msg=%s",
    "获取期权行情指标成功",
    "获取期权行情指标pHead和pData数据为空",
    "订阅期权行情指标返回参数, eMarketType=%d, ulIdentity=%lld, eSubType = %d, eSubDataType = %d, nNum = %d",
    "订阅期权行情指标数据订阅失败代码:代码[%s],市场[%d]",
};

SnapshotCacheRules Rules()
{
    // The braces zero all rules first, so any rule not assigned below is 0 or false.
    SnapshotCacheRules rules{};
    rules.marketType = 2;
    rules.subDataType = 8;
    rules.retrySentLevel = MLOG_INFO;
    rules.retryFailedLevel = MLOG_FATAL;
    return rules;
}

} // namespace

CMaintianOptionIndicator::CMaintianOptionIndicator() : SnapshotRecordCache(TEXTS, Rules())
{
    SetDataType(DATATYPE_OPTION_INDICATOR);
    m_apiKind = 2;
}

CMaintianOptionIndicator::~CMaintianOptionIndicator() = default;

void CMaintianOptionIndicator::LogRecord(const char* record) const
{
    const ApiOptionIndicatorRecord r = ApiRecordAt(record);
    const std::string code = FieldText(r.code, sizeof(r.code));
    MARKET_LOG(MLOG_DEBUG, TAG,
               "【期权行情指标】市场[%d]代码[%s]时间[%d]Delta[%.4f]Gamma[%.4f]Vega[%.4f]Theta[%.4f]Rho[%.4f]"
               "无风险利率[%.4f]\t\t\t\t\t\t\t\t\t"
               "标的资产年化波动率[%.4f]隐含波动率[%.4f]期权理论价格[%.4f]溢价率[%.4f]期权内在价值[%.4f]"
               "期权时间价值[%.4f]期权行权价值[%.4f]",
               r.market, code.c_str(), r.time, r.delta, r.gamma, r.vega, r.theta, r.rho, r.riskFreeRate,
               r.underlyingVolatility, r.impliedVolatility, r.theoreticalPrice, r.premiumRate, r.intrinsicValue,
               r.timeValue, r.exerciseValue);
}

// The key is not needed, because the record carries its own code. out must have room for one whole
// OptionIndicatorRecord.
void CMaintianOptionIndicator::CopyOut(const std::string&, const char* record, char* out)
{
    OptionIndicatorRecord converted;
    // Needed for more than tidiness: ConvertRecord leaves the last code byte unwritten, and the
    // whole struct, padding included, goes to the caller.
    std::memset(&converted, 0, sizeof(converted));
    ConvertRecord(ApiRecordAt(record), converted);
    std::memcpy(out, &converted, sizeof(converted));
}

// Virtual, so a derived class can change the conversion and CopyOut will use it.
void CMaintianOptionIndicator::ConvertRecord(const ApiOptionIndicatorRecord& from, OptionIndicatorRecord& to)
{
    to.market = ConvertApiMarket(from.market);
    // Copies one byte less than the target holds. The last byte keeps its earlier value and ends
    // the text only if the caller cleared the record, as CopyOut does; the API field must be at
    // least that long.
    std::memcpy(to.code, from.code, sizeof(to.code) - 1);
    to.time = from.time;
    to.delta = from.delta;
    to.gamma = from.gamma;
    to.vega = from.vega;
    to.theta = from.theta;
    to.rho = from.rho;
    to.riskFreeRate = from.riskFreeRate;
    to.underlyingVolatility = from.underlyingVolatility;
    to.impliedVolatility = from.impliedVolatility;
    to.theoreticalPrice = from.theoreticalPrice;
    to.premiumRate = from.premiumRate;
    to.intrinsicValue = from.intrinsicValue;
    to.timeValue = from.timeValue;
    to.exerciseValue = from.exerciseValue;
}
