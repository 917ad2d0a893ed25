#include "platform/tradehub/CTradeFunctionRouter.h"
#include "platform/tradehub/TradeBackEnd.h"
#include "platform/tradehub/simulation/CSimLoginFunctions.h"
#include "platform/tradehub/simulation/CSimStockFunctions.h"

// The simulated broker as the program's trade back end: the logins, and the fund and stock
// functions with the automatic refresh that keeps their latest answers.
extern "C" TRADE_BACK_END_EXPORT void InstallTradeBackEnd()
{
    CSimLoginFunctions::registerInto(CTradeFunctionRouter::instance());
    CSimStockFunctions::install();
}
