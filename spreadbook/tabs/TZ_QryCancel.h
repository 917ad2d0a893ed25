#pragma once

#include "spreadbook/tabs/CombRecordTab.h"

namespace comb {

// The cancellable orders of the current position ("可撤单").
class TZ_QryCancel : public CombRecordTab
{
public:
    explicit TZ_QryCancel(QWidget* parent = nullptr);

    static const CombRecordTabKind& tabKind();
};

} // namespace comb
