/*
 * Feeds hand-made answers to a fresh object of each streaming cache, with counts, strides or group
 * distances that do not fit the data behind them. A list of named factories drives the tests, so a
 * failure tells which cache it came from. The answers go straight into OnRspData, with no server
 * or window between. A test passes when the calls return, in two of the three tests within two
 * seconds; what the cache holds afterwards is not looked at.
 */
#include "platform/quotewire/MDApiDataBlock.h"
#include "quotefeed/maintain/CMaintianAB50Data.h"
#include "quotefeed/maintain/CMaintianETFArbMonitor.h"
#include "quotefeed/maintain/CMaintianFutTickTrans.h"
#include "quotefeed/maintain/CMaintianFutureMin.h"
#include "quotefeed/maintain/CMaintianFutureSnapShot.h"
#include "quotefeed/maintain/CMaintianHKStkTickTrans.h"
#include "quotefeed/maintain/CMaintianHKStockMin.h"
#include "quotefeed/maintain/CMaintianHKStockSnapShot.h"
#include "quotefeed/maintain/CMaintianIndexMin.h"
#include "quotefeed/maintain/CMaintianIndexSnapShot.h"
#include "quotefeed/maintain/CMaintianIndexTickTrans.h"
#include "quotefeed/maintain/CMaintianLevel2StkSnapShot.h"
#include "quotefeed/maintain/CMaintianOptTickTrans.h"
#include "quotefeed/maintain/CMaintianOptionIndicator.h"
#include "quotefeed/maintain/CMaintianOptionMin.h"
#include "quotefeed/maintain/CMaintianOptionSnapShot.h"
#include "quotefeed/maintain/CMaintianStkOrderData.h"
#include "quotefeed/maintain/CMaintianStkSnapShot.h"
#include "quotefeed/maintain/CMaintianStkTickTrans.h"
#include "quotefeed/maintain/CMaintianStkTrans.h"
#include "quotefeed/maintain/CMaintianStockMin.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The answer walkers of every streaming cache, fed with the inputs that fuzzing found: a group
// distance below the block, a head block count of 0xFFFFFFFF, records that cannot be walked.
namespace {

struct CacheCase
{
    const char* name;
    // A factory and not an object, since every input needs a cache that has seen no earlier
    // answer.
    std::function<std::unique_ptr<CTZ_MarketMaintian>()> make;
};

template <class Cache>
CacheCase Case(const char* name)
{
    return {name, [] { return std::unique_ptr<CTZ_MarketMaintian>(new Cache()); }};
}

std::vector<CacheCase> StreamingCaches()
{
    return {
        Case<CMaintianStkSnapShot>("stock snapshot"),
        Case<CMaintianLevel2StkSnapShot>("Level2 snapshot"),
        Case<CMaintianIndexSnapShot>("index snapshot"),
        Case<CMaintianOptionSnapShot>("option snapshot"),
        Case<CMaintianOptionIndicator>("option indicator"),
        Case<CMaintianHKStockSnapShot>("Hong Kong snapshot"),
        Case<CMaintianFutureSnapShot>("futures snapshot"),
        Case<CMaintianAB50Data>("order queue"),
        Case<CMaintianETFArbMonitor>("ETF monitor"),
        Case<CMaintianFutTickTrans>("futures ticks"),
        Case<CMaintianHKStkTickTrans>("Hong Kong ticks"),
        Case<CMaintianIndexTickTrans>("index ticks"),
        Case<CMaintianOptTickTrans>("option ticks"),
        Case<CMaintianStkOrderData>("order by order"),
        Case<CMaintianStkTickTrans>("stock ticks"),
        Case<CMaintianStkTrans>("trade by trade"),
        Case<CMaintianStockMin>("stock minutes"),
        Case<CMaintianIndexMin>("index minutes"),
        Case<CMaintianFutureMin>("futures minutes"),
        Case<CMaintianOptionMin>("option minutes"),
        Case<CMaintianHKStockMin>("Hong Kong minutes"),
    };
}

// Zeroes the whole head first, so the fields other than the count hold 0 and not leftover stack
// bytes.
MDAPI_AnsHead Head(std::uint32_t count)
{
    MDAPI_AnsHead head;
    std::memset(&head, 0, sizeof(head));
    head.count = count;
    return head;
}

// One block of records of 512 bytes (room for the largest record of any cache), each with a
// code at 4 and the market 1 at 0, as the series records and most snapshots lay them out.
struct OneBlock
{
    std::vector<char> records;
    MDAPI_DataBlock block;

