/*
 * Free functions that let other code reach the trade connection without including its manager or
 * server classes. Most forward to the one CTradeLinkManager instance: those that take a server id
 * look the server up there and answer 0 or false for an unknown id. The rest need no manager: wipe
 * clears a string, and connectThrough turns an absent far side into an ordinary failed connect.
 */
#include "platform/tradelink/TradeServerLink.h"

#include "platform/tradelink/CTradeLinkManager.h"
#include "platform/tradelink/CTradeServer.h"

namespace tradelink {

LinkId linkOf(int serverId)
{
    const auto server = CTradeLinkManager::instance().server(serverId);
    return server ? server->link() : 0;
}

SessionId sessionOf(int serverId)
{
    const auto server = CTradeLinkManager::instance().server(serverId);
    return server ? server->session() : 0;
}

bool setLoggedIn(int serverId, SessionId session, const char* account, const LoginCredentials* credentials)
{
    const auto server = CTradeLinkManager::instance().server(serverId);
    if (!server || !account)
        return false;
    server->setLoggedIn(session, account, credentials);
    return true;
}

void wipe(std::string& secret)
{
    // Writing through a volatile pointer keeps the compiler from dropping these stores as dead
    // ahead of the clear.
    volatile char* bytes = secret.data();
    for (std::size_t i = 0; i < secret.size(); ++i)
        bytes[i] = 0;
    secret.clear();
}

std::vector<char> clientInfo(int accountType)
{
    return CTradeLinkManager::instance().clientInfo(accountType);
}

void installServerLink(std::shared_ptr<TradeServerLink> link)
{
    CTradeLinkManager::instance().installLink(std::move(link));
}

std::shared_ptr<TradeServerLink> serverLink()
{
    return CTradeLinkManager::instance().link();
}

ConnectOutcome connectThrough(TradeServerLink* far, const std::string& address, int port,
                              std::function<void(LinkId)> onLost)
{
    if (far)
        return far->connect(address, port, std::move(onLost));
    // The defaults already say failed with link 0, so only the text is filled in.
    ConnectOutcome refused;
    refused.text = "没有可用的交易连接";
    return refused;
}

} // namespace tradelink
