/*
 * Tests the minute series of a futures server through requests, pushes and reconnects, with the
 * bars of the simulated exchange as the expected values. Ask sends a request for a window, Step
 * lets simulated time pass so that the series can arrive, Deliver brings the notices to the
 * windows, and Read fetches what is stored. SeriesRequestsOf shows what the server really sent
 * out, which is how the tests tell an answer from the store from a new request. That record and
 * the windows' answers add up, so tests clear them before the part they want to count.
 */
#include "StreamFixture.h"

#include "include/FutureRecords.h"
#include "include/SeriesRecords.h"
#include "platform/quotewire/MDApiStreamRecords.h"

#include <algorithm>

namespace {

constexpr int MINUTES = DATATYPE_FUTURE_MIN;

class FutureMin : public StreamFixture
{
protected:
    void SetUp() override
    {
        StreamFixture::SetUp();
        m_server = LoggedInServer(TZDCMARKET_FUTURE);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use m_server
        // without a check.
        ASSERT_NE(m_server, nullptr);
    }

    int Ask(AnswerReceiver& window, const std::vector<Code>& codes)
    {
        std::vector<char> bytes = MinCodes(codes);
        return Send(m_server, MINUTES, window.handle(), bytes, static_cast<int>(codes.size()), 72);
    }

    std::vector<CTZDCM_struFutureMinData> Read(const Code& code, int* result = nullptr)
    {
        std::vector<char> bytes = MinCodes({code});
        return Get<CTZDCM_struFutureMinData>(m_server, MINUTES, bytes, 1, result);
    }

    static std::vector<int> Times(const std::vector<CTZDCM_struFutureMinData>& points)
    {
        std::vector<int> times;
        for (const auto& p : points)
            times.push_back(p.time);
        return times;
    }

    static std::vector<sim::MinuteBar> Bars(const char* code, int market)
    {
        return sim::SimExchange::instance().minuteBars(code, market);
    }

    CTZ_DCMarketServer* m_server = nullptr;
};

} // namespace

TEST_F(FutureMin, SeriesOfTheDayThenRenewedFromItsFirstPointOnEachRequest)
{
    // Time is given in milliseconds: 3 * 60 * 1000 lets three minutes of trading pass, so there
    // are several bars to fetch.
    Step(3 * 60 * 1000);
    AnswerReceiver window;
    ASSERT_EQ(Ask(window, {{"IF2406", 2}}), 0);
    Step(SITE_DELAY_MS);
    Deliver();
    EXPECT_EQ(window.answers.size(), 1u);
    auto points = Read({"IF2406", 2});
    std::vector<sim::MinuteBar> bars = Bars("IF2406", 2);
    // Fatal, because back() and points[0] below need a series that is not empty.
    ASSERT_EQ(points.size(), bars.size());
    EXPECT_EQ(+points.back().last, bars.back().close);
    EXPECT_EQ(win32::gbkToUtf8(points[0].name), "沪深300股指2406");
    EXPECT_EQ(+points[0].market, 2);
    EXPECT_EQ(+points[0].preSettle, 35864000);

    // The minute under way changes and new minutes begin; asking again renews both.
    Step(2 * 60 * 1000 + 30000);
    Forget({&window});
    ASSERT_EQ(Ask(window, {{"IF2406", 2}}), 0);
    Deliver();
    EXPECT_EQ(window.answers.size(), 1u) << "a carried contract is answered at once";
    const auto requests = SeriesRequestsOf(m_server);
    ASSERT_EQ(requests.size(), 2u);
    // The renewal starts at the first stored point, not the last, so the whole day is fetched
    // again.
    EXPECT_EQ(requests[1].startTime, points.front().time);
    // Remembers the last minute held before the renewal arrives. Its bar can still change, which
    // makes it the likeliest one to be stored twice.
    const int renewedMinute = points.back().time;

    Step(SITE_DELAY_MS);
    points = Read({"IF2406", 2});
    bars = Bars("IF2406", 2);
    ASSERT_EQ(Times(points).size(), bars.size());
    for (std::size_t i = 0; i < bars.size(); ++i) {
        SCOPED_TRACE(bars[i].time);
        EXPECT_EQ(+points[i].time, bars[i].time);
        EXPECT_EQ(+points[i].volume, bars[i].volume) << "a point of a known minute replaces the stored one";
        EXPECT_EQ(+points[i].close, bars[i].close);
    }
    const std::vector<int> times = Times(points);
    // One entry means that the renewed bar took the place of the old one instead of being appended
    // next to it.
    EXPECT_EQ(std::count(times.begin(), times.end(), renewedMinute), 1);
}

