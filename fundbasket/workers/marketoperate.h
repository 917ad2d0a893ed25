#pragma once

#include "platform/tradehub/CTZMarketHKStock.h"
#include "platform/win32/Win32Types.h"
#include <QByteArray>
#include <mutex>
#include <QObject>
#include <atomic>
#include <map>

class TradeOperate;
class UiDataManager;

// The market worker of one module window. It lives in the window's worker thread; market
// answers reach it as copies of their answer heads through newMarketMessage. Its lookups may
// be called from the GUI thread too and guard their own state.
class MarketOperate : public QObject, public CTZMarketHKStock
{
    Q_OBJECT

public:
    // replyWindow: the message bridge's window, named by every market request of the worker.
    explicit MarketOperate(HWND replyWindow);
    ~MarketOperate() override;

    // Set by the message bridge before the thread starts; never changed afterwards.
    void setTradeOperate(TradeOperate* tradeOperate) { m_pTradeOperate = tradeOperate; }
    void setUiDataManager(UiDataManager* uiDataManager) { m_pUiDataManager = uiDataManager; }
    TradeOperate* tradeOperate() const { return m_pTradeOperate; }
    UiDataManager* uiDataManager() const { return m_pUiDataManager; }
    HWND replyWindow() const { return m_hReplyWnd; }

    // The stock market server id, looked up in the library's server list while not known;
    // 0 until the library lists a stock server.
    int marketServerId();
    int hkServerId() const { return m_nHkServerId.load(); }

    // An order panel's window: the target of the snapshot message from now on (the last
    // registration wins), mapped to its panel index.
    void registerPanelWindow(HWND panelWindow, int panelIndex);
    HWND panelWindow() const;
    // The index registered for a panel window, -1 when it never registered.
    int panelIndexOf(HWND panelWindow) const;

    // Market answers handled so far (the copies that reached the worker).
    int marketMessageCount() const { return m_nMarketMessages.load(); }

public slots:
    // Runs in the worker thread once the thread has started.
    void startOperate();
    // A copy of the 237-byte answer head of a market answer.
    void newMarketMessage(QByteArray msg);
    // The user asked for a fresh ETF list.
    void manualGetEtfListData();

private:
    const HWND m_hReplyWnd;
    TradeOperate* m_pTradeOperate = nullptr;
    UiDataManager* m_pUiDataManager = nullptr;
    std::atomic<int> m_nStockServerId{0};
    std::atomic<int> m_nHkServerId{0};
    std::atomic<int> m_nMarketMessages{0};
    mutable std::mutex m_mtxPanel;
    HWND m_hPanelWnd = 0;
    std::map<HWND, int> m_mapPanelIndex;
};
