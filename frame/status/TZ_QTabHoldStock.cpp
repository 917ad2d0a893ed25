/*
 * Pairs four titles with byte offsets in the 156-byte record.
 */
#include "frame/status/TZ_QTabHoldStock.h"

const HoldingsLayout TZ_QTabHoldStock::kLayout = {
    10111, 110301, 156,
    {{"总资产：", 132}, {"可用资金：", 92}, {"市值：", 116}, {"可取资金：", 100}},
};
