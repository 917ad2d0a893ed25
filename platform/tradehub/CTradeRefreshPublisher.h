#pragma once

#include "platform/tradehub/TradeAnswer.h"
#include "platform/win32/Win32Types.h"
#include <map>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

// The account's data that the trade connection's automatic refresh brings (holdings, the
// day's orders, the cancellable orders, fills): each refreshed answer is kept as the latest
// answer of its function (request key 0), so that every object's getters read the account's
// current data, and a window that asked for the function gets a fresh answer message
// whenever the refresh brings changed data.
class CTradeRefreshPublisher
{
public:
    static CTradeRefreshPublisher& instance();

    // The window wants the answers of the function on the server from now on, until it dies.
    void watch(int serverId, int functionId, HWND window, UINT message);
    // A refreshed answer of the function. Unchanged data is not posted again (nor kept twice).
    // Returns the number of windows the answer was posted to. Any thread.
    int publish(int serverId, int functionId, TradeAnswer answer);

    // Tests: forgets every watcher and every last answer.
    void clear();

private:
    CTradeRefreshPublisher() = default;
    static std::vector<char> fingerprint(const TradeAnswer& answer);

    using Key = std::pair<int, int>;           // server, function
    using Watcher = std::pair<HWND, UINT>;
    std::mutex m_lock;
    std::map<Key, std::set<Watcher>> m_watchers;
    std::map<Key, std::vector<char>> m_last;
};
