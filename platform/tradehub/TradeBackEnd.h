#pragma once

// The seam between the business core and the back end that serves its trade functions: an
// adapter library exports InstallTradeBackEnd, which registers every function it serves into
// CTradeFunctionRouter::instance(). The program loads the library that its configuration
// names and calls it once at start-up, before the first login.
#define TRADE_BACK_END_EXPORT __attribute__((visibility("default")))

extern "C" {
using InstallTradeBackEndFunction = void (*)();
constexpr char installTradeBackEndName[] = "InstallTradeBackEnd";
}
