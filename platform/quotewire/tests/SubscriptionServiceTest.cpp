/*
 * Tests market-data subscriptions through the public API against a simulated exchange that runs in
 * the same process. An encoder registered for one test data kind turns snapshots into small
 * records; the API hands answers and pushes to a callback, which unpacks them into one shared
 * store that the tests read. The tests drive time by stepping the exchange, so the usual path is
 * to send a request, step past the link delay and then look at what was heard. The fixture starts
 * the API before a test and stops it afterwards.
 */
#include "platform/quotewire/MDApi.h"
#include "platform/quotewire/MDApiDataBlock.h"
#include "platform/quotewire/MDApiSubscription.h"
#include "platform/quotewire/simulation/PushEncoder.h"
#include "platform/quotewire/QuoteWireEngine.h"
#include "platform/quotewire/QuoteWireTesting.h"
#include "platform/quotewire/simulation/SubscriptionService.h"
#include "platform/simexchange/SimExchange.h"
#include "platform/win32/Clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr int TEST_MARKET_TYPE = 0;
constexpr int TEST_SUB_DATA_TYPE = 77;      // a kind only this test serves
constexpr int UNSERVED_SUB_DATA_TYPE = 78;  // a kind nobody serves
constexpr int TEST_API_KIND = 91;
constexpr int TEST_SUB_KIND = 2;

// A small record per snapshot: market, code, last price.
struct TestRecord
{
    std::int32_t market;
    char code[16];
    std::int64_t last;
};

// apiKind and subKind come back in the head of a push, which is how onData and the tests recognise
// this encoder's data. recordSize must equal the number of bytes encode appends for one snapshot,
// or a reader walking the records would lose its place.
class TestEncoder : public quotewire::PushEncoder
{
public:
    std::int32_t apiKind() const override { return TEST_API_KIND; }
    std::int32_t subKind() const override { return TEST_SUB_KIND; }
    sim::DataKind simKind() const override { return sim::DataKind::Snapshot; }
    std::uint32_t recordSize() const override { return sizeof(TestRecord); }
    int encode(const sim::MarketBatch& batch, std::vector<char>& records) const override
    {
        for (const sim::Snapshot& s : batch.snapshots) {
            TestRecord r;
            // The record goes out as raw bytes, so clearing it first gives the padding and the
            // unused end of code fixed values. As the copy below stops after 15 characters, the
            // last byte of code stays a terminator.
            std::memset(&r, 0, sizeof(r));
            r.market = s.market;
            std::strncpy(r.code, s.code.c_str(), sizeof(r.code) - 1);
            r.last = s.last;
            const char* p = reinterpret_cast<const char*>(&r);
            records.insert(records.end(), p, p + sizeof(r));
        }
        return static_cast<int>(batch.snapshots.size());
    }
};

// Runs during static initialisation, before the first test, and so happens once for the process
// rather than once per test. SetUp checks the stored result.
const bool g_registered =
    quotewire::registerPushEncoder(TEST_MARKET_TYPE, TEST_SUB_DATA_TYPE, std::make_unique<TestEncoder>());

struct Answer
{
    std::int64_t identity = 0;
    int subType = -1;
    int subDataType = -1;
    int marketType = -1;
    std::vector<std::string> failed;   // code keys
};

struct Push
{
    int subKind = -1;
    std::vector<std::string> keys;     // code keys of the records, in order
};

struct Heard
{
    std::mutex mutex;
    std::vector<Answer> answers;
    std::vector<Push> pushes;

    void clear()
    {
        std::lock_guard<std::mutex> guard(mutex);
        answers.clear();
        pushes.clear();
    }
};

// Global because the callback is registered with a null user pointer and has no other way to reach
// the running test.
Heard g_heard;

