/*
 * Declares plain functions that report through an int or bool result and fill reference parameters
 * with what they fetch. Calls about one server take its id, while the speed test and the server
 * lists work without one. A caller starts the library, creates servers, sends requests, and then
 * fetches the data and releases each buffer.
 */
#pragma once

// The exported face of the market-data library: every other deliverable gets market data
// through these nineteen calls. Buffers handed out are freed with TZ_MarketReleaseData.

#include "include/MarketRecords.h"
#include "include/MarketTypes.h"

#include <string>

bool TZ_DCMarketStart();
void TZ_DCMarketStop();

int TZ_DCMarketCreateServer(TZDCMARKET_TYPE type, CTZDCMarketServerInfo* infos, int count, int start);
int TZ_DCMarketEndServer(int id);

int TZ_DCMarketGetLinkServer(int id, CTZDCMarketServerInfo& info);
int TZ_DCMarketGetAllLinkServer(CTZDCMarketServerInfo*& infos, int*& states, int& count);
int TZ_DCMarketGetServerState(int id, int& state);
int TZ_DCMarketGetServerAccoutInfo(CTZDCMarketServerAccountInfo*& infos, int& count, int id);

int TZ_DCMarketSendReqData(int id, char* head, char* codes, char* list2, char* list3, char* list4, char* list5);
// Pass out as null or as a buffer from an earlier call: a cache may free the old buffer before it
// stores the new one, so an uninitialised pointer must not go in.
int TZ_DCMarketGetMaintianData(int id, int dataType, char*& out, int& count, int reserved, char* codes,
                               int codeCount, TZ_ENUM_TICKDATA tick);
int TZ_DCMarketETFInfo(int id, char* code, int market, char*& head, char*& list, int reserved);
int TZ_DCMarketAllETFInfo(int id, char*& out, int& count, int reserved);

int TZ_DCMarketAddServerInfo(TZDCMARKET_TYPE type, CTZDCMarketServerInfo* infos, int count);
int TZ_DCMarketDelServerInfo(TZDCMARKET_TYPE type, CTZDCMarketServerInfo* info);

int TZ_DCMarketSpeedServer(CTZDCMarketServerInfo* infos, int count, char* head);
int TZ_DCEndAllSpeedMarketServer();
int TZ_DCMarketGetSpeedData(char*& out, int& count);

// The code travels as a std::string by value, so caller and library must be built with compatible
// standard libraries.
int TZ_GetHKStockRoundLot(int market, std::string code);
void TZ_MarketReleaseData(void*& p, bool isArray);
