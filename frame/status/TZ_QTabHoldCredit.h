#pragma once

#include "frame/status/HoldingsTab.h"

// The holdings tab of credit accounts: the figures of a normal account, from the credit fund answer.
class TZ_QTabHoldCredit : public HoldingsTab
{
    Q_OBJECT

public:
    static const HoldingsLayout kLayout;

    TZ_QTabHoldCredit() : HoldingsTab(kLayout) {}
};
