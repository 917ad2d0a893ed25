/*
 * Checks that an answer posted to a window stays readable, or is quietly dropped, when either end
 * of the notification goes away first. Each test queues answers with Notify or pushes data, then
 * destroys the maintainer, the window or the whole server, and only then lets
 * testkit::processEvents deliver what is queued. The order matters: processing events before the
 * destruction would prove nothing about lifetime. Counters shared with the probe maintainers
 * outlive them, so deletions and late callbacks can still be read afterwards.
 */
#include "AnswerReceiver.h"
#include "MarketFixture.h"
#include "platform/testkit/TestSupport.h"

#include <atomic>
#include <memory>
#include <thread>

TEST(NotifyLifetime, QueuedAnswerOutlivesItsMaintainer)
{
    AnswerReceiver receiver;
    auto counters = std::make_shared<ProbeCounters>();
    auto* probe = new ProbeMaintian(DATATYPE_STOCK_SNAPSHOT, 9, counters);
    ASSERT_TRUE(probe->Notify(receiver.handle()));
    ASSERT_TRUE(probe->Notify(receiver.handle()));
    // Taken before the delete, because afterwards the probe can no longer be asked. Below, the
    // pointer is only compared with those of new maintainers.
    const AnswerHead* record = probe->NotifyRecord();
    delete probe;

    testkit::processEvents();
    ASSERT_EQ(receiver.answers.size(), 2u);
    for (const AnswerHead& head : receiver.answers) {
        // The unary plus passes a copy of the field, so the macro does not bind a reference to a
        // member of the record.
        EXPECT_EQ(+head.size, ANSWER_HEAD_SIZE);
        EXPECT_EQ(+head.id, DATATYPE_STOCK_SNAPSHOT);
        EXPECT_EQ(+head.result, 0);
    }
    // Maintainers of one data type share the record; other types have their own.
    auto other = std::make_unique<ProbeMaintian>(DATATYPE_STOCK_SNAPSHOT, 9, counters);
    auto level2 = std::make_unique<ProbeMaintian>(DATATYPE_LEVEL2_SNAPSHOT, 27, counters);
    EXPECT_EQ(other->NotifyRecord(), record);
    EXPECT_NE(level2->NotifyRecord(), record);
    EXPECT_EQ(+level2->NotifyRecord()->id, DATATYPE_LEVEL2_SNAPSHOT);
}

TEST(NotifyLifetime, WindowDestroyedWhileAnswersAreQueued)
{
    auto counters = std::make_shared<ProbeCounters>();
    ProbeMaintian probe(DATATYPE_INDEX_SNAPSHOT, 10, counters);
    auto* receiver = new AnswerReceiver;
    // The handle is kept as a plain value, since the receiver that knows it is deleted before the
    // last checks.
    const HWND hwnd = receiver->handle();
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(probe.Notify(hwnd));
    delete receiver;

    testkit::processEvents();
    EXPECT_FALSE(IsWindow(hwnd));
    // A dead window is not posted to at all.
    EXPECT_FALSE(probe.Notify(hwnd));
    EXPECT_FALSE(probe.Notify(0));
}

using NotifyAfterEnd = MarketFixture;

// The alias gives these tests a suite name of their own while they use MarketFixture unchanged.
TEST_F(NotifyAfterEnd, AnswersQueuedBeforeTheServerEndedStayReadable)
{
    CTZ_DCMarketServer* server = LoggedInStockServer();
    ASSERT_NE(server, nullptr);
    AnswerReceiver receiver;
    // The cast yields null if the server holds some other maintainer for this type, and the
    // assertion then stops the test before it is used.
    auto* probe = dynamic_cast<ProbeMaintian*>(server->FindMaintian(DATATYPE_STOCK_SNAPSHOT));
    ASSERT_NE(probe, nullptr);
    ASSERT_TRUE(probe->Notify(receiver.handle()));
    ASSERT_TRUE(probe->Notify(receiver.handle()));

    // Ending the server deletes its maintainers, as the count of one below shows, so neither
    // server nor probe may be touched from here on.
    ASSERT_EQ(TZ_DCMarketEndServer(server->ServiceHandle()), 0);
    EXPECT_EQ(m_stockProbes->at(DATATYPE_STOCK_SNAPSHOT).deleted.load(), 1);

    testkit::processEvents();
    ASSERT_EQ(receiver.answers.size(), 2u);
    EXPECT_EQ(+receiver.answers[0].id, DATATYPE_STOCK_SNAPSHOT);
    EXPECT_EQ(+receiver.answers[1].size, ANSWER_HEAD_SIZE);
}

