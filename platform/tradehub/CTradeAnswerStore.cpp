#include "platform/tradehub/CTradeAnswerStore.h"

#include "platform/tradelink/TradeLinkSessions.h"
#include <cstring>

namespace {

bool sameFundAccount(const CTZTradeAccount& a, const CTZTradeAccount& b)
{
    return std::strncmp(a.fundAccount, b.fundAccount, sizeof a.fundAccount) == 0;
}

AnswerHead makeHead(int functionId, std::int64_t requestKey, const TradeAnswer& answer)
{
    AnswerHead head;
    std::memset(&head, 0, sizeof head);
    head.size = ANSWER_HEAD_SIZE;
    head.id = functionId;
    head.requestKey = requestKey;
    head.result = answer.result;
    std::strncpy(head.failText, answer.failText.c_str(), sizeof head.failText - 1);
    return head;
}

} // namespace

CTradeAnswerStore::CTradeAnswerStore(std::size_t capacity)
    : m_capacity(capacity)
{
}

const AnswerHead* CTradeAnswerStore::put(int serverId, int functionId, std::int64_t requestKey, TradeAnswer answer)
{
    return keep(serverId, functionId, requestKey, std::move(answer), false);
}

const AnswerHead* CTradeAnswerStore::hold(int serverId, int functionId, std::int64_t requestKey, TradeAnswer answer)
{
    return keep(serverId, functionId, requestKey, std::move(answer), true);
}

const AnswerHead* CTradeAnswerStore::keep(int serverId, int functionId, std::int64_t requestKey, TradeAnswer answer,
                                          bool held)
{
    auto entry = std::make_unique<Entry>();
    entry->serverId = serverId;
    entry->functionId = functionId;
    entry->requestKey = requestKey;
    entry->session = tradelink::sessionOf(serverId);
    entry->holds = held ? 1 : 0;
    entry->head = makeHead(functionId, requestKey, answer);
    entry->answer = std::move(answer);
    const AnswerHead* head = &entry->head;
    std::lock_guard<std::mutex> lock(m_lock);
    m_entries.push_back(std::move(entry));
    trimLocked();
    return head;
}

void CTradeAnswerStore::release(const AnswerHead* head)
{
    std::lock_guard<std::mutex> lock(m_lock);
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        if (&(*it)->head != head)
            continue;
        if ((*it)->holds > 0)
            --(*it)->holds;
        break;
    }
    trimLocked();
}

// Drops the oldest answers that no unhandled message points to.
void CTradeAnswerStore::trimLocked()
{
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
                                std::int64_t requestKey, char*& data, int& count) const
{
    data = nullptr;
    count = 0;
    const std::uint64_t session = requestKey == 0 ? tradelink::sessionOf(serverId) : 0;
    if (requestKey == 0 && session == 0)
        return -1;
    std::lock_guard<std::mutex> lock(m_lock);
    const Entry* entry = find(serverId, account, functionId, requestKey, session);
    if (!entry)
        return -1;
    const auto found = entry->answer.parts.find(part);
    if (found == entry->answer.parts.end() || found->second.count < 1 || found->second.bytes.empty())
        return 0;
    const TradeAnswer::Part& block = found->second;
    data = new char[block.bytes.size()];
    std::memcpy(data, block.bytes.data(), block.bytes.size());
    count = block.count;
    return 0;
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
    for (auto it = m_entries.begin(); it != m_entries.end();)
        it = (*it)->holds > 0 ? it + 1 : m_entries.erase(it);
}
