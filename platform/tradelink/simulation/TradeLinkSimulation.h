#pragma once

#include "platform/simexchange/BrokerAnswer.h"
#include "platform/simexchange/SimTypes.h"
#include "platform/tradelink/TradeServerLink.h"

#include <functional>
#include <type_traits>

// The trade connection over the simulated broker: installing it as the connection's far side,
// and the answers of its automatic refresh, which the simulated trade functions read.
namespace tradelink {

static_assert(std::is_same_v<SessionId, sim::SessionId>);
static_assert(std::is_same_v<LinkId, sim::LinkId>);

// Makes the simulated broker the trade connection's far side, once; later calls keep it.
void installSimulatedLink();

// The automatic refresh (TZ_DCTradeSetAutoMaintian) re-queries the broker every
// refreshIntervalMs; each answer is kept per server and function id and handed to the listener
// on the simulation's thread. The listener must not call back into the trade connection's
// end or stop calls.
using RefreshListener = std::function<void(int serverId, int functionId, const sim::BrokerAnswer& answer)>;
void setRefreshListener(RefreshListener listener);
// The last refreshed answer of a function on a server, of the session it is logged in with
// now; false when there is none yet.
bool refreshedAnswer(int serverId, int functionId, sim::BrokerAnswer& out);

} // namespace tradelink
