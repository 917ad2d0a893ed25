/*
 * Keeps trade answers in a deque from oldest to newest and hands out copies of their parts. put
 * and hold both go through keep, which stamps the entry with the server's session, appends it and
 * trims. Lookups share find, which walks back from the newest entry and matches either by request
 * key or by account and session. m_lock guards the deque and the hold counts, and trimLocked and
 * find expect their caller to hold it.
 */
#include "platform/tradehub/CTradeAnswerStore.h"

#include "platform/tradehub/TradeHubLog.h"
#include "platform/tradelink/TradeLinkSessions.h"
#include <cstring>

namespace {

bool sameFundAccount(const CTZTradeAccount& a, const CTZTradeAccount& b)
{
    // Bounded by the array size, so an account number that fills the field without a terminator is
    // still compared correctly. The other account fields play no part.
    return std::strncmp(a.fundAccount, b.fundAccount, sizeof a.fundAccount) == 0;
}

AnswerHead makeHead(int functionId, std::int64_t requestKey, const TradeAnswer& answer)
{
    AnswerHead head;
    // The zeroing also terminates failText: the copy below writes at most all but its last byte,
    // so longer text is cut and still ends in a zero.
    std::memset(&head, 0, sizeof head);
    head.size = ANSWER_HEAD_SIZE;
    head.id = functionId;
    head.requestKey = requestKey;
    head.result = answer.result;
    std::strncpy(head.failText, answer.failText.c_str(), sizeof head.failText - 1);
    return head;
}

// Why a part cannot be read as count records of recordSize bytes; null when it can.
const char* refusalOf(const TradeAnswer::Part& part, int recordSize)
{
    if (part.recordSize < 1)
        return "记录长度无效";
    if (recordSize > 0 && part.recordSize != recordSize)
        return "记录长度与读取的记录不符";
    // Multiplied in 64 bits, because 70000 records of 40000 bytes make 2800000000, which is more
    // than an int can hold. The record size is at least 1 here, and copyPart has already turned
    // away counts below 1.
    const std::uint64_t expected = static_cast<std::uint64_t>(part.count) * static_cast<std::uint64_t>(part.recordSize);
    if (part.bytes.size() != expected)
        return "数据长度与记录数不符";
    return nullptr;
}

} // namespace

CTradeAnswerStore::CTradeAnswerStore(std::size_t capacity)
    : m_capacity(capacity)
{
}

const AnswerHead* CTradeAnswerStore::put(int serverId, int functionId, std::int64_t requestKey, TradeAnswer answer)
{
    return keep(serverId, functionId, requestKey, std::move(answer), 0);
}

const AnswerHead* CTradeAnswerStore::hold(int serverId, int functionId, std::int64_t requestKey, TradeAnswer answer,
                                          int holds)
{
    return keep(serverId, functionId, requestKey, std::move(answer), holds > 0 ? holds : 0);
}

const AnswerHead* CTradeAnswerStore::keep(int serverId, int functionId, std::int64_t requestKey, TradeAnswer answer,
                                          int holds)
{
    auto entry = std::make_unique<Entry>();
    entry->serverId = serverId;
    entry->functionId = functionId;
    entry->requestKey = requestKey;
    // An answer kept while the server has no session is stamped 0. Lookups with key 0 refuse
    // session 0 beforehand, so such an answer can be found by its own key only.
    entry->session = tradelink::sessionOf(serverId);
    entry->holds = holds;
    // Must come before the move below, since makeHead reads the result and the failure text from
    // answer.
    entry->head = makeHead(functionId, requestKey, answer);
    entry->answer = std::move(answer);
    // Moving the unique_ptr into the deque leaves the Entry at its address, so this pointer stays
    // good until the entry is erased.
    const AnswerHead* head = &entry->head;
    std::lock_guard<std::mutex> lock(m_lock);
    m_entries.push_back(std::move(entry));
    trimLocked();
    return head;
}

void CTradeAnswerStore::release(const AnswerHead* head)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Searches from the newest and compares addresses, not contents. A head that is no longer
    // stored changes no count.
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        if (&(*it)->head != head)
            continue;
        if ((*it)->holds > 0)
            --(*it)->holds;
        break;
    }
    // Held entries can push the store over its capacity, so the entry just released may be the one
    // to drop now.
    trimLocked();
}

