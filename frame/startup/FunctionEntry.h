#pragma once

#include <cstdint>

// One function of the menu file "Function.xml".
struct FunctionEntry
{
    std::int32_t ID = 0;   // 0 when the file gives none
    char Name[128] = {};   // GBK, always terminated within the field
};
