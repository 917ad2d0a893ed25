#pragma once

#include "platform/tradehub/TradeHubRecords.h"
#include <cstring>
#include <map>
#include <string>
#include <vector>

// The back end's answer to one trade request: a result with its failure text and, on
// success, blocks of records by part number.
struct TradeAnswer
{
    struct Part
    {
        int recordSize = 0;
        int count = 0;
        std::vector<char> bytes;        // count records of recordSize bytes
    };

    int result = 0;                     // 0 success
    std::string failText;               // GBK, shown to the user as it stands
    CTZTradeAccount account{};          // whose answer it is (zero: the request's account)
    std::map<int, Part> parts;

    static TradeAnswer failure(const std::string& gbkText)
    {
        TradeAnswer answer;
        answer.result = -1;
        answer.failText = gbkText;
        return answer;
    }

    // Adds one record as the only record of a part.
    template <typename T>
    void addPart(int part, const T& record)
    {
        Part& p = parts[part];
        p.recordSize = static_cast<int>(sizeof(T));
        p.count = 1;
        p.bytes.resize(sizeof(T));
        std::memcpy(p.bytes.data(), &record, sizeof(T));
    }
};
