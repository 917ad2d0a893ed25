#pragma once

#include "spreadbook/tabs/CombRecordTab.h"

namespace comb {

// The fills of the current position ("成交"), cancel and rejection fills included.
class TZ_QryBusiness : public CombRecordTab
{
public:
    explicit TZ_QryBusiness(QWidget* parent = nullptr);

    static const CombRecordTabKind& tabKind();
};

} // namespace comb
