/*
 * Turns a batch of code items into one market-data API request, sends it and logs the outcome in
 * the words of the calling cache. Both entry points follow the same path: copy the items, zero and
 * fill the request, make the call, then log from the copy. They keep no state, and the API's own
 * result goes back to the caller unless the copy failed.
 */
#include "quotefeed/maintain/ApiBatch.h"

#include "platform/quotewire/MDApi.h"
#include "platform/quotewire/MDApiSeries.h"
#include "platform/quotewire/MDApiStockSeries.h"
#include "platform/quotewire/MDApiSubscription.h"
#include "quotefeed/MarketLog.h"

#include <cstring>
#include <new>

namespace {

// The API reads the items during the call only; the copy keeps the caller's list untouched.
bool CopyItems(const std::vector<MarketCodeItem>& items, std::vector<MarketCodeItem>& copy, const char* tag)
{
    // Running out of memory is caught here and becomes a false result, so the callers can return
    // NO_MEMORY instead of letting the exception pass through the cache.
    try {
        copy = items;
        return true;
    } catch (const std::bad_alloc&) {
        MARKET_LOG(MLOG_ERROR, tag, "申请内存失败");
        return false;
    }
}

// Result 0 alone counts as accepted. Item lines follow only an accepted call, so a failed batch
// leaves one line in the log however many codes it carried.
void LogOutcome(int result, const char* call, const std::vector<MarketCodeItem>& items, const ApiBatch::Lines& lines)
{
    if (result != 0) {
        if (lines.failureText)
            MARKET_LOG(lines.failureLevel, lines.tag, "%s", lines.failureText);
        else
            MARKET_LOG(lines.failureLevel, lines.tag, "调用API接口函数 %s() 失败", call);
        return;
    }
    if (lines.successText)
        MARKET_LOG(lines.successLevel, lines.tag, "%s", lines.successText);
    else
        MARKET_LOG(lines.successLevel, lines.tag, "调用API接口函数 %s() 成功", call);
    // An empty std::function throws when called, so this test must stay ahead of the loop.
    if (!lines.itemLine)
        return;
    for (const MarketCodeItem& item : items)
        lines.itemLine(item);
}

} // namespace

int ApiBatch::Subscribe(int service, int marketClass, std::int64_t identity, int subType, int dataKind, int time,
                        const std::vector<MarketCodeItem>& items, const Lines& lines)
{
    std::vector<MarketCodeItem> copy;
    // This return skips LogOutcome: the API was not called, and CopyItems has already logged the
    // reason.
    if (!CopyItems(items, copy, lines.tag))
        return NO_MEMORY;
    MDAPI_ReqSubscription request;
    // Fields not set below reach the API as zero, so the memset has to come before the
    // assignments.
    std::memset(&request, 0, sizeof(request));
    request.marketType = marketClass;
    request.identity = identity;
    request.subType = subType;
    request.subDataType = dataKind;
    request.time = time;
    // An empty batch goes out as a null pointer with count 0, since data() of an empty vector need
    // not be null.
    request.items = copy.empty() ? nullptr : copy.data();
    request.count = static_cast<std::int32_t>(copy.size());
    request.market = -1;
    const int result = MDApi_SubscribeData(service, &request);
    LogOutcome(result, "MDApi_SubscribeData", copy, lines);
    return result;
}

int ApiBatch::RequestSeries(int service, const SeriesAsk& ask, const std::vector<MarketCodeItem>& items,
                            const Lines& lines)
{
    std::vector<MarketCodeItem> copy;
    if (!CopyItems(items, copy, lines.tag))
        return NO_MEMORY;
    MDAPI_ReqSeries request;
    std::memset(&request, 0, sizeof(request));
    request.marketType = ask.marketClass;
    request.tag = ask.tag;
    request.items = copy.empty() ? nullptr : copy.data();
    request.count = static_cast<std::int32_t>(copy.size());
    request.date = 0;
    request.startTime = ask.startTime;
    request.endTime = ask.endTime;
    // Must follow the memset, which would wipe a limit set earlier.
    SetRecordLimit(request, ask.recordLimit);
    // The name is only for the log. It starts as the tick call, which is why that case does not
    // set it; a new case must set its own.
    const char* call = "MDApi_ReqTickTransaction";
    // Stays -1, a failure for LogOutcome and the caller, if ask.call matches no case.
    int result = -1;
    switch (ask.call) {
    case Series::Tick:
        result = MDApi_ReqTickTransaction(service, &request, 1);
        break;
    case Series::Minute:
        call = "MDApi_ReqMin";
        result = MDApi_ReqMin(service, &request, 1);
        break;
    case Series::IndexTick:
        call = "MDApi_ReqIndexTickTransaction";
        result = MDApi_ReqIndexTickTransaction(service, &request, 1);
        break;
    case Series::IndexMinute:
        call = "MDApi_ReqIndexMin";
        result = MDApi_ReqIndexMin(service, &request, 1);
        break;
    case Series::OrderData: {
        call = "MDApi_ReqGetMarketData";
        // The kind is passed by address, so it needs a variable that lives through the call.
        const std::int32_t kind = MDAPI_MARKETDATA_ORDER;
        result = MDApi_ReqGetMarketData(service, &kind, &request);
        break;
    }
    }
    LogOutcome(result, call, copy, lines);
    return result;
}
