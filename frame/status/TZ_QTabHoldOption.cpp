/*
 * Pairs four option titles with byte offsets in the 146-byte record.
 */
#include "frame/status/TZ_QTabHoldOption.h"

const HoldingsLayout TZ_QTabHoldOption::kLayout = {
    10114, 140301, 146,
    {{"动态市值权益:", 82}, {"已占用保证金及冻结金额:", 42}, {"可用资金:", 106}, {"期权持仓市值:", 66}},
};
