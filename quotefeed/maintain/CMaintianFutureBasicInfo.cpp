/*
 * Adapts the stock basic-information cache to futures by giving its base class a table of markets,
 * texts, record sizes and functions. The base works on plain bytes; convertFuture and logFuture
 * are the two places that know the futures layouts. All request and storage logic stays in the
 * base.
 */
#include "quotefeed/maintain/CMaintianFutureBasicInfo.h"

#include "include/BasicInfoRecords.h"
#include "platform/quotewire/MDApi.h"
#include "platform/quotewire/MDApiReference.h"
#include "quotefeed/MarketLog.h"
#include "quotefeed/maintain/MaintianRecordCopy.h"

#include <cstring>

namespace {

// Needs sizeof(MDAPI_FutureBasicInfo) readable bytes and sizeof(CTZDCM_FutureBasicInfoData)
// writable ones. Both sides pass through local structs, as the char pointers promise no alignment.
void convertFuture(const char* apiRecord, char* callerRecord)
{
    MDAPI_FutureBasicInfo a;
    std::memcpy(&a, apiRecord, sizeof(a));
    CTZDCM_FutureBasicInfoData c;
    // The whole struct is copied out at the end, so padding and fields not assigned below must be
    // zero.
    std::memset(&c, 0, sizeof(c));
    using maintain::copyText;
    copyText(c.code, a.code);
    c.market = a.market;   // carried as the API numbers it
    copyText(c.name, a.name);
    copyText(c.exchange, a.exchange);
    copyText(c.product, a.product);
    c.productClass = a.productClass;
    c.expiryDate = a.expiryDate;
    c.deliveryYear = a.deliveryYear;
    c.deliveryMonth = a.deliveryMonth;
    c.maxMarketQty = a.maxMarketQty;
    c.minMarketQty = a.minMarketQty;
    c.maxLimitQty = a.maxLimitQty;
    c.minLimitQty = a.minLimitQty;
    c.tickSize = a.tickSize;
    c.multiplier = a.multiplier;
    c.tradingDate = a.tradingDate;
    c.startDeliveryDate = a.startDeliveryDate;
    c.endDeliveryDate = a.endDeliveryDate;
    c.prevOpenInterest = a.prevOpenInterest;
    c.lifePhase = a.lifePhase;
    c.isTrading = a.isTrading;
    c.positionType = a.positionType;
    c.positionDateType = a.positionDateType;
    c.longMarginRatio = a.longMarginRatio;
    c.shortMarginRatio = a.shortMarginRatio;
    c.marginAlgorithm = a.marginAlgorithm;
    copyText(c.underlying, a.underlying);
    c.strikePrice = a.strikePrice;
    c.optionsType = a.optionsType;
    c.underlyingMultiple = a.underlyingMultiple;
    c.combinationType = a.combinationType;
    c.prevSettleX = a.prevSettleX;
    c.limitUpX = a.limitUpX;
    c.limitDownX = a.limitDownX;
    copyText(c.exchangeInstId, a.exchangeInstId);
    c.dayTrade = a.dayTrade;
    std::memcpy(callerRecord, &c, sizeof(c));
}

// Expects the caller's layout, so it can run only on the output of convertFuture, not on an API
// record.
void logFuture(const char* tag, const char* callerRecord)
{
    CTZDCM_FutureBasicInfoData c;
    std::memcpy(&c, callerRecord, sizeof(c));
    MARKET_LOG(MLOG_DEBUG, tag, "期货接收基本信息：市场[%d]合约编码[%s]期货合约简称[%s]", static_cast<int>(c.market),
               MarketLog::Text(c.code, sizeof(c.code)).c_str(), MarketLog::Text(c.name, sizeof(c.name)).c_str());
}

// Filled by position. The two sizes must match the structs convertFuture reads and writes, or
// records would be cut at the wrong offsets; a market added to the list also needs its name in the
// pairs after it.
const CMaintianStockBasicInfo::BasicInfoKind& futureKind()
{
    static const CMaintianStockBasicInfo::BasicInfoKind kind = {
        "MaintianFutureBasicInfo", DATATYPE_FUTURE_BASICINFO, MDAPI_KIND_BASICINFO, 1, {2, 3, 4, 5},
        {{2, "金融期货"}, {3, "上海商品期货"}, {4, "郑州商品期货"}, {5, "大连商品期货"}}, "期货",
        "四大期货市均未提供服务", "MDApi_ReqBasicInfoData", &MDApi_ReqBasicInfoData, sizeof(MDAPI_FutureBasicInfo),
        sizeof(CTZDCM_FutureBasicInfoData), &convertFuture, &logFuture,
    };
    return kind;
}

} // namespace

CMaintianFutureBasicInfo::CMaintianFutureBasicInfo() : CMaintianStockBasicInfo(futureKind())
{
}
