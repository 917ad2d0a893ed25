#pragma once

#include "include/AnswerHead.h"
#include "platform/tradelink/TradeServerLink.h"
#include "platform/tradelink/TradeLinkRecords.h"
#include "platform/win32/Win32Types.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// The trade sites' speed test: one link per site, a probe about every 3 s whose half round
// trip is the site's delay, and a result message to the window that asked after every
// rating, time-out and failed or lost link.
class CTradeSpeedTester
{
public:
    CTradeSpeedTester();

    // Replaces the running test by one of these sites; the same sites again keep theirs.
    void start(const CTZDCTradeServerInfo* sites, int count, HWND window, UINT message);
    std::vector<TradeSpeedTestRecord> results() const;
    // Ends the test: no message arrives afterwards.
    void end();

    static constexpr int probeIntervalMs = 3000;
    static constexpr int probeTimeoutMs = 15000;

private:
    struct Probe
    {
        TradeSpeedTestRecord record;
        tradelink::LinkId link = 0;
        bool sent = false;
        bool finished = false;
        std::uint64_t sentAt = 0;
        std::uint64_t round = 0;   // numbers the probes, so that a late answer or time-out of an old one is ignored
    };

    void connect(int probeId, const CTZDCTradeServerInfo& site);
    void onConnected(int probeId);
    void onLinkLost(int probeId);
    void sendProbe(int probeId);
    // The probe of that round still waiting for its answer or its time-out; null otherwise. Under m_lock.
    Probe* waitingProbe(int probeId, std::uint64_t round);
    void onProbeAnswer(int probeId, std::uint64_t round);
    void onProbeTimeout(int probeId, std::uint64_t round);
    void scheduleNextProbe(int probeId, const Probe& probe);
    void postResult();
    std::vector<tradelink::LinkId> takeLinks();
    bool sameSites(const CTZDCTradeServerInfo* sites, int count) const;   // under the lock
    static std::string siteKey(const CTZDCTradeServerInfo& site);

    mutable std::mutex m_lock;
    std::map<int, Probe> m_probes;    // probe id -> probe, ids never reused
    int m_nextProbeId = 1;
    HWND m_window = 0;
    UINT m_message = 0;
    AnswerHead m_notifyHead;          // constant: the first parameter of every result message
    std::set<std::string> m_downSites;   // address:port of the sites told of as down, over every test
};
