/*
 * Checks that a window receives one notification for an answer, not one for each of its codes that
 * the answer carries. Ask registers a window's codes with a cache, Push hands that cache a
 * hand-built answer through OnRspData, and the posted messages are counted after processEvents. No
 * server or simulator is involved: the test drives the cache directly.
 */
#include "AnswerReceiver.h"
#include "include/MarketRecords.h"
#include "platform/quotewire/MDApiDataBlock.h"
#include "platform/quotewire/MDApiSnapshotRecords.h"
#include "platform/testkit/TestSupport.h"
#include "quotefeed/maintain/CMaintianIndexSnapShot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// However many of its codes an answer carries, a window hears of the answer once.
namespace {

std::string CodeOf(int i)
{
    // Room for six digits and the terminator. Numbering starts at one, so index 0 gives "000001"
    // and index 150 gives "000151".
    char code[8];
    std::snprintf(code, sizeof(code), "%06d", 1 + i);
    return code;
}

std::vector<STTZ_SecurityCode> Codes(int first, int count)
{
    std::vector<STTZ_SecurityCode> codes(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        std::memset(&codes[i], 0, sizeof(codes[i]));
        std::strncpy(codes[i].code, CodeOf(first + i).c_str(), sizeof(codes[i].code) - 1);
        codes[i].market = 1;
    }
    return codes;
}

void Ask(CMaintianIndexSnapShot& cache, AnswerReceiver& window, std::vector<STTZ_SecurityCode> codes)
{
    MarketRequestHead head;
    std::memset(&head, 0, sizeof(head));
    head.codeCount = static_cast<int>(codes.size());
    head.recordSize = sizeof(STTZ_SecurityCode);
    head.replyWindow = window.handle();
    ASSERT_EQ(cache.ReqData(1, 10, &head, reinterpret_cast<char*>(codes.data()), nullptr, nullptr, nullptr, nullptr),
              0);
}

// Builds the answer as one buffer, a block header followed by the records, with codes numbered
// from index 0 as in Codes.
void Push(CMaintianIndexSnapShot& cache, int count)
{
    std::vector<char> data(sizeof(MDAPI_DataBlock) + static_cast<std::size_t>(count) * sizeof(ApiIndexSnapshotRecord));
    MDAPI_DataBlock block;
    std::memset(&block, 0, sizeof(block));
    block.recordCount = static_cast<std::uint32_t>(count);
    block.recordStride = sizeof(ApiIndexSnapshotRecord);
    // Points into the same buffer, just behind the header. The vector is not resized after this,
    // so the address stays valid during the callback.
    block.records = data.data() + sizeof(block);
    std::memcpy(data.data(), &block, sizeof(block));
    for (int i = 0; i < count; ++i) {
        ApiIndexSnapshotRecord r;
        std::memset(&r, 0, sizeof(r));
        r.market = 1;
        std::strncpy(r.code, CodeOf(i).c_str(), sizeof(r.code) - 1);
        std::memcpy(data.data() + sizeof(block) + static_cast<std::size_t>(i) * sizeof(r), &r, sizeof(r));
    }
    const MDAPI_AnsHead head{0, 0, 10, 1, 0};
    const MDAPI_AnsLayout layout{1, sizeof(MDAPI_DataBlock)};
    cache.OnRspData(&head, &layout, data.data(), nullptr, 0);
}

} // namespace

TEST(NotifyOncePerAnswer, AWindowHearsOfAnAnswerOnceWhateverTheNumberOfItsCodes)
{
    CMaintianIndexSnapShot cache;
    AnswerReceiver many;    // 300 codes of the answer
    AnswerReceiver few;     // one of them and a code the answer lacks
    AnswerReceiver none;    // only codes the answer lacks
    // The answer holds indexes 0 to 299. Index 150 is therefore in it, while 900 and 800 to 804
    // are not.
    Ask(cache, many, Codes(0, 300));
    Ask(cache, few, {Codes(150, 1)[0], Codes(900, 1)[0]});
    Ask(cache, none, Codes(800, 5));
    testkit::processEvents();
    // Whatever the requests themselves caused is discarded, so the counts below start at zero.
    many.answers.clear();
    few.answers.clear();
    none.answers.clear();

    for (int answer = 1; answer <= 3; ++answer) {
        SCOPED_TRACE(answer);
        Push(cache, 300);
        testkit::processEvents();
        // The list is not cleared between rounds, so it must grow by exactly one each time. A
        // notification for each code would already give 300 in the first round.
        EXPECT_EQ(many.answers.size(), static_cast<std::size_t>(answer));
        EXPECT_EQ(few.answers.size(), static_cast<std::size_t>(answer));
        EXPECT_TRUE(none.answers.empty());
    }
}
