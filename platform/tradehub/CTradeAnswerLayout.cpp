/*
 * Looks up the byte size of the record read from one part of a function's answer, using a constant
 * table that is searched from the top. The sizes come from sizeof, so they follow any change to
 * the record structs.
 */
#include "platform/tradehub/CTradeAnswerLayout.h"

#include "platform/tradehub/FundAnswerRecords.h"
#include "platform/tradehub/StockTradeRecords.h"
#include "platform/tradehub/TradeHubRecords.h"

namespace {

struct PartLayout
{
    int functionId;
    int part;
    int recordSize;
};

constexpr int sizeOf(std::size_t size) { return static_cast<int>(size); }

// Each pair of function and part may appear once, since the first match wins. Rows can share a
// record: orders and cancellable orders both use CTZStockAnsFun0304. A part without a row gets no
// comparison against an expected size, so a new answer part needs its row here.
const PartLayout kLayouts[] = {
    {TRADE_FUNC_LOGIN, LOGIN_PART_ACCOUNT, sizeOf(sizeof(CTZTradeAccount))},
    {TRADE_FUNC_LOGIN, LOGIN_PART_BRANCH, sizeOf(sizeof(LoginBranchAnswer))},
    {TRADE_FUNC_LOGIN, LOGIN_PART_ROUTE, sizeOf(sizeof(LoginRouteAnswer))},
    {TRADE_FUNC_FUTURES_LOGIN, LOGIN_PART_ACCOUNT, sizeOf(sizeof(CTZTradeAccount))},
    {TRADE_FUNC_FUTURES_LOGIN, LOGIN_PART_BRANCH, sizeOf(sizeof(LoginBranchAnswer))},
    {TRADE_FUNC_FUTURES_LOGIN, LOGIN_PART_ROUTE, sizeOf(sizeof(LoginRouteAnswer))},
    {TRADE_FUNC_SERVICE_LOGIN, LOGIN_PART_ACCOUNT, sizeOf(sizeof(ServiceLoginAnswer))},
    {TRADE_FUNC_STRATEGY_LOGIN, LOGIN_PART_ACCOUNT, sizeOf(sizeof(ServiceLoginAnswer))},
    {TRADE_FUNC_STOCK_HOLDERS, 0, sizeOf(sizeof(CTZStockHolder))},
    {TRADE_FUNC_STOCK_ENTRUST, 0, sizeOf(sizeof(CTZStockAnsFun0200))},
    {TRADE_FUNC_STOCK_CANCEL, 0, sizeOf(sizeof(CTZStockAnsFun0201))},
    {TRADE_FUNC_STOCK_HOLD, 0, sizeOf(sizeof(CTZStockAnsFun0302))},
    {TRADE_FUNC_STOCK_ORDERS, 0, sizeOf(sizeof(CTZStockAnsFun0304))},
    {TRADE_FUNC_STOCK_CANCELLABLE, 0, sizeOf(sizeof(CTZStockAnsFun0304))},
    {TRADE_FUNC_STOCK_FILLS, 0, sizeOf(sizeof(StockFillRecord))},
    {TRADE_FUNC_STOCK_EXCHANGE_RATE, 0, sizeOf(sizeof(CTZStockAnsFun0805))},
    {TRADE_FUNC_STOCK_FUNDS, 0, sizeOf(sizeof(CTZStockAnsFun0301))},
    {TRADE_FUNC_CREDIT_FUNDS, 0, sizeOf(sizeof(CTZCreditAnsFun0302))},
    {TRADE_FUNC_FUTURES_FUNDS, 0, sizeOf(sizeof(CTZFutureAnsFun0301))},
    {TRADE_FUNC_OPTION_FUNDS, 0, sizeOf(sizeof(CTZOptionAnsFun0301))},
};

} // namespace

int CTradeAnswerLayout::recordSize(int functionId, int part)
{
    // Both fields must match: TRADE_FUNC_STOCK_HOLD with part 0 gives sizeof(CTZStockAnsFun0302),
    // while the same function with part 1 runs through the table and ends at 0.
    for (const PartLayout& layout : kLayouts)
        if (layout.functionId == functionId && layout.part == part)
            return layout.recordSize;
    return 0;
}
