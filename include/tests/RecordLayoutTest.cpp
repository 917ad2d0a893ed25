/*
 * Pins the byte layout of records that are exchanged as raw memory. A table first compares sizes
 * and member offsets with hand-written numbers. The later tests then move filled records through
 * byte buffers and check single fields at literal offsets, in both directions: struct to bytes and
 * bytes to struct. Reads and writes at an offset go through the two memcpy helpers, because packed
 * fields often lie at addresses their type may not be accessed at directly.
 */
#include "include/MarketRecords.h"
#include "include/FrameRecords.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// A field read the way a receiver reads an unaligned field: by memcpy into a local.
template <typename T>
T readAt(const std::vector<char>& bytes, std::size_t at)
{
    // Dereferencing a cast pointer at an odd offset would be undefined behaviour; memcpy has no
    // alignment requirement. T must be trivially copyable, and at + sizeof(T) must stay within the
    // buffer, since nothing checks it.
    T value;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

// T decides how many bytes are overwritten, so callers name it explicitly. An int64 at 13 fills
// bytes 13 to 20 and ends just before the field at 21; a wider type than the field would spill
// into its neighbour.
template <typename T>
void writeAt(std::vector<char>& bytes, std::size_t at, T value)
{
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

struct LayoutCase
{
    const char* what;
    std::size_t actual;
    std::size_t expected;
};

// Macros are needed because offsetof takes a member name, not a value, and # turns the same tokens
// into the label shown on failure.
#define SIZE_OF(Record, bytes) LayoutCase{"sizeof " #Record, sizeof(Record), bytes}
#define FIELD(Record, member, at) LayoutCase{#Record "::" #member, offsetof(Record, member), at}

// The expected numbers are literals, so they don't move with the structs. They hold only under
// 1-byte packing: askVolume starts at 100 + 10 * 4 = 140, whereas natural alignment of its 64-bit
// elements would push it to 144 and shift the fields after it.
const LayoutCase layoutCases[] = {
    SIZE_OF(AnswerHead, 237),
    FIELD(AnswerHead, id, 8),
    FIELD(AnswerHead, requestKey, 13),
    FIELD(AnswerHead, result, 21),
    FIELD(AnswerHead, failText, 25),

    SIZE_OF(MarketRequestHead, 133),
    FIELD(MarketRequestHead, dataType, 8),
    FIELD(MarketRequestHead, codeCount, 17),
    FIELD(MarketRequestHead, recordSize, 37),
    FIELD(MarketRequestHead, replyMessage, 69),
    FIELD(MarketRequestHead, replyWindow, 73),
    FIELD(MarketRequestHead, date, 85),
    FIELD(MarketRequestHead, time, 89),
    FIELD(MarketRequestHead, value93, 93),

    SIZE_OF(MarketCodeItem, 84),
    FIELD(MarketCodeItem, code, 4),
    FIELD(MarketCodeItem, code2, 20),
    FIELD(MarketCodeItem, name, 44),
    FIELD(MarketCodeItem, kind, 76),
    FIELD(MarketCodeItem, decimals, 80),

    SIZE_OF(STTZ_SecurityCode, 136),
    FIELD(STTZ_SecurityCode, code2, 24),
    FIELD(STTZ_SecurityCode, name, 56),
    FIELD(STTZ_SecurityCode, pinyin, 88),
    FIELD(STTZ_SecurityCode, market, 120),
    FIELD(STTZ_SecurityCode, kind, 124),
    FIELD(STTZ_SecurityCode, decimals, 128),

    SIZE_OF(CTZDCMarketServerInfo, 296),
    FIELD(CTZDCMarketServerInfo, port, 128),
    FIELD(CTZDCMarketServerInfo, name, 132),
    FIELD(CTZDCMarketServerInfo, domainFlag, 280),
    FIELD(CTZDCMarketServerInfo, marketType, 284),
    FIELD(CTZDCMarketServerInfo, usingType, 288),
    FIELD(CTZDCMarketServerInfo, preConnect, 292),

    SIZE_OF(CTZDCMarketServerAccountInfo, 8),
    FIELD(CTZDCMarketServerAccountInfo, marketType, 4),

    SIZE_OF(MarketLoginAccount, 160),
    FIELD(MarketLoginAccount, userId, 64),
    FIELD(MarketLoginAccount, password, 128),

    SIZE_OF(SpeedTestRecord, 476),
    FIELD(SpeedTestRecord, delay, 296),
    FIELD(SpeedTestRecord, rating, 344),
    FIELD(SpeedTestRecord, ratingText, 348),

    SIZE_OF(Level2AuthPayload, 377),
    FIELD(Level2AuthPayload, account, 160),
    FIELD(Level2AuthPayload, deviceId, 224),
    FIELD(Level2AuthPayload, appCode2, 336),
    FIELD(Level2AuthPayload, byte369, 369),

    SIZE_OF(CTZDCM_struStockMarketData, 412),
    FIELD(CTZDCM_struStockMarketData, market, 56),
    FIELD(CTZDCM_struStockMarketData, decimals, 64),
    FIELD(CTZDCM_struStockMarketData, time, 72),
    FIELD(CTZDCM_struStockMarketData, preClose, 80),
    FIELD(CTZDCM_struStockMarketData, last, 96),
    FIELD(CTZDCM_struStockMarketData, askPrice, 100),
    FIELD(CTZDCM_struStockMarketData, askVolume, 140),
    FIELD(CTZDCM_struStockMarketData, bidPrice, 220),
    FIELD(CTZDCM_struStockMarketData, bidVolume, 260),
    FIELD(CTZDCM_struStockMarketData, totalVolume, 344),
    FIELD(CTZDCM_struStockMarketData, turnover, 352),
    FIELD(CTZDCM_struStockMarketData, limitUp, 392),
    FIELD(CTZDCM_struStockMarketData, extra2, 400),

    SIZE_OF(CTZMD_struETFRedemptionHead, 250),
    FIELD(CTZMD_struETFRedemptionHead, code, 1),
    FIELD(CTZMD_struETFRedemptionHead, market, 57),
    FIELD(CTZMD_struETFRedemptionHead, redemptionCode, 65),
    FIELD(CTZMD_struETFRedemptionHead, creationFlag, 82),
    FIELD(CTZMD_struETFRedemptionHead, unit, 92),
    FIELD(CTZMD_struETFRedemptionHead, estimateCash, 104),
    FIELD(CTZMD_struETFRedemptionHead, componentCount, 144),
    FIELD(CTZMD_struETFRedemptionHead, extra209, 209),
    FIELD(CTZMD_struETFRedemptionHead, extra218, 218),

    SIZE_OF(CTZMD_struETFRedemptionCodeList, 130),
    FIELD(CTZMD_struETFRedemptionCodeList, quantity, 56),
    FIELD(CTZMD_struETFRedemptionCodeList, cashFlag, 60),
    FIELD(CTZMD_struETFRedemptionCodeList, creationRate, 61),
    FIELD(CTZMD_struETFRedemptionCodeList, redemptionAmount, 77),
    FIELD(CTZMD_struETFRedemptionCodeList, redemptionRate, 85),
    FIELD(CTZMD_struETFRedemptionCodeList, extra94, 94),

    SIZE_OF(FunctionOpenRecord, 80),
    FIELD(FunctionOpenRecord, groupId, 8),
    FIELD(FunctionOpenRecord, windowId, 12),
    FIELD(FunctionOpenRecord, title, 16),
};

#undef SIZE_OF
#undef FIELD

TEST(RecordLayout, SizesAndOffsets)
{
    for (const auto& c : layoutCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.actual, c.expected);
    }
}

// Builds a record whose numbers vary with i, so a reader that steps by the wrong stride meets
// values of another record. i must be a single digit to keep the code at six characters, for
// example 600002 for 2.
CTZDCM_struStockMarketData snapshotOf(int i)
{
    // Zeroes the fields not set below; the whole-record memcmp later depends on their having
    // defined values.
    CTZDCM_struStockMarketData s{};
    std::snprintf(s.code, sizeof s.code, "60000%d", i);
    s.market = 1;
    s.decimals = 2;
    s.time = 93000001 + i;
    s.last = 105000u + i;
    s.askPrice[0] = 105100u + i;
    s.askVolume[9] = 0x100000000LL + i;   // above 32 bits, to catch a narrowed field
    // Index 9 is the last of the ten levels, so reading it back also checks the element width and
    // the length of the array.
    s.bidVolume[9] = 7000 + i;
    s.totalVolume = 0x7FFFFFFF00LL + i;
    s.turnover = 1234567.5 + i;
    s.limitDown = 94500u + i;
    return s;
}

// The library hands out snapshots as an array of stride 412, so every record after the
// first has its 64-bit fields off alignment; a reader steps by 412 and copies each field out.
TEST(RecordLayout, SnapshotArrayReadAtUnalignedOffsets)
{
    constexpr std::size_t stride = sizeof(CTZDCM_struStockMarketData);
    // The stride of 412 is a multiple of 4, so from offset 0 the 32-bit fields would stay aligned.
    // Starting at 1 puts the records at 1, 413 and 825 and makes those fields unaligned too.
    constexpr std::size_t start = 1;
    std::vector<char> bytes(start + 3 * stride);
    for (int i = 0; i < 3; ++i) {
        const CTZDCM_struStockMarketData s = snapshotOf(i);
        std::memcpy(bytes.data() + start + i * stride, &s, stride);
    }

    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const std::size_t at = start + i * stride;
        EXPECT_STREQ(bytes.data() + at, snapshotOf(i).code);
        EXPECT_EQ(readAt<std::int32_t>(bytes, at + 56), 1);
        EXPECT_EQ(readAt<std::int32_t>(bytes, at + 64), 2);
        EXPECT_EQ(readAt<std::int32_t>(bytes, at + 72), 93000001 + i);
        EXPECT_EQ(readAt<std::uint32_t>(bytes, at + 96), 105000u + i);
        EXPECT_EQ(readAt<std::uint32_t>(bytes, at + 100), 105100u + i);
        // Level 10 lies nine 8-byte elements into the array: 140 + 72 = 212 from the start of the
        // record.
        EXPECT_EQ(readAt<std::int64_t>(bytes, at + 140 + 9 * 8), 0x100000000LL + i);
        EXPECT_EQ(readAt<std::int64_t>(bytes, at + 260 + 9 * 8), 7000 + i);
        EXPECT_EQ(readAt<std::int64_t>(bytes, at + 344), 0x7FFFFFFF00LL + i);
        EXPECT_EQ(readAt<double>(bytes, at + 352), 1234567.5 + i);
        EXPECT_EQ(readAt<std::uint32_t>(bytes, at + 396), 94500u + i);

        CTZDCM_struStockMarketData back;
        std::memcpy(&back, bytes.data() + at, stride);
        const CTZDCM_struStockMarketData expected = snapshotOf(i);
        // Comparing raw bytes works because the packed record has no padding, and it also covers
        // the fields not read one by one above.
        EXPECT_EQ(std::memcmp(&back, &expected, stride), 0);
    }
}

