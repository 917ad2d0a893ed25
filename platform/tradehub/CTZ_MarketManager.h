#pragma once

#include "platform/win32/Win32Types.h"

// The business core's market manager: market-data requests on behalf of a window, which the
// market-data library then answers with WM_MARKET_ANSWER posted to that window.
class CTZ_MarketManager
{
public:
    // Requests dataType for the codes of the first code list (counts[0] records of
    // sizes[0] bytes) on the market-data server; the reply window is told by replyMessage.
    // The other four lists, the flag and its pointer are carried for callers that fill
    // them and are not read. Returns the market-data library's result: 0 sent, -1 refused.
    static int SendMarketRequset(int serverId, HWND replyWindow, int dataType, int* counts, int countSlots,
                                 int* sizes, int sizeSlots, int listCount, char* list1, char* list2, char* list3,
                                 char* list4, char* list5, int flag, int* flagOut, int replyMessage);
};
