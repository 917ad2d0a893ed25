#pragma once

#include "spreadbook/tabs/CombQueryTab.h"

namespace comb {

// The fills of one position ("成交"). Starts empty; it takes the shell's calls and shows nothing yet.
class TZ_QryBusiness : public CombQueryTab
{
public:
    using CombQueryTab::CombQueryTab;
};

} // namespace comb
