/*
 * Formats messages into fixed-size records for the process-wide book, and copies the book's
 * entries out as a raw block that the caller owns. The block is allocated as an array of records
 * but travels as char*, so it has to come back through the release function, which restores the
 * type before delete[]. Nothing is kept here: the stamp and the locking happen inside the book.
 */
#include "platform/log/Log.h"

#include "platform/log/CTZLogBook.h"
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// The length of text cut to at most max bytes without splitting a GBK double-byte character.
std::size_t gbkCut(const char* text, std::size_t length, std::size_t max)
{
    if (length <= max)
        return length;
    std::size_t at = 0;
    // With max 255, one ASCII byte followed by two-byte characters ends at 255, while two-byte
    // characters alone end at 254, because 254 + 2 would pass the limit.
    while (at < max) {
        const std::size_t step = static_cast<unsigned char>(text[at]) >= 0x81 ? 2 : 1;
        if (at + step > max)
            break;
        at += step;
    }
    return at;
}

} // namespace

int TZ_AddLogInfo(int writerId, int type, const char* format, ...)
{
    if (!format)
        return -1;
    char text[1024];
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (written < 0)
        return -1;
    TZ_struLog entry;
    std::memset(&entry, 0, sizeof entry);
    const std::size_t length = gbkCut(text, strnlen(text, sizeof text), sizeof entry.message - 1);
    std::memcpy(entry.message, text, length);
    entry.writerId = writerId;
    entry.type = type;
    CTZLogBook::instance().add(entry);
    return 0;
}

int TZ_GetLogInfo(char*& records, int& count, int limit)
{
    TZ_LogReleasePtr(records, true);
    count = 0;
    const std::vector<TZ_struLog> entries = CTZLogBook::instance().newest(limit);
    if (entries.empty())
        return -1;
    auto* block = new (std::nothrow) TZ_struLog[entries.size()];
    if (!block)
        return -1;
    std::memcpy(block, entries.data(), entries.size() * sizeof(TZ_struLog));
    records = reinterpret_cast<char*>(block);
    count = static_cast<int>(entries.size());
    return 0;
}

void TZ_LogReleasePtr(void*& block, bool isArray)
{
    (void)isArray;   // every block handed out is an array of entries
    delete[] static_cast<TZ_struLog*>(block);
    block = nullptr;
}
