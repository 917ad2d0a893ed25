#include "include/ETFMonitorRecords.h"
#include "include/MarketRecords.h"
#include "platform/quotewire/MDApiSubscription.h"
#include "quotefeed/maintain/CMaintianAB50Data.h"
#include "quotefeed/maintain/CMaintianETFArbMonitor.h"
#include "quotefeed/maintain/CMaintianFutureSnapShot.h"
#include "quotefeed/maintain/CMaintianOptionSnapShot.h"
#include "quotefeed/maintain/CMaintianStkSnapShot.h"

#include "Watchdog.h"
#include "platform/testkit/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Every path of a streaming cache at once, on its own thread, as the library runs them: the
// API's subscription answers naming failed codes (data thread), the 5 s window check cancelling
// the codes of dead windows (slow worker), the retry and re-update (fast worker) and callers'
// requests. Two of these paths used to take the retry lock and the registration lock in
// opposite orders; a deadlock fails the test through the watchdog instead of hanging CI.
namespace {

// Rounds of each path before the case ends: enough for the paths to cross many times.
constexpr long kRoundsEach = 200;

struct LockCase
{
    const char* name;
    int apiKind;
    std::function<std::unique_ptr<CTZ_MarketMaintian>()> make;
    std::function<std::vector<char>(int index)> codeRecords;   // one code record of a request
    std::function<MDAPI_CodeEntry(int index)> failedCode;
};

// One caller code record of either shape (the snapshot caches' or the ETF monitor's).
template <class CodeRecord>
std::vector<char> CodeOf(const std::string& code, int market)
{
    CodeRecord record;
    std::memset(&record, 0, sizeof(record));
    std::memcpy(record.code, code.data(), code.size());
    record.market = market;
    std::vector<char> bytes(sizeof(record));
    std::memcpy(bytes.data(), &record, sizeof(record));
    return bytes;
}

std::vector<char> SnapshotCode(const std::string& code, int market)
{
    return CodeOf<STTZ_SecurityCode>(code, market);
}

std::vector<char> MonitorCode(const std::string& code, int market)
{
    return CodeOf<MonitorCodeRecord>(code, market);
}

MDAPI_CodeEntry Entry(const std::string& code, int market)
{
    MDAPI_CodeEntry entry;
    std::memset(&entry, 0, sizeof(entry));
    entry.market = market;
    std::memcpy(entry.code, code.data(), code.size());
    return entry;
}

std::string Numbered(const char* stem, int index)
{
    return stem + std::to_string(index % 8);
}

template <class Cache>
std::function<std::unique_ptr<CTZ_MarketMaintian>()> Maker()
{
    return [] { return std::unique_ptr<CTZ_MarketMaintian>(new Cache()); };
}

std::vector<LockCase> Cases()
{
    return {
        {"futures snapshot", 9, Maker<CMaintianFutureSnapShot>(),
         [](int i) { return SnapshotCode(Numbered("IF240", i), 2); },
         [](int i) { return Entry(Numbered("IF240", i), 2); }},
        {"order queue", 15, Maker<CMaintianAB50Data>(), [](int i) { return SnapshotCode(Numbered("60000", i), 1); },
         [](int i) { return Entry(Numbered("60000", i), 1); }},
        {"ETF monitor", 1, Maker<CMaintianETFArbMonitor>(), [](int i) { return MonitorCode(Numbered("51030", i), 1); },
         [](int i) { return Entry(Numbered("51030", i), 1); }},
        {"stock snapshot", 9, Maker<CMaintianStkSnapShot>(), [](int i) { return SnapshotCode(Numbered("00000", i), 0); },
         [](int i) { return Entry(Numbered("00000", i), 0); }},
        {"option snapshot", 9, Maker<CMaintianOptionSnapShot>(),
         [](int i) { return SnapshotCode(Numbered("1000700", i), 6); },
         [](int i) { return Entry(Numbered("1000700", i), 6); }},
    };
}

} // namespace

TEST(EngineLockOrder, AnswersWindowChecksRetriesAndRequestsRunTogether)
{
    for (const LockCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        auto cache = c.make();
        Watchdog watchdog(c.name, std::chrono::seconds(60));
        std::atomic<bool> stop{false};
        // the rounds of each thread: the callers, the answers, the slow and the fast worker
        std::atomic<long> rounds[5] = {};
        std::vector<std::thread> threads;
        // Callers: each request names dead windows, so the window check has codes to cancel.
        for (int caller = 0; caller < 2; ++caller) {
            threads.emplace_back([&, caller] {
                for (int i = 0; !stop.load(); ++i) {
                    std::vector<char> codes = c.codeRecords(i + caller);
                    MarketRequestHead head;
                    std::memset(&head, 0, sizeof(head));
                    head.codeCount = 1;
                    head.recordSize = static_cast<int>(codes.size());
                    head.replyWindow = 0x7F000000u + static_cast<HWND>(i % 5);
                    cache->ReqData(1, c.apiKind, &head, codes.data(), nullptr, nullptr, nullptr, nullptr);
                    ++rounds[caller];
                }
            });
        }
        threads.emplace_back([&] {   // the API's data thread: answers with failed codes
            for (int i = 0; !stop.load(); ++i) {
                MDAPI_CodeEntry failed[2] = {c.failedCode(i), c.failedCode(i + 1)};
                MDAPI_AnsSubscription answer;
                std::memset(&answer, 0, sizeof(answer));
                answer.identity = 7;
                answer.subType = i % 3 == 2 ? MDAPI_SUB_REMOVE : MDAPI_SUB_ADD;
                answer.failedCodes = failed;
                answer.failedCount = 2;
                cache->OnRspSubscribe(&answer);
                ++rounds[2];
            }
        });
        threads.emplace_back([&] {   // the slow worker
            while (!stop.load()) {
                cache->CheckWnd();
                ++rounds[3];
            }
        });
        threads.emplace_back([&] {   // the fast worker, with a reconnect now and then
            for (int i = 0; !stop.load(); ++i) {
                if (i % 50 == 0)
                    cache->ReUpdate();
                cache->OnTimer(0);
                ++rounds[4];
            }
        });
        // every thread goes on until each has had its share of rounds beside the others
        const bool together = testkit::processEventsUntil(
            [&] {
                for (const std::atomic<long>& count : rounds)
                    if (count.load() < kRoundsEach)
                        return false;
                return true;
            },
            std::chrono::seconds(50));
        stop = true;
        for (std::thread& t : threads)
            t.join();
        EXPECT_TRUE(together) << "callers " << rounds[0] << "/" << rounds[1] << ", answers " << rounds[2]
                              << ", window checks " << rounds[3] << ", timers " << rounds[4];
    }
}
