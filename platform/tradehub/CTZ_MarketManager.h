#pragma once

#include "include/HKStockSnapshotRecords.h"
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
    // quantity, the deepest one with a price when none does. 22 and 24 are the limit-down
    // price, 25 the opposite best (ask one for a buy, bid one for a sell), 26 the nominal
    // price (the latest, the previous close before the first trade).
    static std::int64_t GetStockMarketPrice(const CTZDCM_struStockMarketData* snapshot, int priceType, int floatType,
                                            int direction, std::int64_t quantity, double reserved, int reserved2);
    // PRICESTATUS of a snapshot: 3 suspended, 1 at limit-up, 2 at limit-down, 0 otherwise.
    static int GetStockMarketStatus(const CTZDCM_struStockMarketData* snapshot);

    // The same for a Hong Kong snapshot: the ticks follow the exchange's price bands (one
    // step is the band's step at the price reached so far, so an offset crosses a band edge
    // tick by tick); Hong Kong has no price limits, so kinds 0, 22 and 24 have no price and
    // the result is never below one step. securityType is the instrument class ("EQTY");
    // every class uses the shares' band table here.
    static std::int64_t GetHKStockMarketPrice(const CTZDCM_struHKStockMarketData* snapshot, int priceType,
                                              int floatType, int direction, std::int64_t quantity,
                                              const char* securityType);
    // PRICESTATUS of a Hong Kong snapshot: 3 while its trading status (byte 516) says
    // suspended, 0 otherwise (no price limits).
    static int GetHKStockMarketStatus(const CTZDCM_struHKStockMarketData* snapshot);

    // Corrects an order price in place: onto the tick grid of the snapshot's decimals (the
    // nearest tick; a tie goes down for a buy, up for a sell), and with keepInLimits inside
    // the limit prices. Returns 1 corrected, 0 already valid, -1 without a snapshot or for a
    // price of 0 or less (left as it is).
    static int StockValidPrice(const CTZDCM_struStockMarketData* snapshot, std::int64_t& price, int direction,
                               int reserved, int keepInLimits);
    // The same for a Hong Kong price: onto the band grid, at least one step.
    static int StockHKValidPrice(const CTZDCM_struHKStockMarketData* snapshot, std::int64_t& price);

    // The Hong Kong price step at a price x 10000 (the band the price lies in).
    static std::int64_t HKPriceStep(std::int64_t price);
};
