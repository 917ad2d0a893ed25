#pragma once

#include "platform/simexchange/BrokerAnswer.h"
#include "platform/tradelink/CTradeSpeedTester.h"
#include "platform/tradelink/TradeLinkRecords.h"
#include "platform/tradelink/TradeLinkSimulation.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CTradeServer;

// The trade connection of the process: its trade servers by id, the speed test, client
// information, and one worker that relinks failed servers and runs the automatic refresh.
class CTradeLinkManager
{
public:
    static CTradeLinkManager& instance();

    int start();
    int stop();

    int createServer(int accountType, const CTZDCTradeServerInfo* sites, int count, int start);
    int endServer(int serverId);
    std::shared_ptr<CTradeServer> server(int serverId) const;
    std::shared_ptr<CTradeServer> serverOfType(int accountType) const;
    std::vector<std::shared_ptr<CTradeServer>> servers() const;   // id order

    CTradeSpeedTester& speedTester() { return m_speedTester; }

    void setClientInfo(int accountType, const char* buffer, int length);
    std::vector<char> clientInfo(int accountType) const;

    void setRefreshListener(tradelink::RefreshListener listener);
    void notifyRefresh(int serverId, int functionId, const sim::BrokerAnswer& answer);

    // A diagnostic line of the trade connection (logger "trade"), formatted only when taken.
    static void log(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
    CTradeLinkManager() = default;
    void run();
    void endAllServers();

    mutable std::mutex m_lock;           // servers, ids and client information
    std::map<int, std::shared_ptr<CTradeServer>> m_servers;
    int m_nextId = 1;
    std::map<int, std::vector<char>> m_clientInfo;

    CTradeSpeedTester m_speedTester;

    std::mutex m_listenerLock;
    tradelink::RefreshListener m_listener;

    std::mutex m_workerLock;
    std::condition_variable m_wake;
    std::thread m_worker;
    bool m_stopping = false;
};
