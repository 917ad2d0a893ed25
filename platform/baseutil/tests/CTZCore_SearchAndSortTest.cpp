/*
 * Runs the sorter over small hand-built buffers and checks the resulting bytes. Text records carry
 * their original index as a tag, so the expected lists show the key order and also whether equal
 * keys kept their places. Numeric keys are written and read back at an odd offset, and refused
 * calls are compared with a copy of the buffer taken beforehand. Key kinds and orders are passed
 * as plain numbers, so the tests also pin the enum values callers rely on.
 */
#include "platform/baseutil/CTZCore_SearchAndSort.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A position-sized record: id text at 0, a tag behind it that tells records apart.
constexpr int RECORD_SIZE = 412;
// Ids must stay shorter than this, or the tag would overwrite their end or their terminator.
constexpr int TAG_OFFSET = 200;

std::vector<char> recordsOf(const std::vector<std::string>& ids)
{
    // The zero fill supplies each id's terminator, since only the characters are copied in below.
    std::vector<char> buffer(ids.size() * RECORD_SIZE, 0);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        std::memcpy(buffer.data() + i * RECORD_SIZE, ids[i].c_str(), ids[i].size());
        const std::int32_t tag = static_cast<std::int32_t>(i);
        std::memcpy(buffer.data() + i * RECORD_SIZE + TAG_OFFSET, &tag, sizeof(tag));
    }
    return buffer;
}

// "id#tag" per record, so that a test sees both the order and which record went where.
std::vector<std::string> idsAndTags(const std::vector<char>& buffer)
{
    std::vector<std::string> out;
    for (std::size_t at = 0; at + RECORD_SIZE <= buffer.size(); at += RECORD_SIZE) {
        std::int32_t tag = 0;
        std::memcpy(&tag, buffer.data() + at + TAG_OFFSET, sizeof(tag));
        // The id is read up to its first NUL, so an empty id with tag 1 shows as "#1".
        out.push_back(std::string(buffer.data() + at) + "#" + std::to_string(tag));
    }
    return out;
}

// One sort of text ids: the input order gives the tags, and the expected entries are written as
// idsAndTags prints them.
struct TextSortCase
{
    const char* what;
    std::vector<std::string> ids;
    int order;
    std::vector<std::string> expected;
};

// In the descending case B, A, B, A carry tags 0 to 3; the B records come first as 0, 2 and the A
// records follow as 1, 3, so tags still rise within equal keys.
const TextSortCase textSortCases[] = {
    {"ids out of order", {"20261227000003", "20261227000001", "20261227000002"}, 0,
     {"20261227000001#1", "20261227000002#2", "20261227000003#0"}},
    {"equal keys keep their order", {"B", "A", "B", "A", "B"}, 0, {"A#1", "A#3", "B#0", "B#2", "B#4"}},
    {"equal keys keep their order descending", {"B", "A", "B", "A"}, 1, {"B#0", "B#2", "A#1", "A#3"}},
    {"a shorter text comes first", {"P10", "P1", "P"}, 0, {"P#2", "P1#1", "P10#0"}},
    {"empty ids first", {"X", "", "A"}, 0, {"#1", "A#2", "X#0"}},
    {"GBK bytes above ASCII sort after it", {"\xc6\xbd", "Z"}, 0, {"Z#1", "\xc6\xbd#0"}},
    {"a single record", {"only"}, 0, {"only#0"}},
    {"no records", {}, 0, {}},
};

} // namespace

TEST(CTZCore_SearchAndSort, PositionIdsAsTheCombinationModuleSortsThem)
{
    CTZCore_SearchAndSort sorter;   // one instance for every case, as the module holds one
    // Cases differ in record count, so the shared instance also shows that indexes and scratch
    // bytes left by a larger sort do not reach a smaller one.
    for (const TextSortCase& c : textSortCases) {
        SCOPED_TRACE(c.what);
        std::vector<char> buffer = recordsOf(c.ids);
        char spare = 0;
        // An empty vector may return a null pointer, and the sorter refuses null even for a count
        // of 0, so the case without records passes the address of a spare byte.
        void* records = buffer.empty() ? static_cast<void*>(&spare) : buffer.data();
        ASSERT_TRUE(sorter.TZ_qSort(records, static_cast<int>(c.ids.size()), RECORD_SIZE, 14, 0, c.order));
        EXPECT_EQ(idsAndTags(buffer), c.expected);
    }
}

TEST(CTZCore_SearchAndSort, TextKeyWithoutTerminatorEndsAtTheRecord)
{
    // 4-byte records that are all key: the comparison must not read into the next record
    std::vector<char> buffer = {'b', 'b', 'b', 'b', 'a', 'a', 'a', 'a'};
    CTZCore_SearchAndSort sorter;
    // With offset 0 and 4-byte records the text limit is 4, so each key is compared as exactly
    // four letters.
    ASSERT_TRUE(sorter.TZ_qSort(buffer.data(), 2, 4, 14, 0, 0));
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), "aaaabbbb");
}

