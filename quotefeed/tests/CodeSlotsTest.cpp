#include "SnapshotFixture.h"

#include "platform/quotewire/MDApiSnapshotRecords.h"
#include "quotefeed/maintain/CMaintianStkSnapShot.h"
#include "quotefeed/maintain/engine/CodeSlots.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Keys of every length around the table's eight-byte steps, and keys that differ only in
// their last byte or are prefixes of one another.
std::vector<std::string> ManyKeys()
{
    std::vector<std::string> keys;
    for (int i = 0; i < 6000; ++i) {
        char code[16];
        std::snprintf(code, sizeof(code), "%06d", i);
        keys.push_back(std::string(code) + std::to_string(i % 3));
    }
    for (std::size_t length = 0; length <= 40; ++length) {
        keys.push_back(std::string(length, 'A'));
        keys.push_back(std::string(length, 'A') + 'B');
    }
    keys.push_back("60000010");
    keys.push_back("6000001");
    keys.push_back(std::string("60\0" "001", 6));
    return keys;
}

} // namespace

TEST(CodeSlots, EachKeyKeepsTheSlotGivenAtFirstSightThroughGrowth)
{
    std::vector<std::string> keys = ManyKeys();
    // Duplicates in the list take the slot of their first appearance.
    std::vector<std::string> distinct;
    CodeSlots table;
    EXPECT_EQ(table.Find("6000001"), CodeSlots::NONE);
    for (const std::string& key : keys) {
        const std::uint32_t slot = table.Insert(key);
        if (slot == distinct.size())
            distinct.push_back(key);
        ASSERT_LT(slot, distinct.size()) << key;
        EXPECT_EQ(distinct[slot], key);
    }
    ASSERT_EQ(table.Size(), distinct.size());
    for (std::uint32_t slot = 0; slot < distinct.size(); ++slot) {
        EXPECT_EQ(table.Find(distinct[slot]), slot) << distinct[slot];
        EXPECT_EQ(table.Insert(distinct[slot]), slot);
        EXPECT_EQ(table.KeyOf(slot), distinct[slot]);
    }
    EXPECT_EQ(table.Size(), distinct.size());
    for (const char* unknown : {"6000003", "600000", "60000011", "ZZZZ"})
        EXPECT_EQ(table.Find(unknown), CodeSlots::NONE) << unknown;
}

namespace {

class StockSnapshotSlots : public SnapshotFixture
{
protected:
    void SetUp() override
    {
        SnapshotFixture::SetUp();
        m_server = LoggedIn(TZDCMARKET_STOCK);
        ASSERT_NE(m_server, nullptr);
    }

    static ApiStockSnapshotRecord Record(const char* code, int market, unsigned last)
    {
        ApiStockSnapshotRecord r;
        std::memset(&r, 0, sizeof(r));
        r.market = market;
        std::strncpy(r.code, code, sizeof(r.code) - 1);
        r.last = last;
        return r;
    }

    CTZ_DCMarketServer* m_server = nullptr;
};

} // namespace

// Codes nobody asked for come in the same answer as watched ones, enough of them to grow
// the code table several times: each code's record stays its own, the watching window hears
// once.
TEST_F(StockSnapshotSlots, RecordsOfManyCodesInOneAnswerEachStayTheirOwn)
{
    AnswerReceiver window;
    const std::vector<Code> watched{{"600000", 1}, {"000001", 0}};
    ASSERT_EQ(Request(m_server, DATATYPE_STOCK_SNAPSHOT, window, watched), 0);
    Deliver();
    window.answers.clear();

    std::vector<ApiStockSnapshotRecord> records;
    records.push_back(Record("600000", 1, 61000));
    for (int i = 0; i < 500; ++i) {
        char code[8];
        std::snprintf(code, sizeof(code), "9%05d", i);
        records.push_back(Record(code, i % 2, 90000 + i));
    }
    records.push_back(Record("000001", 0, 1000));
    // The same code text in the other market is another code.
    records.push_back(Record("000001", 1, 1001));
    PushRecords(m_server, 9, 0, records);
    testkit::processEvents();
    EXPECT_EQ(window.answers.size(), 1u);

    const std::vector<Code> asked{{"000001", 0}, {"900007", 1}, {"600000", 1}, {"900498", 0}, {"000001", 1}};
    const auto copied = CopyOut<CTZDCM_struStockMarketData>(m_server, DATATYPE_STOCK_SNAPSHOT, asked);
    ASSERT_EQ(copied.size(), asked.size());
    const unsigned expected[] = {1000, 90007, 61000, 90498, 1001};
    for (std::size_t i = 0; i < asked.size(); ++i) {
        EXPECT_STREQ(copied[i].code, asked[i].code) << i;
        EXPECT_EQ(copied[i].last, expected[i]) << i;
    }
}