// A caller fills the head as a struct; the library reads raw bytes at fixed offsets.
TEST(RecordLayout, RequestHeadBytesAsTheLibraryReadsThem)
{
    MarketRequestHead head{};
    head.size = MARKET_REQUEST_HEAD_SIZE;
    head.dataType = 1101;
    head.codeCount = 3;
    head.recordSize = sizeof(STTZ_SecurityCode);
    head.replyMessage = 1036;
    // Four different bytes, so a swapped or shifted handle can't pass.
    head.replyWindow = 0x7ABCDEF1u;

    // The extra leading byte places the head at offset 1, hence the 1 + in each read below.
    std::vector<char> bytes(1 + sizeof head);
    std::memcpy(bytes.data() + 1, &head, sizeof head);
    EXPECT_EQ(readAt<std::int32_t>(bytes, 1 + 0), 133);
    EXPECT_EQ(readAt<std::int32_t>(bytes, 1 + 8), 1101);
    EXPECT_EQ(readAt<std::int32_t>(bytes, 1 + 17), 3);
    EXPECT_EQ(readAt<std::int32_t>(bytes, 1 + 37), 136);
    EXPECT_EQ(readAt<std::int32_t>(bytes, 1 + 69), 1036);
    // Little-endian 32-bit handle at 73: nothing of it spills into the field at 77.
    EXPECT_EQ(static_cast<unsigned char>(bytes[1 + 73]), 0xF1);
    // Byte 76 is the last of the handle's four and holds its highest byte. The cast matters where
    // plain char is signed: 0xF1 would otherwise compare as -15.
    EXPECT_EQ(static_cast<unsigned char>(bytes[1 + 76]), 0x7A);
    EXPECT_EQ(readAt<std::int32_t>(bytes, 1 + 77), 0);
}

