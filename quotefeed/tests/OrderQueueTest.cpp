/*
 * Drives order queue data through a logged-in stock server, from a window's request to the records
 * a caller reads back. Ask registers codes for a window, Step moves the simulated clock, Deliver
 * brings posted answers to the windows, and Read fetches what the server holds. Push feeds in
 * hand-made sides, so a test can set exact prices. Read hands back two records for a code it
 * knows, bid at index 0 and ask at index 1, and the tests rely on that order.
 */
#include "StreamFixture.h"

#include "include/OrderQueueRecords.h"
#include "platform/quotewire/MDApiStreamRecords.h"

#include <memory>

namespace {

constexpr int QUEUES = DATATYPE_AB50;

class OrderQueue : public StreamFixture
{
protected:
    void SetUp() override
    {
        StreamFixture::SetUp();
        m_server = LoggedInServer(TZDCMARKET_STOCK);
        ASSERT_NE(m_server, nullptr);
    }

    int Ask(AnswerReceiver& window, const std::vector<Code>& codes)
    {
        std::vector<char> bytes = SecurityCodes(codes);
        return Send(m_server, QUEUES, window.handle(), bytes, static_cast<int>(codes.size()), 136);
    }

    // The optional result receives the call's return code, which tells a refused read (-1) from
    // one that merely gave no records.
    std::vector<CTZDCM_struOrderQueueData> Read(const std::vector<Code>& codes, int* result = nullptr)
    {
        std::vector<char> bytes = SecurityCodes(codes);
        return Get<CTZDCM_struOrderQueueData>(m_server, QUEUES, bytes, static_cast<int>(codes.size()), result);
    }

    static MDAPI_OrderQueue Side(const char* code, int market, char side, std::uint32_t price)
    {
        MDAPI_OrderQueue q;
        // Zeroing comes first: strncpy below writes at most size - 1 characters, so the last byte
        // of the code stays a terminator, and the order slots after the two filled ones stay 0.
        std::memset(&q, 0, sizeof(q));
        q.market = market;
        std::strncpy(q.code, code, sizeof(q.code) - 1);
        q.date = 20240603;
        q.time = 93100000;
        q.level = '1';
        q.side = side;
        q.price = price;
        q.totalOrders = 3;
        q.disclosedOrders = 2;
        q.orders[0] = 100;
        q.orders[1] = 200;
        return q;
    }

    void Push(const std::vector<MDAPI_OrderQueue>& sides)
    {
        std::vector<char> bytes(sides.size() * sizeof(MDAPI_OrderQueue));
        std::memcpy(bytes.data(), sides.data(), bytes.size());
        PushRecords(m_server, 15, 0, 0, bytes, sizeof(MDAPI_OrderQueue));
    }

    CTZ_DCMarketServer* m_server = nullptr;
};

} // namespace

TEST_F(OrderQueue, BothSidesOfTheFirstCodeComeBidThenAsk)
{
    AnswerReceiver window;
    ASSERT_EQ(Ask(window, {{"600000", 1}, {"000001", 0}, {"IF2406", 2}}), 0);
    // Each key is the code followed by its market digit: 000001 in market 0 gives 0000010, 600000
    // in market 1 gives 6000001. The list is not in request order, and IF2406 of market 2 is
    // absent although the request returned 0.
    EXPECT_EQ(Subscriptions(m_server), (std::vector<std::vector<std::string>>{{"0000010", "6000001"}}));
    Step(2000);
    Deliver();
    EXPECT_FALSE(window.answers.empty());
    // The unary plus hands the macro a copy of the value instead of a reference to the record's
    // field.
    EXPECT_EQ(+window.answers[0].id, QUEUES);

    const auto records = Read({{"600000", 1}, {"000001", 0}});
    ASSERT_EQ(records.size(), 2u) << "the two sides of the first code only";
    sim::OrderQueue bid;
    sim::OrderQueue ask;
    // The expected prices come from the exchange itself; no Step lies between the read and this
    // call, so both show the same moment.
    ASSERT_TRUE(sim::SimExchange::instance().orderQueues("600000", 1, bid, ask));
    EXPECT_EQ(+records[0].side, 'B');
    EXPECT_EQ(+records[1].side, 'A');
    EXPECT_STREQ(records[0].code, "600000");
    EXPECT_EQ(win32::gbkToUtf8(records[0].name), "浦发银行");
    EXPECT_EQ(+records[0].market, 1);
    EXPECT_EQ(+records[0].price, static_cast<std::uint32_t>(bid.price));
    EXPECT_EQ(+records[1].price, static_cast<std::uint32_t>(ask.price));
    std::uint32_t firstOrder = 0;
    std::memcpy(&firstOrder, records[0].orders, sizeof(firstOrder));
    ASSERT_FALSE(bid.volumes.empty());
    EXPECT_EQ(firstOrder, static_cast<std::uint32_t>(bid.volumes[0]));
}

