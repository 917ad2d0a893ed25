#pragma once

#include "platform/quotewire/MDApiSeries.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace quotewire {

// The series requests behind MDApi_ReqTickTransaction and MDApi_ReqMin (and the index series
// calls, each with the sub data type of its kind): the day's ticks or minute bars of the
// requested codes, answered after the link's delay as one group per request record with the
// request's tag. The records are made by the push encoder of (market type, sub data type), so
// a kind is served here as soon as its encoder is registered.
class SeriesRequests
{
public:
    // One request record as it was accepted (tests).
    struct Received
    {
        std::int32_t subDataType = 0;
        std::int32_t marketType = 0;
        std::int64_t tag = 0;
        std::int32_t startTime = 0;
        std::int32_t endTime = 0;
        std::vector<std::string> codeKeys;
    };

    static SeriesRequests& instance();

    // count request records of MDAPI_ReqSeries. 0 accepted (the answer follows); -1 refused:
    // no request, a bad count, service not connected, or no encoder for the kind.
    int request(int service, std::int32_t subDataType, const void* records, int count);

    // Tests: the records accepted for a service, oldest first, and forgetting them.
    std::vector<Received> received(int service);
    void clearReceived();

private:
    SeriesRequests() = default;

    std::mutex m_mutex;
    std::map<int, std::vector<Received>> m_received;   // by service
};

} // namespace quotewire