// The trade libraries write the head byte by byte; a receiver copies it into the struct.
TEST(RecordLayout, AnswerHeadFromRawBytes)
{
    // The vector starts zero-filled, so the bytes no write touches, such as 4 to 7 and 12, are
    // defined when the whole head is copied.
    std::vector<char> bytes(sizeof(AnswerHead));
    const char failText[] = "\xD7\xCA\xBD\xF0\xB2\xBB\xD7\xE3";  // GBK "资金不足"
    writeAt<std::int32_t>(bytes, 0, 237);
    writeAt<std::int32_t>(bytes, 8, 110200);
    writeAt<std::int64_t>(bytes, 13, 0x0102030405060708LL);
    writeAt<std::int32_t>(bytes, 21, -1);
    // sizeof counts the terminating NUL, so nine bytes are copied and the text can be compared as
    // a string.
    std::memcpy(bytes.data() + 25, failText, sizeof failText);

    AnswerHead head;
    std::memcpy(&head, bytes.data(), sizeof head);
    // The unary plus yields a temporary copy. EXPECT_EQ takes its arguments by reference, and a
    // reference must not be bound to an unaligned packed field.
    EXPECT_EQ(+head.size, 237);
    EXPECT_EQ(+head.id, 110200);
    EXPECT_EQ(+head.requestKey, 0x0102030405060708LL);
    EXPECT_EQ(+head.result, -1);
    EXPECT_STREQ(head.failText, failText);
}

