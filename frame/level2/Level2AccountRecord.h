#pragma once

#include "include/MarketRecords.h"
#include <cstddef>

#pragma pack(push, 1)
// The member account of the Level2 switch as the record file "RecordAccount.data" keeps it.
// The payload goes unchanged with every entitlement request and with every read of its result.
struct Level2AccountRecord
{
    char              reserved[16];   // zero
    Level2AuthPayload payload;        // phone at payload byte 32: empty when no account is saved
};
#pragma pack(pop)

static_assert(sizeof(Level2AccountRecord) == 393);
static_assert(offsetof(Level2AccountRecord, payload) == 16);
