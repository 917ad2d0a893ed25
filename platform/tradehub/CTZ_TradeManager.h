#pragma once

#include "include/SnapshotRecords.h"
#include "platform/tradehub/StockTradeRecords.h"
#include "platform/tradehub/TradeHubRecords.h"
#include "platform/win32/Win32Types.h"
#include <QString>
#include <cstdint>

// The business core's trade manager: sends trade requests to the back end behind a trade
// server and hands out the answers. An answer arrives as the request's reply message posted
// to its window, the first parameter pointing to an AnswerHead (function id, request key,
// result, failure text) that the window copies at once; the window then fetches the
// answer's blocks by part with GetTradeResponse.
class CTZ_TradeManager
{
public:
    // Sends recordCount records of recordSizes[0] bytes for the function on the server.
    // recordCounts and recordSizes describe the records (the first entries are read).
    // Returns the request key (above 0), which the answer head carries; -1 when the request
    // is malformed and nothing was sent.
    static std::int64_t SendTradeRequest(int serverId, HWND replyWindow, const CTZTradeAccount& account,
                                         int functionId, char* records, int recordCount, int mode,
                                         UINT replyMessage, int* recordCounts, int countEntries,
                                         int* recordSizes, int sizeEntries);

    // One part of an answer: that of requestKey, or with key 0 the latest answer of the
    // function for the account. data is a new buffer of count records, null when the answer
    // has no such part (result 0); -1 (data null, count 0) when there is no such answer or
    // its part does not hold count whole records of the function's record
    // (CTradeAnswerLayout). data is freed with TZ_ReleasePointer.
    static int GetTradeResponse(int serverId, const CTZTradeAccount& account, int functionId, char*& data,
                                int& count, int reserved, int part, std::int64_t requestKey, bool flag);

    // Frees a buffer handed out above and nulls the pointer; nothing for null.
    static void TZ_ReleasePointer(void*& p, bool isArray);

    // 1 while the trade server is linked, 0 otherwise (unknown server included).
    static int CheckTradeServerLinkStatus(int serverId);
    // Market number (TZ_ENUM_MARKET) and trade exchange number of the stock records; -1 for
    // one that has no counterpart.
    static int MarketExchangeToTradeExchange(int market);
    static int TradeExchangeToMarketExchange(int exchange);

    // Splits every request whose quantity is above the piece size into pieces of at most that
    // size, the last one taking the rest: the piece size is maxQuantity, or the board's
    // largest quantity of one order when that is smaller (the snapshot of the code, when
    // given, tells the board). The array is replaced by a new one (array new) when something
    // was split, the old one freed; the caller frees the result. The new count, -1 when
    // refused (no requests, a piece size below 1, more than kMaxSplitPieces pieces).
    static int StockSplitEntrust(CTZStockReqFun0200*& requests, int& count, std::int64_t maxQuantity,
                                 const CTZDCM_struStockMarketData* snapshots, int snapshotCount);
    // The board's largest quantity of one order of the request's kind; -1 for no request.
    static std::int64_t GetSplitEntrustAmount(const CTZStockReqFun0200* request,
                                              const CTZDCM_struStockMarketData* snapshot);
    static constexpr int kMaxSplitPieces = 3000;

    // A request buffer for count orders: the current buffer when its capacity holds them,
    // else a new one (array new, zeroed) that replaces it: the current buffer is then freed,
    // and the caller installs the new one at once (SetReqFun0200Ptr, SetReqFun0200Num).
    // False (out null, the current buffer kept) for a count below 1 or when nothing could be
    // allocated.
    static bool AllocEntrustMemory(CTZStockReqFun0200*& out, int count, CTZStockReqFun0200* current, int capacity);
    static constexpr int kMaxEntrustBatch = 100000;

    // The share of the sellable quantity of a percent choice: 100, 80, 50, 20, 10 for 0 to 4; -1 else.
    static int EnablePercentToInt(int index);

    // Texts of codes: an exchange ("深圳A股"), a board level (PRICETYPE, "卖①"), a tick
    // offset ("上浮5", "不浮动"), an order price type ("限价委托").
    static QString TradeExchangeTypeToStr(int exchange);
    static QString PriceTypeToStr(int priceType);
    static QString FloatTypeToStr(int floatType);
    static QString TradePriceTypeToStr(int tradePriceType);

    template <typename T>
    static void TZ_ReleasePointer(T*& p, bool isArray)
    {
        void* raw = p;
        TZ_ReleasePointer(raw, isArray);
        p = nullptr;
    }
};