TEST_F(NotifyAfterEnd, EndServerDuringAStreamOfPushesLeavesNoCallbackAfterwards)
{
    CTZ_DCMarketServer* server = LoggedInStockServer();
    ASSERT_NE(server, nullptr);
    // Copied out because the pushing thread and the end call need the id when the server object
    // may already be gone.
    const int id = server->ServiceHandle();
    ProbeCounters& snapshot = m_stockProbes->at(DATATYPE_STOCK_SNAPSHOT);

    std::atomic<bool> pushing{true};
    std::atomic<int> pushes{0};
    std::thread exchangeSide([&] {
        const MDAPI_AnsHead head{id, 0, 9, 1, 0};
        while (pushing.load()) {
            quotewire::testing::pushData(id, head, MDAPI_AnsLayout{1, 16}, std::vector<char>(16, 1));
            ++pushes;
        }
    });
    // More than 50 callbacks must have arrived first, so that the server is ended in the middle of
    // a running stream and not before it began.
    ASSERT_TRUE(testkit::processEventsUntil([&] { return snapshot.rspData.load() > 50; }));

    ASSERT_EQ(TZ_DCMarketEndServer(id), 0);
    // Read after the end call has returned: callbacks that ran while the server was ending are
    // included, and any later one would make the final comparison fail.
    const int seen = snapshot.rspData.load();
    EXPECT_EQ(snapshot.deleted.load(), 1);

    // The pushes go on, a hundred more of them; none reaches the ended server or its maintainers.
    const int pushedAtEnd = pushes.load();
    EXPECT_TRUE(testkit::processEventsUntil([&] { return pushes.load() >= pushedAtEnd + 100; }));
    pushing = false;
    // The producer is joined before settling, so no new push can arrive between the settling and
    // the last count.
    exchangeSide.join();
    ASSERT_TRUE(quotewire::testing::settle());
    EXPECT_EQ(snapshot.rspData.load(), seen);
}

TEST(NotifyLifetime, ServerWorkersStopWithTheServer)
{
    // The real worker threads: ending the server joins them while the API keeps calling back.
    win32::ManualClock clock;
    win32::ScopedClock scoped(&clock);
    sim::SimSettings settings;
    settings.deterministic = true;
    settings.clock = &clock;
    settings.sites = MarketFixture::TestSites();
    settings.log = [](const std::string&) {};
    sim::SimExchange::instance().reset(settings);
    ASSERT_TRUE(TZ_DCMarketStart());
    CTZ_DCMarketServer::SetWorkersEnabled(true);

    CTZDCMarketServerInfo site = MarketFixture::SiteInfo(0);
    ASSERT_EQ(TZ_DCMarketCreateServer(TZDCMARKET_FUTURE, &site, 1, 0), 0);
    CTZDCMarketServerAccountInfo* accounts = nullptr;
    int count = 0;
    ASSERT_EQ(TZ_DCMarketGetServerAccoutInfo(accounts, count, 0), 0);
    ASSERT_EQ(count, 1);
    // The id is copied before the account array is released two lines down.
    const int id = accounts[0].serverId;
    void* buffer = accounts;
    TZ_MarketReleaseData(buffer, true);

    // Connect and log in with the workers doing the passes on their own: until they did, within
    // a bound, however busy the machine.
    int state = 0;
    // Each round moves the simulated exchange on by 250 and asks for the state only once the API
    // has settled. The wait succeeds when the query returns 0 and the state is 1.
    EXPECT_TRUE(testkit::processEventsUntil(
        [&] {
            sim::SimExchange::instance().step(250);
            return quotewire::testing::settle() && TZ_DCMarketGetServerState(id, state) == 0 && state == 1;
        },
        std::chrono::seconds(30)))
        << "state " << state;
    EXPECT_EQ(TZ_DCMarketEndServer(id), 0);
    ASSERT_TRUE(quotewire::testing::settle());
}
