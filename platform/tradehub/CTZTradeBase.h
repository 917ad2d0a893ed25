#pragma once

#include "platform/tradehub/StockTradeRecords.h"
#include "platform/win32/Win32Types.h"
#include <cstdint>
#include <vector>

// The trade object that the trading modules' widgets derive from beside QWidget: the
// logged-in account of one account type, its requests (answered by WM_TRADE_ANSWER with the
// function id at the given window) and its last answers. Every getter keeps its result as an
// array and a count in the object, read in place by the caller and never freed by it; the
// order and cancel request buffers are the callers' to write. GUI thread.
class CTZTradeBase
{
public:
    explicit CTZTradeBase(int accountType);
    virtual ~CTZTradeBase();
    CTZTradeBase(const CTZTradeBase&) = delete;
    CTZTradeBase& operator=(const CTZTradeBase&) = delete;

    // Virtual operations in the order the modules rely on.
    // The logged-in account of the account type: 1 with the account table filled, 0 (and the
    // table, index and server id cleared) when no account is logged in.
    virtual int GetTradeAccountInfo();
    // The current account's shareholder entry of a trade exchange (m_nCurHolderIndex): 1
    // found, 0 none.
    virtual int GetOperatorHolder(int exchange);
    virtual std::int64_t ReqCancelData(HWND window, int reserved, char flag);
    virtual std::int64_t ReqEntrustData(HWND window, int reserved, char flag);
    virtual std::int64_t ReqBusinessData(HWND window, int reserved, char flag);
    virtual std::int64_t ReqHoldData(HWND window);
    virtual std::int64_t ReqFundData(HWND window);
    virtual int GetCancelData();
    virtual int GetEntrustData();
    virtual int GetBusinessData(bool flag);
    virtual int GetHoldData();
    virtual int GetFundData();
    virtual std::int64_t ReFreshReqData(HWND window, int functionId);

    // Whether the trading core keeps an answer of the function for the current account in the
    // current session (what the getters above read); false before the first answer came.
    bool IsAnswerKept(int functionId) const;

    // The current account record; null before a login.
    const CTZTradeAccount* currentAccount() const;
    // The current entry of the account table (what the position manager keeps a copy of);
    // null when there is none.
    const CTZTradeAccountEntry* currentAccountEntry() const;
    // The current shareholder entry (after GetOperatorHolder); null when none.
    const CTZStockHolder* currentHolder() const;
    // Forgets the shareholder entries that the trade objects of the process learnt, so that
    // the next use asks the broker again (a test's login as if the process had just started).
    static void forgetKnownHolders();

    // Account table: one entry (the logged-in account), pointers into the object.
    CTZTradeAccountEntry* m_pAccountInfo = nullptr;
    int m_nAccountInfoCount = 0;
    int m_nCurAccountIndex = -1;
    int m_nTradeServerId = -1;
    int m_nCurHolderIndex = -1;

protected:
    // Sends a query of the function for the current account; -1 without an account.
    std::int64_t query(HWND window, int functionId);
    // Replaces a kept array with the latest answer of the function (key 0) or the answer of
    // a request key, read as records of recordSize bytes; returns the count. -1 when there is
    // no such answer or its block is refused: the array is then freed and the count 0, so
    // nothing of an earlier answer is taken for this one.
    int fetch(int functionId, std::int64_t requestKey, int recordSize, char*& data, int& count);
    // Loads the account's shareholder entries when they are not known yet.
    void loadHolders();

    const int m_accountType;

private:
    CTZTradeAccountEntry m_entry;
    CTZTradeAccount m_account{};
    std::vector<CTZStockHolder> m_holders;
};
