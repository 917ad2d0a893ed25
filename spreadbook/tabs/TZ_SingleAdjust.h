#pragma once

#include "spreadbook/tabs/CombTradeTab.h"

namespace comb {

// Single-stock adjust ("个股调整"). Starts empty; it takes the shell's calls and shows nothing yet.
class TZ_SingleAdjust : public CombTradeTab
{
public:
    using CombTradeTab::CombTradeTab;
};

} // namespace comb
