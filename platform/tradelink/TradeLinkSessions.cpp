#include "platform/tradelink/TradeLinkSimulation.h"

#include "platform/tradelink/CTradeLinkManager.h"
#include "platform/tradelink/CTradeServer.h"

namespace tradelink {

sim::LinkId linkOf(int serverId)
{
    const auto server = CTradeLinkManager::instance().server(serverId);
    return server ? server->link() : 0;
}

sim::SessionId sessionOf(int serverId)
{
    const auto server = CTradeLinkManager::instance().server(serverId);
    return server ? server->session() : 0;
}

bool setLoggedIn(int serverId, sim::SessionId session, const char* account, const LoginCredentials* credentials)
{
    const auto server = CTradeLinkManager::instance().server(serverId);
    if (!server || !account)
        return false;
    server->setLoggedIn(session, account, credentials);
    return true;
}

void wipe(std::string& secret)
{
    volatile char* bytes = secret.data();
    for (std::size_t i = 0; i < secret.size(); ++i)
        bytes[i] = 0;
    secret.clear();
}

std::vector<char> clientInfo(int accountType)
{
    return CTradeLinkManager::instance().clientInfo(accountType);
}

void setRefreshListener(RefreshListener listener)
{
    CTradeLinkManager::instance().setRefreshListener(std::move(listener));
}

bool refreshedAnswer(int serverId, int functionId, sim::BrokerAnswer& out)
{
    const auto server = CTradeLinkManager::instance().server(serverId);
    return server && server->refreshedAnswer(functionId, out);
}

} // namespace tradelink
