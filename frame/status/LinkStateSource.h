#pragma once

#include <QByteArray>
#include <vector>

// One server of the market-data library or of the trade connection, as the frame polls it.
struct LinkServerEntry
{
    int serverId = 0;
    int type = 0;   // TZDCMARKET_TYPE for a market-data server, TZDCTRADE_TYPE for a trade server
    int accounts = -1;   // trade server: its logged-in accounts (0: logged out); -1 not known
};

// What the frame window's 5 s poll asks of the market-data library and the trade connection.
// The program's implementation calls the libraries' exports and gives their buffers back.
class LinkStateSource
{
public:
    virtual ~LinkStateSource() = default;

    // false when the library knows no server or its call failed; servers in the library's order
    virtual bool MarketServers(std::vector<LinkServerEntry>& servers) = 0;
    // 0 and the server's state; -1 when there is no such server
    virtual int MarketServerState(int serverId, int& state) = 0;
    // the host (GBK, without NUL) and port of the site the server is linked to
    virtual void MarketLinkServer(int serverId, QByteArray& host, int& port) = 0;

    virtual bool TradeServers(std::vector<LinkServerEntry>& servers) = 0;
    virtual int TradeServerState(int serverId, int& state) = 0;
    virtual void TradeLinkServer(int serverId, QByteArray& host, int& port) = 0;
};
