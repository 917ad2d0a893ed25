#pragma once

#include "spreadbook/tabs/CombQueryTab.h"

namespace comb {

// The orders of one position ("委托"). Starts empty; it takes the shell's calls and shows nothing yet.
class TZ_QryEntrust : public CombQueryTab
{
public:
    using CombQueryTab::CombQueryTab;
};

} // namespace comb
