/*
 * Lays out the account bar above the query tabs, with the order forms to their right, and passes
 * the module's messages on to these three panes. The handlers take raw message parameters and cast
 * them back to the pointers they carry, so what these point to must stay valid during the call.
 * Activating a position touches all three panes in a fixed order.
 */
#include "spreadbook/shell/TZStk_TradeWnd.h"

#include "platform/portfoliostore/CompositionRecords.h"
#include "spreadbook/common/CombRecords.h"
#include "spreadbook/shell/TZWnd_BasketInfo.h"
#include "spreadbook/shell/TZWnd_QueryTable.h"
#include "spreadbook/shell/TZWnd_TradeTable.h"
#include <QHBoxLayout>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>
#include <vector>

namespace comb {

TZStk_TradeWnd::TZStk_TradeWnd(QWidget* parent)
    : QWidget(parent), m_accountBar(new TZWnd_BasketInfo(this)), m_queryArea(new TZWnd_QueryTable(this)),
      m_tradeArea(new TZWnd_TradeTable(this))
{
    resize(893, 400);
    setMinimumHeight(400);
    auto* outer = new QVBoxLayout(this);
    outer->setObjectName("verticalLayout_2");
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    row->setObjectName("horizontalLayout");
    row->setSpacing(0);
    outer->addLayout(row);
    auto* left = new QVBoxLayout;
    left->setObjectName("verticalLayout");
    left->setSpacing(0);
    row->addLayout(left);
    m_accountBar->setObjectName("wndBasketInfo");
    // 30 here and 370 for the query tabs add up to the 400 of the order forms, so both columns end
    // level; fitOrderForms keeps that sum.
    m_accountBar->setFixedHeight(30);
    left->addWidget(m_accountBar);
    m_queryArea->setObjectName("wndQueryTable");
    m_queryArea->setFixedHeight(370);
    left->addWidget(m_queryArea);
    m_tradeArea->setObjectName("wndTradeTable");
    m_tradeArea->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_tradeArea->setFixedSize(300, 400);
    row->addWidget(m_tradeArea);
}

void TZStk_TradeWnd::fitOrderForms()
{
    // the order forms keep the height their fields need, under the module's style; the
    // query tabs beside them follow
    m_tradeArea->ensurePolished();
    // The forms can grow here but not shrink, as their present height is the lower bound. With a
    // height of 400 and a hint of 460, the forms get 460 and the query tabs 430.
    const int needed = std::max(m_tradeArea->height(), m_tradeArea->minimumSizeHint().height());
    m_tradeArea->setFixedHeight(needed);
    m_queryArea->setFixedHeight(needed - m_accountBar->height());
    setMinimumHeight(needed);
}

void TZStk_TradeWnd::onBasketsChanged()
{
    m_tradeArea->onBasketsChanged();
}

void TZStk_TradeWnd::onShowSamples(WPARAM items)
{
    const auto* list = reinterpret_cast<const std::vector<BasketItemRecord>*>(items);
    // A null pointer shows an empty list.
    m_queryArea->showSamples(list ? *list : std::vector<BasketItemRecord>());
}

void TZStk_TradeWnd::onPositionSelected(WPARAM positionId, LPARAM mode)
{
    m_accountBar->setPositionId(reinterpret_cast<const char*>(positionId));
    m_queryArea->setPosition(positionId, mode);
}

bool TZStk_TradeWnd::onPositionActivated(WPARAM record)
{
    ArbPositionRecord copy;
    // Works on a local copy, and a record with an empty id is refused before any pane has changed.
    std::memcpy(&copy, reinterpret_cast<const void*>(record), sizeof copy);
    if (copy.id[0] == '\0')
        return false;
    // With mode 3 the first argument is the address of a whole record, not of an id text. It
    // points to the local copy, so it is valid only until this function returns.
    m_queryArea->setPosition(reinterpret_cast<WPARAM>(&copy), 3);
    m_accountBar->setPositionId(copy.id);
    // The query tabs get a second call when the forms answer BasketTrade, so it has to follow the
    // one above.
    if (m_tradeArea->activatePosition(copy) == TZWnd_TradeTable::BasketTrade)
        m_queryArea->setPosition(0, 4);
    return true;
}

void TZStk_TradeWnd::onRefreshQuery()
{
    // isVisible is also false when a parent is hidden, so no refresh runs for tabs that are off
    // screen.
    if (m_queryArea->tabWidget()->isVisible())
        m_queryArea->refreshCurrentTab();
}

// For all positions the list posts 1 with a null id, for a single one it sends 0 with the id; each
// pane gets both values and must not read the id when all is set.
void TZStk_TradeWnd::onPositionDeleted(WPARAM all, LPARAM positionId)
{
    const char* id = reinterpret_cast<const char*>(positionId);
    m_accountBar->onPositionDeleted(all != 0, id);
    m_queryArea->onPositionDeleted(all, positionId);
    m_tradeArea->onPositionDeleted(all != 0, id);
}

void TZStk_TradeWnd::onSampleToggled(WPARAM code, LPARAM notTraded)
{
    m_tradeArea->onSampleToggled(reinterpret_cast<const char*>(code), notTraded != 0);
}

} // namespace comb
