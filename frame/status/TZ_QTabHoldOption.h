#pragma once

#include "frame/status/HoldingsTab.h"

// The holdings tab of option accounts: equity, margin in use, available and position value.
class TZ_QTabHoldOption : public HoldingsTab
{
    Q_OBJECT

public:
    static const HoldingsLayout kLayout;

    TZ_QTabHoldOption() : HoldingsTab(kLayout) {}
};
