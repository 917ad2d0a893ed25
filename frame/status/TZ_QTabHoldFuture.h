#pragma once

#include "frame/status/HoldingsTab.h"

// The holdings tab of futures accounts: equity, available margin and close profit.
class TZ_QTabHoldFuture : public HoldingsTab
{
    Q_OBJECT

public:
    static const HoldingsLayout kLayout;

    TZ_QTabHoldFuture() : HoldingsTab(kLayout) {}
};
