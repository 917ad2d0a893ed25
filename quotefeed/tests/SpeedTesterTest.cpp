/*
 * Checks how the market speed tester connects to a list of sites, probes them, rates the measured
 * delay and tells a window of the result. UseSites prepares the exchange's sites and the matching
 * list in m_infos, and Start hands that list over, so it has to come second. From then on the
 * tests move time with Step and send probes with Sweep, the probe thread being off except in the
 * test about the thread itself. Results are read in two ways: Records copies out the state by
 * port, and m_receiver collects the messages, which arrive once processEvents has run.
 */
#include "MarketFixture.h"

#include "include/WindowMessageIds.h"
#include "platform/testkit/TestSupport.h"
#include "platform/tracelib/Log4zManager.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Win32.h"
#include "quotefeed/MarketLog.h"
#include "quotefeed/MarketSpeedTester.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QWidget>

#include <chrono>
#include <cstring>
#include <map>

namespace {

constexpr int SPEED_PORT = 7941;   // the speed-test sites, beside the fixture's

// A window that keeps the record of every speed-test result message it gets.
class SpeedReceiver : public QWidget
{
public:
    // Not cleared between sweeps, so the tests compare running totals: 4 after one round of four
    // sites, 8 after the next.
    std::vector<AnswerHead> results;

    HWND handle() { return win32::handleOf(this); }

protected:
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override
    {
        // Returning false leaves the message to Qt's own handling.
        if (eventType != "windows_generic_MSG")
            return false;
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->message != WM_MARKET_SPEED_RESULT)
            return false;
        AnswerHead head;
        // The message carries the address of the head. It is copied at once, so the test does not
        // depend on how long the sender's memory lasts.
        std::memcpy(&head, reinterpret_cast<const void*>(msg->wParam), sizeof(head));
        results.push_back(head);
        *result = 0;
        // Tells Qt that the message is dealt with, and that the value in result is its answer.
        return true;
    }
};

struct SiteRecord
{
    int port = 0;
    std::string address;
    int delay = 0;
    // Not a rating any test expects, so looking up a port that has no record gives a default entry
    // that fails the check.
    int rating = 99;
    std::string text;
};

class SpeedTest : public MarketFixture
{
protected:
    // Sites by delay, one port each from 7941 on; the last one of the list is down when asked.
    void UseSites(const std::vector<int>& delays, bool lastDown = false)
    {
        // The fixture's own sites stay in the list; the speed-test sites are added behind them.
        std::vector<sim::Site> sites = TestSites();
        for (std::size_t i = 0; i < delays.size(); ++i) {
            sim::Site site;
            site.address = "127.0.0.1";
            site.port = SPEED_PORT + static_cast<int>(i);
            site.name = "测速" + std::to_string(i);
            site.kind = sim::SiteKind::Market;
            site.delayMs = delays[i];
            // With two sites and lastDown set, index 1 is down because 1 + 1 equals the count.
            // Without lastDown every added site is up.
            site.up = !(lastDown && i + 1 == delays.size());
            site.markets = {0, 1};
            sites.push_back(site);
        }
        // Starts from the present settings, so nothing but the site list changes with the reset.
        sim::SimSettings settings = sim::SimExchange::instance().settings();
        settings.sites = sites;
        ASSERT_TRUE(sim::SimExchange::instance().reset(settings));
        m_infos.clear();
        for (std::size_t i = 0; i < delays.size(); ++i) {
            // Takes the first fixture site as a pattern and changes only the port, by the same
            // formula as above: index 2 is port 7943 on both sides.
            CTZDCMarketServerInfo info = SiteInfo(0);
            info.port = SPEED_PORT + static_cast<int>(i);
            m_infos.push_back(info);
        }
    }

    void SetUp() override
    {
        MarketFixture::SetUp();
        // With the thread off, probes and timeouts happen only in a test's own Sweep calls, so the
        // results depend on the stepped clock alone.
        MarketSpeedTester::SetThreadEnabled(false);
    }

