#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// What a module passes by pointer with WM_FRAME_OPEN_FUNCTION and WM_FRAME_SET_TITLE. The
// writer owns it; the frame reads it only during the call.
struct FunctionOpenRecord
{
    std::int64_t instance;   // the module's count of open instances plus one for a new one
    std::int32_t groupId;    // 10000, 20000, ... 60000
    std::int32_t windowId;
    char         title[64];  // GBK, NUL-terminated within the 64 bytes
};
#pragma pack(pop)

static_assert(sizeof(FunctionOpenRecord) == 80);
static_assert(offsetof(FunctionOpenRecord, groupId) == 8);
static_assert(offsetof(FunctionOpenRecord, windowId) == 12);
static_assert(offsetof(FunctionOpenRecord, title) == 16);
