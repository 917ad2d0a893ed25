#pragma once

#include "fundbasket/workers/operatehelper.h"
#include "include/MarketRecords.h"
#include "platform/tradehub/CTZTradeNormal.h"
#include "platform/win32/Win32Types.h"
#include <QByteArray>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <cstdint>

class MarketOperate;
class TradeOperate;
class UiDataManager;

// What the buy or sell button of the order panel captured at the click, handed to the worker
// by value: the worker never reads the panel's widgets or fields.
struct SingleOrderContext
{
    QByteArray code;              // local 8-bit text of the code box
    QByteArray name;              // local 8-bit text of the name label
    std::int64_t amount = 0;      // the amount box, truncated
    std::int64_t price = 0;       // units of 1/10000
    int side = 1;                 // 1 buy, 2 sell
    bool unconfirmed = false;     // "下单不确认"
    bool adaptive = false;        // "自适应可卖"
    // the Hong Kong state of the panel as the code set it
    bool isHk = false;
    int hkUnit = 0;
    int hkExchange = -1;
    int hkPriceKind = 11;
};

// What the forecast needs: the ETF code and the price box value in currency units.
struct ForecastContext
{
    QByteArray code;
    double price = 0.0;
};

// The worker side of the order panel: checks, confirms, splits and sends one order, and
// computes the panel's earning forecast. Both run in the module window's worker thread, one
// after the other; results go back through the signals of the sender's own OperateHelper, so
// that only the panel that sent the order hears of it (the window has three panels). The
// sender has a trade object of its own, so the panel's (used on the GUI thread) is never
// touched from here.
class SingleOrderSender
{
public:
    // Largest amount of one order: the broker's quantity field of the checks is 32-bit.
    static constexpr std::int64_t MaxAmount = 2147483647;
    static constexpr std::int64_t SplitSize = 1000000;
    static constexpr int StarBoardKind = 21;
    static constexpr std::int64_t StarBoardMinimum = 200;
    static constexpr unsigned SelfTradeSwitch = 5;
    // How long an order waits for the account's shareholder entries, on the terminal's clock.
    static constexpr std::uint64_t ShareholderWaitMs = 5000;

    // dialogParent: the panel; the self-trade warning opens on it while it exists.
    SingleOrderSender(MarketOperate* market, TradeOperate* trade, UiDataManager* store, QWidget* dialogParent);
    ~SingleOrderSender();
    SingleOrderSender(const SingleOrderSender&) = delete;
    SingleOrderSender& operator=(const SingleOrderSender&) = delete;

    // The results of this sender's orders and forecasts; it receives no events, so it may go
    // with the sender on either thread.
    OperateHelper* results() { return &m_results; }

    // Asks for the logged-in account and its shareholder entries ahead of the first order.
    void prepareAccount();
    void sendOrders(const SingleOrderContext& order);
    void forecastEarn(const ForecastContext& forecast);

    // The discount-side gap of an ETF: what units x creation unit needs beyond the held
    // quantity, raised to a multiple of 100; 0 when the holding covers it.
    static std::int64_t inventoryGap(std::int64_t needed, std::int64_t held);
    // The log line of a request not sent for its self-trade risk.
    static QByteArray selfTradeLogLine(const CTZStockReqFun0200& request);

private:
    void refuseCode(const char* text);
    void refuse(const QString& text);
    bool checkHkOrder(const SingleOrderContext& order);
    bool checkShareOrder(const SingleOrderContext& order, const STTZ_SecurityCode& entry);
    void waitForShareholders();
    bool reserveRequests(int count);
    void installRequests(CTZStockReqFun0200* requests, int count);
    bool guardSelfTrade(const CTZStockReqFun0200* requests, int count);

    MarketOperate* const m_pMarket;
    TradeOperate* const m_pTrade;
    OperateHelper m_results;
    OperateHelper* const m_pHelper = &m_results;
    UiDataManager* const m_pStore;
    const QPointer<QWidget> m_pDialogParent;
    CTZTradeNormal m_trade;   // worker thread only
};