TEST(CTZCore_SearchAndSort, NumericKeysAtAnOffset)
{
    struct Case
    {
        int kind;
        std::vector<double> values;   // written as the kind's type at offset 3
        int order;
        std::vector<double> expected;
    };
    // The values are stored as doubles but are all exact in their target type. 4000000000 is above
    // the int32 maximum: read as signed it would be negative and sort first, so its last place
    // shows an unsigned comparison.
    const Case cases[] = {
        {5, {3, -1, 2}, 0, {-1, 2, 3}},
        {7, {5e12, -7, 0}, 1, {5e12, 0, -7}},
        {12, {2.5, -0.5, 1.25}, 0, {-0.5, 1.25, 2.5}},
        {10, {150000, 93000, 103015}, 0, {93000, 103015, 150000}},
        {6, {4000000000.0, 1, 2}, 0, {1, 2, 4000000000.0}},
    };
    CTZCore_SearchAndSort sorter;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        constexpr int size = 16;
        // Offset 3 plus the widest key of 8 bytes ends at byte 11 of 16, so every kind fits, and
        // the odd offset exercises unaligned keys.
        std::vector<char> buffer(c.values.size() * size, 0);
        auto write = [&](std::size_t i, double v) {
            char* at = buffer.data() + i * size + 3;
            if (c.kind == 5 || c.kind == 10) { std::int32_t x = static_cast<std::int32_t>(v); std::memcpy(at, &x, 4); }
            if (c.kind == 6) { std::uint32_t x = static_cast<std::uint32_t>(v); std::memcpy(at, &x, 4); }
            if (c.kind == 7) { std::int64_t x = static_cast<std::int64_t>(v); std::memcpy(at, &x, 8); }
            if (c.kind == 12) std::memcpy(at, &v, 8);
        };
        // Reads the key back as the type it was written in; kind 12 is what remains after the
        // integer branches.
        auto read = [&](std::size_t i) -> double {
            const char* at = buffer.data() + i * size + 3;
            if (c.kind == 5 || c.kind == 10) { std::int32_t x; std::memcpy(&x, at, 4); return x; }
            if (c.kind == 6) { std::uint32_t x; std::memcpy(&x, at, 4); return x; }
            if (c.kind == 7) { std::int64_t x; std::memcpy(&x, at, 8); return static_cast<double>(x); }
            double x; std::memcpy(&x, at, 8); return x;
        };
        for (std::size_t i = 0; i < c.values.size(); ++i)
            write(i, c.values[i]);
        ASSERT_TRUE(sorter.TZ_qSort(buffer.data(), static_cast<int>(c.values.size()), size, c.kind, 3, c.order));
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(read(i), c.expected[i]) << i;
    }
}

TEST(CTZCore_SearchAndSort, RefusedArgumentsLeaveTheBufferAlone)
{
    struct Case
    {
        const char* what;
        bool nullBuffer;
        int count;
        int recordSize;
        int kind;
        int offset;
        int order;
    };
    // Each row breaks one rule and keeps the other arguments valid. The text key at offset 8 fails
    // because even an empty text needs one byte, which makes 7 the last offset allowed in an
    // 8-byte record.
    const Case cases[] = {
        {"a null buffer", true, 3, 8, 14, 0, 0},
        {"a null buffer without records", true, 0, 8, 14, 0, 0},
        {"a negative count", false, -1, 8, 14, 0, 0},
        {"a record size of 0", false, 3, 0, 14, 0, 0},
        {"an int64 key past the record", false, 3, 8, 7, 4, 0},
        {"a negative key offset", false, 3, 8, 5, -1, 0},
        {"a text key at the record's end", false, 3, 8, 14, 8, 0},
        {"an unknown key kind", false, 3, 8, 99, 0, 0},
        {"an unknown order", false, 3, 8, 14, 0, 2},
    };
    CTZCore_SearchAndSort sorter;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Three 8-byte records in the order c, b, a: an ascending sort that went ahead by mistake
        // would change the buffer and be noticed.
        std::vector<char> buffer = {'c', 0, 0, 0, 0, 0, 0, 0, 'b', 0, 0, 0, 0, 0, 0, 0, 'a', 0, 0, 0, 0, 0, 0, 0};
        const std::vector<char> before = buffer;
        EXPECT_FALSE(sorter.TZ_qSort(c.nullBuffer ? nullptr : buffer.data(), c.count, c.recordSize, c.kind, c.offset,
                                     c.order));
        EXPECT_EQ(buffer, before);
    }
}

TEST(CTZCore_SearchAndSort, TextKindsWithoutCaseAndByValue)
{
    CTZCore_SearchAndSort sorter;
    std::vector<char> words = recordsOf({"beta", "Alpha", "alpha", "Gamma"});
    ASSERT_TRUE(sorter.TZ_qSort(words.data(), 4, RECORD_SIZE, 13, 0, 0));
    // "Alpha" and "alpha" are equal without case and keep their input order, tags 1 and 2. A plain
    // byte comparison would put "Gamma" ahead of "alpha".
    EXPECT_EQ(idsAndTags(words), (std::vector<std::string>{"Alpha#1", "alpha#2", "beta#0", "Gamma#3"}));

    std::vector<char> numbers = recordsOf({"10", "9", "100", "-2"});
    ASSERT_TRUE(sorter.TZ_qSort(numbers.data(), 4, RECORD_SIZE, 15, 0, 0));
    // Byte order would give -2, 10, 100, 9; comparing by value puts 9 before 10.
    EXPECT_EQ(idsAndTags(numbers), (std::vector<std::string>{"-2#3", "9#1", "10#0", "100#2"}));
}