// Reads everything through the pointers inside the answer, as a cache does.
void onData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data, const char*, int, void*)
{
    if (!head || !layout || !data)
        return;
    std::lock_guard<std::mutex> guard(g_heard.mutex);
    if (head->apiKind == MDAPI_KIND_SUBSCRIBE) {
        MDAPI_AnsSubscription a;
        // The payload is a plain byte buffer with no promise of alignment, so the struct is copied
        // out instead of being read through a cast pointer.
        std::memcpy(&a, data, sizeof(a));
        Answer answer{a.identity, a.subType, a.subDataType, a.marketType, {}};
        for (int i = 0; i < a.failedCount; ++i)
            answer.failed.push_back(sim::codeKey(a.failedCodes[i].code, a.failedCodes[i].market));
        g_heard.answers.push_back(answer);
        return;
    }
    if (head->apiKind != TEST_API_KIND)
        return;
    // Blocks lie groupStride bytes apart, and each points to records that lie recordStride apart.
    // Stepping by the strides instead of sizeof keeps the reading right even if either is larger
    // than the struct. One block becomes one Push.
    for (std::uint32_t b = 0; b < layout->groupCount; ++b) {
        MDAPI_DataBlock block;
        std::memcpy(&block, data + b * layout->groupStride, sizeof(block));
        Push push;
        push.subKind = head->subKind;
        for (std::uint32_t r = 0; r < block.recordCount; ++r) {
            TestRecord record;
            std::memcpy(&record, block.records + r * block.recordStride, sizeof(record));
            push.keys.push_back(sim::codeKey(record.code, record.market));
        }
        g_heard.pushes.push_back(push);
    }
}

MarketCodeItem item(const char* code, int market)
{
    MarketCodeItem it;
    std::memset(&it, 0, sizeof(it));
    it.market = market;
    std::strncpy(it.code, code, sizeof(it.code));
    return it;
}

// Stores just a pointer to the items, so the vector passed in must outlive the use of the request;
// the tests keep it in a named variable for that reason. An empty list gives a null pointer with
// count 0.
MDAPI_ReqSubscription request(int subType, std::int64_t identity, const std::vector<MarketCodeItem>& items,
                              int subDataType = TEST_SUB_DATA_TYPE)
{
    MDAPI_ReqSubscription r;
    std::memset(&r, 0, sizeof(r));
    r.marketType = TEST_MARKET_TYPE;
    r.identity = identity;
    r.subType = subType;
    r.subDataType = subDataType;
    r.items = items.empty() ? nullptr : items.data();
    r.count = static_cast<int>(items.size());
    r.market = -1;
    return r;
}

// Has the same name as the service under test, so the test bodies reach the service as
// quotewire::SubscriptionService.
class SubscriptionService : public ::testing::Test
{
protected:
    static constexpr int PORT = 7931;
    static constexpr int DELAY_MS = 10;

    // The order matters: the manual clock is in place before the exchange and the API start, and
    // the callback is registered before MDApi_Start so that no early data is missed. The clear at
    // the end drops whatever arrived while connecting.
    void SetUp() override
    {
        ASSERT_TRUE(g_registered);
        m_scoped = std::make_unique<win32::ScopedClock>(&m_clock);
        sim::SimSettings settings;
        settings.deterministic = true;
        settings.clock = &m_clock;
        settings.log = [](const std::string&) {};
        sim::Site site;
        site.address = "127.0.0.1";
        site.port = PORT;
        site.name = "订阅站点";
        site.delayMs = DELAY_MS;
        site.up = true;
        site.markets = {0, 1};
        settings.sites = {site};
        ASSERT_TRUE(sim::SimExchange::instance().reset(settings));
        MDApi_RegisterCallback(MDAPI_CALLBACK_DATA, &onData, nullptr);
        ASSERT_EQ(MDApi_Start(), 0);
        m_service = connect();
        g_heard.clear();
    }

    // Stops the API and waits for queued work before the callback is taken away and the clock
    // restored, so work still in the queue finds both in place.
    void TearDown() override
    {
        MDApi_Stop();
        quotewire::testing::settle();
        MDApi_RegisterCallback(MDAPI_CALLBACK_DATA, static_cast<MDApi_DataCallback>(nullptr), nullptr);
        m_scoped.reset();
    }

    // Uses EXPECT because the fatal ASSERT macros need a function that returns void. The first
    // settle lets the connect request go out; the step then covers the link delay.
    int connect()
    {
        const int service = MDApi_CreateService(nullptr);
        EXPECT_TRUE(MDApi_ConnectService(service, "127.0.0.1", PORT, false, ""));
        EXPECT_TRUE(quotewire::testing::settle());
        step(DELAY_MS);
        EXPECT_EQ(MDApi_GetServiceStatus(service), MDAPI_STATUS_CONNECTED);
        return service;
    }

    // Waits after moving the exchange, so a check placed right behind a step sees what that step
    // caused.
    void step(int ms)
    {
        sim::SimExchange::instance().step(ms);
        ASSERT_TRUE(quotewire::testing::settle());
    }

    // Returns a copy made under the lock, so the caller can look through it while the callback
    // goes on adding.
    std::vector<Answer> answers()
    {
        std::lock_guard<std::mutex> guard(g_heard.mutex);
        return g_heard.answers;
    }

