#pragma once

#include "include/MarketRecords.h"

#include <cstddef>
#include <cstring>
#include <string>

// Texts of the fixed-size record fields: read up to the field's end, written cut to a limit
// and zero-filled, so that no record is read or written past its field.
namespace recordtext {

// The text of a field that need not be terminated.
inline std::string Of(const char* field, std::size_t size)
{
    return std::string(field, strnlen(field, size));
}

template <std::size_t N>
std::string Of(const char (&field)[N])
{
    return Of(field, N);
}

// Writes at most maxChars characters of text into a zero-filled field of N bytes.
template <std::size_t N>
void Put(char (&field)[N], const std::string& text, std::size_t maxChars = N - 1)
{
    std::memset(field, 0, N);
    const std::size_t limit = maxChars < N ? maxChars : N;
    std::memcpy(field, text.data(), text.size() < limit ? text.size() : limit);
}

// The code key "%s%d" of a code item.
inline std::string KeyOf(const MarketCodeItem& item)
{
    return Of(item.code) + std::to_string(item.market);
}

// An item for a code that the code table does not know: all zero but market and code.
inline MarketCodeItem BareItem(int market, const std::string& code)
{
    MarketCodeItem item;
    std::memset(&item, 0, sizeof(item));
    item.market = market;
    Put(item.code, code, sizeof(item.code));
    return item;
}

} // namespace recordtext
