#pragma once

#include "spreadbook/tabs/CombQueryTab.h"

namespace comb {

// The holdings of one position ("持仓"). Starts empty; it takes the shell's calls and shows nothing yet.
class TZ_QryHold : public CombQueryTab
{
public:
    using CombQueryTab::CombQueryTab;
};

} // namespace comb
