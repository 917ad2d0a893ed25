/*
 * Records calls as text lines and answers them from the public fixture vectors, or passes most of
 * them on to the base class when links are forwarded. The object installs itself on construction
 * and removes itself on destruction, so its lifetime bounds the replacement. Arrays it hands out
 * come from ownBuffer and are tracked in m_buffers until ReleaseData or the destructor frees them.
 */
#include "FakeMarketCalls.h"

#include <cstring>

FakeMarketCalls::FakeMarketCalls(bool forwardLinks)
    : m_forwardLinks(forwardLinks)
{
    install(this);
}

FakeMarketCalls::~FakeMarketCalls()
{
    // Uninstalled before the buffers go, so that no later call is routed to an object being
    // destroyed.
    install(nullptr);
    for (void* p : m_buffers)
        delete[] static_cast<char*>(p);
}

char* FakeMarketCalls::ownBuffer(size_t bytes)
{
    // The empty parentheses zero the bytes, so no caller sees stale memory.
    char* p = new char[bytes]();
    m_buffers.insert(p);
    return p;
}

QStringList FakeMarketCalls::callsStartingWith(const QString& word) const
{
    QStringList found;
    for (const auto& call : calls) {
        // The added space makes the match cover a whole word: "end" finds "end 3" but would not
        // find a line starting with "ending".
        if (call.startsWith(word + " "))
            found << call;
    }
    return found;
}

int FakeMarketCalls::GetAllLinkServer(CTZDCMarketServerInfo*& infos, int*& states, int& count)
{
    if (m_forwardLinks)
        return MarketSiteCalls::GetAllLinkServer(infos, states, count);
    // With no links the result is -1 and the output arguments keep the caller's values.
    if (linked.empty())
        return -1;
    infos = reinterpret_cast<CTZDCMarketServerInfo*>(ownBuffer(linked.size() * sizeof(CTZDCMarketServerInfo)));
    states = reinterpret_cast<int*>(ownBuffer(linked.size() * sizeof(int)));
    std::memcpy(infos, linked.data(), linked.size() * sizeof(CTZDCMarketServerInfo));
    for (size_t i = 0; i < linked.size(); ++i)
        states[i] = 1;
    count = static_cast<int>(linked.size());
    return 0;
}

int FakeMarketCalls::GetServerAccoutInfo(CTZDCMarketServerAccountInfo*& infos, int& count, int serverId)
{
    if (m_forwardLinks)
        return MarketSiteCalls::GetServerAccoutInfo(infos, count, serverId);
    count = 0;
    infos = nullptr;
    if (m_servers.empty())
        return 0;
    infos = reinterpret_cast<CTZDCMarketServerAccountInfo*>(
        ownBuffer(m_servers.size() * sizeof(CTZDCMarketServerAccountInfo)));
    // The map yields the servers in ascending id order, so the answer does not depend on the order
    // of creation.
    for (const auto& server : m_servers)
        infos[count++] = {server.first, server.second};
    return 0;
}

int FakeMarketCalls::EndServer(int serverId)
{
    calls << QStringLiteral("end %1").arg(serverId);
    if (m_forwardLinks)
        return MarketSiteCalls::EndServer(serverId);
    m_servers.erase(serverId);
    // Ending any server empties the whole list of links, whichever id was given.
    linked.clear();
    return 0;
}

int FakeMarketCalls::CreateServer(TZDCMARKET_TYPE type, CTZDCMarketServerInfo* infos, int count, int start)
{
    calls << QStringLiteral("create %1 %2 %3").arg(type).arg(count).arg(start);
    lists[type].assign(infos, infos + count);
    if (m_forwardLinks)
        return MarketSiteCalls::CreateServer(type, infos, count, start);
    // The fake id is derived from the market type: 10211 gives server 1. Creating the same type
    // again overwrites its entry.
    m_servers[static_cast<int>(type) - 10210] = type;
    return -1;
}

int FakeMarketCalls::AddServerInfo(TZDCMARKET_TYPE type, CTZDCMarketServerInfo* infos, int count)
{
    calls << QStringLiteral("add %1 %2").arg(type).arg(count);
    return m_forwardLinks ? MarketSiteCalls::AddServerInfo(type, infos, count) : 0;
}

int FakeMarketCalls::DelServerInfo(TZDCMARKET_TYPE type, CTZDCMarketServerInfo* info)
{
    calls << QStringLiteral("del %1 %2").arg(type).arg(info->port);
    return m_forwardLinks ? MarketSiteCalls::DelServerInfo(type, info) : 0;
}

// Not forwarded in either mode; the sites asked for are kept so that a test can compare them.
int FakeMarketCalls::SpeedServer(CTZDCMarketServerInfo* infos, int count, char*)
{
    calls << QStringLiteral("speed %1").arg(count);
    lastSpeedSites.assign(infos, infos + count);
    return 0;
}

int FakeMarketCalls::GetSpeedData(char*& data, int& count)
{
    count = 0;
    data = nullptr;
    if (speedRecords.empty())
        return 0;
    data = ownBuffer(speedRecords.size() * sizeof(SpeedTestRecord));
    std::memcpy(data, speedRecords.data(), speedRecords.size() * sizeof(SpeedTestRecord));
    count = static_cast<int>(speedRecords.size());
    return 0;
}

void FakeMarketCalls::ReleaseData(void*& p, bool isArray)
{
    if (!p)
        return;
    // erase tells whether the pointer came from ownBuffer. Such a pointer is freed here and set to
    // null; others belong to the base class, which releases them below.
    if (m_buffers.erase(p)) {
        delete[] static_cast<char*>(p);
        p = nullptr;
        return;
    }
    MarketSiteCalls::ReleaseData(p, isArray);
}
