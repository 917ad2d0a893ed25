#pragma once

#include "include/MarketRecords.h"
#include "platform/quotewire/MDApiDataBlock.h"
#include "platform/quotewire/MDApiRecords.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

// What the subscribed snapshot caches share: code records and items, the subscription call
// and the walk through a data answer.
namespace snapshotfamily {

constexpr int CODE_RECORD_SIZE = sizeof(STTZ_SecurityCode);   // 136
constexpr int RETRY_INTERVAL_MS = 10000;

// A fixed text field up to its first NUL, never past its size.
std::string FieldText(const char* field, std::size_t size);

// Code text and market of the index-th caller code record (stride 136).
void ReadCode(const char* codes, int index, std::string& code, int& market);

// The item of a code that the code table lacks: zeros but for the market and the first 16
// characters of the code.
MarketCodeItem BareItem(const std::string& code, int market);

// A new[] array for count items, or null when memory runs out.
std::unique_ptr<MarketCodeItem[]> NewItems(std::size_t count);

// One MDApi_SubscribeData call with market -1 and time 0; the API's result.
int Subscribe(int service, int marketType, std::int64_t identity, int subType, int subDataType,
              const MarketCodeItem* items, int count);

// The first 254 characters of an answer's message, as the log writes them.
std::string MessageText(const char* msg, int msgLen);

// The records of a data answer, each size bytes: for each unit of the head's count, for each
// block that has records, each record at its stride; a shorter stride leaves the rest 0.
std::vector<std::vector<char>> CollectRawRecords(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout,
                                                 const char* data, std::size_t size);

// The records of a data answer: for each unit of the head's count, for each block that has
// records, each record (at its stride) copied into a Record; a shorter stride leaves the rest 0.
template <class Record>
std::vector<Record> CollectRecords(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data)
{
    std::vector<Record> records;
    for (std::uint32_t pass = 0; pass < head->count; ++pass) {
        for (std::uint32_t b = 0; b < layout->groupCount; ++b) {
            const char* blockAt = data + static_cast<std::size_t>(b) * layout->groupStride;
            MDAPI_DataBlock block;
            std::memcpy(&block, blockAt, sizeof(block));
            if (!block.records)
                continue;
            const std::size_t size = block.recordStride < sizeof(Record) ? block.recordStride : sizeof(Record);
            for (std::uint32_t r = 0; r < block.recordCount; ++r) {
                Record record;
                std::memset(&record, 0, sizeof(record));
                std::memcpy(&record, block.records + static_cast<std::size_t>(r) * block.recordStride, size);
                records.push_back(record);
            }
        }
    }
    return records;
}

} // namespace snapshotfamily
