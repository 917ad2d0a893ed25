/*
 * Checks requests for tick and minute series of futures against the simulated exchange. A request
 * names codes, a time range and a tag; its answer returns through the data callback after the
 * site's delay, as groups with the tag, the records and the codes that had no data. The callback
 * reduces each group to code keys and times and stores it under a mutex, and the tests compare
 * those with what the simulator itself holds. Ticks and bars exist only after time has been
 * stepped, so most cases step first, then ask, then step once more for the answer.
 */
#include "EncoderTestKit.h"
#include "platform/quotewire/MDApi.h"
#include "platform/quotewire/MDApiSeries.h"
#include "platform/quotewire/MDApiStreamRecords.h"
#include "platform/quotewire/QuoteWireTesting.h"
#include "platform/quotewire/simulation/SeriesRequests.h"
#include "platform/simexchange/SimExchange.h"
#include "platform/win32/Clock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The market type of a request, not a market number: one request of this type can hold codes of
// markets 2 and 3.
constexpr int FUTURE = 1;

// One group of a series answer as a cache reads it.
struct Group
{
    std::int64_t tag = 0;
    std::vector<std::string> noData;          // code keys
    std::vector<std::string> keys;            // code key of each record
    std::vector<int> times;                   // time of each record
};

// The -1 defaults differ from the kinds the tests expect. The stride is that of the last group
// read.
struct SeriesAnswer
{
    int apiKind = -1;
    int subKind = -1;
    std::uint32_t stride = 0;
    std::vector<Group> groups;
};

// Keeps the list together with the mutex that guards it; the callback appends and the tests copy
// or clear under it.
struct Heard
{
    std::mutex mutex;
    std::vector<SeriesAnswer> answers;
};

Heard g_heard;

// Works for any record type with code, market and time. It moves by the block's own stride and
// copies sizeof(Record) bytes, so the stride must not be smaller than the record. Code IF2406 of
// market 2 gives the key IF24062.
template <class Record>
void readRecords(const MDAPI_DataBlock& block, Group& group)
{
    for (std::uint32_t r = 0; r < block.recordCount; ++r) {
        Record record;
        std::memcpy(&record, block.records + r * block.recordStride, sizeof(record));
        group.keys.push_back(sim::codeKey(record.code, record.market));
        group.times.push_back(record.time);
    }
}

void onData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data, const char*, int, void*)
{
    // Answers of another sub-kind are ignored, so the tests count series answers alone.
    if (!head || !layout || !data || head->subKind != 1)
        return;
    SeriesAnswer answer;
    answer.apiKind = head->apiKind;
    answer.subKind = head->subKind;
    for (std::uint32_t g = 0; g < layout->groupCount; ++g) {
        MDAPI_SeriesGroup block;
        std::memcpy(&block, data + g * layout->groupStride, sizeof(block));
        answer.stride = block.recordStride;
        Group group;
        group.tag = block.requestId;
        // A code without data appears here and has no record, so it would otherwise leave no trace
        // in the group.
        for (int i = 0; i < block.noDataCount; ++i)
            group.noData.push_back(sim::codeKey(block.noDataCodes[i].code, block.noDataCodes[i].market));
        // Kind 3 carries ticks; the other kind requested in these tests is 1, the minute bars.
        // Reading with the wrong type would take the code and time from the wrong offsets.
        if (head->apiKind == 3)
            readRecords<MDAPI_FutureTick>(block, group);
        else
            readRecords<MDAPI_FutureMin>(block, group);
        answer.groups.push_back(group);
    }
    std::lock_guard<std::mutex> guard(g_heard.mutex);
    g_heard.answers.push_back(answer);
}

// Everything is zeroed first, so the fields not set here have a defined value when the request is
// read.
MarketCodeItem item(const char* code, int market)
{
    MarketCodeItem it;
    std::memset(&it, 0, sizeof(it));
    it.market = market;
    std::strncpy(it.code, code, sizeof(it.code));
    return it;
}

// The result borrows the vector's storage: items must stay alive and unchanged until the request
// has been made, so the tests keep it in a named local. A start or end of 0 leaves that side open.
MDAPI_ReqSeries series(int marketType, std::int64_t tag, const std::vector<MarketCodeItem>& items, int start = 0,
                       int end = 0)
{
    MDAPI_ReqSeries r;
    std::memset(&r, 0, sizeof(r));
    r.marketType = marketType;
    r.tag = tag;
    r.items = items.empty() ? nullptr : items.data();
    r.count = static_cast<int>(items.size());
    r.startTime = start;
    r.endTime = end;
    return r;
}

// Starts each test on a connected service with nothing recorded and nothing heard. The site serves
// both futures markets used here, 2 and 3.
class SeriesRequests : public ::testing::Test
{
protected:
    static constexpr int PORT = 7941;
    static constexpr int DELAY_MS = 10;