TEST_F(OrderQueue, APushOfOneSideKeepsTheOtherSide)
{
    AnswerReceiver window;
    ASSERT_EQ(Ask(window, {{"600999", 1}}), 0);
    Push({Side("600999", 1, 'B', 100000), Side("600999", 1, 'A', 100100)});
    // Only the ask is sent again, so the bid has to survive from the push before.
    Push({Side("600999", 1, 'A', 100200)});

    const auto records = Read({{"600999", 1}});
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(+records[0].side, 'B');
    EXPECT_EQ(+records[0].price, 100000u) << "the bid side stays as it was";
    EXPECT_EQ(+records[1].price, 100200u);
    EXPECT_EQ(+records[0].disclosedOrders, 2u);

    // Two records of one side in one push: the later wins; a side of neither kind changes nothing.
    Push({Side("600999", 1, 'B', 99000), Side("600999", 1, 'B', 98000), Side("600999", 1, 'X', 1)});
    const auto again = Read({{"600999", 1}});
    ASSERT_EQ(again.size(), 2u);
    // The bid went from 100000 over 99000 to 98000, while the ask keeps 100200 from the earlier
    // push. The price 1 of side X shows up in neither record.
    EXPECT_EQ(+again[0].price, 98000u);
    EXPECT_EQ(+again[1].price, 100200u);
}

TEST_F(OrderQueue, FirstSideOfAStockLeavesTheOtherEmptyButNamed)
{
    AnswerReceiver window;
    ASSERT_EQ(Ask(window, {{"600999", 1}}), 0);
    Push({Side("600999", 1, 'A', 100100)});
    const auto records = Read({{"600999", 1}});
    ASSERT_EQ(records.size(), 2u);
    // Index 0 stays the bid's place even when no bid has come: price and side are 0, but market
    // and name are filled in.
    EXPECT_EQ(+records[0].price, 0u);
    EXPECT_EQ(+records[0].side, 0);
    EXPECT_EQ(+records[0].market, 1);
    EXPECT_EQ(win32::gbkToUtf8(records[0].name), win32::gbkToUtf8(records[1].name));
    // Two empty names would also compare equal, so this makes the check above mean something.
    EXPECT_NE(records[0].name[0], 0);
}

TEST_F(OrderQueue, RegisteredCodesAreAnsweredAtOnceAndDeadWindowsCancelled)
{
    // Held by pointer so that the window can be destroyed in the middle of the test.
    auto leaver = std::make_unique<AnswerReceiver>();
    ASSERT_EQ(Ask(*leaver, {{"600000", 1}}), 0);
    Step(2000);
    AnswerReceiver other;
    ASSERT_EQ(Ask(other, {{"600000", 1}}), 0);
    // No Step since the second request: its answer has to be posted at once, from data already
    // held.
    Deliver();
    EXPECT_EQ(other.answers.size(), 1u);

    leaver.reset();
    // The slow timer has to run after the window is gone, and the Step after it gives the
    // cancellation time to reach the site.
    m_server->OnSlowTimer();
    Step(SITE_DELAY_MS);
    EXPECT_EQ(Subscriptions(m_server).size(), 1u) << "another window still watches";

    AnswerReceiver third;
    ASSERT_EQ(Ask(third, {{"000001", 0}}), 0);
    Step(SITE_DELAY_MS);
    {
        // The inner scope destroys this window at its end, which leaves 000002 without a watcher,
        // while third still holds 000001.
        AnswerReceiver gone;
        ASSERT_EQ(Ask(gone, {{"000002", 0}}), 0);
        Step(2000);
    }
    m_server->OnSlowTimer();
    Step(SITE_DELAY_MS);
    EXPECT_EQ(Subscriptions(m_server), (std::vector<std::vector<std::string>>{{"0000010", "6000001"}}));
    int result = 0;
    EXPECT_TRUE(Read({{"000002", 0}}, &result).empty()) << "a cancelled stock's queues are gone at once";
    EXPECT_EQ(result, -1);
}

TEST_F(OrderQueue, ReconnectTellsEveryWindowAndSubscribesAgain)
{
    AnswerReceiver window;
    ASSERT_EQ(Ask(window, {{"600000", 1}}), 0);
    Step(2000);
    ASSERT_EQ(Read({{"600000", 1}}).size(), 2u);
    // Drops the answers so far, so the count of one below belongs to the relink alone.
    Forget({&window});

    Relink(m_server);
    Deliver();
    EXPECT_EQ(window.answers.size(), 1u);
    int result = 0;
    Read({{"600000", 1}}, &result);
    // The old queues are not handed out after the relink. They return after the login without a
    // new Ask, because the server subscribes again by itself.
    EXPECT_EQ(result, -1);
    LogIn(m_server);
    Step(2000);
    EXPECT_EQ(Subscriptions(m_server), (std::vector<std::vector<std::string>>{{"6000001"}}));
    EXPECT_EQ(Read({{"600000", 1}}).size(), 2u);
}
