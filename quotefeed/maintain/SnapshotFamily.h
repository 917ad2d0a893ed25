#pragma once

#include "include/MarketRecords.h"
#include "platform/quotewire/MDApiDataBlock.h"
#include "platform/quotewire/MDApiRecords.h"

#include <cstdint>
#include <cstring>
#include <functional>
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

// The first 254 characters of an answer's message, as the log writes them.
std::string MessageText(const char* msg, int msgLen);

// Calls fn once for each record of each block of a data answer that has records, with the
// record and the number of its bytes to copy (its stride, at most size). A group distance
// below the block or a block whose records do not fit is skipped with an error line under tag.
void ForEachRecord(const MDAPI_AnsLayout* layout, const char* data, std::size_t size, const char* tag,
                   const std::function<void(const char* record, std::size_t bytes)>& fn);

// Copies a pushed record of the given bytes (at most its size) into the stored record, the
// rest zero-filled: a shorter record of an older API leaves its tail empty.
template <class Record>
void StoreRecord(Record& stored, const char* at, std::size_t bytes)
{
    if (bytes < sizeof(Record))
        std::memset(&stored, 0, sizeof(Record));
    std::memcpy(&stored, at, bytes < sizeof(Record) ? bytes : sizeof(Record));
}

// The records of a data answer, each size bytes, walked once; a shorter stride leaves the rest 0.
std::vector<std::vector<char>> CollectRawRecords(const MDAPI_AnsLayout* layout, const char* data, std::size_t size,
                                                 const char* tag);

// The same, each record copied into a Record.
template <class Record>
std::vector<Record> CollectRecords(const MDAPI_AnsLayout* layout, const char* data, const char* tag)
{
    std::vector<Record> records;
    ForEachRecord(layout, data, sizeof(Record), tag, [&records](const char* at, std::size_t bytes) {
        Record record;
        std::memset(&record, 0, sizeof(record));
        std::memcpy(&record, at, bytes);
        records.push_back(record);
    });
    return records;
}

} // namespace snapshotfamily
