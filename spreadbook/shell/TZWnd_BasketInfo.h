#pragma once

#include "platform/tradehub/CTZTradeNormal.h"
#include <QBasicTimer>
#include <QWidget>

class QLabel;
class QPushButton;
class QTimer;

namespace comb {

// The account bar above the query area: the current position's id, the fund account of the
// logged-in trade account with one line of its asset figures, a refresh of the current query
// tab and the basket manager.
class TZWnd_BasketInfo : public QWidget, public CTZTradeNormal
{
public:
    explicit TZWnd_BasketInfo(QWidget* parent = nullptr);

    // The id in the local 8-bit code page; null or empty shows "-".
    void setPositionId(const char* positionId);
    void setPositionText(const QString& positionId);   // empty shows "-"
    QString positionText() const;
    // all: every position went; else the label is reset only when it shows that id.
    void onPositionDeleted(bool all, const char* positionId);

    // Shows the fund account and asks for the funds once an account is logged in; without
    // one, and startTimer, it asks again every 500 ms.
    void loadAccount(bool startTimer);
    void onTradeAnswer(const MSG* message);

    QString accountText() const;
    QString assetText() const;
    QTimer* retryTimer() const { return m_retry; }
    int fundTimerId() const { return m_fundTimer.timerId(); }

protected:
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void buildLayout();

    QLabel* m_position = nullptr;
    QLabel* m_account = nullptr;
    QLabel* m_assets = nullptr;
    QPushButton* m_refresh = nullptr;
    QPushButton* m_basketManager = nullptr;
    QTimer* m_retry;
    QBasicTimer m_fundTimer;   // asks for the funds again while on screen, so the line follows the trades
};

} // namespace comb
