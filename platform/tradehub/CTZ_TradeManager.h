#pragma once

#include "platform/tradehub/TradeHubRecords.h"
#include "platform/win32/Win32Types.h"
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
    // has no such part (result 0); -1 when there is no such answer. data is freed with
    // TZ_ReleasePointer.
    static int GetTradeResponse(int serverId, const CTZTradeAccount& account, int functionId, char*& data,
                                int& count, int reserved, int part, std::int64_t requestKey, bool flag);

    // Frees a buffer handed out above and nulls the pointer; nothing for null.
    static void TZ_ReleasePointer(void*& p, bool isArray);

    template <typename T>
    static void TZ_ReleasePointer(T*& p, bool isArray)
    {
        void* raw = p;
        TZ_ReleasePointer(raw, isArray);
        p = nullptr;
    }
};