    std::vector<Push> pushes()
    {
        std::lock_guard<std::mutex> guard(g_heard.mutex);
        return g_heard.pushes;
    }

    // Every key that any push carried.
    std::vector<std::string> pushedKeys()
    {
        std::vector<std::string> keys;
        for (const Push& p : pushes())
            keys.insert(keys.end(), p.keys.begin(), p.keys.end());
        std::sort(keys.begin(), keys.end());
        // unique removes only neighbouring duplicates, which is why the keys are sorted first.
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        return keys;
    }

    // Returns the identity from the latest answer, or 0 when no answer came. Callers can treat 0
    // as failure because a live subscription is expected to have another number.
    std::int64_t openWith(const std::vector<MarketCodeItem>& items)
    {
        const MDAPI_ReqSubscription r = request(MDAPI_SUB_NEW, 0, items);
        EXPECT_EQ(MDApi_SubscribeData(m_service, &r), 0);
        step(DELAY_MS);
        const auto heard = answers();
        return heard.empty() ? 0 : heard.back().identity;
    }

    win32::ManualClock m_clock{7000000};
    // Declared after m_clock, so it is destroyed first and cannot outlast the clock it points to.
    std::unique_ptr<win32::ScopedClock> m_scoped;
    int m_service = 0;
};

} // namespace

TEST_F(SubscriptionService, NewSubscriptionIsAnsweredLaterWithItsIdentityAndFailedCodes)
{
    const std::vector<MarketCodeItem> items{item("600000", 1), item("777777", 1), item("000001", 0)};
    const MDAPI_ReqSubscription r = request(MDAPI_SUB_NEW, 0, items);
    ASSERT_EQ(MDApi_SubscribeData(m_service, &r), 0);

    // Nothing before the link has carried the answer.
    ASSERT_TRUE(quotewire::testing::settle());
    EXPECT_TRUE(answers().empty());

    step(DELAY_MS);
    const auto heard = answers();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_NE(heard[0].identity, 0);
    EXPECT_EQ(heard[0].subType, MDAPI_SUB_NEW);
    EXPECT_EQ(heard[0].subDataType, TEST_SUB_DATA_TYPE);
    EXPECT_EQ(heard[0].marketType, TEST_MARKET_TYPE);
    // A key is the code followed by its market number: 777777 in market 1 gives 7777771. That code
    // fails alone, and the other two are still subscribed.
    EXPECT_EQ(heard[0].failed, (std::vector<std::string>{"7777771"}));
    // The expected keys are in ascending order, although the request named 600000 first.
    EXPECT_EQ(quotewire::SubscriptionService::instance().codeKeys(m_service, heard[0].identity),
              (std::vector<std::string>{"0000010", "6000001"}));
}

TEST_F(SubscriptionService, PushesCarryTheEncodedRecordsOfTheSubscribedCodesOnly)
{
    openWith({item("600000", 1), item("000001", 0)});
    // The current image comes with the answer; the market's steps bring the changes.
    EXPECT_EQ(pushedKeys(), (std::vector<std::string>{"0000010", "6000001"}));
    // Drops the initial image, so the checks below see just what the next 3000 ms bring.
    g_heard.clear();
    step(3000);
    const auto heard = pushes();
    ASSERT_FALSE(heard.empty());
    for (const Push& p : heard)
        EXPECT_EQ(p.subKind, TEST_SUB_KIND);
    EXPECT_EQ(pushedKeys(), (std::vector<std::string>{"0000010", "6000001"}));
}

