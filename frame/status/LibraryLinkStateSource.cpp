/*
 * Translates the server lists, states and linked sites of the market-data and trade libraries into
 * the plain types the frame polls. The two halves run alike: a list call copies what it needs into
 * LinkServerEntry values and releases the library's buffer before returning, so callers never hold
 * library memory. State calls pass the library's result through.
 */
#include "frame/status/LibraryLinkStateSource.h"

#include "include/MarketRecords.h"
#include "platform/tradelink/TradeLink.h"
#include "quotefeed/TZDCMarketApi.h"
#include <cstring>

namespace {

// The host is the text at byte 0 of both site records, 128 bytes at most.
QByteArray hostOf(const char* address)
{
    // The bound matters when no NUL occurs in the 128 bytes: all 128 are then taken and nothing
    // beyond is read.
    return QByteArray(address, int(strnlen(address, 128)));
}

} // namespace

bool LibraryLinkStateSource::MarketServers(std::vector<LinkServerEntry>& servers)
{
    servers.clear();
    CTZDCMarketServerAccountInfo* records = nullptr;
    int count = 0;
    const int result = TZ_DCMarketGetServerAccoutInfo(records, count, 0);
    // A failed call, a null list or a zero count leaves the vector empty, which the return value
    // reports as false.
    if (result != -1 && records && count > 0) {
        for (int i = 0; i < count; ++i)
            servers.push_back(LinkServerEntry{records[i].serverId, records[i].marketType});
    }
    // The release takes a void*& and a typed pointer cannot bind to that, hence the second
    // variable. It runs after a failed call too.
    void* buffer = records;
    TZ_MarketReleaseData(buffer, true);
    return !servers.empty();
}

int LibraryLinkStateSource::MarketServerState(int serverId, int& state)
{
    return TZ_DCMarketGetServerState(serverId, state);
}

void LibraryLinkStateSource::MarketLinkServer(int serverId, QByteArray& host, int& port)
{
    CTZDCMarketServerInfo info;
    // The call's result is not looked at; if it leaves the record untouched, the host comes out
    // empty and the port 0.
    std::memset(&info, 0, sizeof(info));
    TZ_DCMarketGetLinkServer(serverId, info);
    host = hostOf(info.address);
    port = info.port;
}

bool LibraryLinkStateSource::TradeServers(std::vector<LinkServerEntry>& servers)
{
    servers.clear();
    CTZDCTradeServerAccountInfo* records = nullptr;
    int count = 0;
    const int result = TZ_DCTradeGetServerAccoutInfo(records, count, 0, nullptr);
    if (result != -1 && records && count > 0) {
        // An entry without an account array counts as 0 accounts, whatever its accountCount says.
        // Market entries leave that field at -1, not known.
        for (int i = 0; i < count; ++i)
            servers.push_back(LinkServerEntry{records[i].serverId, records[i].accountType,
                                              records[i].accounts ? records[i].accountCount : 0});
    }
    TZ_DCTrade_ReleasePointer(records, true);
    return !servers.empty();
}

int LibraryLinkStateSource::TradeServerState(int serverId, int& state)
{
    return TZ_DCTradeGetServerState(serverId, state);
}

void LibraryLinkStateSource::TradeLinkServer(int serverId, QByteArray& host, int& port)
{
    CTZDCTradeServerInfo info;
    // Zeroed for the same reason as in MarketLinkServer.
    std::memset(&info, 0, sizeof(info));
    TZ_DCTradeGetLinkServer(serverId, info);
    host = hostOf(info.address);
    port = info.port;
}