// Drops the oldest answers that no unhandled message points to.
void CTradeAnswerStore::trimLocked()
{
    // With capacity 2 and A (held), B, C stored, A is skipped, B is erased and the loop stops at
    // size 2. If everything is held, nothing goes and the store stays above capacity.
    for (auto it = m_entries.begin(); m_entries.size() > m_capacity && it != m_entries.end();) {
        if ((*it)->holds > 0)
            ++it;
        else
            it = m_entries.erase(it);
    }
}

const CTradeAnswerStore::Entry* CTradeAnswerStore::find(int serverId, const CTZTradeAccount& account, int functionId,
                                                        std::int64_t requestKey, std::uint64_t session) const
{
    const bool anyAccount = account.fundAccount[0] == 0;
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        const Entry& entry = **it;
        if (entry.serverId != serverId || entry.functionId != functionId)
            continue;
        // A request key decides alone: account and session are ignored, so an answer asked for by
        // key is still found after a new login.
        if (requestKey != 0) {
            if (entry.requestKey == requestKey)
                return &entry;
            continue;
        }
        if (entry.session != session)
            continue;
        if (anyAccount || sameFundAccount(entry.answer.account, account))
            return &entry;
    }
    return nullptr;
}

int CTradeAnswerStore::copyPart(int serverId, const CTZTradeAccount& account, int functionId, int part,
                                std::int64_t requestKey, int recordSize, char*& data, int& count) const
{
    data = nullptr;
    count = 0;
    // Fetched before m_lock is taken, so the store's lock is not held during that call. With a
    // request key the 0 is harmless, as find does not look at it.
    const std::uint64_t session = requestKey == 0 ? tradelink::sessionOf(serverId) : 0;
    if (requestKey == 0 && session == 0)
        return -1;
    const char* refusal = nullptr;
    long long key = 0;
    int partRecordSize = 0;
    int partCount = 0;
    std::size_t partBytes = 0;
    {
        // Held until the block is copied, since another thread could trim the entry meanwhile. For
        // a refusal the figures go into locals, so that the log line is written after the lock is
        // released.
        std::lock_guard<std::mutex> lock(m_lock);
        const Entry* entry = find(serverId, account, functionId, requestKey, session);
        if (!entry)
            return -1;
        const auto found = entry->answer.parts.find(part);
        // A part with no records is treated like a missing part, before its sizes are checked, so
        // it is never refused.
        if (found == entry->answer.parts.end() || found->second.count < 1)
            return 0;
        const TradeAnswer::Part& block = found->second;
        refusal = refusalOf(block, recordSize);
        if (!refusal) {
            // The block is a new[] array independent of the entry. The store keeps no pointer to
            // it, so it belongs to the caller, who frees it with delete[].
            data = new char[block.bytes.size()];
            std::memcpy(data, block.bytes.data(), block.bytes.size());
            count = block.count;
            return 0;
        }
        key = static_cast<long long>(entry->requestKey);
        partRecordSize = block.recordSize;
        partCount = block.count;
        partBytes = block.bytes.size();
    }
    tradehub::log(4, "功能号[%d]请求[%lld]应答第%d部分: %d条%d字节的记录, 数据%zu字节, 读取的记录%d字节: %s, 不予读取",
                  functionId, key, part, partCount, partRecordSize, partBytes, recordSize, refusal);
    return -1;
}

bool CTradeAnswerStore::contains(int serverId, const CTZTradeAccount& account, int functionId,
                                 std::int64_t requestKey) const
{
    const std::uint64_t session = requestKey == 0 ? tradelink::sessionOf(serverId) : 0;
    if (requestKey == 0 && session == 0)
        return false;
    std::lock_guard<std::mutex> lock(m_lock);
    // Looks for the answer only, not its parts: this can be true while copyPart refuses a part or
    // finds it empty.
    return find(serverId, account, functionId, requestKey, session) != nullptr;
}

std::size_t CTradeAnswerStore::size() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_entries.size();
}

// Answers that a message still points to stay until it is handled.
void CTradeAnswerStore::clear()
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Erasing from a deque invalidates its iterators, so the walk goes on from the one erase
    // returns.
    for (auto it = m_entries.begin(); it != m_entries.end();)
        it = (*it)->holds > 0 ? it + 1 : m_entries.erase(it);
}
