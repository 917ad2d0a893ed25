#pragma once

#include "include/SnapshotRecords.h"
#include "platform/win32/Win32Types.h"
#include <cstdint>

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

    // 1 while the market-data server is linked, 0 otherwise (unknown server included).
    static int CheckMarketServerLinkStatus(int serverId);

    // The price x 10000 of a board level (PRICETYPE) of a stock snapshot for an order of the
    // direction (1 buy, else sell) and quantity, moved by floatType ticks of the security's
    // decimals and kept within the price limits; 0 when the level has no price. The
    // automatic level (23) is the first opposite level whose cumulative volume covers the
    // quantity, the deepest one with a price when none does.
    static std::int64_t GetStockMarketPrice(const CTZDCM_struStockMarketData* snapshot, int priceType, int floatType,
                                            int direction, std::int64_t quantity, double reserved, int reserved2);
    // PRICESTATUS of a snapshot: 3 suspended, 1 at limit-up, 2 at limit-down, 0 otherwise.
    static int GetStockMarketStatus(const CTZDCM_struStockMarketData* snapshot);
};