TEST_F(SubscriptionService, AddsAndRemovalsGoOnlyToTheSubscriptionTheyName)
{
    const std::int64_t identity = openWith({item("600000", 1)});
    ASSERT_NE(identity, 0);

    struct Call
    {
        int subType;
        std::int64_t namedIdentity;
        const char* code;
        int result;
    };
    // 0 (identity not heard yet), -1 (after a re-subscription) and another number name no
    // subscription: the call is refused and nothing is applied to the newest subscription.
    const Call calls[] = {{MDAPI_SUB_ADD, identity, "600004", 0},   {MDAPI_SUB_ADD, 0, "600009", -1},
                          {MDAPI_SUB_ADD, -1, "600010", -1},        {MDAPI_SUB_ADD, identity + 99, "600010", -1},
                          {MDAPI_SUB_REMOVE, 0, "600004", -1},      {MDAPI_SUB_REMOVE, -1, "600004", -1},
                          {MDAPI_SUB_ADD, identity, "600004", 0}};
    // The calls build on each other. The first add brings in 600004, the refused removals must
    // leave it there, and the last add names it again: that is accepted but adds no duplicate, as
    // the key list at the end shows.
    for (const Call& c : calls) {
        SCOPED_TRACE(std::string(c.code) + " to " + std::to_string(c.namedIdentity));
        g_heard.clear();
        const std::vector<MarketCodeItem> items{item(c.code, 1)};
        const MDAPI_ReqSubscription r = request(c.subType, c.namedIdentity, items);
        EXPECT_EQ(MDApi_SubscribeData(m_service, &r), c.result);
        step(DELAY_MS);
        // A refusal shows in the return value alone; no answer may follow, even once the link
        // delay has passed.
        if (c.result != 0) {
            EXPECT_TRUE(answers().empty());
            continue;
        }
        ASSERT_FALSE(answers().empty());
        EXPECT_EQ(answers().back().identity, identity);
        EXPECT_EQ(answers().back().subType, c.subType);
    }
    EXPECT_EQ(quotewire::SubscriptionService::instance().identities(m_service), (std::vector<std::int64_t>{identity}));
    EXPECT_EQ(quotewire::SubscriptionService::instance().codeKeys(m_service, identity),
              (std::vector<std::string>{"6000001", "6000041"}));
}

TEST_F(SubscriptionService, AnAddWithoutASubscriptionIsRefused)
{
    const std::vector<MarketCodeItem> items{item("600000", 1)};
    // 1 is tried as well as 0 and -1, so that a plausible number is shown to be refused too while
    // the service has no subscription.
    for (std::int64_t named : {0LL, -1LL, 1LL}) {
        SCOPED_TRACE(named);
        const MDAPI_ReqSubscription r = request(MDAPI_SUB_ADD, named, items);
        EXPECT_EQ(MDApi_SubscribeData(m_service, &r), -1);
    }
    step(DELAY_MS);
    EXPECT_TRUE(answers().empty());
    EXPECT_TRUE(quotewire::SubscriptionService::instance().identities(m_service).empty());
}

TEST_F(SubscriptionService, RemovingTheLastCodeEndsTheSubscriptionWithIdentityZero)
{
    const std::int64_t identity = openWith({item("600000", 1), item("600004", 1)});
    ASSERT_NE(identity, 0);

    const std::vector<MarketCodeItem> first{item("600000", 1)};
    MDAPI_ReqSubscription r = request(MDAPI_SUB_REMOVE, identity, first);
    ASSERT_EQ(MDApi_SubscribeData(m_service, &r), 0);
    step(DELAY_MS);
    EXPECT_EQ(answers().back().subType, MDAPI_SUB_REMOVE);
    EXPECT_EQ(answers().back().identity, identity);
    // Cleared so that pushes of 600000 from before its removal cannot reach the check below.
    g_heard.clear();
    step(3000);
    EXPECT_EQ(pushedKeys(), (std::vector<std::string>{"6000041"}));

    const std::vector<MarketCodeItem> last{item("600004", 1)};
    r = request(MDAPI_SUB_REMOVE, identity, last);
    ASSERT_EQ(MDApi_SubscribeData(m_service, &r), 0);
    step(DELAY_MS);
    EXPECT_EQ(answers().back().subType, MDAPI_SUB_REMOVE);
    // The answer to the last removal carries 0 in place of the old identity, as no subscription is
    // left to name.
    EXPECT_EQ(answers().back().identity, 0);
    EXPECT_TRUE(quotewire::SubscriptionService::instance().identities(m_service).empty());
    g_heard.clear();
    step(3000);
    EXPECT_TRUE(pushes().empty());
}

TEST_F(SubscriptionService, AKindWithoutEncoderFailsEveryCode)
{
    const std::vector<MarketCodeItem> items{item("600000", 1), item("000001", 0)};
    const MDAPI_ReqSubscription r = request(MDAPI_SUB_NEW, 0, items, UNSERVED_SUB_DATA_TYPE);
    // The call itself succeeds. The failure comes in the answer, which lists the codes in request
    // order and not sorted as codeKeys does.
    ASSERT_EQ(MDApi_SubscribeData(m_service, &r), 0);
    step(DELAY_MS);
    ASSERT_EQ(answers().size(), 1u);
    EXPECT_EQ(answers()[0].failed, (std::vector<std::string>{"6000001", "0000010"}));
    step(3000);
    EXPECT_TRUE(pushes().empty());
}

