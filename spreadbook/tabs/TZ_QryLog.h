#pragma once

#include "spreadbook/tabs/CombRecordTab.h"

namespace comb {

// The log lines of the current position ("日志").
class TZ_QryLog : public CombRecordTab
{
public:
    explicit TZ_QryLog(QWidget* parent = nullptr);

    static const CombRecordTabKind& tabKind();
};

} // namespace comb
