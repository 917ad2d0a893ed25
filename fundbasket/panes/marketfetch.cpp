/*
 * Keeps the one replaceable pointer through which the market copy-out is called; it starts at the
 * library function.
 */
#include "fundbasket/panes/marketfetch.h"

#include "quotefeed/TZDCMarketApi.h"

namespace quotepane {

namespace {
FetchFunction g_fetch = &TZ_DCMarketGetMaintianData;
}

FetchFunction fetchFunction()
{
    return g_fetch;
}

void setFetchFunction(FetchFunction fetch)
{
    g_fetch = fetch ? fetch : &TZ_DCMarketGetMaintianData;
}

} // namespace quotepane
