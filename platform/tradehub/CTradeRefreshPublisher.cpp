/*
 * Compares each refreshed answer with the last one for the same server and function, and posts it
 * to the watching windows only when it differs. For a changed answer, publish records the
 * fingerprint and copies the watcher list under m_lock, then stores and posts outside it. The
 * answers live in the router's store under request key 0, where lookups go by account and session.
 */
#include "platform/tradehub/CTradeRefreshPublisher.h"

#include "platform/tradehub/CTradeFunctionRouter.h"
#include "platform/tradehub/TradeHubLog.h"
#include "platform/win32/WindowMessages.h"
#include <cstring>

CTradeRefreshPublisher& CTradeRefreshPublisher::instance()
{
    static CTradeRefreshPublisher* publisher = new CTradeRefreshPublisher;
    return *publisher;
}

void CTradeRefreshPublisher::watch(int serverId, int functionId, HWND window, UINT message)
{
    if (!window || !IsWindow(window))
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    // The set keeps one entry per window and message, so watching twice does not bring two
    // messages. Nothing is posted here: the window hears of the next change.
    m_watchers[Key(serverId, functionId)].insert(Watcher(window, message));
}

std::vector<char> CTradeRefreshPublisher::fingerprint(const TradeAnswer& answer)
{
    std::vector<char> bytes(answer.failText.begin(), answer.failText.end());
    bytes.push_back(static_cast<char>(answer.result));
    for (const auto& part : answer.parts) {
        const char* id = reinterpret_cast<const char*>(&part.first);
        // The part number goes in ahead of the bytes, so the same bytes under another part count
        // as a change.
        bytes.insert(bytes.end(), id, id + sizeof part.first);
        bytes.insert(bytes.end(), part.second.bytes.begin(), part.second.bytes.end());
    }
    return bytes;
}

int CTradeRefreshPublisher::publish(int serverId, int functionId, TradeAnswer answer)
{
    const Key key(serverId, functionId);
    // Taken before the answer is moved into the store.
    std::vector<char> print = fingerprint(answer);
    std::vector<Watcher> watchers;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const auto last = m_last.find(key);
        if (last != m_last.end() && last->second == print) {
            // Unchanged; keep it again only when the store has let the older copy go.
            CTradeAnswerStore& answers = CTradeFunctionRouter::instance().answers();
            // The lookup is bound to the current session. After a new login the same data finds no
            // copy here, so it is stored again for the new session although no window is told.
            if (!answers.contains(serverId, answer.account, functionId, 0))
                answers.put(serverId, functionId, 0, std::move(answer));
            return 0;
        }
        // Recorded even when nobody watches, so a window that registers later is not sent this
        // same data by the next refresh.
        m_last[key] = std::move(print);
        const auto found = m_watchers.find(key);
        // A copy of the list lets the posting below run without m_lock, so watch can be called
        // meanwhile.
        if (found != m_watchers.end())
            watchers.assign(found->second.begin(), found->second.end());
    }
    CTradeAnswerStore& answers = CTradeFunctionRouter::instance().answers();
    if (watchers.empty()) {
        answers.put(serverId, functionId, 0, std::move(answer));
        return 0;
    }
    // Every window reads the head (and the blocks by it) when it handles the message, however
    // many answers come meanwhile: the answer is held once per message until each is handled
    // or dropped, as the answers of requests are.
    const AnswerHead* head = answers.hold(serverId, functionId, 0, std::move(answer), static_cast<int>(watchers.size()));
    CTradeAnswerStore* store = &answers;
    const auto released = [store, head] { store->release(head); };
    int posted = 0;
    std::vector<Watcher> gone;
    for (const Watcher& w : watchers) {
        if (win32::postMessageUntilHandled(w.first, w.second, reinterpret_cast<WPARAM>(head), 0, released))
            ++posted;
        else
            gone.push_back(w);
    }
    if (!gone.empty()) {
        std::lock_guard<std::mutex> lock(m_lock);
        // The list may have changed since it was copied; erasing a watcher that is already gone
        // does nothing.
        for (const Watcher& w : gone)
            m_watchers[key].erase(w);
    }
    return posted;
}

void CTradeRefreshPublisher::clear()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_watchers.clear();
    // Without the last fingerprints, the next answer of each function counts as changed.
    m_last.clear();
}
