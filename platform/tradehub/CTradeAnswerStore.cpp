#include "platform/tradehub/CTradeAnswerStore.h"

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
    auto entry = std::make_unique<Entry>();
    entry->serverId = serverId;
    entry->functionId = functionId;
    entry->requestKey = requestKey;
    entry->head = makeHead(functionId, requestKey, answer);
    entry->answer = std::move(answer);
    const AnswerHead* head = &entry->head;
    std::lock_guard<std::mutex> lock(m_lock);
    m_entries.push_back(std::move(entry));
    while (m_entries.size() > m_capacity)
        m_entries.pop_front();
    return head;
}

const CTradeAnswerStore::Entry* CTradeAnswerStore::find(int serverId, const CTZTradeAccount& account, int functionId,
                                                        std::int64_t requestKey) const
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
    std::lock_guard<std::mutex> lock(m_lock);
    const Entry* entry = find(serverId, account, functionId, requestKey);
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

void CTradeAnswerStore::clear()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_entries.clear();
}
