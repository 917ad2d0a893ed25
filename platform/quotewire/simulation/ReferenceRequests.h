#pragma once

#include "platform/quotewire/MDApiRecords.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace sim {
class SimExchange;
}

namespace quotewire {

// The reference-data requests of the API: code lists, basic information, ETF lists,
// convertible bonds and new issues. Each call is answered once, after the site's delay, by a
// data answer of its API kind built from the exchange's reference data; a market that the
// site does not serve answers with a failed group. 0 sent; -1 for bad arguments or a service
// that is not connected.
class ReferenceRequests
{
public:
    static int securityCode(int service, const std::int32_t* markets, int count);
    static int basicInfo(int service, const std::int32_t* markets, int count);
    static int optionBasicInfo(int service, const std::int32_t* markets, int count);
    static int etf(int service, const std::int32_t* markets, int count);
    static int convertibleBonds(int service, const std::int32_t* markets, int count);
    static int newIssues(int service, const std::int32_t* markets, int count);

private:
    struct Answer
    {
        MDAPI_AnsLayout layout{0, 0};
        std::vector<char> data;
    };
    // Builds the answer on the exchange's thread: (exchange, markets the site serves, markets asked).
    using Build = std::function<Answer(sim::SimExchange&, const std::vector<int>&, const std::vector<int>&)>;

    static int send(int service, const char* call, const std::int32_t* markets, int count, std::int32_t apiKind,
                    Build build);
    static Answer codeList(sim::SimExchange& venue, const std::vector<int>& served, const std::vector<int>& markets);
    static Answer basic(sim::SimExchange& venue, const std::vector<int>& served, const std::vector<int>& markets,
                        bool options);
    static Answer etfLists(sim::SimExchange& venue, const std::vector<int>& served, const std::vector<int>& markets);
    static Answer bondList(sim::SimExchange& venue, const std::vector<int>& served);
    static Answer issueList(sim::SimExchange& venue, const std::vector<int>& served, const std::vector<int>& markets);
};

} // namespace quotewire
