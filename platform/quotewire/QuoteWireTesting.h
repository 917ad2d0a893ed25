#pragma once

#include "platform/quotewire/MDApiRecords.h"

#include <string>
#include <vector>

// What tests of the market-data library need of the API beyond its calls.
namespace quotewire {
namespace testing {

// Runs the API's due timers (on the replaced clock) and waits until its callback threads
// have delivered everything and nothing new came up. False after the time ran out.
bool settle(int timeoutMs = 5000);
// An answer or push of the exchange for a service, delivered on the data thread.
void pushData(int service, const MDAPI_AnsHead& head, const MDAPI_AnsLayout& layout, const std::vector<char>& data,
              const std::string& utf8Msg = std::string());
// A connection event for a service (its current connection), delivered on the event thread.
void raiseEvent(int service, int code, const std::string& utf8Msg = std::string());

} // namespace testing
} // namespace quotewire
