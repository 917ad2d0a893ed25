#pragma once

#include "spreadbook/tabs/CombTradeTab.h"

namespace comb {

// Batch adjust by basket ("批量调整"). Starts empty; it takes the shell's calls and shows nothing yet.
class TZ_BasketAdjust : public CombTradeTab
{
public:
    using CombTradeTab::CombTradeTab;
};

} // namespace comb