    void SetUp() override
    {
        m_scoped = std::make_unique<win32::ScopedClock>(&m_clock);
        sim::SimSettings settings = encodertest::steppedSettings(m_clock);
        sim::Site site;
        site.address = "127.0.0.1";
        site.port = PORT;
        site.name = "序列站点";
        site.delayMs = DELAY_MS;
        site.up = true;
        site.markets = {0, 1, 2, 3, 4, 5, 8};
        settings.sites = {site};
        ASSERT_TRUE(sim::SimExchange::instance().reset(settings));
        MDApi_RegisterCallback(MDAPI_CALLBACK_DATA, &onData, nullptr);
        ASSERT_EQ(MDApi_Start(), 0);
        m_service = MDApi_CreateService(nullptr);
        ASSERT_TRUE(MDApi_ConnectService(m_service, "127.0.0.1", PORT, false, ""));
        ASSERT_TRUE(quotewire::testing::settle());
        step(DELAY_MS);
        ASSERT_EQ(MDApi_GetServiceStatus(m_service), MDAPI_STATUS_CONNECTED);
        // The record of requests belongs to a singleton that outlasts the test, so it is emptied
        // along with the heard answers.
        quotewire::SeriesRequests::instance().clearReceived();
        std::lock_guard<std::mutex> guard(g_heard.mutex);
        g_heard.answers.clear();
    }

    void TearDown() override
    {
        MDApi_Stop();
        quotewire::testing::settle();
        MDApi_RegisterCallback(MDAPI_CALLBACK_DATA, static_cast<MDApi_DataCallback>(nullptr), nullptr);
        m_scoped.reset();
    }

    // Settling after the step lets the API deliver what the simulator produced before the test
    // looks at it.
    void step(int ms)
    {
        sim::SimExchange::instance().step(ms);
        ASSERT_TRUE(quotewire::testing::settle());
    }

    std::vector<SeriesAnswer> answers()
    {
        std::lock_guard<std::mutex> guard(g_heard.mutex);
        return g_heard.answers;
    }

    // Computes the expected times straight from the simulator. Both bounds are inclusive, and 0
    // means no bound, as in series().
    static std::vector<int> tickTimes(const char* code, int market, int start = 0, int end = 0)
    {
        std::vector<int> times;
        for (const sim::Tick& t : sim::SimExchange::instance().ticks(code, market)) {
            if ((start == 0 || t.time >= start) && (end == 0 || t.time <= end))
                times.push_back(t.time);
        }
        return times;
    }

    win32::ManualClock m_clock{9000000};
    std::unique_ptr<win32::ScopedClock> m_scoped;
    int m_service = 0;
};

} // namespace

TEST_F(SeriesRequests, TickAnswerHoldsTheDaysTicksOfEachCodeUnderTheRequestsTag)
{
    step(30000);
    // The unknown code stands between two good ones to show that it lands in noData without
    // disturbing its neighbours.
    const std::vector<MarketCodeItem> items{item("IF2406", 2), item("XX9999", 2), item("cu2407", 3)};
    const MDAPI_ReqSeries request = series(FUTURE, 4242, items);
    ASSERT_EQ(MDApi_ReqTickTransaction(m_service, &request, 1), 0);
    // Settles without moving time, so the request has been handled but the delay has not begun to
    // pass.
    ASSERT_TRUE(quotewire::testing::settle());
    EXPECT_TRUE(answers().empty()) << "the answer travels over the link";

    step(DELAY_MS);
    const auto heard = answers();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].apiKind, 3);
    EXPECT_EQ(heard[0].stride, sizeof(MDAPI_FutureTick));
    ASSERT_EQ(heard[0].groups.size(), 1u);
    const Group& group = heard[0].groups[0];
    EXPECT_EQ(group.tag, 4242);
    EXPECT_EQ(group.noData, (std::vector<std::string>{"XX99992"}));

    std::vector<int> expected = tickTimes("IF2406", 2);
    const std::vector<int> copper = tickTimes("cu2407", 3);
    ASSERT_FALSE(expected.empty());
    ASSERT_FALSE(copper.empty());
    // A group holds its records code after code, so the second code's ticks are appended, not
    // merged by time.
    expected.insert(expected.end(), copper.begin(), copper.end());
    EXPECT_EQ(group.times, expected) << "every tick, code by code in request order";
    EXPECT_EQ(group.keys.front(), "IF24062");
    EXPECT_EQ(group.keys.back(), "cu24073");
}

TEST_F(SeriesRequests, TimesOfTheRequestBoundTheTicks)
{
    step(60000);
    const std::vector<int> all = tickTimes("IF2406", 2);
    ASSERT_GT(all.size(), 10u);
    const int start = all[3];
    const int end = all[7];
    const std::vector<MarketCodeItem> items{item("IF2406", 2)};
    const MDAPI_ReqSeries request = series(FUTURE, 7, items, start, end);
    ASSERT_EQ(MDApi_ReqTickTransaction(m_service, &request, 1), 0);
    step(DELAY_MS);

    const auto heard = answers();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].groups.at(0).times, tickTimes("IF2406", 2, start, end));
    // Indexes 3 to 7 with both ends included make five ticks. This also guards against the helper
    // and the answer sharing a wrong range.
    EXPECT_EQ(heard[0].groups.at(0).times.size(), 5u);
}

