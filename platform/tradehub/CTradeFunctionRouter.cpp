/*
 * Gives each trade request a key, passes it to the function registered for its id and turns the
 * answer into a window message. dispatch builds the reply callback first, so refusals and served
 * answers take the same path through deliver, which logs a failure, holds the answer in the store
 * and posts its head. The hold ends through the callback handed to the post. m_lock guards the
 * function table only and is not held while a function runs.
 */
#include "platform/tradehub/CTradeFunctionRouter.h"

#include "platform/tradehub/TradeHubLog.h"
#include "platform/tradelink/TradeLinkSessions.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WindowMessages.h"
#include <QString>
#include <cstring>

// Never destroyed: answers of the simulation's thread may still arrive while the process ends.
CTradeFunctionRouter& CTradeFunctionRouter::instance()
{
    static CTradeFunctionRouter* router = new CTradeFunctionRouter;
    return *router;
}

// Empty until the back end registers its functions (the program's configured adapter).
CTradeFunctionRouter::CTradeFunctionRouter() = default;

void CTradeFunctionRouter::registerFunction(int functionId, Function function)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_functions[functionId] = std::move(function);
}

bool CTradeFunctionRouter::hasFunction(int functionId) const
{
    // An id registered with an empty function counts as not registered, the same as in dispatch.
    return static_cast<bool>(functionOf(functionId));
}

CTradeFunctionRouter::Function CTradeFunctionRouter::functionOf(int functionId) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    const auto found = m_functions.find(functionId);
    // Returns a copy, so a registration from another thread cannot replace the function while it
    // is being called.
    return found == m_functions.end() ? Function() : found->second;
}

bool CTradeFunctionRouter::needsSession(int functionId)
{
    return functionId != TRADE_FUNC_LOGIN && functionId != TRADE_FUNC_FUTURES_LOGIN
        && functionId != TRADE_FUNC_SERVICE_LOGIN && functionId != TRADE_FUNC_STRATEGY_LOGIN;
}

std::int64_t CTradeFunctionRouter::dispatch(TradeRequest request)
{
    // fetch_add returns the value before the increment, so the first key is 1. Key 0 stays free to
    // mean the latest answer in the store.
    request.requestKey = m_nextKey.fetch_add(1);
    const std::int64_t key = request.requestKey;
    const int serverId = request.serverId;
    const HWND window = request.replyWindow;
    const UINT message = request.replyMessage;
    const int functionId = request.functionId;
    // Captures plain values and not the request, because the reply may come after dispatch has
    // returned. The captured this stays valid, as the router is never destroyed.
    Reply reply = [this, serverId, window, message, functionId, key](TradeAnswer answer) {
        deliver(serverId, window, message, functionId, key, std::move(answer));
    };
    const Function function = functionOf(functionId);
    if (!function) {
        tradehub::log(4, "不支持的功能号[%d]", functionId);
        // A refusal is delivered like any other answer, so the caller still gets a key and its
        // window a message. That message may be posted before dispatch returns.
        reply(TradeAnswer::failure(win32::utf8ToGbk("不支持的功能号" + std::to_string(functionId))));
    } else if (needsSession(functionId) && tradelink::sessionOf(serverId) == 0) {
        // Refused now rather than kept: a request sent after the relink could trade twice.
        tradehub::log(3, "交易服务器[%d]未登录或连接已断开, 功能号[%d]的请求未发送", serverId, functionId);
        reply(TradeAnswer::failure(win32::utf8ToGbk("交易连接已断开或账户未登录，请求未发送")));
    } else {
        function(request, std::move(reply));
    }
    // The records may hold a password: nothing of them outlives the hand-over.
    tradehub::wipe(request.records.data(), request.records.size());
    return key;
}

void CTradeFunctionRouter::deliver(int serverId, HWND window, UINT message, int functionId, std::int64_t key,
                                   TradeAnswer answer)
{
    // Logged first, because the answer is moved into the store below.
    if (answer.result != 0)
        tradehub::log(3, "功能号[%d]请求[%lld]失败: %s", functionId, static_cast<long long>(key),
                      win32::gbkToUtf8(answer.failText).c_str());
    // Held before the post, since the window may handle the message at once, on another thread.
    // One message carries the head, so the default of one hold fits.
    const AnswerHead* head = m_answers.hold(serverId, functionId, key, std::move(answer));
    CTradeAnswerStore* answers = &m_answers;
    const auto released = [answers, head] { answers->release(head); };
    if (!win32::postMessageUntilHandled(window, message, reinterpret_cast<WPARAM>(head), 0, released))
        tradehub::log(3, "功能号[%d]请求[%lld]的应答窗口已不存在", functionId, static_cast<long long>(key));
}
