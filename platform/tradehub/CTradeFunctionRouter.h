#pragma once

#include "platform/tradehub/CTradeAnswerStore.h"
#include "platform/tradehub/TradeAnswer.h"
#include "platform/tradehub/TradeRequest.h"
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

// Routes every trade request by its function id to the function that serves it, keeps the
// answers and posts the request's reply message with the answer's head to its window; the
// answer stays until the window has handled that message. A request for a server without a
// logged-in session (the link is down, the account is being logged in again or logged out)
// is refused at once and never sent later.
class CTradeFunctionRouter
{
public:
    // Called once per answer, from any thread.
    using Reply = std::function<void(TradeAnswer answer)>;
    // Serves one request; it copies what it needs of the request before it returns, since
    // the records are wiped then. It replies exactly once, at once or later.
    using Function = std::function<void(const TradeRequest& request, Reply reply)>;

    static CTradeFunctionRouter& instance();

    // Later registrations of an id replace earlier ones.
    void registerFunction(int functionId, Function function);
    bool hasFunction(int functionId) const;

    // Gives the request a key, hands it on and returns the key (above 0).
    std::int64_t dispatch(TradeRequest request);

    CTradeAnswerStore& answers() { return m_answers; }

private:
    CTradeFunctionRouter();
    // The logins go out on a bare link; every other function needs the logged-in session.
    static bool needsSession(int functionId);
    Function functionOf(int functionId) const;
    void deliver(int serverId, HWND window, UINT message, int functionId, std::int64_t key, TradeAnswer answer);

    mutable std::mutex m_lock;
    std::map<int, Function> m_functions;
    std::atomic<std::int64_t> m_nextKey{1};
    CTradeAnswerStore m_answers;
};