// TZ_DCMarketETFInfo hands out one head and its components at stride 130; the rates are
// doubles at odd offsets.
TEST(RecordLayout, EtfComponentsReadAtUnalignedOffsets)
{
    constexpr std::size_t stride = sizeof(CTZMD_struETFRedemptionCodeList);
    std::vector<char> bytes(2 * stride);
    for (int i = 0; i < 2; ++i) {
        CTZMD_struETFRedemptionCodeList c{};
        std::snprintf(c.code, sizeof c.code, "00000%d", i + 1);
        c.quantity = 100 * (i + 1);
        c.cashFlag = '1';
        // 0.1 has no exact binary form, yet the exact comparison below holds: both loops compute
        // the same expression, and memcpy keeps the bits.
        c.creationRate = 0.1 + i;
        c.redemptionAmount = 2500.25 + i;
        c.redemptionRate = 0.05 + i;
        std::memcpy(bytes.data() + i * stride, &c, stride);
    }

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const std::size_t at = i * stride;
        EXPECT_EQ(readAt<std::int32_t>(bytes, at + 56), 100 * (i + 1));
        EXPECT_EQ(bytes[at + 60], '1');
        // For the second component this reads at 130 + 61 = 191.
        EXPECT_EQ(readAt<double>(bytes, at + 61), 0.1 + i);
        EXPECT_EQ(readAt<double>(bytes, at + 77), 2500.25 + i);
        EXPECT_EQ(readAt<double>(bytes, at + 85), 0.05 + i);
    }

    CTZMD_struETFRedemptionHead head{};
    head.creationFlag = 'Y';
    head.unit = 900000;
    // A negative amount shows that the sign survives the trip, and -1234.5 is exact in binary.
    head.estimateCash = -1234.5;
    head.componentCount = 2;
    std::vector<char> headBytes(sizeof head);
    std::memcpy(headBytes.data(), &head, sizeof head);
    EXPECT_EQ(headBytes[82], 'Y');
    EXPECT_EQ(readAt<std::int32_t>(headBytes, 92), 900000);
    EXPECT_EQ(readAt<double>(headBytes, 104), -1234.5);
    EXPECT_EQ(readAt<std::int32_t>(headBytes, 144), 2);
}

} // namespace
