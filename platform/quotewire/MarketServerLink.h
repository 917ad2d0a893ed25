#pragma once

#include "include/MarketRecords.h"
#include "platform/quotewire/MDApiSubscription.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quotewire {

// A link to one market-data site; 0 = none.
using LinkId = std::uint64_t;

struct MarketConnectOutcome
{
    bool ok = false;
    LinkId link = 0;
    std::string text;   // UTF-8, why the connect failed
};

// The reference lists of MDApi_ReqSecurityCode .. MDApi_ReqIPOCodeInfo.
enum class ReferenceList
{
    SecurityCodes,
    BasicInfo,
    OptionBasicInfo,
    Etf,
    ConvertibleBonds,
    NewIssues
};

// The far side of the market-data API: what a connection to the market-data servers provides
// to the API's services. The program installs one at start-up (the simulated exchange's, by
// default); until then every connect fails.
//
// The requests take the service handle and the arguments as the API was given them (read
// during the call only). The far side checks them, sends them over the service's current
// link (QuoteWireEngine::currentLink) and hands each answer and push back packed as the API
// delivers it (QuoteWireEngine::postAnswer, with the link's connection generation), so that
// whatever arrives after that connection has ended is dropped.
class MarketServerLink
{
public:
    // (accepted, the markets the site serves, the refusal text in UTF-8)
    using LoginAnswer =
        std::function<void(bool accepted, const std::vector<int>& servedMarkets, const std::string& refusal)>;

    virtual ~MarketServerLink() = default;

    // The API starts: the far side begins to serve. False when it cannot be reached.
    virtual bool start() = 0;
    // Links to a market-data site; onLost runs once, with the reason, when the far side drops
    // the link.
    virtual MarketConnectOutcome connect(const std::string& address, int port,
                                         std::function<void(LinkId, const std::string&)> onLost) = 0;
    // Closes a link; returns when none of its callbacks runs anymore, unless called from one.
    virtual void disconnect(LinkId link) = 0;
    // Runs fn after the link's one-way delay plus extraDelayMs, unless the link dies first:
    // how the site's answer to the engine's own messages (connect, speed probe) comes back.
    // False for a dead link.
    virtual bool deliver(LinkId link, std::function<void()> fn, int extraDelayMs = 0) = 0;
    // The site's one-way delay in ms; -1 for a dead link.
    virtual int linkDelay(LinkId link) const = 0;
    // Whether the site at the link's end still answers: the heartbeat's question.
    virtual bool linkAnswers(LinkId link) const = 0;
    // Logs a user in over a link; the answer comes through answer. False when the request
    // could not be sent.
    virtual bool login(LinkId link, const std::string& user, const std::string& password, LoginAnswer answer) = 0;

    // 0 sent; -1 refused (bad arguments, service not connected), with a log line.
    virtual int requestReference(int service, ReferenceList list, const std::int32_t* markets, int count) = 0;
    virtual bool requestLevel2Auth(int service, const Level2AuthPayload* payload) = 0;
    // subDataType: minutes, index minutes, ticks or index ticks; request: count series requests.
    virtual int requestSeries(int service, int subDataType, const void* request, int count) = 0;
    virtual int requestMarketData(int service, const void* kind, const void* request) = 0;
    virtual int subscribe(int service, const MDAPI_ReqSubscription* request) = 0;
};

// Installs the far side of the market-data API for the rest of the run (null: none); an API
// already started starts the new one too.
void installServerLink(std::shared_ptr<MarketServerLink> link);
std::shared_ptr<MarketServerLink> serverLink();

} // namespace quotewire
