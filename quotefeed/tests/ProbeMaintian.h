/*
 * Records how a server drives a maintainer without handling any market data. Each override raises
 * a counter in a ProbeCounters object that the test holds as well, and ReqData also keeps the
 * arguments of its latest call. The counters are atomic, so a test can read them while another
 * thread drives the probe.
 */
#pragma once

#include "quotefeed/CTZ_MarketMaintian.h"

#include <atomic>
#include <memory>

// What a probe saw; shared with the test so that it outlives the probe's server.
struct ProbeCounters
{
    std::atomic<int> reUpdates{0};
    std::atomic<int> clearCaches{0};
    std::atomic<int> timers{0};
    std::atomic<int> checkWnds{0};
    std::atomic<int> rspData{0};
    std::atomic<int> rspSubscribe{0};
    std::atomic<int> reqData{0};
    // The negative start values mean that no request has come yet; lastHeadType also returns to -1
    // when a request has a null head.
    std::atomic<int> lastLoggedIn{-1};
    std::atomic<int> lastApiKind{-99};
    std::atomic<int> lastHeadType{-1};
    std::atomic<int> getData{0};
    // Raised by the destructor, and still readable then because the test shares ownership of the
    // counters.
    std::atomic<int> deleted{0};
};

// A maintainer of any data type that only counts how its server drives it.
class ProbeMaintian : public CTZ_MarketMaintian
{
public:
    ProbeMaintian(int dataType, int apiKind, std::shared_ptr<ProbeCounters> counters)
        : m_counters(std::move(counters))
    {
        m_apiKind = apiKind;
        SetDataType(dataType);
    }
    ~ProbeMaintian() override { ++m_counters->deleted; }

    void OnTimer(int) override { ++m_counters->timers; }
    void CheckWnd() override { ++m_counters->checkWnds; }
    void ClearCache() override { ++m_counters->clearCaches; }
    void ReUpdate() override { ++m_counters->reUpdates; }
    void OnRspData(const MDAPI_AnsHead*, const MDAPI_AnsLayout*, const char*, const char*, int) override
    {
        ++m_counters->rspData;
    }
    void OnRspSubscribe(const MDAPI_AnsSubscription*) override { ++m_counters->rspSubscribe; }
    int ReqData(int loggedIn, int apiKind, MarketRequestHead* head, char*, char*, char*, char*, char*) override
    {
        ++m_counters->reqData;
        m_counters->lastLoggedIn = loggedIn;
        m_counters->lastApiKind = apiKind;
        m_counters->lastHeadType = head ? head->dataType : -1;
        // Every call is counted, but only a login state of exactly 1 with the probe's own kind
        // succeeds: a probe made for kind 9 and asked with 27 returns -1.
        return loggedIn == 1 && apiKind == m_apiKind ? 0 : -1;
    }
    int GetData(int, char*& out, int& count, int, char*, int, TZ_ENUM_TICKDATA) override
    {
        ++m_counters->getData;
        // The caller's old buffer is released here, so out must be null or come from new char[].
        // The new four-byte buffer then belongs to the caller.
        delete[] out;
        out = new char[4]{1, 2, 3, 4};
        count = 1;
        return 0;
    }

    // Posts this maintainer's WM_MARKET_ANSWER to a window.
    bool Notify(HWND hwnd) const { return PostNotify(hwnd); }

private:
    std::shared_ptr<ProbeCounters> m_counters;
};
