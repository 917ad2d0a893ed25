/*
 * Gathers fixed-size groups and variable-length record blocks, then writes both into one
 * zero-filled buffer. Blocks stay in their own list until pack, because m_groups may reallocate
 * while groups are still being added.
 */
#include "platform/quotewire/AnswerPacker.h"

namespace quotewire {

namespace {

// Rounds up to a multiple of 8: 13 gives 20, masked to 16, while 0 and 16 stay as they are.
std::size_t aligned(std::size_t size)
{
    return (size + 7) & ~static_cast<std::size_t>(7);
}

} // namespace

std::size_t AnswerPacker::addGroup(const void* group)
{
    const std::size_t at = m_groups.size();
    m_groups.resize(at + m_groupSize);
    std::memcpy(m_groups.data() + at, group, m_groupSize);
    return at / m_groupSize;
}

void AnswerPacker::attach(std::size_t group, std::size_t pointerOffset, std::vector<char> block)
{
    m_blocks.push_back(Attachment{group, pointerOffset, std::move(block)});
}

MDAPI_AnsLayout AnswerPacker::layout() const
{
    // A group size of zero reports no groups instead of dividing by zero.
    const std::size_t count = m_groupSize == 0 ? 0 : m_groups.size() / m_groupSize;
    return MDAPI_AnsLayout{static_cast<std::uint32_t>(count), static_cast<std::uint32_t>(m_groupSize)};
}

std::vector<char> AnswerPacker::pack() const
{
    std::size_t total = aligned(m_groups.size());
    for (const Attachment& attachment : m_blocks)
        total += aligned(attachment.block.size());
    std::vector<char> buffer(total, 0);
    if (!m_groups.empty())
        std::memcpy(buffer.data(), m_groups.data(), m_groups.size());

    std::size_t at = aligned(m_groups.size());
    for (const Attachment& attachment : m_blocks) {
        const char* records = nullptr;
        if (!attachment.block.empty()) {
            std::memcpy(buffer.data() + at, attachment.block.data(), attachment.block.size());
            records = buffer.data() + at;
            at += aligned(attachment.block.size());
        }
        const std::size_t field = attachment.group * m_groupSize + attachment.pointerOffset;
        // A pointer field that would reach past the groups is skipped, so it cannot overwrite the
        // blocks behind them.
        if (field + sizeof(records) <= m_groups.size())
            std::memcpy(buffer.data() + field, &records, sizeof(records));
    }
    return buffer;
}

} // namespace quotewire
