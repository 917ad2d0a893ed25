/*
 * Serves the history of single trades and orders. collectStockSeries fetches a code's records from
 * the exchange, filters them by the request's times, then cuts them to the limit and leaves them
 * in a batch. requestMarketData is the entry for order data: it checks its untyped arguments and
 * hands the request to SeriesRequests.
 */
#include "platform/quotewire/simulation/StockSeriesRequests.h"

#include "platform/quotewire/MDApiStockSeries.h"
#include "platform/quotewire/QuoteWireEngine.h"
#include "platform/quotewire/simulation/SeriesRequests.h"

#include <cstring>
#include <string>
#include <utility>

namespace quotewire {

namespace {

// A bound of 0 is open, and both bounds are inclusive.
bool withinTimes(int time, int start, int end)
{
    return (start == 0 || time >= start) && (end == 0 || time <= end);
}

// The records of the request's times, the latest limit of them when limit is above 0.
template <class Record>
void keepWithin(std::vector<Record> all, const MDAPI_ReqSeries& request, std::vector<Record>& kept)
{
    for (Record& record : all) {
        if (withinTimes(record.time, request.startTime, request.endTime))
            kept.push_back(std::move(record));
    }
    const std::int32_t limit = RecordLimitOf(request);
    // Drops from the front after the time filter: five kept records with limit 2 lose the first
    // three. This yields the latest ones only if the exchange returns records in time order.
    if (limit > 0 && kept.size() > static_cast<std::size_t>(limit))
        kept.erase(kept.begin(), kept.end() - limit);
}

} // namespace

bool collectStockSeries(sim::SimExchange& venue, sim::DataKind kind, const sim::CodeRef& ref,
                        const MDAPI_ReqSeries& request, sim::MarketBatch& batch)
{
    batch.kind = kind;
    if (kind == sim::DataKind::Order) {
        keepWithin(venue.orderRecords(ref.code, ref.market), request, batch.orders);
        return !batch.orders.empty();
    }
    if (kind == sim::DataKind::Trade) {
        keepWithin(venue.trades(ref.code, ref.market), request, batch.trades);
        return !batch.trades.empty();
    }
    return false;
}

int requestMarketData(int service, const void* kind, const void* request)
{
    QuoteWireEngine& engine = QuoteWireEngine::instance();
    if (!kind || !request) {
        engine.log(3, "请求逐笔委托数据：请求为空");
        return -1;
    }
    std::int32_t dataKind = 0;
    // Copied bytewise because an untyped pointer promises no alignment.
    std::memcpy(&dataKind, kind, sizeof(dataKind));
    if (dataKind != MDAPI_MARKETDATA_ORDER) {
        engine.log(3, "请求市场数据：数据类型[" + std::to_string(dataKind) + "]不提供");
        return -1;
    }
    return SeriesRequests::instance().request(service, MDAPI_SUBDATA_STOCK_ORDER, request, 1);
}

} // namespace quotewire
