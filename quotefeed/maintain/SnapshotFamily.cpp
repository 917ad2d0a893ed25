/*
 * Reads fixed-size records out of raw byte buffers, for callers' code lists and for pushed data
 * answers. Text fields and messages are cut to a known length before they become strings, so they
 * need no terminating NUL. Both record walks go through ForEachRecord, which limits the bytes
 * given to the callback; the collecting walk builds its zero-padded copies on top of it. The
 * functions share no state.
 */
#include "quotefeed/maintain/SnapshotFamily.h"

#include "quotefeed/MarketLog.h"
#include "quotefeed/maintain/MaintianAnswerGroups.h"

#include <algorithm>

namespace snapshotfamily {

std::string FieldText(const char* field, std::size_t size)
{
    if (!field)
        return std::string();
    return std::string(field, strnlen(field, size));
}

void ReadCode(const char* codes, int index, std::string& code, int& market)
{
    // Copying into a local record puts no alignment demand on the caller's buffer. The index must
    // lie within that buffer: index 2 starts at byte 272.
    STTZ_SecurityCode record;
    std::memcpy(&record, codes + static_cast<std::size_t>(index) * CODE_RECORD_SIZE, sizeof(record));
    code = FieldText(record.code, sizeof(record.code));
    market = record.market;
}

std::string MessageText(const char* msg, int msgLen)
{
    if (!msg || msgLen <= 0)
        return std::string();
    // The length is passed on, so msg is read for at most 254 bytes: a length of 300 gives 254, a
    // length of 20 gives 20.
    return MarketLog::Text(std::string(msg, std::min(msgLen, 254)).c_str());
}

void ForEachRecord(const MDAPI_AnsLayout* layout, const char* data, std::size_t size, const char* tag,
                   const std::function<void(const char* record, std::size_t bytes)>& fn)
{
    MaintianAnswerGroups::ForEachBlock(layout, data, tag, [&](const MDAPI_DataBlock& block) {
        if (!block.records)
            return;
        // The copy length and the step differ: with size 88, a stride of 96 copies 88 bytes and
        // still steps by 96, while a stride of 80 copies only 80.
        const std::size_t bytes = block.recordStride < size ? block.recordStride : size;
        for (std::uint32_t r = 0; r < block.recordCount; ++r)
            fn(block.records + static_cast<std::size_t>(r) * block.recordStride, bytes);
    });
}

std::vector<std::vector<char>> CollectRawRecords(const MDAPI_AnsLayout* layout, const char* data, std::size_t size,
                                                 const char* tag)
{
    std::vector<std::vector<char>> records;
    ForEachRecord(layout, data, size, tag, [&records, size](const char* at, std::size_t bytes) {
        std::vector<char> record(size, 0);
        std::memcpy(record.data(), at, bytes);
        records.push_back(std::move(record));
    });
    return records;
}

} // namespace snapshotfamily
