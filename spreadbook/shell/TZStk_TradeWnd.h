#pragma once

#include "platform/win32/Win32Types.h"
#include <QWidget>

namespace comb {

class TZWnd_BasketInfo;
class TZWnd_QueryTable;
class TZWnd_TradeTable;

// The lower area: account bar and query area on the left, trade area on the right. One
// handler per module message.
class TZStk_TradeWnd : public QWidget
{
public:
    explicit TZStk_TradeWnd(QWidget* parent = nullptr);

    // Grows the lower area to what the order forms need once the style is set.
    void fitOrderForms();

    void onBasketsChanged();
    void onShowSamples(WPARAM items);
    void onPositionSelected(WPARAM positionId, LPARAM mode);
    // false when the record has no id (the message is then not consumed)
    bool onPositionActivated(WPARAM record);
    void onRefreshQuery();
    void onPositionDeleted(WPARAM all, LPARAM positionId);
    void onSampleToggled(WPARAM code, LPARAM notTraded);

    TZWnd_BasketInfo* accountBar() const { return m_accountBar; }
    TZWnd_QueryTable* queryArea() const { return m_queryArea; }
    TZWnd_TradeTable* tradeArea() const { return m_tradeArea; }

private:
    TZWnd_BasketInfo* m_accountBar;
    TZWnd_QueryTable* m_queryArea;
    TZWnd_TradeTable* m_tradeArea;
};

} // namespace comb
