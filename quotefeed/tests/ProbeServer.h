/*
 * Puts counting probes into otherwise real stock and futures servers, so that tests can watch how
 * a server treats its maintainers. A test fills a ProbeSet with counters per data type and gives
 * it to the server; CreateMaintian later looks up those counters and passes them to the probes.
 * The set must therefore be complete before CreateMaintian runs. The stock server also counts
 * login answers on their way to the base class.
 */
#pragma once

#include "ProbeMaintian.h"
#include "quotefeed/CMarketServerFuture.h"
#include "quotefeed/CMarketServerStock.h"

#include <atomic>
#include <map>
#include <memory>

// Probes per data type, and the login answers a server received.
struct ProbeSet
{
    std::map<int, std::shared_ptr<ProbeCounters>> byType;
    std::atomic<int> loginAnswers{0};
    std::atomic<int> acceptedLogins{0};

    // Adding a type again replaces its entry; a probe already made with the old counters goes on
    // raising those.
    std::shared_ptr<ProbeCounters> add(int dataType)
    {
        auto counters = std::make_shared<ProbeCounters>();
        byType[dataType] = counters;
        return counters;
    }
    // Throws std::out_of_range for a type that was not added.
    ProbeCounters& at(int dataType) { return *byType.at(dataType); }
};

// The stock server with probes beside its real maintainers: stock and Level2 snapshots and
// the index tick series, at the API kinds of the stock server's table.
class ProbeStockServer : public CMarketServerStock
{
public:
    ProbeStockServer(TZDCMARKET_TYPE type, const char* name, std::shared_ptr<ProbeSet> probes)
        : CMarketServerStock(type, name), m_probes(std::move(probes))
    {
    }

    void CreateMaintian() override
    {
        CMarketServerStock::CreateMaintian();
        AddMaintian(new ProbeMaintian(DATATYPE_STOCK_SNAPSHOT, 9, m_probes->byType.at(DATATYPE_STOCK_SNAPSHOT)));
        AddMaintian(new ProbeMaintian(DATATYPE_LEVEL2_SNAPSHOT, 27, m_probes->byType.at(DATATYPE_LEVEL2_SNAPSHOT)));
        AddMaintian(new ProbeMaintian(DATATYPE_INDEX_TICK, 4, m_probes->byType.at(DATATYPE_INDEX_TICK)));
    }

    void OnRspData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data, const char* msg,
                   int msgLen) override
    {
        // Counted before the base class handles the answer. A refused login followed by an
        // accepted one gives loginAnswers 2 and acceptedLogins 1.
        if (head && head->apiKind == 1 && head->subKind == 0) {
            ++m_probes->loginAnswers;
            if (head->result == 0)
                ++m_probes->acceptedLogins;
        }
        CMarketServerStock::OnRspData(head, layout, data, msg, msgLen);
    }

    // Adds exactly the three types that CreateMaintian looks up; without one of them the lookup
    // there would throw.
    static std::shared_ptr<ProbeSet> MakeProbes()
    {
        auto probes = std::make_shared<ProbeSet>();
        probes->add(DATATYPE_STOCK_SNAPSHOT);
        probes->add(DATATYPE_LEVEL2_SNAPSHOT);
        probes->add(DATATYPE_INDEX_TICK);
        return probes;
    }

private:
    std::shared_ptr<ProbeSet> m_probes;
};

// The futures server with a probe of its snapshot (API kind 9).
class ProbeFutureServer : public CMarketServerFuture
{
public:
    ProbeFutureServer(TZDCMARKET_TYPE type, const char* name, std::shared_ptr<ProbeSet> probes)
        : CMarketServerFuture(type, name), m_probes(std::move(probes))
    {
    }

    void CreateMaintian() override
    {
        CMarketServerFuture::CreateMaintian();
        // MakeProbes of the stock server does not add this type, so a set for the futures server
        // needs its own add call.
        AddMaintian(new ProbeMaintian(DATATYPE_FUTURE_SNAPSHOT, 9, m_probes->byType.at(DATATYPE_FUTURE_SNAPSHOT)));
    }

private:
    std::shared_ptr<ProbeSet> m_probes;
};
