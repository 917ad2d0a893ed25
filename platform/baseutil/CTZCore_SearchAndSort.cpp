/*
 * Sorts packed records by one key without moving a record during the comparisons. TZ_qSort checks
 * its arguments, sorts a list of record indexes with a comparator that reads keys straight from
 * the caller's buffer, then gathers the records in that order into scratch space and copies them
 * back. The helpers choose the key's width and its comparison from the key kind, and each
 * comparison yields -1, 0 or 1. A new key kind needs a case in both keySize and compareKeys.
 */
#include "platform/baseutil/CTZCore_SearchAndSort.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Gives the fewest bytes a key of this kind occupies; 0 marks an unknown kind, which TZ_qSort
// refuses before compareKeys can see it.
int keySize(int keyKind)
{
    switch (keyKind) {
    case CTZCore_SearchAndSort::KEY_INT8:
    case CTZCore_SearchAndSort::KEY_UINT8:
    case CTZCore_SearchAndSort::KEY_CHAR:
        return 1;
    case CTZCore_SearchAndSort::KEY_INT16:
    case CTZCore_SearchAndSort::KEY_UINT16:
        return 2;
    case CTZCore_SearchAndSort::KEY_INT32:
    case CTZCore_SearchAndSort::KEY_UINT32:
    case CTZCore_SearchAndSort::KEY_TIME:
    case CTZCore_SearchAndSort::KEY_FLOAT:
        return 4;
    case CTZCore_SearchAndSort::KEY_INT64:
    case CTZCore_SearchAndSort::KEY_UINT64:
    case CTZCore_SearchAndSort::KEY_DOUBLE:
        return 8;
    case CTZCore_SearchAndSort::KEY_TEXT_NOCASE:
    case CTZCore_SearchAndSort::KEY_TEXT:
    case CTZCore_SearchAndSort::KEY_TEXT_NUMBER:
        return 1;   // a text key needs at least its terminator's place
    default:
        return 0;
    }
}

template <typename Value>
int compareValues(const char* a, const char* b)
{
    // Keys may lie at any byte offset, so they are copied into aligned variables instead of being
    // read through a cast pointer.
    Value x;
    Value y;
    std::memcpy(&x, a, sizeof(x));
    std::memcpy(&y, b, sizeof(y));
    return x < y ? -1 : (y < x ? 1 : 0);
}

// A text key ends at its NUL or at the end of the record, whichever comes first.
std::size_t textLength(const char* key, int room)
{
    const void* end = std::memchr(key, 0, static_cast<std::size_t>(room));
    return end ? static_cast<std::size_t>(static_cast<const char*>(end) - key) : static_cast<std::size_t>(room);
}

int compareTexts(const char* a, const char* b, int room, bool ignoreCase)
{
    const std::size_t lengthA = textLength(a, room);
    const std::size_t lengthB = textLength(b, room);
    const std::size_t common = std::min(lengthA, lengthB);
    for (std::size_t i = 0; i < common; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        // Folding needs both bytes to be ASCII; if only one is, it is the smaller either way, so
        // the order does not change.
        if (ignoreCase && x < 0x80 && y < 0x80) {
            x = static_cast<unsigned char>(std::tolower(x));
            y = static_cast<unsigned char>(std::tolower(y));
        }
        if (x != y)
            return x < y ? -1 : 1;
    }
    // The shared part is equal here, so the shorter text goes first: "P1" before "P10".
    return lengthA == lengthB ? 0 : (lengthA < lengthB ? -1 : 1);
}

int compareNumberTexts(const char* a, const char* b, int room)
{
    // The copy supplies the terminator strtod needs when the text fills the record; text that does
    // not start with a number counts as 0.
    const double x = std::strtod(std::string(a, textLength(a, room)).c_str(), nullptr);
    const double y = std::strtod(std::string(b, textLength(b, room)).c_str(), nullptr);
    return x < y ? -1 : (y < x ? 1 : 0);
}

int compareKeys(int keyKind, const char* a, const char* b, int room)
{
    switch (keyKind) {
    case CTZCore_SearchAndSort::KEY_INT8: return compareValues<std::int8_t>(a, b);
    case CTZCore_SearchAndSort::KEY_UINT8:
    case CTZCore_SearchAndSort::KEY_CHAR: return compareValues<std::uint8_t>(a, b);
    case CTZCore_SearchAndSort::KEY_INT16: return compareValues<std::int16_t>(a, b);
    case CTZCore_SearchAndSort::KEY_UINT16: return compareValues<std::uint16_t>(a, b);
    case CTZCore_SearchAndSort::KEY_INT32:
    case CTZCore_SearchAndSort::KEY_TIME: return compareValues<std::int32_t>(a, b);
    case CTZCore_SearchAndSort::KEY_UINT32: return compareValues<std::uint32_t>(a, b);
    case CTZCore_SearchAndSort::KEY_INT64: return compareValues<std::int64_t>(a, b);
    case CTZCore_SearchAndSort::KEY_UINT64: return compareValues<std::uint64_t>(a, b);
    case CTZCore_SearchAndSort::KEY_FLOAT: return compareValues<float>(a, b);
    case CTZCore_SearchAndSort::KEY_DOUBLE: return compareValues<double>(a, b);
    case CTZCore_SearchAndSort::KEY_TEXT_NOCASE: return compareTexts(a, b, room, true);
    case CTZCore_SearchAndSort::KEY_TEXT: return compareTexts(a, b, room, false);
    case CTZCore_SearchAndSort::KEY_TEXT_NUMBER: return compareNumberTexts(a, b, room);
    default: return 0;
    }
}

} // namespace

bool CTZCore_SearchAndSort::TZ_qSort(void* buffer, int count, int recordSize, int keyKind, int keyOffset, int order)
{
    const int size = keySize(keyKind);
    // Subtracting the key size from recordSize avoids the overflow that keyOffset + size could
    // cause. An 8-byte key at offset 4 of an 8-byte record gives 4 > 0 and is refused.
    if (!buffer || count < 0 || recordSize <= 0 || size == 0 || keyOffset < 0 || keyOffset > recordSize - size)
        return false;
    if (order != ORDER_ASCENDING && order != ORDER_DESCENDING)
        return false;
    if (count < 2)
        return true;

    char* records = static_cast<char*>(buffer);
    const std::size_t stride = static_cast<std::size_t>(recordSize);
    // Bytes from the key to the end of its record, the limit for text keys that have no
    // terminator.
    const int room = recordSize - keyOffset;
    m_order.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        m_order[static_cast<std::size_t>(i)] = i;
    std::stable_sort(m_order.begin(), m_order.end(), [&](int x, int y) {
        const int result = compareKeys(keyKind, records + x * stride + keyOffset, records + y * stride + keyOffset, room);
        // Descending tests for a greater key rather than reversing an ascending result, which
        // would also reverse records with equal keys.
        return order == ORDER_ASCENDING ? result < 0 : result > 0;
    });

    const std::size_t total = stride * static_cast<std::size_t>(count);
    m_scratch.resize(total);
    // Gathering needs a second buffer: with the order 1, 2, 0, writing record 1 over record 0 in
    // place would lose record 0 before its turn.
    for (std::size_t i = 0; i < m_order.size(); ++i)
        std::memcpy(m_scratch.data() + i * stride, records + static_cast<std::size_t>(m_order[i]) * stride, stride);
    std::memcpy(records, m_scratch.data(), total);
    return true;
}
