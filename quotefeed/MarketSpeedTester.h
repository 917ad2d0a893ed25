#pragma once

#include "include/AnswerHead.h"
#include "include/MarketRecords.h"
#include "include/MarketTypes.h"
#include "platform/quotewire/MDApiRecords.h"
#include "platform/win32/Handles.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

// The site speed test of the market-data library: one API service per site under test,
// connected and sent a network-speed probe about every 3 s; half the round trip is the
// delay, rated good (below 200 ms), fair (up to 500 ms) or bad, or timed out after 15 s.
// Each rating posts the message of the request header to its window, which then fetches all
// results. Delays are measured on the monotonic clock.
class MarketSpeedTester
{
public:
    static constexpr int SWEEP_INTERVAL_MS = 3000;
    static constexpr int PROBE_TIMEOUT_MS = 15000;
    static constexpr int GOOD_BELOW_MS = 200;
    static constexpr int FAIR_UP_TO_MS = 500;

    // SpeedTestRecord::rating values.
    static constexpr int RATING_CONNECTING = -2;
    static constexpr int RATING_FAILED = -1;
    static constexpr int RATING_TIMEOUT = 0;
    static constexpr int RATING_GOOD = 1;
    static constexpr int RATING_FAIR = 2;
    static constexpr int RATING_BAD = 3;
    static constexpr int RATING_CONNECTED = 4;

    MarketSpeedTester();
    ~MarketSpeedTester();
    MarketSpeedTester(const MarketSpeedTester&) = delete;
    MarketSpeedTester& operator=(const MarketSpeedTester&) = delete;

    // The exports' bodies.
    int SpeedServer(const CTZDCMarketServerInfo* infos, int count, const char* head);
    int GetSpeedData(char*& out, int& count);
    int End();

    bool HasService(int service);
    // A network-speed answer (API kind 12) and a connection event of a probe service.
    void OnRspData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data, const char* msg,
                   int msgLen);
    void OnEvent(const MDAPI_ConnectEvent* event);

    // One pass of the probe thread: probes every connected site that has none under way and
    // times out the probes older than 15 s.
    void Sweep();
    // Whether SpeedServer starts the probe thread; tests switch it off and call Sweep.
    static void SetThreadEnabled(bool enabled);
    // The rating of a delay (good, fair or bad).
    static int RatingOf(std::int64_t delayMs);

private:
    struct ProbeRecord
    {
        SpeedTestRecord result;
        int service = 0;
        std::int64_t start = 0;   // clock of the probe under way
        int sent = 0;
        int finished = 0;
        HWND window = 0;
        int message = 0;
        int logged = 0;           // the answers last told in the log: 1 data, -1 a failure, 0 none yet
    };

    // Callers hold m_recordsLock.
    void Rate(ProbeRecord& record, int rating, std::int64_t delay, const char* utf8Text);
    void Post(const ProbeRecord& record) const;
    void DropRecords();
    void StartThread();
    void StopThread();
    void RunThread();

    std::map<int, ProbeRecord> m_records;   // service handle -> record
    std::recursive_mutex m_recordsLock;
    std::atomic<int> m_running{0};
    std::mutex m_threadLock;                // start and stop of the thread
    HANDLE m_stopEvent = nullptr;
    std::thread m_thread;
    const AnswerHead* m_notifyRecord;
};