    void TearDown() override
    {
        // Ended while m_receiver still exists, because the request named its window as the target
        // of the messages.
        TZ_DCEndAllSpeedMarketServer();
        // The switch is static, so it is put back for whatever runs next in the process.
        MarketSpeedTester::SetThreadEnabled(true);
        MarketFixture::TearDown();
    }

    // The head the site dialogs send with a speed test.
    MarketRequestHead SpeedHead()
    {
        MarketRequestHead head;
        std::memset(&head, 0, sizeof(head));
        head.size = MARKET_REQUEST_HEAD_SIZE;
        head.dataType = DATATYPE_MARKET_SPEED;
        // Counted from m_infos when the head is built, so the head has to be made after UseSites.
        head.codeCount = static_cast<int>(m_infos.size());
        head.recordSize = sizeof(CTZDCMarketServerInfo);
        head.replyMessage = WM_MARKET_SPEED_RESULT;
        head.replyWindow = m_receiver.handle();
        head.value93 = 2000000;
        return head;
    }

    void Start()
    {
        MarketRequestHead head = SpeedHead();
        ASSERT_EQ(TZ_DCMarketSpeedServer(m_infos.data(), static_cast<int>(m_infos.size()),
                                         reinterpret_cast<char*>(&head)),
                  0);
        ASSERT_TRUE(quotewire::testing::settle());
    }

    // The records as the site dialogs read them, at their byte offsets, by port.
    static std::map<int, SiteRecord> Records()
    {
        char* out = nullptr;
        int count = 0;
        // Success is expected even when no test is running; the map is then simply empty.
        EXPECT_EQ(TZ_DCMarketGetSpeedData(out, count), 0);
        std::map<int, SiteRecord> records;
        for (int i = 0; out && i < count; ++i) {
            // The step between records is 476 bytes, which matches the last field read: the text
            // starts at 348 and is 128 long. The third record therefore starts at 952.
            const char* r = out + static_cast<std::size_t>(i) * 476;
            SiteRecord record;
            record.address = std::string(r, strnlen(r, 128));
            std::memcpy(&record.port, r + 128, 4);
            std::memcpy(&record.delay, r + 296, 4);
            std::memcpy(&record.rating, r + 344, 4);
            record.text = win32::gbkToUtf8(std::string(r + 348, strnlen(r + 348, 128)));
            // Keyed by port, so two sites on one port would count as one; UseSites gives each site
            // its own.
            records[record.port] = record;
        }
        void* buffer = out;
        TZ_MarketReleaseData(buffer, true);
        return records;
    }

    // Does one round by hand: connected sites are probed, and a probe that has waited more than 15
    // s is timed out.
    static void Sweep() { MarketSingleton::GetInstance()->SpeedTester().Sweep(); }

    std::vector<CTZDCMarketServerInfo> m_infos;
    SpeedReceiver m_receiver;
};

} // namespace

TEST(SpeedRating, BoundariesOfTheRatings)
{
    const struct
    {
        int delay;
        // Below 200 ms gives 1, from 200 up to and including 500 gives 2, and anything longer
        // gives 3, however long.
        int rating;
    } cases[] = {{0, 1}, {199, 1}, {200, 2}, {500, 2}, {501, 3}, {7600, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.delay);
        EXPECT_EQ(MarketSpeedTester::RatingOf(c.delay), c.rating);
    }
}

