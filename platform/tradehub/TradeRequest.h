#pragma once

#include "platform/tradehub/TradeHubRecords.h"
#include "platform/win32/Win32Types.h"
#include <cstdint>
#include <vector>

// One trade request as the business core hands it to the function that serves it: the
// records are a copy, wiped once the function has taken what it needs.
struct TradeRequest
{
    int serverId = -1;
    HWND replyWindow = 0;
    UINT replyMessage = 0;
    int functionId = 0;
    std::int64_t requestKey = 0;
    CTZTradeAccount account{};          // the account the request is made for (zero for a login)
    int recordCount = 0;
    int recordSize = 0;
    std::vector<char> records;          // recordCount records of recordSize bytes

    // The first record as T when it is at least that large, else nullptr.
    template <typename T>
    const T* first() const
    {
        if (recordCount < 1 || recordSize < static_cast<int>(sizeof(T)) || records.size() < sizeof(T))
            return nullptr;
        return reinterpret_cast<const T*>(records.data());
    }
};
