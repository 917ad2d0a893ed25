#pragma once

#include "platform/tradelink/CTradeSpeedTester.h"
#include "platform/tradelink/TradeLinkRecords.h"
#include "platform/tradelink/TradeServerLink.h"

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

    // The far side of every link; a started connection starts a newly installed one.
    void installLink(std::shared_ptr<tradelink::TradeServerLink> link);
    std::shared_ptr<tradelink::TradeServerLink> link() const;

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

    mutable std::mutex m_linkLock;
    std::shared_ptr<tradelink::TradeServerLink> m_link;
    bool m_started = false;              // under m_linkLock

    std::mutex m_workerLock;
    std::condition_variable m_wake;
    std::thread m_worker;
    bool m_stopping = false;
};