TEST_F(FutureMin, PointOfAKnownTimeReplacesItInPlaceAndANewOneIsAppended)
{
    Step(2 * 60 * 1000);
    AnswerReceiver window;
    ASSERT_EQ(Ask(window, {{"IF2406", 2}}), 0);
    Step(SITE_DELAY_MS);
    const auto before = Read({"IF2406", 2});
    ASSERT_GE(before.size(), 2u);

    MDAPI_FutureMin replaced;
    std::memset(&replaced, 0, sizeof(replaced));
    replaced.market = 2;
    std::strncpy(replaced.code, "IF2406", sizeof(replaced.code) - 1);
    // Takes the time of the first stored point, so the replacement has to happen at index 0.
    replaced.time = before[0].time;
    replaced.last = 12345;
    replaced.volume = 777;
    replaced.openInterest = 99;
    MDAPI_FutureMin earlier = replaced;
    earlier.time = 90000;    // earlier than every stored minute: still appended at the end
    std::vector<char> bytes(2 * sizeof(MDAPI_FutureMin));
    std::memcpy(bytes.data(), &replaced, sizeof(replaced));
    std::memcpy(bytes.data() + sizeof(replaced), &earlier, sizeof(earlier));
    // Drops the answer to the request, so the 1 expected below counts the push alone.
    Forget({&window});
    PushRecords(m_server, 1, 1, 0, bytes, sizeof(MDAPI_FutureMin));
    Deliver();
    EXPECT_EQ(window.answers.size(), 1u) << "a push tells every live window";

    const auto after = Read({"IF2406", 2});
    // Two records were pushed but the series grows by one: the first replaced a point and the
    // second was appended.
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(+after[0].time, before[0].time);
    EXPECT_EQ(+after[0].last, 12345);
    EXPECT_EQ(+after[0].volume, 777);
    EXPECT_DOUBLE_EQ(+after[0].openInterest, 99.0);
    EXPECT_EQ(+after.back().time, 90000);
}

TEST_F(FutureMin, RequestsOfUnknownContractsOnlyAreRefused)
{
    AnswerReceiver window;
    // The futures server knows neither code: the first exists nowhere in its table, and the second
    // is a stock. The next check shows that nothing was sent.
    EXPECT_EQ(Ask(window, {{"XX0000", 2}, {"600000", 1}}), -1);
    EXPECT_TRUE(SeriesRequestsOf(m_server).empty());
    std::vector<char> bytes = MinCodes({{"IF2406", 2}});
    // The bytes do hold a valid contract; the count alone causes the refusal.
    EXPECT_EQ(Send(m_server, MINUTES, window.handle(), bytes, 0, 72), -1) << "a code count of 0";
}

TEST_F(FutureMin, ReconnectAsksAgainForEveryWindowsContracts)
{
    Step(60000);
    AnswerReceiver first;
    AnswerReceiver second;
    ASSERT_EQ(Ask(first, {{"IF2406", 2}}), 0);
    // One known contract is enough for the request to be accepted. The unknown one is dropped,
    // which is why one key per request is expected after the reconnect.
    ASSERT_EQ(Ask(second, {{"cu2407", 3}, {"XX0000", 2}}), 0);
    Step(SITE_DELAY_MS);
    // Removes the two original requests, so those counted later come from the reconnect.
    quotewire::SeriesRequests::instance().clearReceived();
    Forget({&first, &second});

    Reconnect(m_server);
    Deliver();
    EXPECT_FALSE(first.answers.empty()) << "told by the refresh";
    RunFast(m_server, 500);
    const auto requests = SeriesRequestsOf(m_server);
    ASSERT_EQ(requests.size(), 2u) << "one request per window";
    EXPECT_EQ(requests[0].codeKeys.size(), 1u);
    EXPECT_EQ(requests[1].codeKeys.size(), 1u);
    Step(SITE_DELAY_MS);
    EXPECT_FALSE(Read({"IF2406", 2}).empty());
    EXPECT_FALSE(Read({"cu2407", 3}).empty());
}

TEST_F(FutureMin, DeadWindowIsNotAskedForAfterAReconnect)
{
    Step(60000);
    AnswerReceiver keeper;
    ASSERT_EQ(Ask(keeper, {{"IF2406", 2}}), 0);
    {
        // The inner block ends this window's life. The series has to arrive before that, hence the
        // step inside the block.
        AnswerReceiver gone;
        ASSERT_EQ(Ask(gone, {{"cu2407", 3}}), 0);
        Step(SITE_DELAY_MS);
    }
    // Runs after the window is gone and before the reconnect, so the server has a chance to notice
    // the dead window.
    m_server->OnSlowTimer();
    // The series of the dead window's contract stays readable until the next reconnect.
    EXPECT_FALSE(Read({"cu2407", 3}).empty());
    quotewire::SeriesRequests::instance().clearReceived();

    Reconnect(m_server);
    RunFast(m_server, 500);
    const auto requests = SeriesRequestsOf(m_server);
    ASSERT_EQ(requests.size(), 1u);
    // The tag carries the window's handle, which shows that the remaining request belongs to the
    // living window.
    EXPECT_EQ(requests[0].tag, static_cast<std::int64_t>(keeper.handle()));
    EXPECT_EQ(requests[0].codeKeys, (std::vector<std::string>{"IF24062"}));
}