TEST_F(SpeedTest, DelaysOf199_200_500_And501msAreRatedFromHalfTheRoundTrip)
{
    UseSites({199, 200, 500, 501});
    Start();
    for (const auto& entry : Records()) {
        EXPECT_EQ(entry.second.rating, -2) << "connecting";
        EXPECT_EQ(entry.second.text, "");
    }
    // Longer than the slowest site's 501 ms, so all four are connected before the first probe.
    Step(600);
    for (const auto& entry : Records())
        EXPECT_EQ(entry.second.rating, 4) << "connected, nothing rated";

    Sweep();
    const struct
    {
        int port;
        // The steps add up to the round trips, twice the delay: 398, then 400, then 1000, then
        // 1002 ms after the sweep. Each check thus falls on the very moment its answer is due.
        int after;   // ms to step until the answer of that site is in
        int delay;
        int rating;
        const char* text;
    } expected[] = {
        {SPEED_PORT, 398, 199, 1, "良好"},
        {SPEED_PORT + 1, 2, 200, 2, "一般"},
        {SPEED_PORT + 2, 600, 500, 2, "一般"},
        {SPEED_PORT + 3, 2, 501, 3, "差"},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.port);
        Step(e.after);
        const SiteRecord record = Records()[e.port];
        EXPECT_EQ(record.address, "127.0.0.1");
        EXPECT_EQ(record.delay, e.delay);
        EXPECT_EQ(record.rating, e.rating);
        EXPECT_EQ(record.text, e.text);
    }
    testkit::processEvents();
    ASSERT_EQ(m_receiver.results.size(), 4u) << "one message per rating";
    for (const AnswerHead& head : m_receiver.results) {
        // The unary plus makes a plain value of the field, so the macro need not bind a reference
        // to a member that may be packed.
        EXPECT_EQ(+head.size, 237);
        EXPECT_EQ(+head.id, DATATYPE_MARKET_SPEED);
        EXPECT_EQ(+head.result, 0);
    }

    // A rated site is probed again at the next sweep.
    Sweep();
    // The round trip of the slowest site, so the whole second round is in.
    Step(1002);
    testkit::processEvents();
    EXPECT_EQ(m_receiver.results.size(), 8u);
}

TEST_F(SpeedTest, NoAnswerWithin15sTimesOutAndALateAnswerIsIgnored)
{
    // Round trips of 15.2 s and 19 s, with the sweeps 3 s apart.
    UseSites({7600, 9500});
    Start();
    // Both sites have to be connected first, and the slower one takes 9500 ms.
    Step(10000);
    Sweep();
    // The first probes left with the sweep before this loop. Its own sweeps come 3, 6, 9, 12 and
    // 15 s later, and the last finds the probes exactly 15 s old, which is not yet too late.
    for (int sweep = 0; sweep < 5; ++sweep) {
        Step(3000);
        Sweep();
    }
    // 15000 ms after the probe: not more than 15 s yet.
    EXPECT_EQ(Records()[SPEED_PORT + 1].rating, 4);
    // Now 15.2 s after the probe, the round trip of the first site. No sweep has run since the
    // limit passed, so the answer still counts.
    Step(200);
    SiteRecord answered = Records()[SPEED_PORT];
    EXPECT_EQ(answered.rating, 3) << "answered before the sweep that would have timed it out";
    EXPECT_EQ(answered.delay, 7600);

    // Brings the time to 18 s after the probe, so this sweep finds the second site overdue.
    Step(2800);
    Sweep();
    const SiteRecord late = Records()[SPEED_PORT + 1];
    EXPECT_EQ(late.rating, 0);
    EXPECT_EQ(late.delay, -1);
    EXPECT_EQ(late.text, "超时");
    testkit::processEvents();
    // One message is the first site's rating and the other the second site's timeout: a timeout is
    // posted as well.
    EXPECT_EQ(m_receiver.results.size(), 2u);

    // Reaches 19 s, when the second site's answer arrives. Neither its rating nor the message
    // count may change.
    Step(1000);   // the late answer of the timed-out probe
    EXPECT_EQ(Records()[SPEED_PORT + 1].rating, 0);
    testkit::processEvents();
    EXPECT_EQ(m_receiver.results.size(), 2u);
}

TEST_F(SpeedTest, NoMessageAfterTheTestEnded)
{
    UseSites({199, 200});
    Start();
    Step(300);
    Sweep();
    // Both probes are still on their way here, with round trips of 398 and 400 ms; the step that
    // follows outlasts them.
    EXPECT_EQ(TZ_DCEndAllSpeedMarketServer(), 0);
    Step(1000);
    Sweep();
    testkit::processEvents();
    EXPECT_TRUE(m_receiver.results.empty());
    EXPECT_TRUE(Records().empty());
}

