#pragma once

#include "platform/quotewire/MDApiRecords.h"

#include <cstddef>
#include <cstring>
#include <vector>

namespace quotewire {

// Lays one list answer out in one buffer: the groups one behind the other at the group size,
// then the record blocks, each on an 8-byte boundary, with the groups' pointers set to their
// blocks. The pointers point into the buffer itself, so the buffer must be moved, never
// copied, until the answer has been delivered.
class AnswerPacker
{
public:
    explicit AnswerPacker(std::size_t groupSize) : m_groupSize(groupSize) {}

    // Appends a group of the group size; returns its index.
    std::size_t addGroup(const void* group);
    // Points the pointer field at pointerOffset of a group at a block of records; an empty
    // block leaves the pointer null.
    void attach(std::size_t group, std::size_t pointerOffset, std::vector<char> block);

    MDAPI_AnsLayout layout() const;
    std::vector<char> pack() const;

    // Appends one record to a block.
    template <typename Record>
    static void append(std::vector<char>& block, const Record& record)
    {
        const std::size_t at = block.size();
        block.resize(at + sizeof(Record));
        std::memcpy(block.data() + at, &record, sizeof(Record));
    }

private:
    struct Attachment
    {
        std::size_t group;
        std::size_t pointerOffset;
        std::vector<char> block;
    };

    std::size_t m_groupSize;
    std::vector<char> m_groups;
    std::vector<Attachment> m_blocks;
};

} // namespace quotewire