TEST_F(SubscriptionService, RefusedCallsReturnMinusOneAndAnswerNothing)
{
    const std::vector<MarketCodeItem> items{item("600000", 1)};
    MDAPI_ReqSubscription unknownSubType = request(5, 0, items);
    MDAPI_ReqSubscription negativeCount = request(MDAPI_SUB_NEW, 0, items);
    negativeCount.count = -1;
    MDAPI_ReqSubscription missingItems = request(MDAPI_SUB_NEW, 0, {});
    // The empty list above gave a null item pointer, so this count claims two items that are not
    // there.
    missingItems.count = 2;
    const MDAPI_ReqSubscription removeFromNothing = request(MDAPI_SUB_REMOVE, 12345, items);

    EXPECT_EQ(MDApi_SubscribeData(m_service, nullptr), -1);
    EXPECT_EQ(MDApi_SubscribeData(m_service, &unknownSubType), -1);
    EXPECT_EQ(MDApi_SubscribeData(m_service, &negativeCount), -1);
    EXPECT_EQ(MDApi_SubscribeData(m_service, &missingItems), -1);
    EXPECT_EQ(MDApi_SubscribeData(m_service, &removeFromNothing), -1);
    // Created but not connected, so even a well-formed request must be refused on it.
    const int idle = MDApi_CreateService(nullptr);
    const MDAPI_ReqSubscription fine = request(MDAPI_SUB_NEW, 0, items);
    EXPECT_EQ(MDApi_SubscribeData(idle, &fine), -1);
    step(DELAY_MS);
    EXPECT_TRUE(answers().empty());
}

TEST_F(SubscriptionService, AReconnectStartsWithoutSubscriptionsAndDropsQueuedData)
{
    const std::int64_t identity = openWith({item("600000", 1)});
    ASSERT_NE(identity, 0);

    // An answer under way when the link closes is never delivered.
    const std::vector<MarketCodeItem> more{item("600004", 1)};
    const MDAPI_ReqSubscription add = request(MDAPI_SUB_ADD, identity, more);
    ASSERT_EQ(MDApi_SubscribeData(m_service, &add), 0);
    // The add is still under way because no time has been stepped since the call. Clearing here
    // removes the first subscription's answer, so anything heard afterwards would have to be the
    // one that should be lost.
    g_heard.clear();
    ASSERT_TRUE(MDApi_DisconnectService(m_service));
    step(DELAY_MS);
    EXPECT_TRUE(answers().empty());

    ASSERT_TRUE(MDApi_ConnectService(m_service, "127.0.0.1", PORT, false, ""));
    ASSERT_TRUE(quotewire::testing::settle());
    step(DELAY_MS);
    ASSERT_EQ(MDApi_GetServiceStatus(m_service), MDAPI_STATUS_CONNECTED);
    EXPECT_TRUE(quotewire::SubscriptionService::instance().identities(m_service).empty());
    step(3000);
    EXPECT_TRUE(pushes().empty());

    // A lost link ends its subscriptions just the same.
    const std::int64_t again = openWith({item("600000", 1)});
    EXPECT_NE(again, 0);
    // A new subscription gets a new identity, so a number kept from before the reconnect does not
    // name it by accident.
    EXPECT_NE(again, identity);
    EXPECT_EQ(quotewire::SubscriptionService::instance().identities(m_service), (std::vector<std::int64_t>{again}));
    sim::LinkId link = 0;
    std::uint64_t generation = 0;
    // The exchange drops a link by the link's own number, so the engine is asked which one the
    // service uses now.
    ASSERT_TRUE(quotewire::QuoteWireEngine::instance().currentLink(m_service, link, generation));
    ASSERT_TRUE(sim::SimExchange::instance().dropLink(link));
    // No time passes, so the loss has to show at once, before a reconnect can hide it.
    step(0);
    EXPECT_NE(MDApi_GetServiceStatus(m_service), MDAPI_STATUS_CONNECTED);
    EXPECT_TRUE(quotewire::SubscriptionService::instance().identities(m_service).empty());
    // The API reconnects by itself after its interval.
    for (int i = 0; i < 15 && MDApi_GetServiceStatus(m_service) != MDAPI_STATUS_CONNECTED; ++i)
        step(1000);
    ASSERT_EQ(MDApi_GetServiceStatus(m_service), MDAPI_STATUS_CONNECTED);
    EXPECT_TRUE(quotewire::SubscriptionService::instance().identities(m_service).empty());
    g_heard.clear();
    step(3000);
    EXPECT_TRUE(pushes().empty());
}
