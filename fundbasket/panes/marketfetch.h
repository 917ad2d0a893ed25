#pragma once

#include "include/MarketTypes.h"

// The market-data library's copy-out (TZ_DCMarketGetMaintianData) as the quote pane calls it;
// tests put a stand-in library in its place.
namespace quotepane {

using FetchFunction = int (*)(int serverId, int dataType, char*& buffer, int& count, int reserved, char* codes,
                              int codeCount, TZ_ENUM_TICKDATA tick);

FetchFunction fetchFunction();
// Null puts the library back.
void setFetchFunction(FetchFunction fetch);

} // namespace quotepane
