#pragma once

#include "platform/tradehub/CTZTradeNormal.h"
#include <QWidget>

namespace comb {

class TZStk_PosScan;
class TZStk_TradeWnd;

// The combination module's main widget: the position list above the lower area. Every
// module message arrives at its native window and is routed to the tab that acts.
class spreadbook : public QWidget, public CTZTradeNormal
{
public:
    explicit spreadbook(QWidget* parent = nullptr);

    // False when no account was logged in and the forced login did not log one in.
    bool isConstructed() const { return m_constructed; }

    TZStk_PosScan* positionList() const { return m_positionList; }
    TZStk_TradeWnd* lowerArea() const { return m_lowerArea; }

    // The module's style sheet: the shared one followed by the module's rules.
    static QString moduleStyleSheet();

protected:
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;

private:
    bool hasLoggedInAccount() const;
    bool route(UINT message, WPARAM wParam, LPARAM lParam);

    TZStk_PosScan* m_positionList = nullptr;
    TZStk_TradeWnd* m_lowerArea = nullptr;
    bool m_constructed = false;
};

} // namespace comb
