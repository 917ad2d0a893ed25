/*
 * Answers the link poll from two lists, market and trade, which a test may change between polls.
 * Both sides run through the same three private helpers and differ only in their list, failure
 * switch and counter. Polls are counted when the server list is asked for, not when a state or
 * address is.
 */
#pragma once

#include "frame/status/LinkStateSource.h"
#include <QByteArray>
#include <vector>

// One server as a test sets it up for the frame's link poll.
struct FakeServer
{
    int serverId;
    int type;
    int state;
    int stateResult;    // what the state call returns: 0, or -1 for "no such server"
    QByteArray host;
    int port;
    int accounts = -1;  // trade servers: logged-in accounts, -1 not told
};

// Link states that a test sets directly, with the calls counted.
class FakeLinkStateSource : public LinkStateSource
{
public:
    // Makes the list call fail without touching the servers that are set up, so a test can switch
    // the failure on and off.
    bool marketCallFails = false;
    bool tradeCallFails = false;
    std::vector<FakeServer> market;
    std::vector<FakeServer> trade;
    int marketPolls = 0;
    int tradePolls = 0;

    bool MarketServers(std::vector<LinkServerEntry>& servers) override
    {
        ++marketPolls;
        return list(market, marketCallFails, servers);
    }
    int MarketServerState(int serverId, int& state) override { return stateOf(market, serverId, state); }
    void MarketLinkServer(int serverId, QByteArray& host, int& port) override { siteOf(market, serverId, host, port); }

    bool TradeServers(std::vector<LinkServerEntry>& servers) override
    {
        ++tradePolls;
        return list(trade, tradeCallFails, servers);
    }
    int TradeServerState(int serverId, int& state) override { return stateOf(trade, serverId, state); }
    void TradeLinkServer(int serverId, QByteArray& host, int& port) override { siteOf(trade, serverId, host, port); }

private:
    // Clears the result first, so nothing from an earlier poll remains. An empty list returns
    // false just as a failed call does.
    static bool list(const std::vector<FakeServer>& from, bool fails, std::vector<LinkServerEntry>& servers)
    {
        servers.clear();
        if (fails)
            return false;
        for (const FakeServer& server : from)
            servers.push_back(LinkServerEntry{server.serverId, server.type, server.accounts});
        return !servers.empty();
    }
    // The first entry with the id decides. The state is written only if its stateResult is 0;
    // otherwise the caller's value stays as it was. An unknown id gives -1.
    static int stateOf(const std::vector<FakeServer>& from, int serverId, int& state)
    {
        for (const FakeServer& server : from) {
            if (server.serverId != serverId)
                continue;
            if (server.stateResult == 0)
                state = server.state;
            return server.stateResult;
        }
        return -1;
    }
    // For an unknown id host and port keep what the caller had in them.
    static void siteOf(const std::vector<FakeServer>& from, int serverId, QByteArray& host, int& port)
    {
        for (const FakeServer& server : from) {
            if (server.serverId == serverId) {
                host = server.host;
                port = server.port;
            }
        }
    }
};
