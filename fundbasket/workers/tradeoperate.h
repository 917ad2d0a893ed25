#pragma once

#include "platform/tradehub/CTZTradeNormal.h"
#include "platform/win32/Win32Types.h"
#include <QByteArray>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <atomic>

class MarketOperate;
class QWidget;
class UiDataManager;

// The trade worker of one module window. It lives in the window's worker thread; trade
// answers reach it as copies of their answer heads through newTradeMessage.
class TradeOperate : public QObject, public CTZTradeNormal
{
    Q_OBJECT

public:
    // replyWindow: the message bridge's window, named by every trade request of the worker.
    explicit TradeOperate(HWND replyWindow);
    ~TradeOperate() override;

    HWND replyWindow() const { return m_hWnd; }

    // Asks the user and waits for the answer; for now it only logs the question and answers
    // Cancel (the box through the main widget joins with the trade worker's buttons).
    int messageBox(const QString& text, QMessageBox::StandardButtons buttons);

    // Trade answers handled so far (the copies that reached the worker).
    int tradeMessageCount() const { return m_nTradeMessages.load(); }

    // Set by the message bridge before the thread starts; never changed afterwards.
    MarketOperate* m_pMarketOperate = nullptr;
    UiDataManager* m_pUiDataManager = nullptr;
    QWidget* m_pMainWidget = nullptr;   // parent of every box the worker shows

public slots:
    // Runs in the worker thread once the thread has started.
    void startOperate();
    // A copy of the 237-byte answer head of a trade answer.
    void newTradeMessage(QByteArray msg);

private:
    const HWND m_hWnd;
    std::atomic<int> m_nTradeMessages{0};
};
