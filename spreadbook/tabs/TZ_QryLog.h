#pragma once

#include "spreadbook/tabs/CombQueryTab.h"

namespace comb {

// The log lines of one position ("日志"). Starts empty; it takes the shell's calls and shows nothing yet.
class TZ_QryLog : public CombQueryTab
{
public:
    using CombQueryTab::CombQueryTab;
};

} // namespace comb
