/*
 * Keeps the process's trade servers and the link they share, and drives them from one worker
 * thread. Callers create servers by account type and look them up by id; about every 100 ms the
 * worker calls onTimer() on each, which relinks and refreshes. start() and stop() bracket the
 * worker's life, and stop() also ends the servers. Separate locks guard the server map, the link
 * and the worker, so that slow work on a server doesn't block lookups.
 */
#include "platform/tradelink/CTradeLinkManager.h"

#include "platform/tracelib/Log4zManager.h"
#include "platform/tradelink/CTradeServer.h"
#include "platform/win32/Clock.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>

namespace {
// Also the precision of the servers' timers: a relink or refresh that falls due is noticed up to
// about one turn later.
constexpr int workerTurnMs = 100;
}

// Never destroyed: servers and speed-test links may still be open when the process ends,
// and the far side they belong to may be gone by then.
CTradeLinkManager& CTradeLinkManager::instance()
{
    static CTradeLinkManager* manager = new CTradeLinkManager;
    return *manager;
}

void CTradeLinkManager::log(int level, const char* format, ...)
{
    static const zsummer::log4z::LoggerId logger = zsummer::log4z::ILog4zManager::getRef().findLogger("trade");
    va_list args;
    va_start(args, format);
    tracelib::vlogf(logger, level, "TZ_DCTrade", __LINE__, format, args);
    va_end(args);
}

int CTradeLinkManager::start()
{
    std::lock_guard<std::mutex> lock(m_workerLock);
    if (m_worker.joinable())
        return 0;
    {
        // m_started changes under the same lock that installLink() takes. A link installed earlier
        // is started here and a later one by installLink(), so neither order misses the start.
        std::lock_guard<std::mutex> linkLock(m_linkLock);
        m_started = true;
        if (m_link)
            m_link->start();
    }
    // Reset so that a stopped connection can be started again. The new thread waits in run() until
    // this method releases m_workerLock.
    m_stopping = false;
    m_worker = std::thread([this] { run(); });
    log(2, "交易连接启动...");
    return 0;
}

int CTradeLinkManager::stop()
{
    {
        // The flag is set under the lock, but the lock must be released before the join, because
        // run() needs it to finish its turn. The worker goes first so that no timer relinks a
        // server while the servers are being ended.
        std::lock_guard<std::mutex> lock(m_workerLock);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_worker.joinable())
        m_worker.join();
    m_speedTester.end();
    endAllServers();
    {
        std::lock_guard<std::mutex> linkLock(m_linkLock);
        m_started = false;
    }
    log(2, "交易连接停止...");
    return 0;
}

void CTradeLinkManager::run()
{
    std::unique_lock<std::mutex> lock(m_workerLock);
    while (!m_stopping) {
        m_wake.wait_for(lock, std::chrono::milliseconds(workerTurnMs));
        if (m_stopping)
            break;
        // Timers run without the lock, since a reconnect may take time and stop() needs the lock
        // to set its flag. A notify that comes during this stretch isn't lost, as the loop tests
        // the flag again after locking.
        lock.unlock();
        const std::uint64_t now = win32::tickCount64();
        for (const auto& server : servers())
            server->onTimer(now);
        lock.lock();
    }
}

int CTradeLinkManager::createServer(int accountType, const CTZDCTradeServerInfo* sites, int count, int start)
{
    if (!sites || count < 1)
        return -1;
    if (accountType < TZDCTRADE_NORMAL || accountType > TZDCTRADE_OPTION)
        return -1;
    // A server that already exists for the type is reused and keeps its id. The id is returned
    // even if setSites() keeps the old site because accounts are logged in.
    std::shared_ptr<CTradeServer> server = serverOfType(accountType);
    if (!server) {
        std::lock_guard<std::mutex> lock(m_lock);
        server = std::make_shared<CTradeServer>(m_nextId++, accountType);
        m_servers[server->id()] = server;
    }
    server->setSites(sites, count, start);
    return server->id();
}

int CTradeLinkManager::endServer(int serverId)
{
    std::shared_ptr<CTradeServer> server;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const auto found = m_servers.find(serverId);
        if (found == m_servers.end())
            return -1;
        server = found->second;
        m_servers.erase(found);
    }
    // Ended outside m_lock, because closing the link waits for its running callbacks. Others who
    // still hold the pointer keep a valid but ended server.
    server->end();
    return 0;
}

void CTradeLinkManager::endAllServers()
{
    std::map<int, std::shared_ptr<CTradeServer>> ended;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The swap empties the map in one step, so lookups find nothing while the servers are
        // ended one by one.
        ended.swap(m_servers);
    }
    for (auto& entry : ended)
        entry.second->end();
}

std::shared_ptr<CTradeServer> CTradeLinkManager::server(int serverId) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    const auto found = m_servers.find(serverId);
    return found == m_servers.end() ? nullptr : found->second;
}

std::shared_ptr<CTradeServer> CTradeLinkManager::serverOfType(int accountType) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    for (const auto& entry : m_servers) {
        if (entry.second->accountType() == accountType)
            return entry.second;
    }
    return nullptr;
}

std::vector<std::shared_ptr<CTradeServer>> CTradeLinkManager::servers() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    // The copied pointers keep each server alive for the caller even if endServer() removes it
    // meanwhile.
    std::vector<std::shared_ptr<CTradeServer>> list;
    for (const auto& entry : m_servers)
        list.push_back(entry.second);
    return list;
}

void CTradeLinkManager::setClientInfo(int accountType, const char* buffer, int length)
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<char>& info = m_clientInfo[accountType];
    // A null buffer or a length below 1 clears the entry; clientInfo() then answers as if nothing
    // had been set.
    info.clear();
    if (buffer && length > 0)
        info.assign(buffer, buffer + length);
}

std::vector<char> CTradeLinkManager::clientInfo(int accountType) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    const auto found = m_clientInfo.find(accountType);
    return found == m_clientInfo.end() ? std::vector<char>() : found->second;
}

void CTradeLinkManager::installLink(std::shared_ptr<tradelink::TradeServerLink> link)
{
    std::lock_guard<std::mutex> lock(m_linkLock);
    m_link = std::move(link);
    if (m_started && m_link)
        m_link->start();
}

std::shared_ptr<tradelink::TradeServerLink> CTradeLinkManager::link() const
{
    std::lock_guard<std::mutex> lock(m_linkLock);
    return m_link;
}
