/*
 * Hosts the three order forms and forwards shell events to them. An activated position or a
 * toggled sample goes only to the form in front, and only while it is on screen. Deletions and
 * basket changes go to the forms that handle them, shown or not, so hidden forms do not keep stale
 * entries. The forms are created in the constructor in Tab order, and the lookups by index depend
 * on it.
 */
#include "spreadbook/shell/TZWnd_TradeTable.h"

#include "spreadbook/tabs/TZ_BasketAdjust.h"
#include "spreadbook/tabs/TZ_BasketTrade.h"
#include "spreadbook/tabs/TZ_SingleAdjust.h"
#include <QTabWidget>
#include <QVBoxLayout>

namespace comb {

namespace {

// Separate from the query area's maker of the same name; it takes effect for trade areas
// constructed later.
CombTabMaker g_tabMaker;

CombTradeTab* makeTab(int index, QWidget* parent)
{
    if (g_tabMaker) {
        // Null or a widget of another type falls through to the built-in form.
        if (auto* made = dynamic_cast<CombTradeTab*>(g_tabMaker(index, parent)))
            return made;
    }
    switch (index) {
    case TZWnd_TradeTable::BasketTrade: return new TZ_BasketTrade(parent);
    case TZWnd_TradeTable::BasketAdjust: return new TZ_BasketAdjust(parent);
    default: return new TZ_SingleAdjust(parent);
    }
}

} // namespace

void TZWnd_TradeTable::setTabMaker(CombTabMaker maker)
{
    g_tabMaker = std::move(maker);
}

TZWnd_TradeTable::TZWnd_TradeTable(QWidget* parent) : QWidget(parent), m_tabs(new QTabWidget(this))
{
    resize(448, 408);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName("verticalLayout");
    layout->setSpacing(0);
    layout->setContentsMargins(0, 3, 0, 0);
    m_tabs->setObjectName("tabWidget");
    layout->addWidget(m_tabs);
    // The order must match the Tab enum, because names and captions are picked by its values.
    static const char* const names[] = {"tabBasketTrade", "tabBasketAdjust", "tabSingleAdjust"};
    static const char* const texts[] = {"篮子交易", "批量调整", "个股调整"};
    for (int i = 0; i < TabCount; ++i) {
        CombTradeTab* tab = makeTab(i, m_tabs);
        tab->setObjectName(names[i]);
        m_tabs->addTab(tab, QString::fromUtf8(texts[i]));
    }
    m_tabs->setCurrentIndex(0);
    setAttribute(Qt::WA_StyledBackground);
}

CombTradeTab* TZWnd_TradeTable::tab(int index) const
{
    return static_cast<CombTradeTab*>(m_tabs->widget(index));
}

int TZWnd_TradeTable::activatePosition(const ArbPositionRecord& record)
{
    // The id is checked first, so no form ever receives a record without one.
    if (record.id[0] == '\0')
        return -1;
    CombTradeTab* current = tab(m_tabs->currentIndex());
    if (current && current->isVisible())
        current->activatePosition(record);
    // The index is returned even if the form was hidden and did not get the record.
    return m_tabs->currentIndex();
}

void TZWnd_TradeTable::onSampleToggled(const char* code, bool notTraded)
{
    CombTradeTab* current = tab(m_tabs->currentIndex());
    if (current && current->isVisible())
        current->onSampleToggled(code, notTraded);
}

void TZWnd_TradeTable::onPositionDeleted(bool all, const char* positionId)
{
    // The basket trade form is not told about deleted positions.
    tab(BasketAdjust)->onPositionDeleted(all, positionId);
    tab(SingleAdjust)->onPositionDeleted(all, positionId);
}

void TZWnd_TradeTable::onBasketsChanged()
{
    // The single-stock form is not told about basket changes.
    tab(BasketTrade)->onBasketsChanged();
    tab(BasketAdjust)->onBasketsChanged();
}

} // namespace comb
