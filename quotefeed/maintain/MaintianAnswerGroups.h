#pragma once

#include "platform/quotewire/MDApiDataBlock.h"
#include "platform/quotewire/MDApiRecords.h"
#include "quotefeed/MarketLog.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

// Reads the groups of a list answer and checks what they declare before anything is copied:
// the walk never reads past a group or past the records a group declares.
class MaintianAnswerGroups
{
public:
    // Largest block of records one group may declare; more is a corrupt count.
    static constexpr std::int64_t MAX_GROUP_BYTES = 64 * 1024 * 1024;

    // The groups of the answer, copied out, read once whatever block count above 0 the head
    // gives (more blocks would only repeat the same groups). None with a block count of 0, and
    // none (logged) when the layout's group distance is smaller than a group.
    template <typename Group>
    static std::vector<Group> Read(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data,
                                   const char* tag)
    {
        std::vector<Group> groups;
        if (!head || !layout || !data || head->count == 0 || layout->groupCount == 0)
            return groups;
        if (!StrideFits(layout->groupStride, sizeof(Group), tag))
            return groups;
        groups.resize(layout->groupCount);
        for (std::uint32_t i = 0; i < layout->groupCount; ++i)
            std::memcpy(&groups[i], data + static_cast<std::size_t>(i) * layout->groupStride, sizeof(Group));
        return groups;
    }

    // Whether count records of the declared size can be read as records of the fixed size:
    // the size must be the fixed one, the count not negative, the block within
    // MAX_GROUP_BYTES and its pointer set when it holds records. Logs the refusal with what
    // names the group.
    static bool RecordsFit(const char* tag, const char* what, int market, std::int64_t count,
                           std::int64_t recordSize, const void* records, std::size_t fixedSize);

    // Calls fn once for each data block of a data answer or push (a head's block count above 1
    // would only repeat them). None, logged, when the group distance is smaller than a block;
    // a block whose records cannot be walked (no stride, or more bytes than a group may
    // declare) is handed on without its records, logged.
    static void ForEachBlock(const MDAPI_AnsLayout* layout, const char* data, const char* tag,
                             const std::function<void(const MDAPI_DataBlock& block)>& fn);

private:
    static bool StrideFits(std::uint32_t stride, std::size_t groupSize, const char* tag);
};

// The lines a cache writes about a data answer: failed (with the message), ok, without data.
struct AnswerLines
{
    const char* failed;
    const char* ok;
    const char* empty;
};

// Logs the outcome of a data answer under tag; true when it carries records to walk. The
// message is formed only when the failure is logged.
template <class Message>
bool AnswerCarriesData(const char* tag, const AnswerLines& lines, const MDAPI_AnsHead* head,
                       const MDAPI_AnsLayout* layout, const char* data, Message message)
{
    if (!head)
        return false;
    if (head->result != 0) {
        MARKET_LOG(MLOG_ERROR, tag, lines.failed, message().c_str());
        return false;
    }
    MARKET_LOG(MLOG_DEBUG, tag, "%s", lines.ok);
    if (!layout || !data) {
        MARKET_LOG(MLOG_DEBUG, tag, "%s", lines.empty);
        return false;
    }
    return true;
}
