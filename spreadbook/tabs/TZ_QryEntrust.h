#pragma once

#include "spreadbook/tabs/CombRecordTab.h"

namespace comb {

// The orders of the current position ("委托").
class TZ_QryEntrust : public CombRecordTab
{
public:
    explicit TZ_QryEntrust(QWidget* parent = nullptr);

    static const CombRecordTabKind& tabKind();
};

} // namespace comb
