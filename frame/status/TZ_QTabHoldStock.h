#pragma once

#include "frame/status/HoldingsTab.h"

// The holdings tab of normal accounts: total assets, available, market value, withdrawable.
class TZ_QTabHoldStock : public HoldingsTab
{
    Q_OBJECT

public:
    static const HoldingsLayout kLayout;

    TZ_QTabHoldStock() : HoldingsTab(kLayout) {}
};
