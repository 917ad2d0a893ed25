#include "platform/quotewire/simulation/QuoteWireSimulation.h"
#include "platform/tradehub/CTradeFunctionRouter.h"
#include "platform/tradehub/TradeBackEnd.h"
#include "platform/tradehub/simulation/CSimLoginFunctions.h"
#include "platform/tradehub/simulation/CSimStockFunctions.h"

// The simulated broker as the program's trade back end: the logins, and the fund and stock
// functions with the automatic refresh that keeps their latest answers; and the simulated
// exchange's market-data server, so that the market data the modules trade on comes from the
// same exchange. Named here, not only installed when its library loads: a linker that drops
// libraries no symbol is taken from would otherwise leave the market without a far side.
extern "C" TRADE_BACK_END_EXPORT void InstallTradeBackEnd()
{
    quotewire::installSimulatedLink();
    CSimLoginFunctions::registerInto(CTradeFunctionRouter::instance());
    CSimStockFunctions::install();
}
