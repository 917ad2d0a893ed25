#pragma once

#include "platform/tradelink/TradeLinkSessions.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tradelink {

// A link to one trade site; 0 = none.
using LinkId = std::uint64_t;

struct ConnectOutcome
{
    bool ok = false;
    LinkId link = 0;
    std::string text;   // UTF-8, why the connect failed
};

// The far side of the trade connection: what a connection to the broker's trade servers
// provides to the trade servers and the speed test. The program installs one at start-up
// (the simulated broker's, by default); until then every connect fails.
class TradeServerLink
{
public:
    using LoginAnswer = std::function<void(int result, SessionId session, const std::string& text)>;

    virtual ~TradeServerLink() = default;

    // The connection starts: the far side begins to serve.
    virtual void start() = 0;
    // Links to a trade site; onLost runs once when the far side drops the link.
    virtual ConnectOutcome connect(const std::string& address, int port, std::function<void(LinkId)> onLost) = 0;
    // Closes a link; returns when none of its callbacks runs anymore, unless called from one.
    virtual void disconnect(LinkId link) = 0;
    // Runs fn after the link's one-way delay plus extraDelayMs, unless the link dies first:
    // how an answer of the site comes back. False for a dead link.
    virtual bool deliver(LinkId link, std::function<void()> fn, int extraDelayMs = 0) = 0;
    // The site's one-way delay in ms; -1 for a dead link.
    virtual int linkDelay(LinkId link) const = 0;
    // Logs an account in again over a link; the answer comes through answer. False when the
    // request could not be sent (the link is gone).
    virtual bool login(LinkId link, int accountType, const std::string& account, const std::string& password,
                       LoginAnswer answer) = 0;
    // Whether the automatic refresh can re-query a function id.
    virtual bool canRefresh(int functionId) const = 0;
    // The automatic refresh's turn for one function of a server logged in with session.
    virtual void refresh(int serverId, SessionId session, int functionId) = 0;
};

// Installs the far side of the trade connection for the rest of the run (null: none); a
// connection already started starts the new one too.
void installServerLink(std::shared_ptr<TradeServerLink> link);
std::shared_ptr<TradeServerLink> serverLink();

// Links to a site through far; without a far side it fails, saying so.
ConnectOutcome connectThrough(TradeServerLink* far, const std::string& address, int port,
                              std::function<void(LinkId)> onLost);

// The link of a connected trade server; 0 when the server is unknown or not linked.
LinkId linkOf(int serverId);

} // namespace tradelink
