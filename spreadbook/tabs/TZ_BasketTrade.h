#pragma once

#include "spreadbook/tabs/CombTradeTab.h"

namespace comb {

// Basket trade ("篮子交易"). Starts empty; it takes the shell's calls and shows nothing yet.
class TZ_BasketTrade : public CombTradeTab
{
public:
    using CombTradeTab::CombTradeTab;
};

} // namespace comb
