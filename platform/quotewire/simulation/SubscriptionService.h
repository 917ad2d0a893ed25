#pragma once

#include "platform/quotewire/MDApiSubscription.h"
#include "platform/simexchange/SimTypes.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace quotewire {

class PushEncoder;

// The subscriptions behind MDApi_SubscribeData: per service and exchange link, the
// subscriptions by identity with their codes and the exchange subscriber that feeds them.
// Each call is answered (API kind 8) on the data thread after the link's delay; every batch
// of the exchange goes out as one data answer through the encoder of the subscription's kind.
// A lost or closed link ends its subscriptions; the next connection starts without any.
class SubscriptionService
{
public:
    static SubscriptionService& instance();

    // 0 accepted (the answer follows); -1 refused: no request, service not connected, a bad
    // code count, an unknown sub type, or an add or a removal that names no subscription of
    // the caller (its identity unknown). A subscription from a start time pushes the ticks
    // from that time on first.
    int subscribe(int service, const MDAPI_ReqSubscription* request);

    // Tests: the identities of a service's subscriptions on its current link, and the codes
    // of one of them as code keys.
    std::vector<std::int64_t> identities(int service);
    std::vector<std::string> codeKeys(int service, std::int64_t identity);

private:
    struct Subscription
    {
        std::int32_t marketType = 0;
        std::int32_t subDataType = 0;
        const PushEncoder* encoder = nullptr;   // null: every code fails
        std::set<sim::CodeRef> codes;
        sim::SubscriberId subscriber = 0;       // 0 until a code is at the exchange
    };

    struct ServiceState
    {
        sim::LinkId link = 0;
        std::uint64_t generation = 0;
        std::map<std::int64_t, Subscription> subscriptions;   // by identity
    };

    // What one call changes and answers.
    struct Outcome
    {
        std::int64_t identity = 0;
        std::vector<sim::CodeRef> failed;
    };

    SubscriptionService() = default;

    // Callers hold m_mutex. The state of the service's current connection; stale state of
    // an earlier link is dropped first.
    ServiceState* stateOf(int service);
    Subscription* findSubscription(ServiceState& state, const MDAPI_ReqSubscription& request, std::int64_t& identity);
    std::int64_t open(ServiceState& state, const MDAPI_ReqSubscription& request);
    void addCodes(int service, const ServiceState& state, Subscription& subscription,
                  const MDAPI_ReqSubscription& request, const std::vector<sim::CodeRef>& codes, Outcome& outcome);
    // True when the subscription has no code left and was ended.
    bool removeCodes(Subscription& subscription, const std::vector<sim::CodeRef>& codes);
    void endSubscription(Subscription& subscription);
    void answer(int service, const ServiceState& state, const MDAPI_ReqSubscription& request, const Outcome& outcome,
                std::int32_t subType);

    static std::vector<sim::CodeRef> codesOf(const MDAPI_ReqSubscription& request);

    std::mutex m_mutex;
    std::map<int, ServiceState> m_services;
    std::int64_t m_nextIdentity = 1;   // identities are never reused within a process
};

} // namespace quotewire
