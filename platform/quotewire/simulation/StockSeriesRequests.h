#pragma once

#include "platform/quotewire/MDApiSeries.h"
#include "platform/simexchange/MarketBatch.h"
#include "platform/simexchange/SimExchange.h"

namespace quotewire {

// The history kinds of the stock server beyond ticks and minutes: the day's trade-by-trade
// and order-by-order records of one code within the request's times, the latest ones when
// the request bounds their number. False when the code has none or the kind is not one of them.
bool collectStockSeries(sim::SimExchange& venue, sim::DataKind kind, const sim::CodeRef& ref,
                        const MDAPI_ReqSeries& request, sim::MarketBatch& batch);

// MDApi_ReqGetMarketData: the data kind (an int32, MDAPI_MARKETDATA_ORDER) and one series
// request. 0 accepted (the answer follows as a series answer); -1 refused.
int requestMarketData(int service, const void* kind, const void* request);

} // namespace quotewire
