#pragma once

#include "platform/portfoliostore/CompositionRecords.h"
#include <QWidget>

namespace comb {

// What the shell calls on a tab of the trade area.
class CombTradeTab : public QWidget
{
public:
    using QWidget::QWidget;
    virtual void activatePosition(const ArbPositionRecord& record) {}
    virtual void onSampleToggled(const char* code, bool notTraded) {}
    virtual void onBasketsChanged() {}
    virtual void onPositionDeleted(bool all, const char* positionId) {}
};

} // namespace comb
