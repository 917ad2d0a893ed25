#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>

// Field copies from the market-data API's records into the library's caller records, which
// start all zero: a text keeps at most its field's width - 1 characters and never reads past
// the field it comes from.
namespace maintain {

inline void copyText(char* to, std::size_t toSize, const char* from, std::size_t fromSize)
{
    if (toSize == 0)
        return;
    const std::size_t length = ::strnlen(from, std::min(fromSize, toSize - 1));
    std::memcpy(to, from, length);
    std::memset(to + length, 0, toSize - length);
}

template <std::size_t ToSize, std::size_t FromSize>
void copyText(char (&to)[ToSize], const char (&from)[FromSize])
{
    copyText(to, ToSize, from, FromSize);
}

} // namespace maintain
