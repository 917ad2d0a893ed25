/*
 * Forwards each test call unchanged to the process's single engine, so a test acts on the same
 * services, timers and callback threads that the engine otherwise runs, with no state kept here.
 */
#include "platform/quotewire/QuoteWireTesting.h"

#include "platform/quotewire/QuoteWireEngine.h"

namespace quotewire {
namespace testing {

bool settle(int timeoutMs)
{
    return QuoteWireEngine::instance().settle(timeoutMs);
}

void pushData(int service, const MDAPI_AnsHead& head, const MDAPI_AnsLayout& layout, const std::vector<char>& data,
              const std::string& utf8Msg)
{
    QuoteWireEngine::instance().pushData(service, head, layout, data, utf8Msg);
}

void raiseEvent(int service, int code, const std::string& utf8Msg)
{
    QuoteWireEngine::instance().raiseEvent(service, code, utf8Msg);
}

} // namespace testing
} // namespace quotewire