TEST_F(SpeedTest, TheProbeThreadEndsAtOnceWithTheTest)
{
    // Undoes the fixture's setting and has to come before Start for the test to run with its
    // thread.
    MarketSpeedTester::SetThreadEnabled(true);
    UseSites({5});
    Start();
    // Measured on the real clock, as the thread's waiting is not part of the stepped time. The
    // limit is shorter than a full 3 s pause between rounds, so sleeping one out would fail.
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(TZ_DCEndAllSpeedMarketServer(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2000));
    Step(100);
    testkit::processEvents();
    EXPECT_TRUE(m_receiver.results.empty());
}

TEST_F(SpeedTest, ADownSiteFailsWithoutAMessageAndANewTestReplacesTheSites)
{
    UseSites({5, 5}, true);
    Start();
    Step(50);
    std::map<int, SiteRecord> records = Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[SPEED_PORT].rating, 4);
    EXPECT_EQ(records[SPEED_PORT + 1].rating, -1);
    EXPECT_EQ(records[SPEED_PORT + 1].delay, -1);
    Sweep();
    Step(20);
    testkit::processEvents();
    EXPECT_EQ(m_receiver.results.size(), 1u) << "only the rating of the live site is posted";

    // A refused call leaves the test as it is; a new list replaces its sites.
    MarketRequestHead head = SpeedHead();
    // A count of zero is refused, and the two sites of the running test remain readable.
    EXPECT_EQ(TZ_DCMarketSpeedServer(m_infos.data(), 0, reinterpret_cast<char*>(&head)), -1);
    EXPECT_EQ(Records().size(), 2u);
    // The head still counts two sites; the records below follow the count argument, which is 1.
    ASSERT_EQ(TZ_DCMarketSpeedServer(m_infos.data(), 1, reinterpret_cast<char*>(&head)), 0);
    ASSERT_TRUE(quotewire::testing::settle());
    records = Records();
    ASSERT_EQ(records.size(), 1u);
    // The site starts again as connecting instead of keeping the state it had reached in the test
    // before.
    EXPECT_EQ(records.begin()->second.rating, -2);
}

// The dialogs keep a test running while they are open and every site answers a probe about
// every 3 s: the log tells a site's answers once, not every round.
TEST_F(SpeedTest, RoundsOfProbesAreLoggedOnce)
{
    testkit::TempFolder folder;
    auto& manager = zsummer::log4z::ILog4zManager::getRef();
    const std::string path = folder.path().toStdString() + "/";
    ASSERT_TRUE(manager.setLoggerPath(MarketLog::Id(), path.c_str()));
    // The lowest level lets all messages through, so a line repeated at any level would be
    // counted.
    ASSERT_TRUE(manager.setLoggerLevel(MarketLog::Id(), zsummer::log4z::LOG_LEVEL_TRACE));
    manager.start();

    UseSites({5, 30, 450, 5});
    Start();
    Step(600);
    const int rounds = 4;
    for (int round = 0; round < rounds; ++round) {
        Sweep();
        // Longer than the 900 ms round trip of the slowest site, so each round is answered before
        // the next sweep begins.
        Step(1002);
    }
    testkit::processEvents();
    // Flushed and stopped before the files are read, so no line is still waiting to be written.
    manager.flush();
    manager.stop();
    // The logger belongs to the whole process, so its path must not stay in the temporary folder.
    manager.setLoggerPath(MarketLog::Id(), "./log/");
    EXPECT_GE(m_receiver.results.size(), std::size_t(rounds * 4)) << "every round is measured";

    QByteArray text;
    // The lines may be spread over several files, so all of them are joined before counting.
    for (const QString& name : QDir(folder.path()).entryList({"market_*.log"})) {
        QFile log(folder.file(name));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        text += log.readAll();
    }
    // Four rounds of four sites make 16 answers, yet only 4 lines are allowed.
    EXPECT_EQ(text.count(QString("获取测速数据成功!").toUtf8()), 4) << "once per site";
    EXPECT_EQ(text.count(QString("测速:成功连接服务器").toUtf8()), 4);
}
