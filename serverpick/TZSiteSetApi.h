#pragma once

#include "serverpick/SiteRecords.h"
#include <vector>

// Exports of the site library over the site list file "TZSiteSet.xml". Results: 0 success,
// -1 the store cannot be had or the file cannot be opened or parsed, -2 the buffer was
// released, -4 no file path. Buffers of the buffer forms are allocated with array new and
// given back by calling the same getter with release true.

int TZ_GetMarketSiteConfig(bool& chooseFastest);
int TZ_GetMarketSiteInfo(char*& records, int& count, const char* xmlPath, bool release);
// Appends every cached market site; 1 when there is one, 0 when none. Never reads the file.
int TZ_GetMarketSiteInfo(std::vector<TZ_MarketInfo>& sites);

int TZ_GetTradeSiteConfig(bool& chooseFastest, bool& autoRouting);
int TZ_GetTradeSiteInfo(char*& records, int& count, const char* xmlPath, bool release);
// Appends every cached trade site of every account type; the int is not read.
int TZ_GetTradeSiteInfo(std::vector<TZ_TradeInfo>& sites, int accountType);

int TZ_UpdateMarketSiteConfig(bool chooseFastest);
// Replaces the cached market sites by count 296-byte records, then rewrites them in the file.
int TZ_UpdateMarketSiteInfo(char* records, int count);
int TZ_UpdateTradeSiteConfig(bool chooseFastest, bool autoRouting);
// Replaces the cached trade sites by count 360-byte records, then rewrites them in the file.
int TZ_UpdateTradeSiteInfo(char* records, int count);

// Runs the communication settings dialog over the store; tradeChanged and marketChanged
// tell which side of the site list was written, reserved is always false. The second and
// the last argument are not read. 0, or -1 when the store cannot be had.
int DoModalSetSiteWnd(int accountType, int fixedType, bool& tradeChanged, bool& marketChanged,
                      bool& reserved, void* parent, bool startup);
