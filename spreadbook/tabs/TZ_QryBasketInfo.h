#pragma once

#include "spreadbook/tabs/CombQueryTab.h"

namespace comb {

// The samples tab ("样本信息"): the basket items that a trade tab priced. Starts empty; it takes the shell's calls and shows nothing yet.
class TZ_QryBasketInfo : public CombQueryTab
{
public:
    using CombQueryTab::CombQueryTab;
};

} // namespace comb
