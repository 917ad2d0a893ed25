/*
 * Adapts the embedded exchange to the interface the trade connection expects from its far side.
 * Connects, deliveries and logins pass straight to the exchange, with its result and event types
 * reduced to the plain ones of the interface. A refresh maps the function id to a query, and the
 * answer returns through onRefreshAnswer, which stores it with its session and then tells the
 * listener. One mutex guards the stored answers and the listener.
 */
#include "platform/tradelink/simulation/SimTradeServerLink.h"

#include "platform/simexchange/SimExchange.h"

namespace {

// The broker's query behind a refreshed function id: its last three digits name it, except
// the credit account's fund query 120302, which shares its digits with the holdings query.
bool queryOfFunction(int functionId, sim::RequestKind& kind)
{
    // Must be tested before the switch: 120302 % 1000 is 302, which would pick the holdings query.
    if (functionId == 120302) {
        kind = sim::RequestKind::QueryFunds;
        return true;
    }
    switch (functionId % 1000) {
    case 301: kind = sim::RequestKind::QueryFunds; return true;
    case 302: kind = sim::RequestKind::QueryPositions; return true;
    case 303: kind = sim::RequestKind::QueryOrders; return true;
    case 304: kind = sim::RequestKind::QueryCancellable; return true;
    case 306: kind = sim::RequestKind::QueryFills; return true;
    default: return false;
    }
}

} // namespace

// The embedded exchange runs on its own thread unless a test drives it step by step.
void SimTradeServerLink::start()
{
    sim::SimExchange::instance().start();
}

tradelink::ConnectOutcome SimTradeServerLink::connect(const std::string& address, int port,
                                                      std::function<void(tradelink::LinkId)> onLost)
{
    const sim::ConnectResult result = sim::SimExchange::instance().connect(
        address, port, sim::SiteKind::Trade, [onLost = std::move(onLost)](const sim::LinkEvent& event) {
            if (onLost)
                onLost(event.link);
        });
    tradelink::ConnectOutcome outcome;
    outcome.ok = result.ok;
    outcome.link = result.link;
    outcome.text = result.text;
    return outcome;
}

void SimTradeServerLink::disconnect(tradelink::LinkId link)
{
    sim::SimExchange::instance().disconnect(link);
}

bool SimTradeServerLink::deliver(tradelink::LinkId link, std::function<void()> fn, int extraDelayMs)
{
    return sim::SimExchange::instance().deliver(link, std::move(fn), extraDelayMs);
}

int SimTradeServerLink::linkDelay(tradelink::LinkId link) const
{
    return sim::SimExchange::instance().linkDelay(link);
}

bool SimTradeServerLink::login(tradelink::LinkId link, int accountType, const std::string& account,
                               const std::string& password, LoginAnswer answer)
{
    // The exchange gives request id 0 when nothing was sent, which becomes the false the interface
    // promises.
    const sim::RequestId id = sim::SimExchange::instance().login(
        link, accountType, account, password, [answer = std::move(answer)](const sim::BrokerAnswer& reply) {
            answer(reply.result, reply.session, reply.text);
        });
    return id != 0;
}

bool SimTradeServerLink::canRefresh(int functionId) const
{
    sim::RequestKind kind;
    return queryOfFunction(functionId, kind);
}

void SimTradeServerLink::refresh(int serverId, tradelink::SessionId session, int functionId)
{
    sim::RequestKind kind;
    if (!queryOfFunction(functionId, kind))
        return;
    // The callback keeps a plain pointer to this object, which therefore has to outlive its
    // queries, and the session the query was made with, so that a late answer can be recognised.
    sim::SimExchange::instance().query(session, kind, [this, serverId, session, functionId](const sim::BrokerAnswer& answer) {
        onRefreshAnswer(serverId, session, functionId, answer);
    });
}

// An answer of a session that is no longer the server's (logged out, link lost, server
// ended) says nothing of the account now: it is dropped.
void SimTradeServerLink::onRefreshAnswer(int serverId, tradelink::SessionId session, int functionId,
                                         const sim::BrokerAnswer& answer)
{
    // Asked before m_lock is taken, so this lock is not held while the connection manager is
    // entered.
    if (session == 0 || tradelink::sessionOf(serverId) != session)
        return;
    tradelink::RefreshListener listener;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_refreshed[{serverId, functionId}] = Refreshed{session, answer};
        // Copied under the lock and called after it is released: a listener may then call
        // refreshedAnswer or setRefreshListener, which take the same non-recursive mutex.
        listener = m_listener;
    }
    if (listener)
        listener(serverId, functionId, answer);
}

void SimTradeServerLink::setRefreshListener(tradelink::RefreshListener listener)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_listener = std::move(listener);
}

bool SimTradeServerLink::refreshedAnswer(int serverId, int functionId, sim::BrokerAnswer& out) const
{
    const tradelink::SessionId current = tradelink::sessionOf(serverId);
    std::lock_guard<std::mutex> lock(m_lock);
    const auto found = m_refreshed.find({serverId, functionId});
    // Entries are not erased at logout, so the session decides: an answer stored under session 5
    // is refused once the server is logged in with session 6, or with none.
    if (current == 0 || found == m_refreshed.end() || found->second.session != current)
        return false;
    out = found->second.answer;
    return true;
}
