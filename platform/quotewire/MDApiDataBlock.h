#pragma once

#include "platform/quotewire/MDApiRecords.h"

#include <cstddef>
#include <cstdint>

// One block of a data answer or push: the records of one request or one exchange batch. The
// layout of the answer gives the number of blocks and their stride; a block gives its records'
// count and stride. The API's own record with pointers, so natural 64-bit layout.
struct MDAPI_DataBlock
{
    std::int32_t           reserved0;
    std::int32_t           reserved4;
    std::int64_t           requestId;      // the request answered; 0 in pushes
    const MDAPI_CodeEntry* noDataCodes;    // requested codes without data, or null
    std::int32_t           noDataCount;
    std::uint32_t          recordCount;
    std::uint32_t          recordStride;
    const char*            records;        // recordCount records, recordStride apart
};

// The name the caches use for the same record.
using ApiDataBlock = MDAPI_DataBlock;

static_assert(offsetof(MDAPI_DataBlock, requestId) == 8);
static_assert(offsetof(MDAPI_DataBlock, noDataCodes) == 16);
static_assert(offsetof(MDAPI_DataBlock, noDataCount) == 24);
static_assert(offsetof(MDAPI_DataBlock, recordCount) == 28);
static_assert(offsetof(MDAPI_DataBlock, recordStride) == 32);
static_assert(offsetof(MDAPI_DataBlock, records) == 40);
static_assert(sizeof(MDAPI_DataBlock) == 48);
