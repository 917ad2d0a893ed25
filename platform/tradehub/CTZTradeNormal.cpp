/*
 * Serves a stock account in two ways: queries whose latest answer is read back into a kept array,
 * and order or cancel requests whose answer is read by request key. The Req methods go through the
 * base's query and the getters through keep, which wraps fetch for typed records. For orders the
 * caller fills its own buffer with PrepareData0200, sets the count and calls SendEntrustRequest;
 * for cancels PrepareData0201 fills the object's buffer and SendCancelEntrustRequest sends it. The
 * key returned by a send is what GetEntrustAns or GetEntrustCancelAns needs.
 */
#include "platform/tradehub/CTZTradeNormal.h"

#include "include/WindowMessageIds.h"
#include "platform/tradehub/CTZ_TradeManager.h"
#include "platform/tradehub/TradeHubLog.h"
#include "platform/tradelink/TradeLinkRecords.h"
#include <cstring>
#include <new>

namespace {

// Copies a text into a fixed field, cut to the field and always terminated.
void copyField(char* field, std::size_t size, const char* text, std::size_t textSize)
{
    // Clearing the whole field supplies the terminator and leaves no old bytes behind the text.
    std::memset(field, 0, size);
    // Copies at most size - 1 characters and reads no further than textSize, as the source may
    // lack a terminator: 10 characters into an 8-byte field keep the first 7.
    if (text)
        std::memcpy(field, text, strnlen(text, std::min(size - 1, textSize)));
}

// Takes both sizes from the array types, so it serves field-to-field copies only; a plain pointer
// needs the form above.
template <std::size_t N, std::size_t M>
void copyField(char (&field)[N], const char (&text)[M])
{
    copyField(field, N, text, M);
}

} // namespace

CTZTradeNormal::CTZTradeNormal()
    : CTZTradeBase(TZDCTRADE_NORMAL)
{
}

CTZTradeNormal::~CTZTradeNormal()
{
    CTZ_TradeManager::TZ_ReleasePointer(m_pCancelData, true);
    CTZ_TradeManager::TZ_ReleasePointer(m_pEntrustData, true);
    CTZ_TradeManager::TZ_ReleasePointer(m_pBusinessData, true);
    CTZ_TradeManager::TZ_ReleasePointer(m_pHoldData, true);
    CTZ_TradeManager::TZ_ReleasePointer(m_pFundData, true);
    CTZ_TradeManager::TZ_ReleasePointer(m_pEntrustAns, true);
    CTZ_TradeManager::TZ_ReleasePointer(m_pCancelAns, true);
    CTZ_TradeManager::TZ_ReleasePointer(m_pExchangeRate, true);
    // Allocated with new[] in PrepareData0201, unlike the answer arrays above, so it is freed with
    // delete[].
    delete[] m_pCancelReq;
    // m_pEntrustReq is the callers': they free it.
}

// Typed front of fetch: the record type sets the record size, and the result is the count or -1.
template <typename Record>
int CTZTradeNormal::keep(int functionId, std::int64_t requestKey, Record*& data, int& count)
{
    char* bytes = reinterpret_cast<char*>(data);
    const int got = fetch(functionId, requestKey, static_cast<int>(sizeof(Record)), bytes, count);
    // Needed on failure too: fetch has already freed the old array, and without this the member
    // would still point to it.
    data = reinterpret_cast<Record*>(bytes);
    return got;
}

std::int64_t CTZTradeNormal::ReqCancelData(HWND window, int, char)
{
    return query(window, TRADE_FUNC_STOCK_CANCELLABLE);
}

std::int64_t CTZTradeNormal::ReqEntrustData(HWND window, int, char)
{
    return query(window, TRADE_FUNC_STOCK_ORDERS);
}

std::int64_t CTZTradeNormal::ReqBusinessData(HWND window, int, char)
{
    return query(window, TRADE_FUNC_STOCK_FILLS);
}

std::int64_t CTZTradeNormal::ReqHoldData(HWND window)
{
    return query(window, TRADE_FUNC_STOCK_HOLD);
}

std::int64_t CTZTradeNormal::ReqFundData(HWND window)
{
    return query(window, TRADE_FUNC_STOCK_FUNDS);
}

