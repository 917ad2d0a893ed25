#pragma once

#include "platform/simexchange/BrokerAnswer.h"
#include "platform/simexchange/SimTypes.h"
#include "platform/tradelink/TradeLinkSessions.h"
#include <functional>
#include <type_traits>

// The trade connection as the simulated broker's functions see it: the broker link behind a
// trade server and the answers of its automatic refresh. A real back end has its own.
namespace tradelink {

static_assert(std::is_same_v<SessionId, sim::SessionId>);

// The broker link of a trade server; 0 when the server is unknown or not linked.
sim::LinkId linkOf(int serverId);

// The automatic refresh (TZ_DCTradeSetAutoMaintian) re-queries the broker every
// refreshIntervalMs; each answer is kept per function id and handed to the listener on
// the simulation's thread. The listener must not call back into the trade connection's
// end or stop calls.
using RefreshListener = std::function<void(int serverId, int functionId, const sim::BrokerAnswer& answer)>;
void setRefreshListener(RefreshListener listener);
// The last refreshed answer of a function on a server; false when there is none yet.
bool refreshedAnswer(int serverId, int functionId, sim::BrokerAnswer& out);

} // namespace tradelink
