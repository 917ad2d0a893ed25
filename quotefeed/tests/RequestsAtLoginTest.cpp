/*
 * Checks that requests sent at awkward moments still end in an answer to their window: right at
 * the login, during a relink, after a site died, with no site at all, and when the server ends.
 * The asks table drives every test: CodeRecord lays out a row's code, SendAsk sends it, and
 * Answered looks for both the notice and the data. Windows are matched to rows by index, so they
 * must be created in table order. The first test runs on real threads and real time, the
 * KeptRequests tests on a simulated clock.
 */
#include "AnswerReceiver.h"
#include "LiveFixture.h"
#include "StreamFixture.h"
#include "Watchdog.h"
#include "include/MinuteRecords.h"
#include "include/SnapshotRecords.h"
#include "include/TickRecords.h"
#include "platform/testkit/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

// What a window of the terminal asks for the moment its stock server is logged in: snapshots,
// an index, ticks and a minute series, one after another.
namespace {

using Clock = std::chrono::steady_clock;

struct Ask
{
    const char* name;
    int dataType;
    const char* code;
    int market;
    int stride;          // of the caller's code record
    int codeOffset;
    int marketOffset;
};

// The layouts differ by type: a tick record has 88 bytes with the code from byte 16 and the market
// from byte 72, while a snapshot record has 136 bytes with the code from byte 0 and the market
// from byte 120.
const Ask asks[] = {
    {"stock snapshot", DATATYPE_STOCK_SNAPSHOT, "600000", 1, 136, 0, 120},
    {"index snapshot", DATATYPE_INDEX_SNAPSHOT, "000001", 1, 136, 0, 120},
    {"ticks", DATATYPE_TICK, "600000", 1, 88, 16, 72},
    {"minute series", DATATYPE_STOCK_MIN, "600000", 1, 72, 0, 56},
};

std::vector<char> CodeRecord(const Ask& ask)
{
    std::vector<char> bytes(static_cast<std::size_t>(ask.stride), 0);
    // Copies at most 15 characters into a zeroed record, so the code always ends in a zero. For
    // ticks it fills bytes 16 to 30, well before the market at 72.
    std::strncpy(bytes.data() + ask.codeOffset, ask.code, 15);
    const std::int32_t market = ask.market;
    std::memcpy(bytes.data() + ask.marketOffset, &market, sizeof(market));
    return bytes;
}

// Whether the window was told with success and the cache now gives it a record.
bool Answered(CTZ_DCMarketServer* server, const Ask& ask, const AnswerReceiver& window)
{
    // One successful notice of the right type is enough; a failed one before it does not count
    // against the request.
    bool told = false;
    for (const AnswerHead& head : window.answers)
        told = told || (+head.result == 0 && +head.id == ask.dataType);
    if (!told)
        return false;
    std::vector<char> codes = CodeRecord(ask);
    char* out = nullptr;
    int count = 0;
    const int result = TZ_DCMarketGetMaintianData(server->ServiceHandle(), ask.dataType, out, count, 0, codes.data(), 1,
                                                  TICKDATA_DEFAULT);
    void* buffer = out;
    // Released whatever the result was; only the result and the count are needed after this.
    TZ_MarketReleaseData(buffer, true);
    return result == 0 && count > 0;
}

// A return of 0 means that the server took the request, not that data has come. Fields not set
// here, such as replyMessage, stay 0.
int SendAsk(CTZ_DCMarketServer* server, const Ask& ask, HWND hwnd)
{
    std::vector<char> codes = CodeRecord(ask);
    MarketRequestHead head;
    std::memset(&head, 0, sizeof(head));
    head.size = MARKET_REQUEST_HEAD_SIZE;
    head.dataType = ask.dataType;
    head.codeCount = 1;
    head.recordSize = ask.stride;
    head.replyWindow = hwnd;
    return TZ_DCMarketSendReqData(server->ServiceHandle(), reinterpret_cast<char*>(&head), codes.data(), nullptr,
                                  nullptr, nullptr, nullptr);
}

class RequestsAtLogin : public LiveFixture
{
protected:
    void SetUp() override
    {
        // A library that has not yet seen a code list, as at the terminal's start.
        MarketSingleton::GetInstance()->ClearCodeTables();
        // The factory keeps the pointer because the create call returns only a status code.
        StartLive([this](TZDCMARKET_TYPE type, const char* name) -> CTZ_DCMarketServer* {
            CTZ_DCMarketServer* server = new CMarketServerStock(type, name);
            m_server = server;
            return server;
        });
    }