std::int64_t CTZTradeNormal::ReFreshReqData(HWND window, int functionId)
{
    // Only the five functions that have a query and a kept array here can be refreshed; another id
    // is logged and refused.
    switch (functionId) {
    case TRADE_FUNC_STOCK_FUNDS:
    case TRADE_FUNC_STOCK_HOLD:
    case TRADE_FUNC_STOCK_ORDERS:
    case TRADE_FUNC_STOCK_CANCELLABLE:
    case TRADE_FUNC_STOCK_FILLS:
        return query(window, functionId);
    default:
        tradehub::log(3, "功能号[%d]不能刷新", functionId);
        return -1;
    }
}

int CTZTradeNormal::GetCancelData()
{
    return keep(TRADE_FUNC_STOCK_CANCELLABLE, 0, m_pCancelData, m_nCancelDataCount);
}

int CTZTradeNormal::GetEntrustData()
{
    return keep(TRADE_FUNC_STOCK_ORDERS, 0, m_pEntrustData, m_nEntrustDataCount);
}

int CTZTradeNormal::GetBusinessData(bool)
{
    return keep(TRADE_FUNC_STOCK_FILLS, 0, m_pBusinessData, m_nBusinessDataCount);
}

int CTZTradeNormal::GetHoldData()
{
    return keep(TRADE_FUNC_STOCK_HOLD, 0, m_pHoldData, m_nHoldDataCount);
}

int CTZTradeNormal::GetFundData()
{
    return keep(TRADE_FUNC_STOCK_FUNDS, 0, m_pFundData, m_nFundDataCount);
}

int CTZTradeNormal::GetEntrustAns(std::int64_t requestKey)
{
    // Key 0 means the latest answer to fetch, so without this check the result of a failed send
    // could bring up another order's answer. The kept array is left as it was.
    if (requestKey <= 0)
        return -1;
    return keep(TRADE_FUNC_STOCK_ENTRUST, requestKey, m_pEntrustAns, m_nEntrustAnsCount);
}

int CTZTradeNormal::GetEntrustCancelAns(std::int64_t requestKey)
{
    // Same rule as for order answers: without a real key nothing is read and the kept array stays.
    if (requestKey <= 0)
        return -1;
    return keep(TRADE_FUNC_STOCK_CANCEL, requestKey, m_pCancelAns, m_nCancelAnsCount);
}

int CTZTradeNormal::PrepareData0200(CTZStockReqFun0200* request, const char* code, int exchange, int tradeType,
                                    int priceType, std::int64_t price, std::int64_t quantity)
{
    // GetOperatorHolder loads the account when needed and selects the holder that currentHolder
    // returns below, so it has to run first.
    if (!request || !code || GetOperatorHolder(exchange) == 0)
        return 0;
    const CTZTradeAccount* account = currentAccount();
    const CTZStockHolder* holder = currentHolder();
    if (!account || !holder)
        return 0;
    // Cleared only once the checks have passed; a refused call leaves the caller's request
    // untouched.
    std::memset(request, 0, sizeof *request);
    request->account = *account;
    // The holder's branch, account and fund account replace those just copied from the login
    // account, so these lines must follow the assignment.
    copyField(request->account.branchNo, holder->branchNo);
    copyField(request->account.account, holder->account);
    copyField(request->account.fundAccount, holder->fundAccount);
    request->exchange = exchange;
    copyField(request->holderId, holder->holderId);
    copyField(request->seat, holder->seat);
    // The length of code is unknown, so the field's own size limits how far it is read.
    copyField(request->code, sizeof request->code, code, sizeof request->code);
    request->tradeType = tradeType;
    request->priceType = priceType;
    request->quantity = quantity;
    request->price = price;
    return 1;
}

