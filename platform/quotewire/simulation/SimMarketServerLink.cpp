/*
 * Connects the market link interface to the simulated exchange running in the same process.
 * Connection, login and delivery calls fetch the exchange through ExchangeAccess each time and
 * have a defined result when it is gone, while data requests are passed to the request classes and
 * the subscription service. Results of a login arrive through a callback run by the exchange's
 * delivery, not through the return value.
 */
#include "platform/quotewire/simulation/SimMarketServerLink.h"

#include "platform/quotewire/QuoteWireEngine.h"
#include "platform/quotewire/simulation/ExchangeAccess.h"
#include "platform/quotewire/simulation/Level2Auth.h"
#include "platform/quotewire/simulation/ReferenceRequests.h"
#include "platform/quotewire/simulation/SeriesRequests.h"
#include "platform/quotewire/simulation/StockSeriesRequests.h"
#include "platform/quotewire/simulation/SubscriptionService.h"
#include "platform/simexchange/SimExchange.h"

using quotewire::ExchangeAccess;
using quotewire::LinkId;

// Fails only when there is no exchange. Missing reference data is merely logged, and an exchange
// that is already running is not started again, so repeated calls are harmless.
bool SimMarketServerLink::start()
{
    sim::SimExchange* venue = ExchangeAccess::venue();
    if (!venue)
        return false;
    if (!venue->loaded())
        quotewire::QuoteWireEngine::instance().log(2, "模拟交易所未载入参考数据");
    // Live mode needs the simulation's own thread; deterministic tests step it themselves.
    if (!venue->settings().deterministic && !venue->running())
        venue->start();
    return true;
}

quotewire::MarketConnectOutcome SimMarketServerLink::connect(const std::string& address, int port,
                                                             std::function<void(LinkId, const std::string&)> onLost)
{
    quotewire::MarketConnectOutcome outcome;
    sim::SimExchange* venue = ExchangeAccess::venue();
    if (!venue) {
        outcome.text = "模拟交易所已关闭";
        return outcome;
    }
    // The loss callback is moved into the handler the exchange receives, which reduces the link
    // event to the link and its text. An empty callback is accepted and simply not called.
    const sim::ConnectResult result = venue->connect(
        address, port, sim::SiteKind::Market, [onLost = std::move(onLost)](const sim::LinkEvent& event) {
            if (onLost)
                onLost(event.link, event.text);
        });
    outcome.ok = result.ok;
    outcome.link = result.link;
    outcome.text = result.text;
    return outcome;
}

void SimMarketServerLink::disconnect(LinkId link)
{
    if (sim::SimExchange* venue = ExchangeAccess::venue())
        venue->disconnect(link);
}

// False means the function was not accepted for delivery, including when the exchange is gone; a
// caller must not wait for it to run then.
bool SimMarketServerLink::deliver(LinkId link, std::function<void()> fn, int extraDelayMs)
{
    sim::SimExchange* venue = ExchangeAccess::venue();
    return venue && venue->deliver(link, std::move(fn), extraDelayMs);
}

// With no exchange the delay is -1, which cannot be mistaken for a link that answers at once.
int SimMarketServerLink::linkDelay(LinkId link) const
{
    sim::SimExchange* venue = ExchangeAccess::venue();
    return venue ? venue->linkDelay(link) : -1;
}

// Once the exchange is gone at exit nobody is left to answer nor to notice: the link counts
// as answering, so that the heartbeat starts no reconnect then.
bool SimMarketServerLink::linkAnswers(LinkId link) const
{
    sim::SimExchange* venue = ExchangeAccess::venue();
    return !venue || venue->linkAnswers(link);
}

// True says only that the login was queued. The verdict comes later through the answer, for a
// refusal as well as for an acceptance.
bool SimMarketServerLink::login(LinkId link, const std::string& user, const std::string& password,
                                LoginAnswer answer)
{
    sim::SimExchange* venue = ExchangeAccess::venue();
    if (!venue)
        return false;
    // User and password are captured by copy since the caller's strings may be gone when this
    // runs. The served markets are read after the login attempt, so they reflect its effect on the
    // link.
    return venue->deliver(link, [venue, link, user, password, answer = std::move(answer)] {
        std::string refusal;
        const bool accepted = venue->marketLogin(link, user, password, refusal);
        answer(accepted, venue->servedMarkets(link), refusal);
    });
}

int SimMarketServerLink::requestReference(int service, quotewire::ReferenceList list, const std::int32_t* markets,
                                          int count)
{
    using quotewire::ReferenceList;
    using quotewire::ReferenceRequests;
    // There is no default case; a value outside the listed ones falls through to the -1 below, the
    // same result as a refused request.
    switch (list) {
    case ReferenceList::SecurityCodes: return ReferenceRequests::securityCode(service, markets, count);
    case ReferenceList::BasicInfo: return ReferenceRequests::basicInfo(service, markets, count);
    case ReferenceList::OptionBasicInfo: return ReferenceRequests::optionBasicInfo(service, markets, count);
    case ReferenceList::Etf: return ReferenceRequests::etf(service, markets, count);
    case ReferenceList::ConvertibleBonds: return ReferenceRequests::convertibleBonds(service, markets, count);
    case ReferenceList::NewIssues: return ReferenceRequests::newIssues(service, markets, count);
    }
    return -1;
}

bool SimMarketServerLink::requestLevel2Auth(int service, const Level2AuthPayload* payload)
{
    return quotewire::Level2Auth::request(service, payload);
}

int SimMarketServerLink::requestSeries(int service, int subDataType, const void* request, int count)
{
    return quotewire::SeriesRequests::instance().request(service, subDataType, request, count);
}

// The namespace qualifier is essential: an unqualified call would find this member first and
// recurse without end.
int SimMarketServerLink::requestMarketData(int service, const void* kind, const void* request)
{
    return quotewire::requestMarketData(service, kind, request);
}

int SimMarketServerLink::subscribe(int service, const MDAPI_ReqSubscription* request)
{
    return quotewire::SubscriptionService::instance().subscribe(service, request);
}