    // The buffer takes count times stride bytes and 512 more: one record at stride 512 gives 1024
    // bytes, and no record still gives 512, so the block points at real memory either way. A
    // stride of 0 counts as 1 for the size, and the loop then writes no record.
    OneBlock(std::uint32_t count, std::uint32_t stride)
        : records(static_cast<std::size_t>(count) * (stride > 0 ? stride : 1) + 512, 0)
    {
        std::memset(&block, 0, sizeof(block));
        block.recordCount = count;
        block.recordStride = stride;
        // The block points into the vector of this same object, so a copied OneBlock would still
        // refer to the buffer of the first one.
        block.records = records.data();
        for (std::uint32_t i = 0; stride > 0 && i < count; ++i) {
            char* at = records.data() + static_cast<std::size_t>(i) * stride;
            const std::int32_t market = 1;
            std::memcpy(at, &market, sizeof(market));
            // Six characters without a terminating zero; the zeroed buffer supplies it.
            std::memcpy(at + 4, "600000", 6);
        }
    }
};

// The steady clock does not jump when the system time is set, so the result is the length of the
// run alone.
double SecondsOf(const std::function<void()>& run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

TEST(AnswerWalk, AGroupDistanceBelowTheBlockIsSkipped)
{
    // The fuzzer's case: a 10-byte answer whose layout puts its groups 8 bytes apart.
    for (const CacheCase& c : StreamingCaches()) {
        SCOPED_TRACE(c.name);
        auto cache = c.make();
        const MDAPI_AnsHead head = Head(1);
        const MDAPI_AnsLayout layout{1, 8};
        // A heap array of exactly ten zeroed bytes, so a memory checker can notice a read past the
        // tenth.
        std::unique_ptr<char[]> data(new char[10]());
        cache->OnRspData(&head, &layout, data.get(), nullptr, 0);
        // Three groups 8 bytes apart would start at 0, 8 and 16, the last one already outside the
        // ten bytes.
        const MDAPI_AnsLayout many{3, 8};
        cache->OnRspData(&head, &many, data.get(), nullptr, 0);
    }
}

TEST(AnswerWalk, AHeadCountOfAllBitsIsWalkedOnce)
{
    // 0xFFFFFFFF passes over one record (or none) took gigabytes or minutes.
    for (const CacheCase& c : StreamingCaches()) {
        // The turn without records has nothing to read, so time lost there could only go into the
        // passes themselves.
        for (std::uint32_t records : {1u, 0u}) {
            SCOPED_TRACE(std::string(c.name) + (records ? ", one record" : ", no record"));
            auto cache = c.make();
            OneBlock one(records, 512);
            const MDAPI_AnsHead head = Head(0xFFFFFFFFu);
            // One group, spaced by exactly one block: the layout fits, and only the head count is
            // out of line.
            const MDAPI_AnsLayout layout{1, sizeof(MDAPI_DataBlock)};
            const double seconds = SecondsOf(
                [&] { cache->OnRspData(&head, &layout, reinterpret_cast<const char*>(&one.block), nullptr, 0); });
            EXPECT_LT(seconds, 2.0);
        }
    }
}

TEST(AnswerWalk, RecordsThatCannotBeWalkedAreSkipped)
{
    struct Bad
    {
        const char* what;
        std::uint32_t count;
        std::uint32_t stride;
    };
    // A stride of 0 would read one record count times; a count near 2^32 of a wide stride
    // would run far past any answer.
    const Bad cases[] = {{"no stride", 1000000, 0}, {"beyond any group", 0xFFFFFFF0u, 4096}};
    for (const CacheCase& c : StreamingCaches()) {
        for (const Bad& bad : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + bad.what);
            auto cache = c.make();
            // Both cases share these 4096 zeroed bytes. The wide stride fits one record into them,
            // while 0xFFFFFFF0 records of 4096 bytes would span about 16 TiB.
            std::vector<char> records(4096, 0);
            MDAPI_DataBlock block;
            std::memset(&block, 0, sizeof(block));
            block.recordCount = bad.count;
            block.recordStride = bad.stride;
            block.records = records.data();
            // The head counts one block, so any long run has to come from the records inside it
            // and not from repeated passes.
            const MDAPI_AnsHead head = Head(1);
            const MDAPI_AnsLayout layout{1, sizeof(MDAPI_DataBlock)};
            const double seconds = SecondsOf(
                [&] { cache->OnRspData(&head, &layout, reinterpret_cast<const char*>(&block), nullptr, 0); });
            EXPECT_LT(seconds, 2.0);
        }
    }
}
