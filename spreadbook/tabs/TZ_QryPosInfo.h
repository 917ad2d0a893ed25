#pragma once

#include "spreadbook/tabs/CombQueryTab.h"

namespace comb {

// The position summary tab ("头寸汇总"): the components of one position. Starts empty; it takes the shell's calls and shows nothing yet.
class TZ_QryPosInfo : public CombQueryTab
{
public:
    using CombQueryTab::CombQueryTab;
};

} // namespace comb
