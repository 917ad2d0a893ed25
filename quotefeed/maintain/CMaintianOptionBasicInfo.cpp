/*
 * Supplies the option-specific part of the shared basic information cache: a table with the
 * request function, the record sizes, the markets and two callbacks. convertOption turns one API
 * record into one caller record, and logOption prints a record that is already in caller form. The
 * constructor only passes this table to the base class.
 */
#include "quotefeed/maintain/CMaintianOptionBasicInfo.h"

#include "include/BasicInfoRecords.h"
#include "platform/quotewire/MDApi.h"
#include "platform/quotewire/MDApiReference.h"
#include "quotefeed/MarketLog.h"
#include "quotefeed/maintain/MaintianRecordCopy.h"

#include <cstring>

namespace {

// Both pointers are raw bytes, so the work is done on aligned local structs and the result is
// copied out whole. callerRecord needs room for a full CTZDCM_OptionBasicInfoData.
void convertOption(const char* apiRecord, char* callerRecord)
{
    MDAPI_OptionBasicInfo a;
    std::memcpy(&a, apiRecord, sizeof(a));
    CTZDCM_OptionBasicInfoData c;
    // Clears padding and unassigned members too, since the final copy hands every byte of the
    // struct to the caller.
    std::memset(&c, 0, sizeof(c));
    using maintain::copyText;
    copyText(c.code, a.code);
    copyText(c.tradingCode, a.tradingCode);
    copyText(c.name, a.name);
    copyText(c.underlyingType, a.underlyingType);
    copyText(c.underlyingCode, a.underlyingCode);
    copyText(c.exerciseType, a.exerciseType);
    c.callPut = a.callPut;
    c.adjustFlag = a.adjustFlag;
    c.multiplier = a.multiplier;
    c.strikeX = a.strikeX;
    c.listDate = a.listDate;
    c.expiryDate = a.expiryDate;
    c.exerciseDate = a.exerciseDate;
    c.deliveryDate = a.deliveryDate;
    c.underlyingMarket = a.underlyingMarket;
    c.lotSize = a.lotSize;
    c.priceLimitType = a.priceLimitType;
    c.marginUnit = a.marginUnit;
    c.minLimitQty = a.minLimitQty;
    c.maxLimitQty = a.maxLimitQty;
    c.minMarketQty = a.minMarketQty;
    c.status = a.status;
    c.limitUpX = a.limitUpX;
    c.limitDownX = a.limitDownX;
    c.prevSettle = a.prevSettle;
    c.underlyingPrevClose = a.underlyingPrevClose;
    c.tickSize = a.tickSize;
    c.maxMarketQty = a.maxMarketQty;
    c.prevOpenInterest = a.prevOpenInterest;
    c.volatilityX = a.volatilityX;
    for (int i = 0; i < 7; ++i)
        c.reserved192[i] = a.reserved212[i];
    copyText(c.monthCode, a.monthCode);
    c.tradingDate = a.tradingDate;
    // The record's own market is translated to the caller's numbering, whereas underlyingMarket
    // above is passed on as the API sent it.
    c.market = CTZ_MarketMaintian::ConvertApiMarket(a.market);
    c.securityType = a.securityType;
    std::memcpy(callerRecord, &c, sizeof(c));
}

// Reads the converted record, so the market printed is the caller's number and not the API's.
void logOption(const char* tag, const char* callerRecord)
{
    CTZDCM_OptionBasicInfoData c;
    std::memcpy(&c, callerRecord, sizeof(c));
    MARKET_LOG(MLOG_TRACE, tag, "期权接收基本信息：市场[%d]合约编码[%s]期权合约简称[%s]", static_cast<int>(c.market),
               MarketLog::Text(c.code, sizeof(c.code)).c_str(), MarketLog::Text(c.name, sizeof(c.name)).c_str());
}

const CMaintianStockBasicInfo::BasicInfoKind& optionKind()
{
    // The two sizes and the two callbacks belong together: convertOption reads the first size and
    // writes the second, so a change of record type has to change all of them.
    static const CMaintianStockBasicInfo::BasicInfoKind kind = {
        "MaintianOptionBasicInfo", DATATYPE_OPTION_BASICINFO, MDAPI_KIND_OPTION_BASICINFO, 2, {6, 7},
        {{6, "沪市"}, {7, "深市"}}, "期权", "深市沪市均未提供服务", "MDApi_ReqOptionBasicInfo",
        &MDApi_ReqOptionBasicInfo, sizeof(MDAPI_OptionBasicInfo), sizeof(CTZDCM_OptionBasicInfoData), &convertOption,
        &logOption,
    };
    return kind;
}

} // namespace

CMaintianOptionBasicInfo::CMaintianOptionBasicInfo() : CMaintianStockBasicInfo(optionKind())
{
}
