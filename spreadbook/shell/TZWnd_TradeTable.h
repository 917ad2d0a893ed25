#pragma once

#include "platform/portfoliostore/CompositionRecords.h"
#include "spreadbook/shell/CombTabMaker.h"
#include <QWidget>

class QTabWidget;


namespace comb {

class CombTradeTab;

// The trade area: basket trade, batch adjust and single-stock adjust.
class TZWnd_TradeTable : public QWidget
{
public:
    enum Tab { BasketTrade, BasketAdjust, SingleAdjust, TabCount };

    explicit TZWnd_TradeTable(QWidget* parent = nullptr);

    // -1 for a record without an id; else the current tab index (the tab gets the record
    // only while visible).
    int activatePosition(const ArbPositionRecord& record);
    void onSampleToggled(const char* code, bool notTraded);
    void onPositionDeleted(bool all, const char* positionId);
    void onBasketsChanged();

    QTabWidget* tabWidget() const { return m_tabs; }
    CombTradeTab* tab(int index) const;

    static void setTabMaker(CombTabMaker maker);

private:
    QTabWidget* m_tabs;
};

} // namespace comb
