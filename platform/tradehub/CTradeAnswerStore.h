#pragma once

#include "include/AnswerHead.h"
#include "platform/tradehub/TradeAnswer.h"
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

// The answers of the trade requests, kept so that the window an answer was posted to can
// fetch its blocks. A posted message points to the entry's own AnswerHead, so entries are
// never moved, and an entry held for a window (hold) stays until release, however many
// answers come after it; the oldest of the others are dropped once more than capacity
// answers are kept.
class CTradeAnswerStore
{
public:
    explicit CTradeAnswerStore(std::size_t capacity = 512);

    // Keeps the answer and returns its head. The answer belongs to the session the server
    // has now, so that the latest answers of a lost session are never taken for the next.
    const AnswerHead* put(int serverId, int functionId, std::int64_t requestKey, TradeAnswer answer);
    // The same, held until release(head) was called holds times: for an answer whose head
    // that many messages carry.
    const AnswerHead* hold(int serverId, int functionId, std::int64_t requestKey, TradeAnswer answer,
                           int holds = 1);
    // A window has handled one message of this head (or it was dropped).
    void release(const AnswerHead* head);

    // Copies one part of an answer out: the answer of that key, or with key 0 the latest
    // answer of the function for that account (any account when its fund account is empty)
    // in the server's current session; with key 0 and no session (the link is down, the
    // account logged out) there is none. recordSize is the size of the record the caller
    // reads (0: the part's own): a part of other records, or whose bytes are not count such
    // records, is refused with a log line. -1 when there is no such answer or its part is
    // refused; 0 with a null block when the answer has no such part. data and count are
    // null and 0 whenever no block is handed out.
    int copyPart(int serverId, const CTZTradeAccount& account, int functionId, int part, std::int64_t requestKey,
                 int recordSize, char*& data, int& count) const;
    // Whether there is such an answer (as copyPart finds it).
    bool contains(int serverId, const CTZTradeAccount& account, int functionId, std::int64_t requestKey) const;

    std::size_t size() const;
    // Drops every answer that no unhandled message points to.
    void clear();

private:
    struct Entry
    {
        int serverId = -1;
        int functionId = 0;
        std::int64_t requestKey = 0;
        std::uint64_t session = 0;
        int holds = 0;                  // messages carrying this head not yet handled
        AnswerHead head{};
        TradeAnswer answer;
    };

    const AnswerHead* keep(int serverId, int functionId, std::int64_t requestKey, TradeAnswer answer, int holds);
    void trimLocked();
    const Entry* find(int serverId, const CTZTradeAccount& account, int functionId, std::int64_t requestKey,
                      std::uint64_t session) const;

    const std::size_t m_capacity;
    mutable std::mutex m_lock;
    std::deque<std::unique_ptr<Entry>> m_entries;   // oldest first
};
