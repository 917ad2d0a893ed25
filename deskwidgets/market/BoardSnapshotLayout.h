#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// Where the quote board finds its fields in the snapshot record of each market kind (stock
// 412 bytes, futures 324, option 296): byte offsets, read by copying, never past the record.
struct BoardSnapshotLayout
{
    int dataType;
    std::size_t size;
    int levels;               // levels per side the record holds
    std::size_t code, name;
    int marketFlag, kind;     // -1: the record has none
    std::size_t decimals;
    int leastDecimals;        // decimals below 1 count as this; 0: used unchanged
    std::size_t time, reference, last, askPrice, askVolume, bidPrice, bidVolume, totalVolume;
    int limitUp, limitDown;   // -1: from elsewhere

    static const BoardSnapshotLayout& stock();
    static const BoardSnapshotLayout& future();
    static const BoardSnapshotLayout& option();
    // The layout of a board kind (1, 2 stock, 3 futures, 4 option); null for any other.
    static const BoardSnapshotLayout* ofKind(int boardType);
    static const BoardSnapshotLayout* ofDataType(int dataType);

    template <typename T>
    static T read(const char* record, std::size_t offset)
    {
        T value;
        std::memcpy(&value, record + offset, sizeof value);
        return value;
    }
    std::uint32_t askPriceOf(const char* r, int level) const { return read<std::uint32_t>(r, askPrice + 4 * (level - 1)); }
    std::uint32_t bidPriceOf(const char* r, int level) const { return read<std::uint32_t>(r, bidPrice + 4 * (level - 1)); }
    std::int64_t askVolumeOf(const char* r, int level) const { return read<std::int64_t>(r, askVolume + 8 * (level - 1)); }
    std::int64_t bidVolumeOf(const char* r, int level) const { return read<std::int64_t>(r, bidVolume + 8 * (level - 1)); }
    int decimalsOf(const char* r) const
    {
        const int d = read<std::int32_t>(r, decimals);
        return leastDecimals > 0 && d < 1 ? leastDecimals : d;
    }
    std::string textOf(const char* r, std::size_t offset, std::size_t width) const
    {
        return std::string(r + offset, strnlen(r + offset, width));
    }
};
