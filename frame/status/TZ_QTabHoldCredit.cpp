/*
 * Pairs each credit title with its figure's byte offset in the record.
 */
#include "frame/status/TZ_QTabHoldCredit.h"

const HoldingsLayout TZ_QTabHoldCredit::kLayout = {
    10112, 120302, 369,
    {{"总资产：", 81}, {"可用资金：", 41}, {"市值：", 65}, {"可取资金：", 49}},
};
