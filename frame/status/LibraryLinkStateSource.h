#pragma once

#include "frame/status/LinkStateSource.h"

// The frame's link poll over the market-data library and the trade connection.
class LibraryLinkStateSource : public LinkStateSource
{
public:
    bool MarketServers(std::vector<LinkServerEntry>& servers) override;
    int MarketServerState(int serverId, int& state) override;
    void MarketLinkServer(int serverId, QByteArray& host, int& port) override;

    bool TradeServers(std::vector<LinkServerEntry>& servers) override;
    int TradeServerState(int serverId, int& state) override;
    void TradeLinkServer(int serverId, QByteArray& host, int& port) override;
};