int CTZTradeNormal::PrepareData0201(const CTZStockAnsFun0304* records, int count)
{
    // Zeroed first, so that after a failed preparation SendCancelEntrustRequest finds no requests
    // and returns -1 instead of sending the previous batch again.
    m_nCancelReqCount = 0;
    if (!records || count < 1)
        return 0;
    const CTZTradeAccount* account = currentAccount();
    if (!account)
        return 0;
    // The buffer only grows: with room for 3, a batch of 5 allocates 5, and a later batch of 2
    // reuses them. Old contents aren't copied, since each used entry is rewritten below.
    if (count > m_nCancelReqCapacity) {
        auto* grown = new (std::nothrow) CTZStockReqFun0201[static_cast<std::size_t>(count)];
        if (!grown)
            return 0;
        // Freed only after the new allocation succeeded, so on failure the old buffer and its
        // capacity still belong together.
        delete[] m_pCancelReq;
        m_pCancelReq = grown;
        m_nCancelReqCapacity = count;
    }
    for (int i = 0; i < count; ++i) {
        CTZStockReqFun0201& r = m_pCancelReq[i];
        std::memset(&r, 0, sizeof r);
        r.account = *account;
        r.exchange = records[i].exchange;
        copyField(r.holderId, records[i].holderId);
        copyField(r.code, records[i].code);
        copyField(r.contractNo, records[i].contractNo);
        copyField(r.reportNo, records[i].reportNo);
    }
    m_nCancelReqCount = count;
    return count;
}

int CTZTradeNormal::SplitEntrust(CTZStockReqFun0200*& requests, int& count, std::int64_t maxQuantity)
{
    // Both the array and the count are passed by reference and may change, so the caller must use
    // the new values afterwards.
    return CTZ_TradeManager::StockSplitEntrust(requests, count, maxQuantity, nullptr, 0) < 0 ? -1 : 0;
}

std::int64_t CTZTradeNormal::send(HWND window, int functionId, char* records, int count, int recordSize)
{
    if (!records || count < 1)
        return -1;
    // Loads the account on demand; a successful GetTradeAccountInfo sets m_pAccountInfo, so
    // currentAccount can be dereferenced below.
    if (!currentAccount() && GetTradeAccountInfo() == 0)
        return -1;
    // One block of count records: three cancels give counts {3, 0, 0, 0, 0}, with the size of one
    // record in the first slot of sizes.
    int counts[5] = {count, 0, 0, 0, 0};
    int sizes[5] = {recordSize, 0, 0, 0, 0};
    return CTZ_TradeManager::SendTradeRequest(m_nTradeServerId, window, *currentAccount(), functionId, records, count,
                                              1, WM_TRADE_ANSWER, counts, 5, sizes, 5);
}

std::int64_t CTZTradeNormal::SendEntrustRequest(HWND window)
{
    return send(window, TRADE_FUNC_STOCK_ENTRUST, reinterpret_cast<char*>(m_pEntrustReq), m_nEntrustReqCount,
                static_cast<int>(sizeof(CTZStockReqFun0200)));
}

std::int64_t CTZTradeNormal::SendCancelEntrustRequest(HWND window)
{
    return send(window, TRADE_FUNC_STOCK_CANCEL, reinterpret_cast<char*>(m_pCancelReq), m_nCancelReqCount,
                static_cast<int>(sizeof(CTZStockReqFun0201)));
}

std::int64_t CTZTradeNormal::ReqExchangeRateData(HWND window)
{
    return query(window, TRADE_FUNC_STOCK_EXCHANGE_RATE);
}

int CTZTradeNormal::GetExchangeRateData(std::int64_t requestKey)
{
    // Unlike the order answers, a key of 0 or less is accepted and reads the latest rates.
    return keep(TRADE_FUNC_STOCK_EXCHANGE_RATE, requestKey > 0 ? requestKey : 0, m_pExchangeRate,
                m_nExchangeRateCount);
}

void CTZTradeNormal::SetReqFun0200Ptr(CTZStockReqFun0200* requests)
{
    // Setting the same buffer again keeps its count and capacity. The previous buffer isn't freed
    // here; that stays with the caller.
    if (requests != m_pEntrustReq) {
        m_nEntrustReqCount = 0;
        m_nEntrustReqCapacity = 0;
    }
    m_pEntrustReq = requests;
}

void CTZTradeNormal::SetReqFun0200Num(int count)
{
    // Counts only with a buffer installed, so SetReqFun0200Ptr comes first. On a new buffer a
    // count of 5 sets count and capacity to 5; a later 2 lowers the count alone.
    m_nEntrustReqCount = m_pEntrustReq && count > 0 ? count : 0;
    if (m_nEntrustReqCount > m_nEntrustReqCapacity)
        m_nEntrustReqCapacity = m_nEntrustReqCount;
}
