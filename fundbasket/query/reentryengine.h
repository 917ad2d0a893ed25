#pragma once

#include "platform/tradehub/CTZTradeNormal.h"
#include "platform/win32/Win32Types.h"
#include <QString>
#include <functional>
#include <string>
#include <vector>

class CTZMarketStock;
class TradeOperate;

// Enters again what the cancellable-orders tab cancelled with "追单": the entrust numbers whose
// cancel went out wait here until the fills report their cancellation (or rejection), then the
// cancelled quantity goes out as a new order of the same kind at the tab's price choice. It
// works on the tab's own trade and stock objects and registers and logs what it sends with
// the window's trade worker. GUI thread.
class ReEntryEngine
{
public:
    // Shows a notice to the user (the tab's message box).
    using Prompt = std::function<void(const QString& text)>;

    ReEntryEngine(CTZTradeNormal& trade, CTZMarketStock& market, HWND window);
    virtual ~ReEntryEngine();
    ReEntryEngine(const ReEntryEngine&) = delete;
    ReEntryEngine& operator=(const ReEntryEngine&) = delete;

    void setTradeOperate(TradeOperate* trade) { m_pTradeOperate = trade; }
    void setPrompt(Prompt prompt) { m_prompt = std::move(prompt); }
    // The board level (PRICETYPE code) and tick offset (FLOATTYPE) of the new orders.
    void setPriceChoice(int priceType, int floatTicks);
    int priceType() const { return m_nPriceType; }
    int floatTicks() const { return m_nFloatTicks; }

    // The entrust numbers of orders whose cancel was sent for re-entry; nothing for a null list
    // or a count below 1. The list stays sorted and free of duplicates.
    void addPending(const CTZStockAnsFun0304* records, int count);
    const std::vector<std::string>& pending() const { return m_vPending; }
    bool hasPending() const { return !m_vPending.empty(); }

    // Reads the fills again, then runs one pass.
    void poll(bool matchBySecondReference);
    // One pass over the fills the trade object holds; with matchBySecondReference an order is
    // also recognised by its second reference (the order list as the trade object holds it).
    // An entry leaves the list once its record was handled: sent, or dropped with its log line.
    void reEnterCancelled(bool matchBySecondReference);

    // The short market text of a trade exchange number in log lines ("SZ", "SH", ...).
    static const char* marketShortName(int exchange);

protected:
    // A request buffer of count records installed in the trade object; false when none could
    // be had.
    virtual bool reserveRequests(int count);

private:
    struct Found
    {
        std::string entrustNo;
        StockFillRecord fill;
    };

    std::vector<Found> findCancelled(bool matchBySecondReference) const;
    // Prices and sends one group; false when the pass has to end (no request buffer).
    bool sendGroup(const std::vector<const Found*>& group, bool redemption);
    // Fills the request of one record; false (with its log line) when it cannot go out.
    bool prepareRequest(const StockFillRecord& fill, CTZStockReqFun0200* request);
    bool exemptFromRounding(int codeIndex) const;
    std::int64_t sellableOf(const char* code);
    std::int64_t priceOf(const StockFillRecord& fill, int tradeType, std::int64_t quantity);
    void log(const char* format, const StockFillRecord& fill);
    void prompt(const QString& text);
    void leavePending(const std::string& entrustNo);

    CTZTradeNormal& m_trade;
    CTZMarketStock& m_market;
    const HWND m_hWnd;
    TradeOperate* m_pTradeOperate = nullptr;
    Prompt m_prompt;
    int m_nPriceType = 11;   // the latest price
    int m_nFloatTicks = 0;
    std::vector<std::string> m_vPending;
};
