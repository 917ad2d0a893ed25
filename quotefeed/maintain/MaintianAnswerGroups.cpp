/*
 * Guards the walk over an answer's groups by testing the declared sizes before the memory behind
 * them is used. A group distance that is too small rejects the whole answer, while bad record
 * figures cost only the one group its records.
 */
#include "quotefeed/maintain/MaintianAnswerGroups.h"

#include "quotefeed/MarketLog.h"

bool MaintianAnswerGroups::StrideFits(std::uint32_t stride, std::size_t groupSize, const char* tag)
{
    // A larger distance is accepted: the walk steps by the declared stride and copies only the
    // part it knows.
    if (stride >= groupSize)
        return true;
    MARKET_LOG(MLOG_ERROR, tag, "应答分组间距[%u]小于分组大小[%u]，丢弃应答", stride,
               static_cast<unsigned>(groupSize));
    return false;
}

bool MaintianAnswerGroups::RecordsFit(const char* tag, const char* what, int market, std::int64_t count,
                                      std::int64_t recordSize, const void* records, std::size_t fixedSize)
{
    const char* why = nullptr;
    // The order matters: an empty group passes whatever its size or pointer, and the size is
    // matched before it serves as divisor. Dividing also avoids an overflowing product; with
    // 100-byte records the limit is 67108864 / 100 = 671088.
    if (count < 0)
        why = "记录个数无效";
    else if (count == 0)
        return true;
    else if (recordSize != static_cast<std::int64_t>(fixedSize))
        why = "记录大小不符";
    else if (count > MAX_GROUP_BYTES / recordSize)
        why = "记录个数超出范围";
    else if (!records)
        why = "记录指针为空";
    if (!why)
        return true;
    MARKET_LOG(MLOG_ERROR, tag, "%s应答分组被跳过：eMarketType = %d, %s, count=%lld, size=%lld, 应为%u", what, market,
               why, static_cast<long long>(count), static_cast<long long>(recordSize),
               static_cast<unsigned>(fixedSize));
    return false;
}

void MaintianAnswerGroups::ForEachBlock(const MDAPI_AnsLayout* layout, const char* data, const char* tag,
                                        const std::function<void(const MDAPI_DataBlock& block)>& fn)
{
    if (!layout || !data || layout->groupCount == 0)
        return;
    if (!StrideFits(layout->groupStride, sizeof(MDAPI_DataBlock), tag))
        return;
    for (std::uint32_t g = 0; g < layout->groupCount; ++g) {
        MDAPI_DataBlock block;
        std::memcpy(&block, data + static_cast<std::size_t>(g) * layout->groupStride, sizeof(block));
        if (block.records && block.recordCount > 0) {
            // For example, 70000 records of 1000 bytes make 70000000, above the limit of 67108864,
            // so the block loses its records.
            const std::int64_t bytes = static_cast<std::int64_t>(block.recordCount) * block.recordStride;
            if (block.recordStride == 0 || bytes > MAX_GROUP_BYTES) {
                MARKET_LOG(MLOG_ERROR, tag, "应答分组记录不符：count=%u, stride=%u，跳过其记录", block.recordCount,
                           block.recordStride);
                // Only the local copy changes. The block still reaches fn, so its request id and
                // no-data codes are not lost, and fn must check records itself.
                block.records = nullptr;
                block.recordCount = 0;
            }
        }
        fn(block);
    }
}
