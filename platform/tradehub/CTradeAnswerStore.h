#pragma once

#include "include/AnswerHead.h"
#include "platform/tradehub/TradeAnswer.h"
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

// The answers of the trade requests, kept so that the window an answer was posted to can
// fetch its blocks. A posted message points to the entry's own AnswerHead, so entries are
// never moved; the oldest are dropped once more than capacity answers are kept.
class CTradeAnswerStore
{
public:
    explicit CTradeAnswerStore(std::size_t capacity = 512);

    // Keeps the answer and returns the head that the answer message points to.
    const AnswerHead* put(int serverId, int functionId, std::int64_t requestKey, TradeAnswer answer);

    // Copies one part of an answer out: the answer of that key, or with key 0 the latest
    // answer of the function for that account (any account when its fund account is empty).
    // -1 when there is no such answer; 0 with a null block when the answer has no such part.
    int copyPart(int serverId, const CTZTradeAccount& account, int functionId, int part, std::int64_t requestKey,
                 char*& data, int& count) const;

    void clear();

private:
    struct Entry
    {
        int serverId = -1;
        int functionId = 0;
        std::int64_t requestKey = 0;
        AnswerHead head{};
        TradeAnswer answer;
    };

    const Entry* find(int serverId, const CTZTradeAccount& account, int functionId, std::int64_t requestKey) const;

    const std::size_t m_capacity;
    mutable std::mutex m_lock;
    std::deque<std::unique_ptr<Entry>> m_entries;   // oldest first
};
