#pragma once

#include "platform/simexchange/BrokerAnswer.h"
#include "platform/tradelink/TradeServerLink.h"
#include "platform/tradelink/simulation/TradeLinkSimulation.h"

#include <map>
#include <mutex>
#include <utility>

// The simulated broker as the trade connection's far side: its trade sites' links, logins and
// the queries of the automatic refresh, whose last answers it keeps for the simulated trade
// functions.
class SimTradeServerLink : public tradelink::TradeServerLink
{
public:
    void start() override;
    tradelink::ConnectOutcome connect(const std::string& address, int port,
                                      std::function<void(tradelink::LinkId)> onLost) override;
    void disconnect(tradelink::LinkId link) override;
    bool deliver(tradelink::LinkId link, std::function<void()> fn, int extraDelayMs) override;
    int linkDelay(tradelink::LinkId link) const override;
    bool login(tradelink::LinkId link, int accountType, const std::string& account, const std::string& password,
               LoginAnswer answer) override;
    bool canRefresh(int functionId) const override;
    void refresh(int serverId, tradelink::SessionId session, int functionId) override;

    void setRefreshListener(tradelink::RefreshListener listener);
    bool refreshedAnswer(int serverId, int functionId, sim::BrokerAnswer& out) const;

private:
    struct Refreshed
    {
        tradelink::SessionId session = 0;   // the session the answer belongs to
        sim::BrokerAnswer answer;
    };

    void onRefreshAnswer(int serverId, tradelink::SessionId session, int functionId, const sim::BrokerAnswer& answer);

    mutable std::mutex m_lock;
    std::map<std::pair<int, int>, Refreshed> m_refreshed;   // (server id, function id) -> last answer
    tradelink::RefreshListener m_listener;
};
