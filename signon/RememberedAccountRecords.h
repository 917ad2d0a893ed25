#pragma once

#include <cstddef>
#include <cstdint>

// The remembered-account file "Account.data" of the data folder: a 20-byte header followed
// by its records, packed and little-endian. Texts are GBK.
#pragma pack(push, 1)

struct RecordFileHeader
{
    std::int32_t headerSize;     // 20
    std::int32_t recordSize;     // 172
    std::int32_t count;
    std::int32_t reserved;       // 0
    std::int32_t version;        // 20140124
};

struct RememberedAccountRecord
{
    char         account[39];    // at most 38 bytes, NUL-terminated
    char         branch[39];     // at most 38 bytes, NUL-terminated
    char         removed;        // '0' kept, '1' removed
    std::int32_t verifyKind;     // 48, 1 or 2
    char         reserved83[24];
    char         lastUsed;       // '0' the account of the last login, '1' any other
    std::int32_t accountType;    // 10111 .. 10114
    char         reserved112[60];
};

#pragma pack(pop)

constexpr std::int32_t RECORD_FILE_HEADER_SIZE = 20;
constexpr std::int32_t REMEMBERED_RECORD_SIZE = 172;
constexpr std::int32_t RECORD_FILE_VERSION = 20140124;

static_assert(sizeof(RecordFileHeader) == RECORD_FILE_HEADER_SIZE);
static_assert(sizeof(RememberedAccountRecord) == REMEMBERED_RECORD_SIZE);
static_assert(offsetof(RememberedAccountRecord, branch) == 39);
static_assert(offsetof(RememberedAccountRecord, removed) == 78);
static_assert(offsetof(RememberedAccountRecord, verifyKind) == 79);
static_assert(offsetof(RememberedAccountRecord, lastUsed) == 107);
static_assert(offsetof(RememberedAccountRecord, accountType) == 108);