    // Atomic, so that the factory may store it on one thread and the test load it on another.
    std::atomic<CTZ_DCMarketServer*> m_server{nullptr};
};

} // namespace

TEST_F(RequestsAtLogin, EveryRequestSentAtTheLoginIsAnswered)
{
    // Longer than the 20 and 30 second waits below together, so an ordinary timeout fails its own
    // check before the watchdog steps in.
    Watchdog watchdog("requests at the login", std::chrono::seconds(120));
    CTZDCMarketServerInfo site = SiteOf(TZDCMARKET_STOCK, 7701);
    ASSERT_EQ(TZ_DCMarketCreateServer(TZDCMARKET_STOCK, &site, 1, 0), 0);
    CTZ_DCMarketServer* server = m_server.load();
    ASSERT_NE(server, nullptr);

    // The login comes on the API's thread: the requests follow it at once.
    const auto loginBound = Clock::now() + std::chrono::seconds(20);
    // Yields instead of sleeping, to send the first request as close to the login as possible.
    // Without a login the loop ends after 20 seconds and the check below reports it.
    while (!server->IsLoggedIn() && Clock::now() < loginBound)
        std::this_thread::yield();
    ASSERT_TRUE(server->IsLoggedIn());
    std::vector<std::unique_ptr<AnswerReceiver>> windows;
    for (const Ask& ask : asks) {
        windows.push_back(std::make_unique<AnswerReceiver>());
        EXPECT_EQ(SendAsk(server, ask, windows.back()->handle()), 0) << ask.name;
    }

    const auto allAnswered = [&] {
        for (std::size_t i = 0; i < windows.size(); ++i)
            if (!Answered(server, asks[i], *windows[i]))
                return false;
        return true;
    };
    // Answers are posted to windows, so events have to be processed while waiting. The loop after
    // it repeats the check per request to name the one that was not answered.
    EXPECT_TRUE(testkit::processEventsUntil(allAnswered, std::chrono::seconds(30)));
    for (std::size_t i = 0; i < windows.size(); ++i)
        EXPECT_TRUE(Answered(server, asks[i], *windows[i])) << asks[i].name;
}

namespace {

// The same requests on the deterministic exchange: the clock and the fast passes are the
// test's, so a relink, a dead site and a long wait are each one exact situation.
class KeptRequests : public StreamFixture
{
protected:
    void SetUp() override
    {
        StreamFixture::SetUp();
        // A minute bar exists for every code.
        Step(5 * 60 * 1000);
    }

    // Sends every ask, each from a window of its own, and checks that each was taken.
    void SendAll(CTZ_DCMarketServer* server)
    {
        // Call this once per test: a second call would append windows beyond the last row of asks,
        // and the index matching would read past the table.
        for (const Ask& ask : asks) {
            m_windows.push_back(std::make_unique<AnswerReceiver>());
            EXPECT_EQ(SendAsk(server, ask, m_windows.back()->handle()), 0) << ask.name;
        }
    }

    void ExpectAllAnswered(CTZ_DCMarketServer* server)
    {
        // Stops as soon as all are answered, and after eight passes at the latest, 8 * 250 = 2000
        // in all.
        for (int pass = 0; pass < 8 && !AllAnswered(server); ++pass) {
            RunFast(server, 250);
            Deliver();
        }
        for (std::size_t i = 0; i < m_windows.size(); ++i)
            EXPECT_TRUE(Answered(server, asks[i], *m_windows[i])) << asks[i].name;
    }

    // True when there are no windows, so SendAll has to come first or the check proves nothing.
    bool AllAnswered(CTZ_DCMarketServer* server)
    {
        for (std::size_t i = 0; i < m_windows.size(); ++i)
            if (!Answered(server, asks[i], *m_windows[i]))
                return false;
        return true;
    }

