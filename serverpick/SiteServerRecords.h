#pragma once

#include "include/MarketRecords.h"
#include "platform/tradelink/TradeLinkRecords.h"
#include "serverpick/SiteRecords.h"

// The server records that the market-data library and the trade connection take, made from
// the site records of the site files: texts cut on a character boundary, no speed result yet.
CTZDCMarketServerInfo MarketServerRecord(const TZ_MarketInfo& site, int marketType);
CTZDCTradeServerInfo TradeServerRecord(const TZ_TradeInfo& site);
