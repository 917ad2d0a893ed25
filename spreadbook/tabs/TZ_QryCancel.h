#pragma once

#include "spreadbook/tabs/CombQueryTab.h"

namespace comb {

// The cancellable orders of one position ("可撤单"). Starts empty; it takes the shell's calls and shows nothing yet.
class TZ_QryCancel : public CombQueryTab
{
public:
    using CombQueryTab::CombQueryTab;
};

} // namespace comb