    // Whether every window was told that its request failed, and nothing else.
    void ExpectAllFailed()
    {
        Deliver();
        for (std::size_t i = 0; i < m_windows.size(); ++i) {
            SCOPED_TRACE(asks[i].name);
            // Exactly one answer: a second notice for the same request would fail here as well.
            // The assertion also guards the access to the first element, and when it fails the
            // remaining windows are not looked at.
            ASSERT_EQ(m_windows[i]->answers.size(), 1u);
            const AnswerHead head = m_windows[i]->answers[0];
            EXPECT_EQ(+head.id, asks[i].dataType);
            EXPECT_NE(+head.result, 0);
        }
    }

    std::vector<std::unique_ptr<AnswerReceiver>> m_windows;
};

} // namespace

TEST_F(KeptRequests, RequestsDuringARelinkGoOnceTheServerIsLoggedInAgain)
{
    CTZ_DCMarketServer* server = LoggedInServer(TZDCMARKET_STOCK);
    ASSERT_NE(server, nullptr);
    // The relink comes before the requests, so they meet a server that is not logged in. They are
    // still accepted with 0, and the count below shows that all four are kept.
    Relink(server);
    SendAll(server);
    EXPECT_EQ(server->KeptRequestCount(), std::size(asks));
    LogIn(server);
    ExpectAllAnswered(server);
    EXPECT_EQ(server->KeptRequestCount(), 0u);
}

TEST_F(KeptRequests, RequestsAfterTheSiteDiedGoToTheNextSite)
{
    CTZ_DCMarketServer* server = LoggedInServer(TZDCMARKET_STOCK);
    ASSERT_NE(server, nullptr);
    // Noted before the site goes down, because the server moves to another index when it
    // reconnects.
    const int deadSite = server->CurrentIndex();
    SetSiteUp(deadSite, false);
    Step(0);
    // Makes sure that the loss has been noticed before the requests go out; otherwise they could
    // still be sent to the dead site.
    ASSERT_NE(MDApi_GetServiceStatus(server->ServiceHandle()), MDAPI_STATUS_CONNECTED);
    SendAll(server);
    ASSERT_TRUE(StepUntilConnected(server));
    EXPECT_NE(server->CurrentIndex(), deadSite);
    LogIn(server);
    ExpectAllAnswered(server);
}

TEST_F(KeptRequests, ARequestNeverSentIsFailedToItsWindowAfterThirtySeconds)
{
    std::vector<CTZDCMarketServerInfo> sites = SiteList(TZDCMARKET_STOCK);
    // All sites are down before the server is created, so no request can leave it.
    for (int i = 0; i < 3; ++i)
        SetSiteUp(i, false);
    ASSERT_EQ(TZ_DCMarketCreateServer(TZDCMARKET_STOCK, sites.data(), 3, 0), 0);
    CTZ_DCMarketServer* server = m_servers[TZDCMARKET_STOCK];
    ASSERT_NE(server, nullptr);
    SendAll(server);

    // The limit itself still counts as kept: at an age of exactly KEPT_REQUEST_MS the fast timer
    // leaves the requests alone, and one millisecond more makes it fail them.
    Step(static_cast<int>(CTZ_DCMarketServer::KEPT_REQUEST_MS));
    server->OnFastTimer();
    Deliver();
    for (const auto& window : m_windows)
        EXPECT_TRUE(window->answers.empty()) << "kept for its whole time";
    Step(1);
    server->OnFastTimer();
    ExpectAllFailed();
    EXPECT_EQ(server->KeptRequestCount(), 0u);
}

TEST_F(KeptRequests, RequestsKeptWhenTheServerEndsAreFailedToTheirWindows)
{
    std::vector<CTZDCMarketServerInfo> sites = SiteList(TZDCMARKET_STOCK);
    ASSERT_EQ(TZ_DCMarketCreateServer(TZDCMARKET_STOCK, sites.data(), 3, 0), 0);
    CTZ_DCMarketServer* server = m_servers[TZDCMARKET_STOCK];
    ASSERT_NE(server, nullptr);
    // No Step has run since the creation, so there has been no login and the requests are still
    // waiting when the server ends. After the end only the windows are looked at, not the server
    // pointer.
    SendAll(server);
    ASSERT_EQ(TZ_DCMarketEndServer(server->ServiceHandle()), 0);
    ExpectAllFailed();
}