TEST_F(SeriesRequests, CodeWithoutTicksYetIsReportedAsNoData)
{
    // Before the first step nothing has traded.
    const std::vector<MarketCodeItem> items{item("IF2406", 2)};
    const MDAPI_ReqSeries request = series(FUTURE, 100000, items);
    // The request is accepted although there is nothing to return; the lack shows in the answer,
    // not in the return value.
    ASSERT_EQ(MDApi_ReqTickTransaction(m_service, &request, 1), 0);
    step(DELAY_MS);
    const auto heard = answers();
    ASSERT_EQ(heard.size(), 1u);
    const Group& group = heard[0].groups.at(0);
    EXPECT_EQ(group.tag, 100000);
    EXPECT_EQ(group.noData, (std::vector<std::string>{"IF24062"}));
    EXPECT_TRUE(group.times.empty());
}

TEST_F(SeriesRequests, MinuteAnswerHoldsTheBarsFromTheStartTimeOn)
{
    // Five minutes of simulated time, enough for the four bars the next check needs.
    step(5 * 60 * 1000);
    const std::vector<sim::MinuteBar> bars = sim::SimExchange::instance().minuteBars("IF2406", 2);
    ASSERT_GE(bars.size(), 4u);
    const std::vector<MarketCodeItem> items{item("IF2406", 2)};
    // The range starts at the third bar and has no end. With four bars the answer holds those at
    // index 2 and 3, so the start is inclusive.
    const MDAPI_ReqSeries request = series(FUTURE, 55, items, bars[2].time);
    ASSERT_EQ(MDApi_ReqMin(m_service, &request, 1), 0);
    step(DELAY_MS);

    const auto heard = answers();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].apiKind, 1);
    EXPECT_EQ(heard[0].stride, sizeof(MDAPI_FutureMin));
    std::vector<int> expected;
    for (std::size_t i = 2; i < bars.size(); ++i)
        expected.push_back(bars[i].time);
    EXPECT_EQ(heard[0].groups.at(0).tag, 55);
    EXPECT_EQ(heard[0].groups.at(0).times, expected);
}

TEST_F(SeriesRequests, RefusedRequests)
{
    const std::vector<MarketCodeItem> items{item("IF2406", 2)};
    const MDAPI_ReqSeries futures = series(FUTURE, 1, items);
    // Differs from the good request just in claiming three items with no array behind them.
    MDAPI_ReqSeries badCount = futures;
    badCount.count = 3;
    badCount.items = nullptr;
    // Kinds without an encoder are not served: here a market type that has none.
    const MDAPI_ReqSeries unserved = series(9, 1, items);

    EXPECT_EQ(MDApi_ReqTickTransaction(m_service, nullptr, 1), -1);
    EXPECT_EQ(MDApi_ReqTickTransaction(m_service, &futures, 0), -1);
    EXPECT_EQ(MDApi_ReqTickTransaction(m_service, &badCount, 1), -1);
    EXPECT_EQ(MDApi_ReqTickTransaction(m_service, &unserved, 1), -1);
    EXPECT_EQ(MDApi_ReqTickTransaction(m_service + 1000, &futures, 1), -1) << "no such service";

    // Sent on the same service and with the same request as before, so the lost connection is the
    // one reason left for refusal.
    MDApi_DisconnectService(m_service);
    ASSERT_TRUE(quotewire::testing::settle());
    EXPECT_EQ(MDApi_ReqTickTransaction(m_service, &futures, 1), -1) << "not connected";
    // A refused request is not recorded, and after the delay it has not led to an answer either.
    EXPECT_TRUE(quotewire::SeriesRequests::instance().received(m_service).empty());
    step(DELAY_MS);
    EXPECT_TRUE(answers().empty());
}

TEST_F(SeriesRequests, AcceptedRequestsAreRecordedForTests)
{
    step(5000);
    const std::vector<MarketCodeItem> items{item("IF2406", 2), item("cu2407", 3)};
    const MDAPI_ReqSeries request = series(FUTURE, 99, items, 93000000, 160000000);
    ASSERT_EQ(MDApi_ReqTickTransaction(m_service, &request, 1), 0);
    // The request is on record as soon as the call returns, without a step for the answer.
    const auto received = quotewire::SeriesRequests::instance().received(m_service);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].subDataType, MDAPI_SUBDATA_TICK);
    EXPECT_EQ(received[0].marketType, FUTURE);
    EXPECT_EQ(received[0].tag, 99);
    EXPECT_EQ(received[0].startTime, 93000000);
    EXPECT_EQ(received[0].endTime, 160000000);
    // The keys keep the order of the items in the request.
    EXPECT_EQ(received[0].codeKeys, (std::vector<std::string>{"IF24062", "cu24073"}));
}
