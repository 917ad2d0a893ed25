/*
 * Answers fund queries from the simulated exchange along two paths that meet in answerOf. A direct
 * request goes through query, which asks the broker and replies from its callback; a refresh
 * arrives in onRefresh with the broker's answer in hand and is put in the router's answer store.
 * Registration has to come first, because it also installs the simulated link whose sessions query
 * looks up. Each funds entry becomes one fixed-layout record, appended as raw bytes.
 */
#include "platform/tradehub/simulation/CSimFundFunctions.h"

#include "platform/simexchange/SimExchange.h"
#include "platform/tradehub/FundAnswerRecords.h"
#include "platform/tradehub/TradeHubLog.h"
#include "platform/tradelink/TradeLink.h"
#include "platform/tradelink/simulation/TradeLinkSimulation.h"
#include "platform/win32/CodePage.h"
#include <cstring>

namespace {

// Record must be trivially copyable, and all calls on one part must use the same type, since a
// single recordSize describes them all. Two 40-byte records leave recordSize 40, count 2 and 80
// bytes.
template <typename Record>
void appendRecord(TradeAnswer::Part& part, const Record& record)
{
    part.recordSize = static_cast<int>(sizeof(Record));
    const std::size_t at = part.bytes.size();
    part.bytes.resize(at + sizeof(Record));
    std::memcpy(part.bytes.data() + at, &record, sizeof(Record));
    ++part.count;
}

// The normal and the credit account's fund records carry the same cash figures.
template <typename Record>
Record cashFunds(const sim::Funds& f)
{
    Record r{};
    r.currency = f.currency;
    r.available = f.available;
    r.withdrawable = f.withdrawable;
    r.marketValue = f.marketValue;
    r.totalAssets = f.totalAssets;
    return r;
}

void appendFunds(TradeAnswer::Part& part, int functionId, const sim::Funds& f)
{
    switch (functionId) {
    case TRADE_FUNC_STOCK_FUNDS:
        appendRecord(part, cashFunds<CTZStockAnsFun0301>(f));
        break;
    case TRADE_FUNC_CREDIT_FUNDS:
        appendRecord(part, cashFunds<CTZCreditAnsFun0302>(f));
        break;
    case TRADE_FUNC_FUTURES_FUNDS: {
        CTZFutureAnsFun0301 r{};
        r.currency = f.currency;
        r.availableMargin = f.available;
        r.equity = f.totalAssets;
        r.closeProfit = f.closeProfit;
        appendRecord(part, r);
        break;
    }
    case TRADE_FUNC_OPTION_FUNDS: {
        CTZOptionAnsFun0301 r{};
        r.currency = f.currency;
        // Three figures are folded into one: margin 1000, frozenMargin 200 and frozen 50 give
        // usedMargin 1250.
        r.usedMargin = f.margin + f.frozenMargin + f.frozen;
        r.positionValue = f.marketValue;
        r.equity = f.totalAssets;
        r.available = f.available;
        r.riskRatio = f.riskRatio;
        appendRecord(part, r);
        break;
    }
    default:
        break;
    }
}

} // namespace

bool CSimFundFunctions::serverAccount(int serverId, CTZTradeAccount& out)
{
    CTZDCTradeServerAccountInfo* list = nullptr;
    int count = 0;
    bool found = false;
    if (TZ_DCTradeGetServerAccoutInfo(list, count, serverId, nullptr) == 0 && list && count > 0 && list[0].accounts
        && list[0].accountCount > 0) {
        // The record is copied out here because it belongs to the list, which is released below.
        // Only the first account of the first entry is used.
        std::memcpy(&out, list[0].accounts, sizeof out);
        found = true;
    }
    TZ_DCTrade_ReleasePointer(list, true);
    return found;
}

void CSimFundFunctions::install()
{
    registerInto(CTradeFunctionRouter::instance());
    // This listener covers funds alone; CSimStockFunctions::install sets one that forwards to both
    // classes.
    tradelink::setRefreshListener(&CSimFundFunctions::onRefresh);
}

void CSimFundFunctions::registerInto(CTradeFunctionRouter& router)
{
    tradelink::installSimulatedLink();
    for (int id : {TRADE_FUNC_STOCK_FUNDS, TRADE_FUNC_CREDIT_FUNDS, TRADE_FUNC_FUTURES_FUNDS, TRADE_FUNC_OPTION_FUNDS})
        router.registerFunction(id, &CSimFundFunctions::query);
}

bool CSimFundFunctions::isFundFunction(int functionId)
{
    return functionId == TRADE_FUNC_STOCK_FUNDS || functionId == TRADE_FUNC_CREDIT_FUNDS
        || functionId == TRADE_FUNC_FUTURES_FUNDS || functionId == TRADE_FUNC_OPTION_FUNDS;
}

TradeAnswer CSimFundFunctions::answerOf(int functionId, const CTZTradeAccount& account,
                                        const std::vector<sim::Funds>& funds)
{
    TradeAnswer answer;
    answer.account = account;
    TradeAnswer::Part& part = answer.parts[0];
    for (const sim::Funds& f : funds)
        appendFunds(part, functionId, f);
    // With no funds, or an id appendFunds doesn't handle, the answer goes out without parts rather
    // than with an empty one.
    if (part.count == 0)
        answer.parts.clear();
    return answer;
}

void CSimFundFunctions::query(const TradeRequest& request, CTradeFunctionRouter::Reply reply)
{
    const sim::SessionId session = tradelink::sessionOf(request.serverId);
    const int functionId = request.functionId;
    // Copied for the callback to own, as it may run after the request reference has ended.
    const CTZTradeAccount account = request.account;
    const sim::RequestId id = sim::SimExchange::instance().query(
        session, sim::RequestKind::QueryFunds, [functionId, account, reply](const sim::BrokerAnswer& answer) {
            if (answer.result != 0) {
                reply(TradeAnswer::failure(win32::utf8ToGbk(answer.text)));
                return;
            }
            reply(answerOf(functionId, account, answer.funds));
        });
    // No id means the exchange took no request, so its callback can't be counted on and the
    // refusal is given here.
    if (!id)
        reply(TradeAnswer::failure(win32::utf8ToGbk("交易服务器未连接")));
}

// Runs on the simulation's thread; the trade connection holds none of its locks here.
void CSimFundFunctions::onRefresh(int serverId, int functionId, const sim::BrokerAnswer& answer)
{
    // Tested before anything is stored, so a failed refresh leaves the last good funds in place.
    if (!isFundFunction(functionId) || answer.result != 0)
        return;
    CTZTradeAccount account;
    if (!serverAccount(serverId, account))
        return;
    CTradeFunctionRouter::instance().answers().put(serverId, functionId, 0, answerOf(functionId, account, answer.funds));
}
