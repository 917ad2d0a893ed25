#pragma once

#include "include/MarketRecords.h"

namespace quotewire {

// The Level2 entitlement of a member account (MDApi_Level2AuthService). The simulated
// exchange keeps no member accounts: a request whose account text is set is granted (result
// 0), one without an account is refused (result 1). The answer (API kind 28) names the
// account it answers, so that the caller files it under its own request.
class Level2Auth
{
public:
    static constexpr int REFUSED = 1;

    // True when the request went out; false without payload or connection.
    static bool request(int service, const Level2AuthPayload* payload);
};

} // namespace quotewire
